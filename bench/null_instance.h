// One instance block over an input held in memory, run through the module's entry points with
// the kit's null host: the hosts of the hot-path benchmarks. Open, section, reads and close go
// to the module as a host calls them, on the same block every time, so that a benchmark
// measures the filter and not the host's setting up.
#ifndef WPG_BENCH_NULL_INSTANCE_H
#define WPG_BENCH_NULL_INSTANCE_H

#include <cstdint>
#include <span>

#include "vs/vs_filter.h"
#include "wpgkit/io.h"
#include "wpgkit/null_host.h"

namespace wpgbench {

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

  const wpgkit::NullHost& host() const { return host_; }

 private:
  wpgkit::MemoryIo io_;
  wpgkit::Module module_;
  wpgkit::NullHost host_;
  WpgFile* file_ = nullptr;
  WpgProc* proc_ = nullptr;
};

}  // namespace wpgbench

#endif
