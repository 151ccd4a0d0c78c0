// A host's SO routines that record every call as one canonical trace line:
//   <routine> followed by " <argument>" for each of the routine's own arguments, numbers as
//   unsigned decimal and payloads as {index:value,...} of their non-zero 32-bit words (signed
//   decimal); a scanline as lower-case hex of its bytes.
// The recorder is the host value user_1 of the instance; user_2 is checked on every call.
#ifndef WPGKIT_RECORDER_H
#define WPGKIT_RECORDER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vs/vs_filter.h"
#include "vs/vs_payloads.h"

namespace wpgkit {

// The routines the filter calls, in number order.
inline constexpr int kRecordedRoutines[] = {1,  2,  5,  18, 20, 26, 27, 28, 29, 30, 37,
                                            38, 39, 44, 49, 50, 75, 88, 90, 91, 92, 141};

// {i:v,...} of the non-zero little-endian 32-bit words of a payload; {} when all are zero.
std::string FormatPayload(const void* payload, size_t size);

class Recorder {
 public:
  Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Registers every recorded routine with the instance and stores the host values.
  void Attach(VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user, WpgProc* proc);

  // Host policies. The break routine answers 0 unless `on_break` says otherwise. The pattern
  // routine stores 1, 2, 3, ... from `pattern_counter` (shared between recorders when given).
  // The gradient routine writes nothing unless `on_gradient` does.
  std::function<int32_t(uint32_t code)> on_break;
  std::function<void(uint32_t* place)> on_gradient;
  uint32_t* pattern_counter = &own_pattern_counter_;
  // Set to skip formatting (counting only) when a caller does not need the lines.
  bool keep_lines = true;
  // When set, every line goes to the sink as it is made instead of being kept, so that a long
  // trace is never held whole.
  std::function<void(const std::string& line)> sink;

  // Appends a line of the host's own (for example "read -> 0").
  void Note(std::string line);
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> TakeLines();
  void Clear() { lines_.clear(); }

  // Facts a host needs besides the lines.
  uint64_t calls() const { return calls_; }
  uint64_t user_mismatches() const { return user_mismatches_; }
  bool section_ended() const { return section_ended_; }  // a break with code 2 was received
  void ResetStream();  // forgets the bitmap header and the end of section
  const std::vector<VwEmbedInfo>& embeds() const { return embeds_; }
  const VwBitmapHeader& bitmap_header() const { return bitmap_header_; }
  // Bytes of a scanline for the last bitmap header: ceil(width * bits_per_pixel / 8).
  size_t scanline_bytes() const;

  // Entry points of the routines; public so that a host can wrap them.
  void Add(std::string line);
  bool CheckUser(void* user_2);
  void OnBitmapHeader(const VwBitmapHeader& header);
  void OnEmbedInfo(const VwEmbedInfo& info) { embeds_.push_back(info); }
  void OnSectionEnd() { section_ended_ = true; }

 private:
  std::vector<std::string> lines_;
  uint64_t calls_ = 0;
  uint64_t user_mismatches_ = 0;
  bool section_ended_ = false;
  uint32_t own_pattern_counter_ = 0;
  VwBitmapHeader bitmap_header_{};
  std::vector<VwEmbedInfo> embeds_;
};

}  // namespace wpgkit

#endif
