// One conversion through the converter module's face: the filter modules and options it is
// given, and what it says back.
#ifndef WPGCONV_CONVERSION_H
#define WPGCONV_CONVERSION_H

#include <string>
#include <vector>

#include "wpgkit/driver.h"
#include "wpgkit/module.h"
#include "wpgrender/render.h"

namespace wpgconv {

// The filter modules a conversion may open its input with.
using Filters = std::vector<WpgrFilter>;

// A loaded filter module of a kind as the converter takes it.
WpgrFilter FilterOf(const wpgkit::LoadedModule& module,
                    wpgkit::ModuleKind kind = wpgkit::ModuleKind::kWpg1);

struct Converted {
  int exit_code = kExitOk;
  std::string failure;                // its one line, on a failure
  std::vector<std::string> warnings;  // what was skipped or replaced
};

// Converts `input` into `output` (either may be '-').
Converted Convert(const WpgrEntry& entry, const Filters& filters, const std::string& input,
                  const std::string& output, const WpgrOptions& options);

// Reads `input` as a conversion does, writing nothing: its refusal, or the warnings of a
// conversion into SVG. `name` names the input in the refusal.
Converted Inspect(const WpgrEntry& entry, const Filters& filters, const std::string& input,
                  const std::string& name, const WpgrOptions& options);

}  // namespace wpgconv

#endif
