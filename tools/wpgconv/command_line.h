// The command line of wpgconv, parsed with CLI11: its subcommands, options and their checks,
// the help text (also the source of the manual page) and the version text.
#ifndef WPGCONV_COMMAND_LINE_H
#define WPGCONV_COMMAND_LINE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wpgconv {

inline constexpr uint64_t kDefaultMaxPixels = uint64_t{256} << 20;

struct CommandLine {
  std::string command;              // trace, convert, info, null or showcase
  std::vector<std::string> inputs;  // the operands: inputs, and for convert IN OUT the output
  std::optional<std::string> filter, format, output, out_dir, report, files_from;
  uint16_t file_id = 0;  // 0: chosen from the input
  bool break_every = false;
  bool transparent = false;
  bool skip_existing = false;
  bool quiet = false;  // no warnings on standard error
  bool json = false;   // info: JSON lines
  bool wpg2_showcase = false;
  bool wpg2_text_showcase = false;
  double dpi = 0;       // 0: not given
  double zoom = 0;      // 0: not given
  uint32_t width = 0;   // pixels, 0: not given
  uint32_t height = 0;  // pixels, 0: not given
  uint32_t fit = 0;     // the longer side in pixels, 0: not given
  std::optional<uint32_t> background;
  uint64_t max_pixels = kDefaultMaxPixels;
  int jobs = 0;   // 0: not given (one at a time)
  int bands = 0;  // 0: not given (as the page's height asks)
};

// Parses the command line into `line`. Returns an exit code when the program should stop
// there: 0 after printing the help or the version, 1 after one line about a bad command line.
// `version` gives the version text (asked only for --version).
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line,
                                    const std::function<std::string(const CommandLine&)>& version);

// Prints "wpgconv: <message>" on standard error.
void Error(const std::string& message);

// Prints one line about a bad command line and returns exit code 1.
int Usage(const std::string& message);

}  // namespace wpgconv

#endif
