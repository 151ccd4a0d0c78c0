// A host whose output routines only count their calls and fold their arguments and payloads
// into a checksum, so that the filter's work cannot be optimised away and nothing else is
// measured. Inputs are in memory; a drawing and an embedded bitmap are run through the
// module's entry points as a host runs them.
#ifndef WPG_BENCH_NULL_HOST_H
#define WPG_BENCH_NULL_HOST_H

#include <cstdint>
#include <span>

#include "vs/vs_filter.h"
#include "wpgkit/io.h"

namespace wpgbench {

struct NullTotals {
  uint64_t calls = 0;
  uint64_t checksum = 0;
  uint32_t line_bytes = 0;  // of the last bitmap header
  bool section_ended = false;
};

// One instance block over an input held in memory, with the null routines registered.
class NullInstance {
 public:
  explicit NullInstance(std::span<const uint8_t> input);
  ~NullInstance();
  NullInstance(const NullInstance&) = delete;
  NullInstance& operator=(const NullInstance&) = delete;

  // Open, section, reads to the end of the input, close. Returns false when the open or the
  // section refuses the input.
  bool RunDrawing(uint16_t file_id = VW_ID_WPG_FILE);
  // The same for a bitmap stream (file id 5010): reads until the section's end.
  bool RunBitmap();

  const NullTotals& totals() const { return totals_; }

 private:
  wpgkit::MemoryIo io_;
  NullTotals totals_;
  WpgFile* file_ = nullptr;
  WpgProc* proc_ = nullptr;
};

}  // namespace wpgbench

#endif
