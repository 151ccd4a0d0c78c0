/*
 * Turns the arguments of the program into a CommandLine, with CLI11 doing the parsing and this
 * code supplying the rules, the help texts and the wording of errors. ParseCommandLine declares
 * the subcommands and binds their options straight to fields of the caller's CommandLine, then
 * checks the subcommand's name, parses, and handles help, version and a missing subcommand. It
 * returns an exit code when the run ends there and nothing when the caller should go on with
 * `line.command`. The validators decide which values are accepted, and HelpFormatter lays out the
 * help. Messages for a bad command line go through Usage, which prints one line on standard error
 * and yields 1.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <CLI/CLI.hpp>

#include "colour.h"

namespace wpgconv {

namespace {

// Quoted in the errors for an unknown and for a missing subcommand. It is plain text, so it has to
// be kept in step with the subcommands that ParseCommandLine adds.
constexpr const char* kSubcommands = "trace, convert, info, null or showcase";

// The head of the top-level help, printed with its own line breaks by make_description. It carries
// the usage forms itself, which is why make_usage gives nothing for the top level. Lines added
// here must be broken by hand.
constexpr const char* kDescription = R"(Usage: wpgconv convert INPUT OUTPUT [OPTIONS]
  or:  wpgconv convert INPUT -o OUTPUT [OPTIONS]
  or:  wpgconv convert INPUT... -o OUTDIR [OPTIONS]
  or:  wpgconv convert --out-dir OUTDIR [OPTIONS] INPUT...
  or:  wpgconv info [--json] [--id N] INPUT...
  or:  wpgconv trace INPUT [--id N] [--break-every]
  or:  wpgconv null INPUT [--id N]
  or:  wpgconv showcase OUTPUT [--wpg2 | --wpg2-text]
  or:  wpgconv --version | --help | SUBCOMMAND --help
The reference host of the WPG filter modules: it loads libvs_wpg.so (WPG 1) and
libvs_wpg2.so (WPG 2), drives the one each input calls for as a host does, and prints the
trace of its output, converts WPG files into SVG, PNG or PDF, says what they are and hold,
or runs them through a host that only checksums.

convert writes one file, whose format is OUTPUT's extension (.svg, .png, .pdf) or --format;
with several inputs, with --out-dir, or with an -o that names an existing directory or ends
in '/', it writes a batch. '-' as INPUT reads standard input; '-' as OUTPUT writes standard
output (give --format). Options take their value as '--opt value' or '--opt=value'.)";

// Printed with these line breaks too, since HelpFormatter does not override how a footer is made.
// The 1 in the list of exit codes is what Usage returns; a change to either needs the other.
constexpr const char* kFooter = R"(Batches:
  Each input's output keeps the input's relative path below OUTDIR, with a .wpg extension
  (any case) replaced and any other extension kept (d/x.wpg -> OUTDIR/d/x.svg, x.wpgrec ->
  OUTDIR/x.wpgrec.svg); an absolute path, or one with '..', keeps its whole path without
  the leading '/'. OUTDIR and its subdirectories are created as needed. Every input is
  converted in a process of its own. Two inputs with one output are reported, never
  written over each other.

Exit codes:
  0  success
  1  bad command line
  2  the input cannot be read, or the output cannot be written
  3  the input is not supported: not a WPG file, a WordPerfect file of another type, an
     encrypted file, a WPG file wrapped in an OLE compound document, a file of another
     version than its file id reads, or a bitmap stream without a bitmap record
  4  a filter module cannot be loaded, or it reported nothing that can be converted
  5  batch conversion, or info of several inputs: at least one input failed (the
     summary or the failures' lines say which and why)
  info describes a WPG file that cannot be converted (an encrypted one, say) and exits
  with 0; an input that is not a WPG file fails as it does for convert.

Every failure is one line on standard error, and no output file is left behind.)";

// Descriptions start at column 26 of lines at most 79 wide, which leaves them 53 columns.
constexpr size_t kHelpWidth = 79;
constexpr size_t kOptionColumn = 26;

// Words of `text` in lines of at most kHelpWidth columns, every line but the first starting
// with `indent` blanks.
std::string Wrap(const std::string& text, size_t column, size_t indent) {
  // `column` is where the caller's line already stands, so the first word is placed without a
  // blank or a check, and from there it follows the end of the output. Only blanks separate words:
  // a line break inside `text` would be copied and counted as an ordinary character. A word longer
  // than a line is not split.
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const size_t length = end - start;
    if (!out.empty()) {
      // The 1 is the blank before the word. At column 68 a word of 10 still fits, as 68 + 1 + 10
      // is 79; at column 69 it starts a new line.
      if (column + 1 + length > kHelpWidth) {
        out += "\n" + std::string(indent, ' ');
        column = indent;
      } else {
        out += ' ';
        ++column;
      }
    }
    out.append(text, start, length);
    column += length;
    // After the last word this is one past the size of `text`, which ends the loop.
    start = end + 1;
  }
  return out;
}

// Help in the layout of GNU programs, which help2man reads: "  -o, --output OUTPUT" and the
// description wrapped beside it, no type names, the usage forms of the description first.
class HelpFormatter : public CLI::Formatter {
 public:
  // Builds one entry: the names, the operand's name, blanks up to the description's column, and
  // the wrapped description. make_expanded uses it for the subcommands' options as well, so both
  // kinds of help look alike.
  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    std::string name = is_positional ? opt->get_name(true, false) : opt->get_name(false, true);
    // CLI11 joins the names without a blank, so "-o,--output" becomes "-o, --output". The search
    // goes on 2 characters further, behind the inserted ", "; from the same place it would find
    // the same comma forever.
    for (size_t at = name.find(','); at != std::string::npos; at = name.find(',', at + 2)) {
      name.replace(at, 1, ", ");
    }
    // Flags have a type size of 0 and take no value, so no operand's name is shown for them.
    if (!is_positional && opt->get_type_size() != 0 && !opt->get_type_name().empty()) {
      name += " " + opt->get_type_name();
    }
    std::string line = "  " + name;
    // At least two blanks must separate the names from the description, or the description moves
    // to the next line. "  -o, --output OUTPUT" is 21 long, 23 with the two blanks, so it stays on
    // the line and is padded with 5 blanks up to column 26.
    if (line.size() + 2 > kOptionColumn) {
      line += "\n" + std::string(kOptionColumn, ' ');
    } else {
      line += std::string(kOptionColumn - line.size(), ' ');
    }
    return line + Wrap(opt->get_description(), kOptionColumn, kOptionColumn) + "\n";
  }
  std::string make_description(const CLI::App* app) const override {
    // Only the top level has no parent. Its text is already broken into lines and would be spoilt
    // by Wrap, while a subcommand's description is one long line that needs it.
    if (app->get_parent() == nullptr) return app->get_description() + "\n";
    return Wrap(app->get_description(), 0, 0) + "\n\n";
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // The top-level description begins with the usage forms, so a generated usage line would say
    // it twice. Subcommands keep CLI11's own.
    if (app->get_parent() == nullptr) return "";
    return CLI::Formatter::make_usage(app, name);
  }
  // A subcommand as a section of its own: a heading with its operands, its description, and
  // its options.
  std::string make_expanded(const CLI::App* sub) const override {
    std::string text = "\n" + sub->get_name();
    for (const CLI::Option* opt : sub->get_options()) {
      // Operands appear in the heading, as in "trace INPUT:", and are therefore left out of the
      // option list below.
      if (opt->get_positional()) text += " " + opt->get_name();
    }
    text += ":\n  " + Wrap(sub->get_description(), 2, 2) + "\n\n";
    for (const CLI::Option* opt : sub->get_options()) {
      // `--help` belongs to every subcommand, so it is skipped here rather than repeated in each
      // section.
      if (opt->get_name() != "--help" && !opt->get_positional()) text += make_option(opt, false);
    }
    return text;
  }
};

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// A whole number from `min` to `max`, digits only.
CLI::Validator WholeNumber(uint64_t min, uint64_t max) {
  const std::string accepts =
      "needs a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // CLI11 takes an empty result as acceptance and anything else as the error's text. The lambda
  // copies the limits and the message, as it runs during the parse, long after this function has
  // returned.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        uint64_t v = 0;
        const char* end = text.data() + text.size();
        // For an unsigned type from_chars takes no sign and no leading blank, and reports a value
        // too large for 64 bits through `ec`. It stops at the first other character, so "12px" is
        // refused by `ptr != end`. Leading zeros pass.
        const auto [ptr, ec] = std::from_chars(text.data(), end, v);
        if (text.empty() || ec != std::errc() || ptr != end || v < min || v > max) {
          return accepts + ", not " + Quoted(text);
        }
        return {};
      },
      "");
}

// A finite decimal number above 0 and at most `max`.
CLI::Validator PositiveDecimal(double max) {
  // "%g" prints a limit such as 9600 without the zeros that std::to_string would add to a double.
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", max);
  const std::string accepts = std::string("needs a number above 0 and at most ") + limit;
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double v = 0;
        const char* end = text.data() + text.size();
        // The fixed format knows no exponent: reading "1e3" stops at the "e" and fails the `ptr !=
        // end` test. from_chars does read "inf" and "nan", though, and a NaN would pass both
        // comparisons below, hence the isfinite test.
        const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
        if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v <= 0 ||
            v > max) {
          return accepts + " (such as 96 or 150.5), not " + Quoted(text);
        }
        return {};
      },
      "");
}

CLI::Validator FormatName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::string lower = text;
        // The cast to unsigned char matters because tolower is undefined for negative values,
        // which bytes above 0x7F may have as plain char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "svg" || lower == "png" || lower == "pdf") {
          text = lower;
          return {};
        }
        return "needs svg, png or pdf, not " + Quoted(text);
      },
      "");
}

// Replaces the colour by its value as a decimal number, which CLI11 then converts for the field
// like any other number. Red is the low byte, so "#ff0000" becomes "255". This works only when the
// option is given the validator through transform(), which passes the rewritten text on.
CLI::Validator ColourName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (const auto colour = ParseColour(text)) {
          text = std::to_string(*colour);
          return {};
        }
        return "needs a CSS colour name (such as white or darkslategray) or #rrggbb, not " +
               Quoted(text);
      },
      "");
}

// CLI11's words for a missing value ("--dpi: 1 required X missing") and for extra
// arguments, as one line of our own.
std::string MessageOf(const CLI::ParseError& e) {
  // The cases below depend on the wording of CLI11's messages, so a change of that library can
  // alter what they match. A message that matches neither is passed on with little change.
  const std::string what = e.what();
  const size_t colon = what.find(": ");
  if (e.get_name() == "ArgumentMismatch" && colon != std::string::npos &&
      what.ends_with(" missing")) {
    // "--dpi: 1 required DPI missing" becomes "--dpi needs a value".
    return what.substr(0, colon) + " needs a value";
  }
  if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::ExtrasError) &&
      colon != std::string::npos) {
    // What follows ": " is the list of extra arguments joined by blanks, so a blank in it selects
    // the plural.
    const std::string extras = what.substr(colon + 2);
    return (extras.find(' ') == std::string::npos ? "unexpected argument "
                                                  : "unexpected arguments ") +
           extras;
  }
  // The first letter is made small because the message continues a line that starts with "wpgconv:
  // ". One that starts with an option's dash stays as it is.
  if (!what.empty())
    return std::string(1, static_cast<char>(std::tolower(what[0]))) + what.substr(1);
  return what;
}

// The first word that is not an option (or the value of --filter): the subcommand, if known.
std::optional<std::string> UnknownSubcommand(int argc, char** argv, const CLI::App& app) {
  // Looks at the raw arguments before CLI11 does, and stops at the first word that is no option.
  // Nothing is returned when that word is a known subcommand, or when there is no such word, a
  // case that ParseCommandLine reports itself.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The only option before a subcommand that takes a value as a separate word; without the skip
    // its path would be taken for a subcommand. "--filter=PATH" is a single word and falls under
    // the test for a dash. Another top-level option with a value would need the same treatment.
    if (arg == "--filter") {
      ++i;
      continue;
    }
    if (arg.starts_with("-")) continue;
    // With an empty filter get_subcommands lists all the declared subcommands. Without an argument
    // it would list those already parsed, and nothing has been parsed yet.
    for (const CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == arg) return std::nullopt;
    }
    return std::string(arg);
  }
  return std::nullopt;
}

// Shared by trace, convert, info and null, which all write to the same field. The check covers the
// 16-bit range only; whether a module knows the id is not tested here.
void AddFileId(CLI::App& sub, CommandLine& line) {
  sub.add_option("--id", line.file_id,
                 "Open the input with file id N (1507, 5001 or 5010 with the WPG 1 module; "
                 "1508, 5002 or 5011 with the WPG 2 module) instead of the one its first "
                 "bytes call for")
      ->type_name("N")
      ->check(WholeNumber(1, 65535));
}

// Options are bound to the fields of `line` by reference, so `line` has to outlive the parse. The
// defaults named in the help are text only: nothing here sets them, and an option that is not
// given leaves its field alone.
void AddConvertOptions(CLI::App& convert, CommandLine& line) {
  convert
      .add_option("-o,--output", line.output,
                  "The output file ('-' for standard output), or with several inputs the "
                  "output directory")
      ->type_name("OUTPUT");
  // excludes() with a name looks up an option that already exists, so `--output` has to be added
  // before this one.
  convert
      .add_option("--out-dir", line.out_dir,
                  "Batch conversion: write every input's output below OUTDIR")
      ->type_name("OUTDIR")
      ->excludes("--output");
  convert
      .add_option("--format", line.format,
                  "Output format: svg, png or pdf (default: OUTPUT's extension; svg in a "
                  "batch)")
      ->type_name("F")
      ->check(FormatName());
  convert
      .add_option("--dpi", line.dpi,
                  "Pixels per inch of the drawing (default 96, or a drawing that is one "
                  "bitmap at the bitmap's own pixels): the size of a PNG, and with "
                  "--width or --height the size in inches of every format")
      ->type_name("DPI")
      ->check(PositiveDecimal(9600));
  // The pointers are kept so that the options below can exclude one another. The size can be asked
  // for in one of three ways: by width, height or both, by `--zoom`, or by `--fit`. Mixing them is
  // a command line error.
  auto* width = convert
                    .add_option("--width", line.width,
                                "Width of the output in pixels; alone it keeps the aspect "
                                "ratio")
                    ->type_name("W")
                    ->check(WholeNumber(1, 32767));
  auto* height = convert
                     .add_option("--height", line.height,
                                 "Height of the output in pixels; alone it keeps the aspect "
                                 "ratio")
                     ->type_name("H")
                     ->check(WholeNumber(1, 32767));
  auto* zoom = convert.add_option("--zoom", line.zoom, "Scale the output by Z (such as 2 or 0.5)")
                   ->type_name("Z")
                   ->check(PositiveDecimal(100))
                   ->excludes(width)
                   ->excludes(height);
  convert
      .add_option("--fit", line.fit,
                  "Size the output so that its longer side is S pixels, the aspect ratio "
                  "kept (a thumbnail's size)")
      ->type_name("S")
      ->check(WholeNumber(1, 32767))
      ->excludes(width)
      ->excludes(height)
      ->excludes(zoom);
  auto* background = convert
                         .add_option("--background", line.background,
                                     "Paint the page in COLOUR instead of "
                                     "the drawing's own background")
                         ->type_name("COLOUR")
                         ->transform(ColourName());
  convert.add_flag("-q,--quiet", line.quiet,
                   "Print no warnings (errors, a batch's summary and its report's warnings stay)");
  convert.add_flag("--transparent", line.transparent, "Leave out the page background")
      ->excludes(background);
  convert
      .add_option("--max-pixels", line.max_pixels,
                  "Largest bitmap, and largest PNG page, in pixels (default 268435456); a "
                  "larger bitmap is skipped, a larger page rendered at a lower resolution, "
                  "both reported")
      ->type_name("N")
      ->check(WholeNumber(1, uint64_t{1} << 40));
  // 0 is refused, so the automatic choice is to be had only by leaving the option out. The 16 in
  // the help limits that choice; an explicit number may go up to 64.
  convert
      .add_option("--bands", line.bands,
                  "PNG: draw the page in N bands side by side, a thread each (default: as "
                  "the page's height asks, at most 16; the pixels next to a band's edge may "
                  "differ by a level)")
      ->type_name("N")
      ->check(WholeNumber(1, 64));
  convert
      .add_option("--jobs", line.jobs, "Batch conversion: convert N files at a time (default 1)")
      ->type_name("N")
      ->check(WholeNumber(1, 256));
  convert.add_flag("--skip-existing", line.skip_existing,
                   "Batch conversion: leave alone every output that is newer than its input, "
                   "so that an interrupted run resumes");
  convert
      .add_option("--report", line.report,
                  "Batch conversion: append one JSON line per input to FILE (input, output, "
                  "status, exit, reason, warnings, milliseconds)")
      ->type_name("FILE");
  convert
      .add_option("--files-from", line.files_from,
                  "Batch conversion: read more inputs from FILE, one per line ('-' for "
                  "standard input)")
      ->type_name("FILE");
  AddFileId(convert, line);
}

}  // namespace

void Error(const std::string& message) {
  // The message is passed as an argument and not as the format, so a '%' in a file name is printed
  // as it is.
  std::fprintf(stderr, "wpgconv: %s\n", message.c_str());
}

// Returns the exit code so that callers can report and leave in one statement.
int Usage(const std::string& message) {
  Error(message);
  return 1;
}

// Returns nothing when the caller should run `line.command`, 0 after help or version has been
// printed, and 1 after an error has been reported. `version` is called only for `--version`, after
// the parse, so that it sees the other options in `line`, such as `--filter`.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line,
                                    const std::function<std::string(const CommandLine&)>& version) {
  CLI::App app(kDescription, "wpgconv");
  app.footer(kFooter);
  // Zero subcommands are allowed here so that `--version` can stand alone, and so that a missing
  // one gets the message below instead of CLI11's.
  app.require_subcommand(0, 1);
  // Set before any subcommand is added, because a subcommand takes over its parent's formatter
  // when it is created.
  app.formatter(std::make_shared<HelpFormatter>());
  app.add_option("--filter", line.filter,
                 "Load a filter module from PATH instead of the one of its kind (WPG 1 or "
                 "WPG 2, as the file ids it handles tell) next to this program")
      ->type_name("PATH");
  bool show_version = false;
  app.add_flag("--version", show_version,
               "Show the version of wpgconv and of the filter modules it loads");

  CLI::App* trace =
      app.add_subcommand("trace",
                         "Print every output call the filter makes for INPUT, and for every "
                         "bitmap and drawing it embeds, as one canonical line each between the "
                         "lines of the host procedure");
  trace->add_flag("--break-every", line.break_every,
                  "The break routine answers 1, so every read call stops at the first chance");
  AddFileId(*trace, line);
  CLI::App* convert = app.add_subcommand(
      "convert", "Render INPUT into OUTPUT (SVG, PNG or PDF), or many inputs into a directory");
  AddConvertOptions(*convert, line);
  CLI::App* info = app.add_subcommand(
      "info",
      "Say what each INPUT is and holds without drawing it: version, page size, what it draws "
      "by kind, bitmaps, text, how its records are framed, and the warnings a conversion "
      "would give");
  info->add_flag(
      "--json", line.json,
      "Write one JSON object per input and line (input, status, exit, reason, "
      "version, page, counts, not_drawn, bitmaps, charsets, typefaces, framing, warnings, "
      "milliseconds)");
  AddFileId(*info, line);
  CLI::App* null =
      app.add_subcommand("null",
                         "Run INPUT and what it embeds through a host that only checksums what it "
                         "receives; prints \"calls <n> checksum <x>\"");
  AddFileId(*null, line);
  CLI::App* showcase = app.add_subcommand(
      "showcase", "Write the showcase drawing (a WPG file built by this program) to OUTPUT");
  CLI::Option* wpg2 = showcase->add_flag(
      "--wpg2", line.wpg2_showcase, "Write the WPG 2 showcase drawing instead of the WPG 1 one");
  showcase
      ->add_flag("--wpg2-text", line.wpg2_text_showcase,
                 "Write the WPG 2 text showcase drawing (text lines, blocks and paths)")
      ->excludes(wpg2);
  // All operands go to `line.inputs`, showcase's output included. For "convert a.wpg b.svg" the
  // list holds both names in order, and telling input from output is left to the caller.
  const std::pair<CLI::App*, const char*> operands[] = {
      {trace, "INPUT"}, {convert, "FILES"}, {info, "FILES"}, {null, "INPUT"}, {showcase, "OUTPUT"}};
  for (const auto& [sub, name] : operands) {
    // Lets top-level options follow the subcommand: in "trace x.wpg --filter PATH" trace does not
    // know `--filter` and hands it to its parent.
    sub->fallthrough();
    sub->add_option(name, line.inputs,
                    sub == convert ? "INPUT OUTPUT, INPUT with -o OUTPUT, or the inputs of a batch"
                    : sub == info  ? "The inputs ('-' for standard input)"
                                   : "The file ('-' for standard input or output)");
  }

  // Has to come before the parse, which would report a mistyped subcommand as an unexpected
  // argument. It also comes before help, so an unknown word followed by `--help` is still an
  // error.
  if (const auto unknown = UnknownSubcommand(argc, argv, app)) {
    return Usage("unknown subcommand " + *unknown + " (" + kSubcommands + ")");
  }
  try {
    // CLI11 reports the request for help by an exception too. Its type derives from ParseError, so
    // its handler must stay first, or help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Without a subcommand the help shows every subcommand as a full section, through
    // make_expanded. With one, app.help() passes the request on to it and prints that subcommand's
    // help alone.
    const bool top = app.get_subcommands().empty();
    std::fputs(app.help("", top ? CLI::AppFormatMode::All : CLI::AppFormatMode::Normal).c_str(),
               stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    return Usage(MessageOf(e));
  }
  // Tested before the missing subcommand, so that `--version` alone succeeds. With a subcommand it
  // wins as well, and the subcommand is not run.
  if (show_version) {
    std::fputs(version(line).c_str(), stdout);
    return 0;
  }
  if (app.get_subcommands().empty()) {
    return Usage(std::string("no subcommand given (") + kSubcommands + "; see wpgconv --help)");
  }
  // Exactly one entry is left here: none was handled above, and require_subcommand allows no
  // second.
  line.command = app.get_subcommands()[0]->get_name();
  return std::nullopt;
}

}  // namespace wpgconv
