// The wpgconv program itself: help and version, one line and exit code 1 for every bad command
// line, messages and exit codes for bad input with no output left behind, the conventions of
// converters (-o for a file, '-' for standard input and output, --opt=value, sizes and
// background), the trace and null subcommands through the module loaded next to the program,
// and conversions of the showcase and of real files.
#include <regex>
#include <sstream>

#include "cli_run.h"
#include "showcase.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgtest {
namespace {

using Cli = CliTest;
using wpgkit::Wpg2Builder;

// The width and height a PNG's header gives.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  // Reads four bytes from offset `at` as a big-endian number, as PNG stores its integers: 00 00 01
  // 80 gives 0x180, which is 384. The loop stops at the end of the string, so an empty or cut-off
  // file gives a wrong size that fails the caller's comparison instead of a read out of range.
  auto word = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < png.size(); ++i) {
      // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed;
      // without it the 0x80 of 00 00 01 80 would set all the bits above it.
      v = v << 8 | static_cast<uint8_t>(png[at + i]);
    }
    return v;
  };
  // The 8-byte signature, then the first chunk's 4-byte length and 4-byte type, put the width at
  // 16 and the height at 20.
  return {word(16), word(20)};
}

TEST_F(Cli, HelpAndVersion) {
  const Outcome help = Wpgconv("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  // The words are looked for in the plain help text, so spacing counts: "  5  batch" holds only
  // while the table of exit codes keeps its columns.
  for (const char* word : {"trace",         "convert",         "null",         "showcase",
                           "--id",          "--break-every",   "--format",     "--dpi",
                           "--width",       "--height",        "--zoom",       "--background",
                           "--transparent", "--max-pixels",    "-o, --output", "--out-dir",
                           "--jobs",        "--skip-existing", "--report",     "--files-from",
                           "--filter",      "--version",       "Exit codes",   "  5  batch"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const Outcome convert_help = Wpgconv("convert --help");
  EXPECT_EQ(convert_help.code, 0);
  EXPECT_NE(convert_help.out.find("--skip-existing"), std::string::npos);
  EXPECT_EQ(Wpgconv("-h").out, help.out);

  const Outcome version = Wpgconv("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(std::regex_search(version.out, std::regex("^wpgconv [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  // Each module's own words: its version text and the build date and time it reports.
  for (const char* module : {"libvs_wpg", "libvs_wpg2"}) {
    // The leading newline and `[^\n]*` tie the whole match to one line that is not the first. The
    // day is matched by `[ 0-9]{2}` because the compiler's __DATE__ form pads a day below 10 with
    // a space, as in "Jan  5 2020".
    EXPECT_TRUE(std::regex_search(
        version.out, std::regex("\nfilter module [^\n]*/" + std::string(module) +
                                "\\.so: TARN_VER=[0-9.]+, built [A-Z][a-z]{2} [ 0-9]{2} [0-9]{4} "
                                "[0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << module << ": " << version.out;
  }
  // A module that cannot be loaded is a fact for --version to print, not a failure: the exit code
  // stays 0 here, while trace with the same missing module exits with 4.
  const Outcome without = Wpgconv("--filter /nonexistent/libvs_wpg.so --version");
  EXPECT_EQ(without.code, 0);
  EXPECT_NE(without.out.find("cannot be loaded"), std::string::npos) << without.out;
}

TEST_F(Cli, EveryBadCommandLineIsOneLineAndExitOne) {
  WriteBytes(Path("in.wpg"), wpgconv::ShowcaseDrawing());
  // WPG bytes under an .svg name, so that the cases which name this file as both input and output
  // agree with --format svg. They then get past the check of the extension and reach the one for
  // writing over the input.
  WriteBytes(Path("drawing.svg"), wpgconv::ShowcaseDrawing());
  // Taken once the inputs are there, so that a later difference in the directory can only be
  // something a run made or removed.
  const std::vector<std::string> before = Names(dir_);
  // `message` is a fragment to be found anywhere in the error text, which lets a case give as much
  // of the wording as it is meant to pin down.
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"", "no subcommand given"},
      {"frobnicate x", "unknown subcommand frobnicate"},
      {"convert in.wpg out.png --dpi 0", "--dpi: needs a number above 0"},
      {"convert in.wpg out.png --dpi=-3", "--dpi: needs a number above 0"},
      {"convert in.wpg out.png --dpi nan", "--dpi: needs a number"},
      {"convert in.wpg out.png --dpi 9601", "at most 9600"},
      {"convert in.wpg out.png --dpi", "--dpi needs a value"},
      {"convert --jobs 0 -o out in.wpg in.wpg", "--jobs: needs a whole number from 1 to 256"},
      {"convert --jobs x -o out in.wpg", "--jobs: needs a whole number"},
      {"convert in.wpg out.png --max-pixels 0", "--max-pixels: needs a whole number from 1"},
      {"convert --id abc in.wpg out.png", "--id: needs a whole number from 1 to 65535, not 'abc'"},
      {"trace --id 0 in.wpg", "--id: needs a whole number"},
      {"convert in.wpg out.png --width 0", "--width: needs a whole number from 1"},
      {"convert in.wpg out.png --height 1.5", "--height: needs a whole number"},
      {"convert in.wpg out.png --zoom=-1", "--zoom: needs a number above 0"},
      {"convert in.wpg out.png --zoom 2 --width 10", "--width excludes --zoom"},
      {"convert in.wpg out.png --background nope", "--background: needs a CSS colour name"},
      {"convert in.wpg out.png --background '#12345'", "--background: needs"},
      {"convert in.wpg out.png --background red --transparent", "excludes"},
      {"convert in.wpg out.png --format bmp", "--format: needs svg, png or pdf"},
      {"convert --format png in.wpg x.svg", "--format png contradicts the extension of x.svg"},
      {"convert --format svg in.wpg other.wpg", "contradicts the extension of other.wpg"},
      {"convert in.wpg out.bmp", "cannot tell the format of out.bmp"},
      {"convert in.wpg -", "writing to standard output needs --format"},
      {"convert in.wpg -o -", "writing to standard output needs --format"},
      {"convert --format svg drawing.svg drawing.svg", "drawing.svg is the input"},
      {"convert --format svg drawing.svg ./drawing.svg", "is the input"},
      {"convert in.wpg", "convert needs INPUT and OUTPUT"},
      {"convert in.wpg in.wpg x.svg", "with several inputs, name the output directory"},
      {"convert in.wpg x.svg --report r.json", "--report is for batches"},
      {"convert in.wpg x.svg --skip-existing", "--skip-existing is for batches"},
      {"convert - -o out/", "standard input cannot be part of a batch"},
      {"convert in.wpg -o x --out-dir y", "excludes"},
      {"trace --dpi 3 in.wpg", "unexpected argument --dpi"},
      {"convert in.wpg out.png --bogus", "unexpected argument --bogus"},
      {"trace", "trace needs one INPUT"},
      {"showcase a b", "showcase needs one OUTPUT"},
  };
  // Nothing is cleaned up between cases, so a file left by one command line makes the listing
  // differ for all the later ones too; the first failure names the culprit.
  for (const Case& c : cases) {
    const Outcome r = Wpgconv(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    // rfind with position 0 matches at the very start or not at all, so the program's name has to
    // open the line.
    EXPECT_EQ(r.err.rfind("wpgconv: ", 0), 0u) << c.args << ": " << r.err;
    EXPECT_EQ(LineCount(r.err), 1u) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(Names(dir_), before) << "output left behind by " << c.args;
  }
}

TEST_F(Cli, BadInputGivesOneLineAnExitCodeAndNoOutput) {
  WpgBuilder other, encrypted;
  WriteBytes(Path("hello.wpg"), {'h', 'e', 'l', 'l', 'o'});
  // The second argument is the file type that the message repeats as 0x0a; in the next file a
  // third, nonzero one is the key that makes the header count as encrypted.
  WriteBytes(Path("other.wpg"), other.FileHeader(16, 0x0A).Start(10, 10).Take());
  WriteBytes(Path("encrypted.wpg"), encrypted.FileHeader(16, 0x16, 0x4D2).Start(10, 10).Take());
  // The right first four bytes, but the file ends after six: the signature alone must not pass for
  // a WPG file.
  WriteBytes(Path("short.wpg"), {0xFF, 'W', 'P', 'C', 16, 0});
  WriteBytes(Path("empty.wpg"), {});
  const wpgkit::Wpg2Rect page{0, 0, 1200, 1200};
  WriteBytes(Path("v2.wpg"), Wpg2Builder{}.Prefix().Start(page).End().Take());
  WriteBytes(Path("v2-other.wpg"), Wpg2Builder{}.Prefix(26, 0x0A).Start(page).End().Take());
  // 22 is the 0x16 of the WPG 1 header above, 2 and 0 are the version, and the nonzero 7 at the
  // end is the key.
  WriteBytes(Path("v2-encrypted.wpg"),
             Wpg2Builder{}.Prefix(26, 22, 2, 0, 7).Start(page).End().Take());
  std::vector<uint8_t> ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Zeros follow the eight signature bytes, so this is no complete compound document; the
  // signature has to be enough to choose the message about the wrapping.
  ole.resize(1024);
  WriteBytes(Path("ole.wpg"), ole);
  // A directory can be opened for reading on Linux, and it is the read that fails; it must end in
  // the same exit code 2 as a file that is missing.
  mkdir(Path("folder.wpg").c_str(), 0755);
  const std::vector<std::string> inputs = Names(dir_);
  // `options` goes directly before the quoted path in the command, so a value that is not empty
  // must end in a space. "--id 1508 " becomes `--id 1508 '...'`.
  struct Case {
    const char* input;
    const char* options;
    int code;
    const char* message;
  } cases[] = {
      {"missing.wpg", "", 2, "cannot read"},
      {"folder.wpg", "", 2, "cannot read"},
      {"hello.wpg", "", 3, "is not a WPG file"},
      {"empty.wpg", "", 3, "not a WPG file"},
      {"short.wpg", "", 3, "not a WPG file"},
      {"other.wpg", "", 3, "a WordPerfect file of another type (file type 0x0a)"},
      {"encrypted.wpg", "", 3, "is encrypted (its header names a key): encrypted files are not"},
      {"v2-other.wpg", "", 3, "a WordPerfect file of another type (file type 0x0a)"},
      {"v2-encrypted.wpg", "", 3, "is encrypted (its header names a key)"},
      {"ole.wpg", "", 3, "is a WPG file wrapped in an OLE compound document"},
      {"other.wpg", "--id 1508 ", 3, "a WordPerfect file of another type (file type 0x0a)"},
      {"encrypted.wpg", "--id 1508 ", 3,
       "is not a WPG version 2 file (its header gives "
       "version 1.0)"},
      {"v2.wpg", "--id 1507 ", 3,
       "is a WPG version 2 file, which file id 1507 (WPG 1) does "
       "not read"},
  };
  for (const Case& c : cases) {
    // Each input is tried with every format, since the refusal must come before any of the three
    // writers leaves a file behind.
    for (const char* format : {"svg", "png", "pdf"}) {
      const Outcome r = Wpgconv("convert " + std::string(c.options) + "'" + Path(c.input) + "' '" +
                                Path("out.") + format + "'");
      EXPECT_EQ(r.code, c.code) << c.input << " " << c.options;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.input << ": " << r.err;
      EXPECT_EQ(LineCount(r.err), 1u) << r.err;
      EXPECT_EQ(Names(dir_), inputs) << "output left behind for " << c.input;
    }
  }
  // From a pipe, the message names standard input, and nothing is written.
  const Outcome piped = Wpgconv("convert - -o - --format svg", Path("hello.wpg"));
  EXPECT_EQ(piped.code, 3);
  EXPECT_EQ(piped.err, "wpgconv: standard input is not a WPG file\n");
  EXPECT_EQ(piped.out, "");
}

TEST_F(Cli, OutputOptionNamesAFileAndValuesMayFollowAnEqualsSign) {
  WriteBytes(Path("in.wpg"), wpgconv::ShowcaseDrawing());
  // The plain INPUT OUTPUT form gives the reference that the other spellings must equal byte for
  // byte.
  ASSERT_EQ(Wpgconv("convert in.wpg out.png").code, 0);
  for (const char* args : {"convert in.wpg -o o.png", "convert -o o.png in.wpg",
                           "convert in.wpg --output=o.png", "convert --format=png in.wpg o.png"}) {
    const Outcome r = Wpgconv(args);
    EXPECT_EQ(r.code, 0) << args << ": " << r.err;
    struct stat st {};
    ASSERT_EQ(stat(Path("o.png").c_str(), &st), 0) << args;
    // With several inputs -o names a directory, so this makes sure that with one input it made a
    // plain file of that name.
    EXPECT_TRUE(S_ISREG(st.st_mode)) << args;
    EXPECT_EQ(Slurp(Path("o.png")), Slurp(Path("out.png"))) << args;
    // Without this, a spelling that wrote nothing would find the file of the one before it and
    // pass.
    unlink(Path("o.png").c_str());
  }
  // A resolution with decimals, given either way.
  ASSERT_EQ(Wpgconv("convert in.wpg a.png --dpi=150.5").code, 0);
  ASSERT_EQ(Wpgconv("convert in.wpg b.png --dpi 150.5").code, 0);
  EXPECT_EQ(Slurp(Path("a.png")), Slurp(Path("b.png")));
  // 4 x 150.5 is 602 exactly, while 3 x 150.5 is 451.5 and comes out as 452, so the size also
  // shows how half a pixel is rounded.
  EXPECT_EQ(PngSize(Slurp(Path("a.png"))), std::make_pair(602u, 452u));  // 4 x 3 inches
}

TEST_F(Cli, QuietLeavesOutWarningsButNotErrors) {
  WriteBytes(Path("in.wpg"), wpgconv::ShowcaseDrawing());
  // The showcase's bitmap is over a limit of 100 pixels: a warning, and the drawing without it.
  const Outcome loud = Wpgconv("convert --max-pixels 100 in.wpg a.svg");
  EXPECT_EQ(loud.code, 0);
  EXPECT_NE(loud.err.find("in.wpg: warning: "), std::string::npos) << loud.err;
  const Outcome quiet = Wpgconv("convert -q --max-pixels 100 in.wpg b.svg");
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.err, "");
  // Being quiet changes what is said, not what is drawn: both files lack the same bitmap.
  EXPECT_EQ(Slurp(Path("a.svg")), Slurp(Path("b.svg")));

  WriteBytes(Path("bad.wpg"), {'n', 'o'});
  const Outcome batch =
      Wpgconv("convert --quiet --max-pixels 100 --out-dir out --report r.jsonl in.wpg bad.wpg");
  // The bad file still sets the batch's exit code and its message still appears, although -q holds
  // back the warning for the good one.
  EXPECT_EQ(batch.code, 5);
  EXPECT_EQ(batch.err.find("warning"), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find("bad.wpg is not a WPG file"), std::string::npos) << batch.err;
  EXPECT_NE(Slurp(Path("r.jsonl")).find("limit"), std::string::npos);  // the report keeps it
}

TEST_F(Cli, StandardInputAndOutputWorkThroughPipes) {
  WriteBytes(Path("in.wpg"), wpgconv::ShowcaseDrawing());
  for (const char* format : {"svg", "png", "pdf"}) {
    // The file written by name is the reference for both ways of piping, and its svg is used again
    // after the loop.
    ASSERT_EQ(Wpgconv(std::string("convert in.wpg file.") + format).code, 0);
    const std::string file = Slurp(Path(std::string("file.") + format));
    const Outcome piped = Wpgconv(std::string("convert - - --format ") + format, Path("in.wpg"));
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, file) << format;
    // Here the shell redirects the file itself, and the options stand before the '-' for the
    // input, so the order of the arguments is tried as well.
    const Outcome redirected =
        Shell(std::string("\"$WPGCONV\" convert -o - --format ") + format + " - < in.wpg");
    EXPECT_EQ(redirected.out, file) << format;
  }
  // Standard input into a file, and into trace and null.
  ASSERT_EQ(Wpgconv("convert - from-pipe.svg", Path("in.wpg")).code, 0);
  EXPECT_EQ(Slurp(Path("from-pipe.svg")), Slurp(Path("file.svg")));
  // The outputs can be equal only if neither contains the input's name, which is '-' in one run
  // and in.wpg in the other.
  EXPECT_EQ(Wpgconv("trace -", Path("in.wpg")).out, Wpgconv("trace in.wpg").out);
  EXPECT_EQ(Wpgconv("null -", Path("in.wpg")).out, Wpgconv("null in.wpg").out);
  // A named pipe is read like standard input.
  const Outcome fifo = Shell("mkfifo p && (cat in.wpg > p &) && \"$WPGCONV\" trace p");
  // In the command above, cat runs in the background because opening a named pipe for writing
  // waits until a reader opens it; in the foreground it would never let the program start.
  EXPECT_EQ(fifo.out, Wpgconv("trace in.wpg").out) << fifo.err;
}

TEST_F(Cli, WidthHeightZoomAndBackground) {
  WriteBytes(Path("in.wpg"), wpgconv::ShowcaseDrawing());  // 4 x 3 inches
  // The expected sizes start from 96 pixels per inch, 4 x 96 = 384 by 3 x 96 = 288. One side given
  // alone sets the other by the drawing's proportions: width 300 gives 300 x 3 / 4 = 225. Both
  // sides given stretch the drawing. With --dpi 300 the page would be 1200 x 900, and a height of
  // 600 brings it down to 800 x 600.
  struct Case {
    const char* options;
    uint32_t width, height;
  } cases[] = {
      {"", 384, 288},
      {"--width 300", 300, 225},
      {"--height 150", 200, 150},
      {"--width 100 --height 300", 100, 300},
      {"--zoom 0.5", 192, 144},
      {"--zoom=2.5", 960, 720},
      {"--dpi 300 --height 600", 800, 600},
  };
  for (const Case& c : cases) {
    const Outcome r = Wpgconv(std::string("convert in.wpg out.png ") + c.options);
    // The runs share one output name, so a failed run must end the test here; going on would
    // measure the picture of the case before.
    ASSERT_EQ(r.code, 0) << c.options << ": " << r.err;
    EXPECT_EQ(PngSize(Slurp(Path("out.png"))), std::make_pair(c.width, c.height)) << c.options;
  }
  // SVG and PDF take the same size: pixels at --dpi, in inches and points.
  ASSERT_EQ(Wpgconv("convert in.wpg out.svg --width 192").code, 0);
  // 192 pixels at 96 per inch are 2 inches, and the height follows as 1.5.
  EXPECT_NE(Slurp(Path("out.svg")).find("width=\"2in\" height=\"1.5in\""), std::string::npos);
  ASSERT_EQ(Wpgconv("convert in.wpg out.svg --width 100 --height 300").code, 0);
  // 100 x 300 does not have the drawing's 4:3 shape, and by default an SVG viewer would keep the
  // proportions and leave margins instead of filling the size asked for.
  EXPECT_NE(Slurp(Path("out.svg")).find("preserveAspectRatio=\"none\""), std::string::npos);
  ASSERT_EQ(Wpgconv("convert in.wpg out.pdf --zoom 2").code, 0);
  // Twice 4 x 3 inches is 8 x 6, and at 72 points per inch that makes 576 x 432. The search
  // includes the spacing inside the brackets, so it depends on how the PDF writer lays out this
  // entry.
  EXPECT_NE(Slurp(Path("out.pdf")).find("/MediaBox [ 0 0 576 432 ]"), std::string::npos);

  // The page's colour, by CSS name or #rrggbb, in place of the drawing's background.
  const std::string page = "<rect width=\"4800\" height=\"3600\" fill=\"";
  ASSERT_EQ(Wpgconv("convert in.wpg plain.svg").code, 0);
  EXPECT_NE(Slurp(Path("plain.svg")).find(page + "#ffffff\"/>"), std::string::npos);
  // The name and both spellings of the digits must come out as the same lower-case value. The
  // inner quotes are for the shell, which would otherwise take a word starting with # as a
  // comment.
  for (const char* colour : {"DarkSlateGray", "'#2f4f4f'", "'#2F4F4F'"}) {
    ASSERT_EQ(Wpgconv(std::string("convert in.wpg bg.svg --background ") + colour).code, 0);
    EXPECT_NE(Slurp(Path("bg.svg")).find(page + "#2f4f4f\"/>"), std::string::npos) << colour;
  }
  ASSERT_EQ(Wpgconv("convert in.wpg plain.png").code, 0);
  ASSERT_EQ(Wpgconv("convert in.wpg bg.png --background=navy").code, 0);
  EXPECT_NE(Slurp(Path("bg.png")), Slurp(Path("plain.png")));
}

// A WPG 2 drawing whose object capsule holds a WPG 1 file.
std::vector<uint8_t> CapsuleDrawing() {
  // An empty page is enough, as the trace test looks for the opening of the inner file and not for
  // anything drawn by it.
  const std::vector<uint8_t> inner = WpgBuilder{}.FileHeader().Start(1200, 1200).End().Take();
  const uint8_t wpg1_format[] = {1};
  // The capsule record gives the frame and the format, and the image record after it carries the
  // bytes, so the two calls belong together in this order.
  return Wpg2Builder{}
      .Prefix()
      .Start({0, 0, 2400, 2400})
      .ObjectCapsule({}, {600, 600, 1800, 1800}, wpg1_format, 1)
      .ObjectImage(inner)
      .End()
      .Take();
}

TEST_F(Cli, TraceAndNullChooseTheModuleByTheInput) {
  WriteBytes(Path("encrypted.wpg"),
             WpgBuilder{}.FileHeader(16, 0x16, 1).Start(10, 10).End().Take());
  WriteBytes(Path("capsule.wpg"), CapsuleDrawing());
  const Outcome trace = Wpgconv("trace '" + Path("encrypted.wpg") + "'");
  // A refusal by the filter is a result that trace prints, so the exit code is 0; convert ends
  // with 3 for an encrypted file like this one.
  EXPECT_EQ(trace.code, 0);
  EXPECT_EQ(trace.out, "open 1507 -> 11\n");
  EXPECT_EQ(trace.err, "");
  // A given id is handed on even if the filter does not know it. The same bytes then give -1 for
  // 1234 and, below, 15 for 1508, against 11 for the id chosen from the file.
  const Outcome forced = Wpgconv("trace --id 1234 '" + Path("encrypted.wpg") + "'");
  EXPECT_EQ(forced.out, "open 1234 -> -1\n");
  EXPECT_EQ(Wpgconv("trace --id=1234 '" + Path("encrypted.wpg") + "'").out, forced.out);
  EXPECT_EQ(Wpgconv("trace --id 1508 '" + Path("encrypted.wpg") + "'").out, "open 1508 -> 15\n");
  // A WPG 2 file goes to the WPG 2 module, the WPG 1 file its capsule holds to the WPG 1 module.
  const Outcome wpg2 = Wpgconv("trace '" + Path("capsule.wpg") + "'");
  EXPECT_EQ(wpg2.code, 0);
  EXPECT_EQ(wpg2.out.rfind("open 1508 -> 0 6 196864 WordPerfect Graphic 2 (WPG)\n", 0), 0u)
      << wpg2.out;
  // The newlines in the pattern require three consecutive lines: the capsule is announced with id
  // 1507, the inner file is opened under that id, and its first section follows.
  EXPECT_TRUE(std::regex_search(
      wpg2.out, std::regex("\nembed [0-9]+ [0-9]+ 1507\nopen 1507 -> 0 6 [0-9]+ WordPerfect "
                           "Graphic \\(WPG\\)\nsection\n")))
      << wpg2.out;
  for (const char* input : {"encrypted.wpg", "capsule.wpg"}) {
    const Outcome null = Wpgconv("null '" + Path(input) + "'");
    EXPECT_EQ(null.code, 0);
    // regex_match has to cover the whole output, so this one line is all that null may print, even
    // for the encrypted file that the filter refuses to open.
    EXPECT_TRUE(std::regex_match(null.out, std::regex("calls [0-9]+ checksum [0-9a-f]{16}\n")))
        << null.out;
  }
  // --filter takes the place of the module of its own kind: the WPG 2 module given by its path
  // changes nothing for either file.
  const std::string program = WPGCONV_PROGRAM;
  // The modules lie in lib beside the program's own directory: /build/bin/wpgconv gives
  // /build/bin/../lib/libvs_wpg2.so.
  const std::string wpg2_module = program.substr(0, program.rfind('/')) + "/../lib/libvs_wpg2.so";
  for (const char* input : {"encrypted.wpg", "capsule.wpg"}) {
    EXPECT_EQ(Wpgconv("trace --filter '" + wpg2_module + "' '" + Path(input) + "'").out,
              Wpgconv("trace '" + Path(input) + "'").out)
        << input;
  }
  const Outcome missing =
      Wpgconv("trace --filter /nonexistent/libvs_wpg.so '" + Path("encrypted.wpg") + "'");
  // Exit code 4 stands for a module that cannot be loaded, and the last check's 2 for an input
  // that cannot be read, so a script can tell them apart.
  EXPECT_EQ(missing.code, 4);
  EXPECT_NE(missing.err.find("cannot load the filter module"), std::string::npos);
  EXPECT_EQ(LineCount(missing.err), 1u);
  EXPECT_EQ(Wpgconv("trace '" + Path("missing.wpg") + "'").code, 2);
}

// The tests below need the filter's translation of drawings and bitmaps.

TEST_F(Cli, ShowcaseConvertsToEveryFormat) {
  ASSERT_EQ(Wpgconv("showcase '" + Path("showcase.wpg") + "'").code, 0);
  for (const char* format : {"svg", "png", "pdf"}) {
    const Outcome r =
        Wpgconv("convert '" + Path("showcase.wpg") + "' '" + Path("showcase.") + format + "'");
    EXPECT_EQ(r.code, 0) << format << ": " << r.err;
  }
  const std::string svg = Slurp(Path("showcase.svg"));
  for (const char* element : {"<rect", "<ellipse", "<line", "<polyline", "<polygon", "<path",
                              "<text", "<pattern", "<linearGradient", "<image", "transform="}) {
    EXPECT_NE(svg.find(element), std::string::npos) << element;
  }
  // A PNG file begins with a byte that is not a letter, which puts "PNG" at index 1; a PDF begins
  // with its marker at index 0.
  EXPECT_EQ(Slurp(Path("showcase.png")).find("PNG"), 1u);
  EXPECT_EQ(Slurp(Path("showcase.pdf")).find("%PDF"), 0u);
  // The WPG 2 showcases, all of which is drawn; the text showcase names families a machine
  // may lack, which is all it may warn about.
  ASSERT_EQ(Wpgconv("showcase --wpg2 '" + Path("showcase2.wpg") + "'").code, 0);
  ASSERT_EQ(Wpgconv("showcase --wpg2-text '" + Path("text2.wpg") + "'").code, 0);
  // Each of the two options chooses a different drawing for the one output, so giving both has to
  // fail.
  EXPECT_NE(Wpgconv("showcase --wpg2 --wpg2-text '" + Path("both.wpg") + "'").code, 0);
  for (const char* name : {"showcase2", "text2"}) {
    // The length is passed because the expected bytes contain zeros; built from the literal alone,
    // the string would end after five characters, at the first of them.
    EXPECT_EQ(Slurp(Path(name) + ".wpg").substr(0, 11),
              std::string("\xFFWPC\x1A\0\0\0\x01\x16\x02", 11));
    for (const char* format : {"svg", "png", "pdf"}) {
      SCOPED_TRACE(std::string(name) + "." + format);
      const Outcome r =
          Wpgconv("convert '" + Path(name) + ".wpg' '" + Path(name) + "." + format + "'");
      EXPECT_EQ(r.code, 0) << r.err;
      // Every line of the error output must be a warning about a font family. Empty output passes
      // without entering the loop, and for showcase2 the check below it demands just that.
      std::istringstream lines(r.err);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.find(": warning: the font family "), std::string::npos) << line;
      }
      if (std::string(name) == "showcase2") {
        EXPECT_EQ(r.err, "");
      }
    }
  }
  EXPECT_NE(Slurp(Path("text2.svg")).find("<text"), std::string::npos);
}

TEST_F(Cli, CorpusFilesConvert) {
  const char* corpus = std::getenv("WPG_CORPUS_DIR");
  if (corpus == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  int files = 0;
  for (const std::string& name : Names(corpus)) {
    // The length is tested first because substr throws when its start lies beyond the end, as the
    // wrapped-around start for a shorter name would. The comparison is by case, so a name ending
    // in .WPG is passed over.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".wpg") continue;
    ++files;
    for (const char* format : {"svg", "png"}) {
      const Outcome r = Wpgconv("convert '" + std::string(corpus) + "/" + name + "' '" +
                                Path("out.") + format + "'");
      // An expectation rather than an assertion, so that one file that fails does not keep the
      // rest of the corpus from being tried.
      EXPECT_EQ(r.code, 0) << name << " " << format << ": " << r.err;
      // Every character of the files with text has a Unicode equivalent and a glyph.
      EXPECT_EQ(r.err.find("could not be mapped"), std::string::npos) << name << ": " << r.err;
      EXPECT_EQ(r.err.find("no glyph"), std::string::npos) << name << ": " << r.err;
    }
  }
  // Without this, a variable pointing to a directory with no matching files would let the test
  // pass with nothing converted.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace wpgtest
