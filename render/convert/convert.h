// Converting one input: the checks that give bad input a clear message, the run of the input
// with each item written or drawn as it comes, and the output streamed through a temporary
// file so that a failure never leaves a partial one.
#ifndef WPGCONV_CONVERT_H
#define WPGCONV_CONVERT_H

#include <cstdint>
#include <string>
#include <vector>

#include "page.h"
#include "wpgkit/driver.h"
#include "wpgkit/output.h"
#include "wpgrender/render.h"

namespace wpgconv {

struct ConvertOptions {
  OutputFormat format = OutputFormat::kSvg;
  uint16_t file_id = 0;  // 0: chosen, with the module, from the input
  RenderOptions render;
};

struct ConvertResult {
  int exit_code = kExitOk;
  std::string message;                // the one-line reason of a failure
  std::vector<std::string> warnings;  // what was skipped or replaced
};

// Converts `input` into `output`; either may be '-', standard input or output. The input goes
// to the module its file id calls for (chosen from its first bytes unless the options give it),
// and so does every drawing and bitmap it embeds.
ConvertResult ConvertFile(const wpgkit::ModuleSet& modules, const std::string& input,
                          const std::string& output, const ConvertOptions& options);

// Reads an input as ConvertFile does, up to its scene, with no writer: the same refusal, and
// the warnings of a conversion into SVG. `name` names the input in messages.
ConvertResult InspectFile(const wpgkit::ModuleSet& modules, const std::string& input,
                          const std::string& name, const ConvertOptions& options);

// Renders an input held in a source in the chosen format, into `out` as it is written. On a
// failure, what went to `out` is no output.
ConvertResult ConvertSource(const wpgkit::ModuleSet& modules, wpgkit::Source& source,
                            const std::string& name, const ConvertOptions& options,
                            wpgkit::Output& out);
// The same into bytes, which are empty on a failure.
ConvertResult ConvertSource(const wpgkit::ModuleSet& modules, wpgkit::Source& source,
                            const std::string& name, const ConvertOptions& options,
                            std::vector<uint8_t>& out);

}  // namespace wpgconv

#endif
