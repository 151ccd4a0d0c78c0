// Batch conversion: many inputs into one directory, each converted in a process of its own so
// that the process-wide palette one file leaves behind never reaches another, whatever the
// order and the number of parallel jobs. Outputs keep their inputs' relative paths, so that a
// batch split into shards, on one machine or many, writes what one run writes.
#ifndef WPGCONV_BATCH_H
#define WPGCONV_BATCH_H

#include <string>
#include <vector>

#include "conversion.h"
#include "wpgrender/render.h"

namespace wpgconv {

struct BatchOptions {
  std::string output_dir;
  int jobs = 1;
  bool skip_existing = false;  // leave alone outputs newer than their inputs
  bool quiet = false;          // print no warnings
  std::string report;          // append one JSON line per input here; empty: no report
  WpgrOptions convert{};
};

// Converts every input; prints progress (on a terminal) and a summary on stderr. Returns the
// exit code: 0 when no input failed, 2 when the output directory or the report cannot be
// made, 5 when an input failed.
int RunBatch(const WpgrEntry& entry, const Filters& filters, const std::vector<std::string>& inputs,
             const BatchOptions& options);

// The output path of an input, from the input's path alone: the output directory, then the
// input's path as given when it is relative and has no '..', else its whole absolute path
// without the leading '/', '.' and '..' resolved as written; a last extension .wpg (any case)
// is replaced by the format's extension, any other name gets it appended.
std::string BatchOutputPath(const std::string& output_dir, const std::string& input,
                            OutputFormat format);

}  // namespace wpgconv

#endif
