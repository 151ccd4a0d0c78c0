// A host's SO routines that record every call as one canonical trace line:
//   <routine> followed by " <argument>" for each of the routine's own arguments, numbers as
//   unsigned decimal and payloads as {index:value,...} of their non-zero 32-bit words (signed
//   decimal); a scanline as lower-case hex of its bytes.
// The recorder is the host value user_1 of the instance; user_2 is checked on every call. Its
// routines are bound through binder.h.
#ifndef WPGKIT_RECORDER_H
#define WPGKIT_RECORDER_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "vs/vs_filter.h"
#include "vs/vs_payloads.h"

namespace wpgkit {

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

  // Appends a trace line, as the routines do; for a host that serves a routine its own way.
  void Add(std::string line);
  // Counts the call and checks that user_2 is the value Attach stored (see binder.h).
  void BeforeRoutine(void* user_2);
  // Records a routine whose own arguments are all numbers.
  template <class... N>
  void Numbers(int routine, N... numbers) {
    if (keep_lines) Add(Line(routine, {numbers...}));
  }
  // The routines with payloads or answers, each recording its trace line.
  int32_t Break(uint32_t code, uint32_t zero);
  void BitmapHeader(const void* header);
  void Scanline(const void* line);
  void DrawHeader(const void* header);
  void DrawItem(uint32_t item, uint32_t size, const void* payload);
  void DrawAttr(uint32_t item, uint32_t size, const void* payload);
  void EmbedInfo(const void* info);
  void EmbedPlace(uint32_t zero, uint32_t offset, const void* place);
  void Pattern(uint32_t one_a, uint32_t size, uint32_t one_b, const void* record, uint32_t* handle);
  void Gradient(uint32_t code, const void* gradient, uint32_t* place);

 private:
  // The trace line of `routine` with its numeric arguments, and with a payload when one is given.
  static std::string Line(int routine, std::initializer_list<uint32_t> args);
  void WithPayload(int routine, std::initializer_list<uint32_t> args, const void* payload,
                   size_t size);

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
