// wpgconv, the reference host: loads the filter module at run time and drives it as a host
// does, to print a canonical trace of its output, to convert WPG files into SVG, PNG and PDF,
// or to measure it with a host that does nothing.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "convert.h"
#include "null_host.h"
#include "showcase.h"
#include "trace.h"
#include "vs_host_control.h"
#include "wpgkit/driver.h"

#ifndef WPG_INSTALL_LIBDIR
#define WPG_INSTALL_LIBDIR "lib"
#endif

namespace wpgconv {
namespace {

constexpr const char* kModuleName = "libvs_wpg.so";

constexpr const char* kHelp = R"(Usage:
  wpgconv trace INPUT [--id N] [--break-every]
  wpgconv convert INPUT OUTPUT [--format svg|png|pdf] [options]
  wpgconv convert -o OUTDIR [--format svg|png|pdf] [--jobs N] [options] INPUT...
  wpgconv null INPUT [--id N]
  wpgconv showcase OUTPUT
  wpgconv --help

Subcommands:
  trace     Print every output call the filter makes for INPUT, and for every bitmap it
            embeds, as one canonical line each between the lines of the host procedure.
  convert   Render INPUT into OUTPUT; the format is OUTPUT's extension (.svg, .png, .pdf)
            or --format. With -o, convert every INPUT into OUTDIR, each named after its
            input with the format's extension (svg unless --format says otherwise).
  null      Run INPUT and its embedded bitmaps through a host that only checksums what it
            receives; prints "calls <n> checksum <x>".
  showcase  Write the showcase drawing (a WPG file built by this program) to OUTPUT.

Options:
  --filter PATH      Load the filter module from PATH instead of next to this program.
  --id N             Open the input with file id N (1507, 5001 or 5010) instead of the one
                     its first bytes call for.
  --break-every      trace: the break routine answers 1, so every read call stops at the
                     first chance.
  --format F         Output format: svg, png or pdf.
  --dpi N            PNG resolution in pixels per inch (default 96).
  --transparent      Leave out the page background.
  --max-pixels N     Largest bitmap, and largest PNG page, in pixels (default 268435456).
                     A larger bitmap is skipped; a larger page is rendered at a lower
                     resolution. Both are reported.
  -o OUTDIR          Batch conversion into OUTDIR.
  --jobs N           Batch conversion: convert N files at a time (default 1).
  --help             Show this text.

Exit codes:
  0  success
  1  bad command line
  2  the input cannot be read, or the output cannot be written
  3  the input is not supported: not a WPG file, a WordPerfect file of another type,
     WPG version 2, an encrypted file (a refused header), or a bitmap stream without a
     bitmap record
  4  the filter module cannot be loaded, or reported nothing that can be converted
  5  batch conversion: at least one input failed (the summary says which and why)
)";

void Error(const std::string& message) {
  std::fprintf(stderr, "wpgconv: %s\n", message.c_str());
}

int Usage(const std::string& message) {
  Error(message);
  std::fprintf(stderr, "Try 'wpgconv --help'.\n");
  return kExitUsage;
}

struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  std::optional<std::string> filter, format, output_dir;
  uint16_t file_id = 0;
  bool break_every = false;
  bool transparent = false;
  double dpi = 0;  // 0: the default
  uint64_t max_pixels = uint64_t{256} << 20;
  int jobs = 1;
};

bool ParseNumber(const std::string& text, uint64_t max, uint64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-' || v > max) return false;
  out = v;
  return true;
}

// Parses the command line; returns an exit code when the program should stop.
std::optional<int> Parse(int argc, char** argv, Arguments& a) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no subcommand given");
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        Usage(std::string("option ") + name + " needs a value");
        return std::nullopt;
      }
      return args[++i];
    };
    auto number = [&](const char* name, uint64_t max, uint64_t& out) -> bool {
      const auto v = value(name);
      if (!v) return false;
      if (!ParseNumber(*v, max, out)) {
        Usage(std::string("option ") + name + " needs a number up to " + std::to_string(max));
        return false;
      }
      return true;
    };
    uint64_t n = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return kExitOk;
    } else if (arg == "--filter") {
      if (!(a.filter = value("--filter"))) return kExitUsage;
    } else if (arg == "--format") {
      if (!(a.format = value("--format"))) return kExitUsage;
    } else if (arg == "-o") {
      if (!(a.output_dir = value("-o"))) return kExitUsage;
    } else if (arg == "--id") {
      if (!number("--id", 65535, n) || n == 0) return n == 0 ? Usage("--id needs a file id") : 1;
      a.file_id = static_cast<uint16_t>(n);
    } else if (arg == "--dpi") {
      if (!number("--dpi", 9600, n) || n == 0) return kExitUsage;
      a.dpi = static_cast<double>(n);
    } else if (arg == "--max-pixels") {
      if (!number("--max-pixels", uint64_t{1} << 40, n) || n == 0) return kExitUsage;
      a.max_pixels = n;
    } else if (arg == "--jobs") {
      if (!number("--jobs", 256, n) || n == 0) return kExitUsage;
      a.jobs = static_cast<int>(n);
    } else if (arg == "--break-every") {
      a.break_every = true;
    } else if (arg == "--transparent") {
      a.transparent = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (a.command.empty()) {
      a.command = arg;
    } else {
      a.positional.push_back(arg);
    }
  }
  if (a.command == "help") {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  return std::nullopt;
}

