// wpgconv, the reference host: loads the filter modules at run time and drives them as a host
// does, to print a canonical trace of its output, to convert WPG files into SVG, PNG and PDF,
// to say what they are and hold, or to measure it with a host that does nothing.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "command_line.h"
#include "conversion.h"
#include "filter_modules.h"
#include "format.h"
#include "info.h"
#include "render_loader.h"
#include "showcase.h"
#include "trace.h"
#include "vs_host_control.h"
#include "wpgkit/driver.h"
#include "wpgkit/files.h"
#include "wpgkit/null_host.h"
#include "wpgrender/render.h"

#ifndef WPGCONV_VERSION
#define WPGCONV_VERSION "0.0.0"
#endif

namespace wpgconv {
namespace {

using wpgkit::InputName;
using wpgkit::kStandardStream;

// Null means the message is already printed, so callers just return kExitFilter.
const WpgrEntry* LoadRenderOrSay() {
  std::string error;
  const WpgrEntry* entry = LoadRenderEntry(error);
  if (entry == nullptr) Error("cannot load the converter: " + error);
  return entry;
}

bool LoadModules(const CommandLine& line, FilterModules& modules,
                 ModulesNeeded needed = ModulesNeeded::kBoth) {
  std::string error;
  if (!modules.Load(line.filter, error, needed)) {
    Error("cannot load the filter module: " + error);
    return false;
  }
  return true;
}

// wpgconv's version, then that of each module it loads.
std::string VersionText(const CommandLine& line) {
  // WPGCONV_VERSION has to be a string literal, since the compiler joins it to its neighbours.
  return "wpgconv " WPGCONV_VERSION "\n" + FilterModules::VersionLines(line.filter);
}

// Says so when the module left host memory, locks or frames held after its streams.
void CheckHostClean() {
  char message[256];
  // This is only a warning: the exit code of the command stays as it is. It makes sense only after
  // the streams have run.
  if (!vs_host_check_clean(message, sizeof message)) {
    Error(std::string("warning: the filter left host resources held: ") + message);
  }
}

bool OpenInputOrSay(const std::string& path, wpgkit::FileSource& source) {
  std::string error;
  if (wpgkit::OpenInput(path, source, error)) return true;
  Error("cannot read " + InputName(path) + ": " + error);
  return false;
}

int Trace(const CommandLine& line) {
  if (line.inputs.size() != 1) return Usage("trace needs one INPUT");
  wpgkit::FileSource source;
  if (!OpenInputOrSay(line.inputs[0], source)) return kExitIo;
  FilterModules modules;
  if (!LoadModules(line, modules)) return kExitFilter;
  // stdout goes on using this buffer after Trace returns, up to the flush at exit, so it must be
  // static. setvbuf also has to come before the first output.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  TraceOptions options;
  options.file_id = line.file_id;
  options.break_every = line.break_every;
  RunTrace(modules.set(), source, options, [](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  });
  // The last of the trace may still sit in the 64 KiB buffer; flushing here lets a failure to
  // write it reach the exit code.
  if (std::fflush(stdout) != 0) {
    Error(std::string("cannot write the trace: ") + std::strerror(errno));
    return kExitIo;
  }
  CheckHostClean();
  return kExitOk;
}

int Null(const CommandLine& line) {
  if (line.inputs.size() != 1) return Usage("null needs one INPUT");
  wpgkit::FileSource source;
  if (!OpenInputOrSay(line.inputs[0], source)) return kExitIo;
  FilterModules modules;
  if (!LoadModules(line, modules)) return kExitFilter;
  wpgkit::NullHost host;
  // With line.file_id 0 the choice falls to the input's own bytes, and RunInput is given the
  // settled id.
  const wpgkit::ModuleChoice choice = wpgkit::ChooseInputModule(source, line.file_id);
  wpgkit::RunInput(modules.set(), source, choice.file_id, host);
  std::printf("calls %" PRIu64 " checksum %016" PRIx64 "\n", host.calls(), host.checksum());
  CheckHostClean();
  return kExitOk;
}

void PrintWarnings(const std::string& input, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) Error(input + ": warning: " + w);
}

WpgrOptions ConvertOptionsOf(const CommandLine& line) {
  WpgrOptions options{};
  options.file_id = line.file_id;
  options.dpi = line.dpi;
  options.transparent = line.transparent ? 1 : 0;
  options.max_pixels = line.max_pixels;
  // A zoom of zero or less, as when none is given, becomes 1.
  options.zoom = line.zoom > 0 ? line.zoom : 1;
  options.width = line.width;
  options.height = line.height;
  options.bands = line.bands;
  options.fit = line.fit;
  // The flag tells a background of value 0 from no background at all, as both leave 0 in the next
  // field.
  options.has_background = line.background ? 1 : 0;
  options.background = line.background.value_or(0);
  // The result of FormatOfName is dereferenced unchecked, so line.format must already be a known
  // name. Without one, SVG is set: ChooseFormat replaces it by the extension's format for a single
  // output, while a batch is handed it as it is.
  options.format =
      static_cast<uint32_t>(line.format ? *FormatOfName(*line.format) : OutputFormat::kSvg);
  return options;
}

// An -o that names a directory: one that exists, or a name ending in '/'.
bool NamesDirectory(const std::string& path) {
  struct stat st {};
  // A name ending in '/' counts even if nothing exists there. stat follows links, so a link to a
  // directory counts too.
  return path.ends_with('/') || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Extensions of formats wpgconv does not write, which no --format may be written under: the
// input format itself, and the usual picture formats.
constexpr std::string_view kForeignExtensions[] = {"wpg",  "bmp", "gif", "jpg",  "jpeg", "tif",
                                                   "tiff", "eps", "ps",  "webp", "emf",  "wmf"};

bool HasForeignExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory, as in "a.gif/out".
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kForeignExtensions), std::end(kForeignExtensions), extension) !=
         std::end(kForeignExtensions);
}

