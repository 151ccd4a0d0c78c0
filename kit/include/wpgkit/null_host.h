// The null host: routines that only count their calls and fold what they receive into a
// checksum, so that running an input measures the filter's own cost with nothing on top, and no
// payload can be left unread. wpgconv's null subcommand and the benchmarks run it.
//
// The checksum is the wrapping sum, over every call, of
// - its numeric arguments a, b, c, ... combined as ((a * 31 + b) * 31 + c) ... (0 for none),
// - for a payload: its size and its 32-bit little-endian fields, one by one (as a host reads a
//   block the filter has just written field by field: a wider load over two fields would stall
//   on their forwarding),
// - for a scanline: its size and its 64-bit little-endian words, then its last bytes one by one.
// The pattern routine hands out 1, 2, 3, ...; the gradient routine leaves its place alone and the
// break routine always answers 0, so a whole section goes in one read call.
#ifndef WPGKIT_NULL_HOST_H
#define WPGKIT_NULL_HOST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wpgkit/driver.h"

namespace wpgkit {

// ((a * 31 + b) * 31 + c) ... of a call's numbers; 0 for none.
constexpr uint64_t CombineNumbers() {
  return 0;
}
template <class... N>
constexpr uint64_t CombineNumbers(uint32_t first, N... rest) {
  uint64_t value = first;
  ((value = value * 31 + rest), ...);
  return value;
}

class NullHost : public Routines {
 public:
  void Attach(const Module& module, WpgProc* proc) override;
  void BeginStream() override;
  bool SectionEnded() const override { return section_ended_; }
  std::vector<EmbedRange> Embeds() const override { return embeds_; }

  uint64_t calls() const { return calls_; }
  uint64_t checksum() const { return checksum_; }

  void BeforeRoutine(void*) { ++calls_; }
  // Folds a routine whose own arguments are all numbers.
  template <class... N>
  void Numbers(int, N... numbers) {
    checksum_ += CombineNumbers(numbers...);
  }
  // The routines with payloads or answers.
  int32_t Break(uint32_t code, uint32_t zero);
  void BitmapHeader(const void* header);
  void Scanline(const void* line);
  void DrawHeader(const void* header);
  void DrawItem(uint32_t item, uint32_t size, const void* payload);
  void DrawAttr(uint32_t item, uint32_t size, const void* payload) {
    DrawItem(item, size, payload);
  }
  void EmbedInfo(const void* info);
  void EmbedPlace(uint32_t zero, uint32_t offset, const void* place);
  void Pattern(uint32_t one_a, uint32_t size, uint32_t one_b, const void* record, uint32_t* handle);
  void Gradient(uint32_t code, const void* gradient, uint32_t* place);

 private:
  uint64_t calls_ = 0;
  uint64_t checksum_ = 0;
  bool section_ended_ = false;
  uint32_t line_bytes_ = 0;  // of the last bitmap header
  uint32_t patterns_ = 0;
  std::vector<EmbedRange> embeds_;
};

}  // namespace wpgkit

#endif
