// Batch conversion: many inputs into one directory, each converted in a process of its own so
// that the process-wide palette one file leaves behind never reaches another, whatever the
// order and the number of parallel jobs.
#ifndef WPGCONV_BATCH_H
#define WPGCONV_BATCH_H

#include <string>
#include <vector>

#include "convert.h"

namespace wpgconv {

struct BatchOptions {
  std::string output_dir;
  int jobs = 1;
  ConvertOptions convert;
};

// Converts every input; prints progress (on a terminal) and a summary on stderr. Returns the
// exit code: 0 when every input converted.
int RunBatch(const wpgkit::Module& module, const std::vector<std::string>& inputs,
             const BatchOptions& options);

// The output path of an input: the output directory, the input's name without its extension,
// and the format's extension.
std::string BatchOutputPath(const std::string& output_dir, const std::string& input,
                            OutputFormat format);

}  // namespace wpgconv

#endif