// The output format of one output: its extension or --format, which must agree.
std::optional<int> ChooseFormat(const CommandLine& line, const std::string& output,
                                WpgrOptions& options) {
  // Returns nothing to go on, or the exit code to stop with. On entry options.format already holds
  // the format of --format, if one was given.
  const bool to_stdout = output == kStandardStream;
  const std::optional<OutputFormat> by_extension =
      to_stdout ? std::nullopt : FormatOfExtension(output);
  if (line.format) {
    // With --format svg, "out.png" contradicts and "out.gif" is foreign, so both stop; "out" and
    // "out.dat" name no format and pass.
    if ((by_extension && static_cast<uint32_t>(*by_extension) != options.format) ||
        HasForeignExtension(output)) {
      return Usage("--format " + *line.format + " contradicts the extension of " + output);
    }
    return std::nullopt;
  }
  if (to_stdout) return Usage("writing to standard output needs --format svg, png or pdf");
  if (!by_extension) {
    return Usage("cannot tell the format of " + output +
                 " (name it .svg, .png or .pdf, or give --format)");
  }
  options.format = static_cast<uint32_t>(*by_extension);
  return std::nullopt;
}

// Reached only when a single output is written. It names the first batch option it finds in this
// order, even if several were given.
std::optional<int> RefuseBatchOptions(const CommandLine& line) {
  const char* given = line.jobs > 0        ? "--jobs"
                      : line.skip_existing ? "--skip-existing"
                      : line.report        ? "--report"
                      : line.files_from    ? "--files-from"
                                           : nullptr;
  if (given == nullptr) return std::nullopt;
  return Usage(std::string(given) + " is for batches: name the output directory with " +
               "--out-dir OUTDIR (or -o OUTDIR)");
}