// The module next to this program: lib/ beside its bin/ in a build tree, the library
// directory of an installation, or the program's own directory.
std::string DefaultModulePath() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    self[n] = '\0';
    dir = self;
    dir.resize(dir.rfind('/'));
  }
  const std::string candidates[] = {dir + "/../lib/" + kModuleName,
                                    dir + "/../" WPG_INSTALL_LIBDIR "/" + kModuleName,
                                    dir + "/" + kModuleName};
  for (const std::string& c : candidates) {
    if (access(c.c_str(), R_OK) == 0) return c;
  }
  return candidates[0];
}

bool LoadModule(const Arguments& a, wpgkit::LoadedModule& module) {
  const std::string path = a.filter ? *a.filter : DefaultModulePath();
  std::string error;
  if (!module.Load(path, error)) {
    Error("cannot load the filter module: " + error);
    return false;
  }
  return true;
}

// Says so when the module left host memory, locks or frames held after its streams.
void CheckHostClean() {
  char message[256];
  if (!vs_host_check_clean(message, sizeof message)) {
    Error(std::string("warning: the filter left host resources held: ") + message);
  }
}

bool OpenInput(const std::string& path, wpgkit::FileSource& source) {
  std::string error;
  if (source.OpenFile(path, error)) return true;
  Error("cannot read " + path + ": " + error);
  return false;
}

int Trace(const Arguments& a) {
  if (a.positional.size() != 1) return Usage("trace needs one INPUT");
  wpgkit::FileSource source;
  if (!OpenInput(a.positional[0], source)) return kExitIo;
  wpgkit::LoadedModule module;
  if (!LoadModule(a, module)) return kExitFilter;
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  TraceOptions options;
  options.file_id = a.file_id;
  options.break_every = a.break_every;
  RunTrace(module.module(), source, options, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
  if (std::fflush(stdout) != 0) {
    Error(std::string("cannot write the trace: ") + std::strerror(errno));
    return kExitIo;
  }
  CheckHostClean();
  return kExitOk;
}

int Null(const Arguments& a) {
  if (a.positional.size() != 1) return Usage("null needs one INPUT");
  wpgkit::FileSource source;
  if (!OpenInput(a.positional[0], source)) return kExitIo;
  wpgkit::LoadedModule module;
  if (!LoadModule(a, module)) return kExitFilter;
  const NullResult r = RunNull(module.module(), source, InputFileId(source, a.file_id));
  std::printf("calls %" PRIu64 " checksum %016" PRIx64 "\n", r.calls, r.checksum);
  CheckHostClean();
  return kExitOk;
}

void PrintWarnings(const std::string& input, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) Error(input + ": warning: " + w);
}

int Convert(const Arguments& a) {
  ConvertOptions options;
  options.file_id = a.file_id;
  options.render.dpi = a.dpi;
  options.render.transparent = a.transparent;
  options.render.limits.max_pixels = a.max_pixels;
  std::optional<OutputFormat> format;
  if (a.format) {
    format = FormatOfName(*a.format);
    if (!format) return Usage("unknown format " + *a.format + " (svg, png or pdf)");
  }
  if (a.output_dir) {
    if (a.positional.empty()) return Usage("convert -o OUTDIR needs at least one INPUT");
    wpgkit::LoadedModule module;
    if (!LoadModule(a, module)) return kExitFilter;
    BatchOptions batch;
    batch.output_dir = *a.output_dir;
    batch.jobs = a.jobs;
    batch.convert = options;
    batch.convert.format = format.value_or(OutputFormat::kSvg);
    return RunBatch(module.module(), a.positional, batch);
  }
  if (a.positional.size() != 2) return Usage("convert needs INPUT and OUTPUT (or -o OUTDIR)");
  const std::string& input = a.positional[0];
  const std::string& output = a.positional[1];
  if (!format) format = FormatOfExtension(output);
  if (!format) return Usage("cannot tell the format of " + output + "; use --format");
  options.format = *format;
  wpgkit::LoadedModule module;
  if (!LoadModule(a, module)) return kExitFilter;
  const ConvertResult r = ConvertFile(module.module(), input, output, options);
  PrintWarnings(input, r.warnings);
  if (r.exit_code != kExitOk) {
    Error(r.message);
    return r.exit_code;
  }
  CheckHostClean();
  return kExitOk;
}

int Showcase(const Arguments& a) {
  if (a.positional.size() != 1) return Usage("showcase needs one OUTPUT");
  std::string error;
  if (!WriteFileAtomically(a.positional[0], ShowcaseDrawing(), error)) {
    Error("cannot write " + a.positional[0] + ": " + error);
    return kExitIo;
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  Arguments a;
  if (const auto stop = Parse(argc, argv, a)) return *stop;
  if (a.command == "trace") return Trace(a);
  if (a.command == "convert") return Convert(a);
  if (a.command == "null") return Null(a);
  if (a.command == "showcase") return Showcase(a);
  if (a.command.empty()) return Usage("no subcommand given");
  return Usage("unknown subcommand " + a.command);
}

}  // namespace
}  // namespace wpgconv

int main(int argc, char** argv) {
  return wpgconv::Main(argc, argv);
}
