// The trace subcommand: every SO call of an input and of the bitmaps it embeds, one canonical
// line each, between the lines of the host procedure.
#ifndef WPGCONV_TRACE_H
#define WPGCONV_TRACE_H

#include <cstdint>
#include <functional>
#include <string>

#include "wpgkit/driver.h"

namespace wpgconv {

struct TraceOptions {
  uint16_t file_id = 0;      // 0: chosen, with the module, from the input's first bytes
  bool break_every = false;  // the break routine answers 1 instead of 0
};

// Runs the input, and each range it embeds, with the module of its file id, and hands every
// line to `out` as it is made.
void RunTrace(const wpgkit::ModuleSet& modules, wpgkit::Source& source, const TraceOptions& options,
              const std::function<void(const std::string& line)>& out);

}  // namespace wpgconv

#endif