int ConvertOne(const CommandLine& line, const std::string& input, const std::string& output) {
  WpgrOptions options = ConvertOptionsOf(line);
  if (const auto stop = RefuseBatchOptions(line)) return *stop;
  if (const auto stop = ChooseFormat(line, output, options)) return *stop;
  // This has to precede the conversion, which would otherwise write over the file it reads. Like
  // the checks above, it needs no module loaded.
  if (wpgkit::SameFile(input, output)) {
    return Usage(output + " is the input; it would be written over");
  }
  const WpgrEntry* render = LoadRenderOrSay();
  if (render == nullptr) return kExitFilter;
  // One file, one process, as thumbnailers and shell loops run it: the module it does not need
  // is not loaded.
  FilterModules modules;
  if (!LoadModules(line, modules, ModulesFor(input, line.file_id))) return kExitFilter;
  // With five arguments this is the library's Convert, not the command handler of the same name
  // below.
  const Converted r = Convert(*render, modules.ForConverter(), input, output, options);
  // Warnings come before the failure test, so those of a failed conversion are shown too.
  if (!line.quiet) PrintWarnings(InputName(input), r.warnings);
  if (r.exit_code != kExitOk) {
    Error(r.failure);
    return r.exit_code;
  }
  CheckHostClean();
  return kExitOk;
}

// Adds the inputs FILE names, one per line, to `inputs`.
bool ReadFileList(const std::string& path, std::vector<std::string>& inputs) {
  FILE* f = path == kStandardStream ? stdin : std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    Error("cannot read " + path + ": " + std::strerror(errno));
    return false;
  }
  char* text = nullptr;
  size_t capacity = 0;
  ssize_t n;
  // getline enlarges and reuses the one buffer, which is freed once after the loop. It returns -1
  // both at the end and on an error, so ferror tells the two apart before the file is closed.
  while ((n = getline(&text, &capacity, f)) >= 0) {
    std::string name(text, static_cast<size_t>(n));
    // The last line may lack its line end, so it is removed only when present; empty lines are
    // skipped.
    if (name.ends_with('\n')) name.pop_back();
    if (!name.empty()) inputs.push_back(name);
  }
  const bool failed = std::ferror(f) != 0;
  std::free(text);
  if (f != stdin) std::fclose(f);
  if (failed) Error("cannot read " + InputName(path));
  return !failed;
}

int ConvertBatch(const CommandLine& line, const std::string& output_dir) {
  std::vector<std::string> inputs = line.inputs;
  // Names from the list are added after those on the command line, so the checks below cover both,
  // including a '-' in the list.
  if (line.files_from && !ReadFileList(*line.files_from, inputs)) return kExitIo;
  if (inputs.empty()) return Usage("a batch needs at least one INPUT");
  if (output_dir == kStandardStream) return Usage("a batch cannot write standard output");
  for (const std::string& input : inputs) {
    if (input == kStandardStream) return Usage("standard input cannot be part of a batch");
  }
  const WpgrEntry* render = LoadRenderOrSay();
  if (render == nullptr) return kExitFilter;
  FilterModules modules;
  // Both modules are loaded, since a batch may mix WPG 1 and WPG 2 inputs.
  if (!LoadModules(line, modules)) return kExitFilter;
  BatchOptions batch;
  batch.output_dir = output_dir;
  // Without --jobs the number is 0, which becomes one job.
  batch.jobs = std::max(line.jobs, 1);
  batch.skip_existing = line.skip_existing;
  batch.quiet = line.quiet;
  batch.report = line.report.value_or("");
  batch.convert = ConvertOptionsOf(line);
  return RunBatch(*render, modules.ForConverter(), inputs, batch);
}

// Tells the forms of the command apart: --out-dir always means a batch; -o means one with several
// inputs, a file list or a directory name, and a single conversion otherwise; without either,
// exactly two names are INPUT and OUTPUT.
int Convert(const CommandLine& line) {
  if (line.out_dir) return ConvertBatch(line, *line.out_dir);
  if (line.output) {
    if (line.inputs.size() > 1 || line.files_from || NamesDirectory(*line.output)) {
      return ConvertBatch(line, *line.output);
    }
    if (line.inputs.empty()) return Usage("convert needs an INPUT");
    return ConvertOne(line, line.inputs[0], *line.output);
  }
  if (line.inputs.size() == 2) return ConvertOne(line, line.inputs[0], line.inputs[1]);
  if (line.inputs.size() < 2) {
    return Usage("convert needs INPUT and OUTPUT (or -o OUTPUT, or --out-dir OUTDIR)");
  }
  return Usage("with several inputs, name the output directory with -o OUTDIR or --out-dir OUTDIR");
}

// Describes every input, on standard output; each failure is also one line on standard error.
int Info(const CommandLine& line) {
  if (line.inputs.empty()) return Usage("info needs at least one INPUT");
  const WpgrEntry* render = LoadRenderOrSay();
  if (render == nullptr) return kExitFilter;
  FilterModules modules;
  if (!LoadModules(line, modules)) return kExitFilter;
  const Filters filters = modules.ForConverter();
  // Readers refers to the entry and to `filters` rather than owning them, so both must live until
  // the loop below is done.
  const Readers readers{*render, filters, modules.set()};
  int failed = 0, last_code = kExitOk;
  for (const std::string& input : line.inputs) {
    const FileInfo info = Describe(readers, input, line.file_id);
    // With --json a failed input still gets its object on standard output, so there is one line
    // per input; the text form prints nothing there for it.
    if (line.json) {
      std::printf("%s\n", InfoJson(info).c_str());
    } else if (info.exit_code == kExitOk) {
      std::fputs(InfoText(info).c_str(), stdout);
    }
    if (info.exit_code != kExitOk) {
      // Flushing first keeps the error after the descriptions before it when both streams go to
      // the same terminal or file.
      std::fflush(stdout);
      Error(info.reason);
      ++failed;
      last_code = info.exit_code;
    }
  }
  if (std::fflush(stdout) != 0) {
    Error(std::string("cannot write the description: ") + std::strerror(errno));
    return kExitIo;
  }
  CheckHostClean();
  if (failed == 0) return kExitOk;
  // One input hands on its own code, such as kExitIo when it cannot be opened; with several, a
  // single failure already gives kExitBatchFailed.
  return line.inputs.size() == 1 ? last_code : kExitBatchFailed;
}

int Showcase(const CommandLine& line) {
  if (line.inputs.size() != 1) return Usage("showcase needs one OUTPUT");
  std::string error;
  // The text showcase wins if both flags are set. The one name on the command line, held in
  // inputs, is the output here.
  const std::vector<uint8_t> drawing = line.wpg2_text_showcase ? Wpg2TextShowcaseDrawing()
                                       : line.wpg2_showcase    ? Wpg2ShowcaseDrawing()
                                                               : ShowcaseDrawing();
  if (!wpgkit::WriteOutput(line.inputs[0], drawing, error)) {
    Error("cannot write " + wpgkit::OutputName(line.inputs[0]) + ": " + error);
    return kExitIo;
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  CommandLine line;
  if (const auto stop = ParseCommandLine(argc, argv, line, VersionText)) return *stop;
  if (line.command == "trace") return Trace(line);
  if (line.command == "convert") return Convert(line);
  if (line.command == "null") return Null(line);
  if (line.command == "info") return Info(line);
  // Any command not matched above ends up here, so a new one needs its own branch before this
  // line.
  return Showcase(line);
}

// A PNG page is drawn by a thread per band. glibc gives threads malloc arenas of their own, up to
// eight per core, and what a thread frees stays in its arena: two arenas keep the peak of a long
// drawing down at nearly the same speed.
void LimitMallocArenas() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace
}  // namespace wpgconv

int main(int argc, char** argv) {
  // The limit has to be set before any thread starts, as it only holds back the making of further
  // arenas.
  wpgconv::LimitMallocArenas();
  return wpgconv::Main(argc, argv);
}
