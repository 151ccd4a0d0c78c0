// The wpgconv program itself: help, messages and exit codes for bad input with no output left
// behind, the trace and null subcommands through the module loaded next to the program, and
// conversions of the showcase, of batches in any order and parallelism, and of real files.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "instance.h"
#include "showcase.h"

namespace wpgtest {
namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Cli : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    setenv("LSAN_OPTIONS", "suppressions=" WPG_TEST_SOURCE_DIR "/lsan_fontconfig.supp", 1);
  }
  Outcome Wpgconv(const std::string& args) const {
    const std::string out = Path(".stdout"), err = Path(".stderr");
    const std::string command =
        std::string(WPGCONV_PROGRAM) + " " + args + " >'" + out + "' 2>'" + err + "'";
    Outcome r;
    const int status = std::system(command.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    unlink(out.c_str());
    unlink(err.c_str());
    // The program checks the stand-in host after a trace or a conversion and says so on
    // standard error when the filter left anything held.
    EXPECT_EQ(r.err.find("left host resources held"), std::string::npos) << args << ": " << r.err;
    return r;
  }
};

std::vector<uint8_t> LineDrawing(uint8_t colour_index) {
  return WpgBuilder{}
      .FileHeader()
      .Start(1200, 1200)
      .FillAttributes(1, colour_index)
      .Rectangle(100, 100, 1000, 1000)
      .End()
      .Take();
}

// A drawing that changes palette entry 1 for the rest of the process.
std::vector<uint8_t> PaletteChanger() {
  const std::array<uint8_t, 3> yellow[] = {{255, 255, 0}};
  return WpgBuilder{}
      .FileHeader()
      .Start(1200, 1200)
      .ColourMap(1, yellow)
      .FillAttributes(1, 1)
      .Rectangle(0, 0, 600, 600)
      .End()
      .Take();
}

TEST_F(Cli, HelpListsEverySubcommandOptionAndExitCode) {
  const Outcome r = Wpgconv("--help");
  EXPECT_EQ(r.code, 0);
  for (const char* word : {"trace", "convert", "null", "showcase", "--id", "--break-every",
                           "--format", "--dpi", "--transparent", "--max-pixels", "-o OUTDIR",
                           "--jobs", "--filter", "Exit codes", "  5  batch"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(Wpgconv("").code, 1);
  EXPECT_EQ(Wpgconv("frobnicate x").code, 1);
  EXPECT_EQ(Wpgconv("convert a.wpg b.bmp").code, 1);
  EXPECT_EQ(Wpgconv("convert --jobs x a.wpg b.svg").code, 1);
}

TEST_F(Cli, BadInputGivesOneLineAnExitCodeAndNoOutput) {
  WpgBuilder v2, other, encrypted;
  WriteBytes(Path("hello.wpg"), {'h', 'e', 'l', 'l', 'o'});
  WriteBytes(Path("other.wpg"), other.FileHeader(16, 0x0A).Start(10, 10).Take());
  WriteBytes(Path("v2.wpg"), v2.FileHeader(16, 0x16, 0, 2).Start(10, 10).Take());
  WriteBytes(Path("encrypted.wpg"), encrypted.FileHeader(16, 0x16, 0x4D2).Start(10, 10).Take());
  WriteBytes(Path("short.wpg"), {0xFF, 'W', 'P', 'C', 16, 0});
  WriteBytes(Path("empty.wpg"), {});
  mkdir(Path("folder.wpg").c_str(), 0755);
  const std::vector<std::string> inputs = Names(dir_);
  struct Case {
    const char* input;
    int code;
    const char* message;
  } cases[] = {
      {"missing.wpg", 2, "cannot read"},
      {"folder.wpg", 2, "cannot read"},
      {"hello.wpg", 3, "is not a WPG file"},
      {"empty.wpg", 3, "not a WPG file"},
      {"short.wpg", 3, "not a WPG file"},
      {"other.wpg", 3, "a WordPerfect file of another type (file type 0x0a)"},
      {"v2.wpg", 3, "WPG version 2 file; only version 1 is supported"},
      {"encrypted.wpg", 3, "encrypted files are not supported"},
  };
  for (const Case& c : cases) {
    for (const char* format : {"svg", "png", "pdf"}) {
      const Outcome r = Wpgconv("convert '" + Path(c.input) + "' '" + Path("out.") + format + "'");
      EXPECT_EQ(r.code, c.code) << c.input;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.input << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(Names(dir_), inputs) << "output left behind for " << c.input;
    }
  }
}

TEST_F(Cli, TraceAndNullLoadTheModuleNextToTheProgram) {
  WriteBytes(Path("encrypted.wpg"),
             WpgBuilder{}.FileHeader(16, 0x16, 1).Start(10, 10).End().Take());
  const Outcome trace = Wpgconv("trace '" + Path("encrypted.wpg") + "'");
  EXPECT_EQ(trace.code, 0);
  EXPECT_EQ(trace.out, "open 1507 -> 11\n");
  EXPECT_EQ(trace.err, "");
  const Outcome forced = Wpgconv("trace --id 1234 '" + Path("encrypted.wpg") + "'");
  EXPECT_EQ(forced.out, "open 1234 -> -1\n");
  const Outcome null = Wpgconv("null '" + Path("encrypted.wpg") + "'");
  EXPECT_EQ(null.code, 0);
  EXPECT_TRUE(std::regex_match(null.out, std::regex("calls [0-9]+ checksum [0-9a-f]{16}\n")))
      << null.out;
  const Outcome missing =
      Wpgconv("trace --filter /nonexistent/libvs_wpg.so '" + Path("encrypted.wpg") + "'");
  EXPECT_EQ(missing.code, 4);
  EXPECT_NE(missing.err.find("cannot load the filter module"), std::string::npos);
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
  EXPECT_EQ(Slurp(Path("showcase.png")).find("PNG"), 1u);
  EXPECT_EQ(Slurp(Path("showcase.pdf")).find("%PDF"), 0u);
}

TEST_F(Cli, BatchOutputsDoNotDependOnOrderOrJobs) {
  WriteBytes(Path("a_changer.wpg"), PaletteChanger());
  WriteBytes(Path("b_user.wpg"), LineDrawing(1));
  WriteBytes(Path("c_showcase.wpg"), wpgconv::ShowcaseDrawing());
  WriteBytes(Path("d_bad.wpg"), {'n', 'o'});
  mkdir(Path("one").c_str(), 0755);
  mkdir(Path("four").c_str(), 0755);
  const std::string files[] = {Path("a_changer.wpg"), Path("b_user.wpg"), Path("c_showcase.wpg"),
                               Path("d_bad.wpg")};
  for (const char* format : {"svg", "png"}) {
    const Outcome one =
        Wpgconv(std::string("convert --format ") + format + " -o '" + Path("one") + "' --jobs 1 " +
                files[0] + " " + files[1] + " " + files[2] + " " + files[3]);
    const Outcome four =
        Wpgconv(std::string("convert --format ") + format + " -o '" + Path("four") + "' --jobs 4 " +
                files[3] + " " + files[2] + " " + files[1] + " " + files[0]);
    EXPECT_EQ(one.code, 5);
    EXPECT_EQ(four.code, 5);
    EXPECT_NE(one.err.find("converted 3 of 4 files, 1 failed"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("failed: " + files[3]), std::string::npos) << one.err;
    for (const char* stem : {"a_changer", "b_user", "c_showcase"}) {
      const std::string name = std::string(stem) + "." + format;
      const std::string a = Slurp(Path("one/" + name)), b = Slurp(Path("four/" + name));
      EXPECT_FALSE(a.empty()) << name;
      EXPECT_EQ(a, b) << name;
    }
  }
  // The drawing that uses palette entry 1 comes out as on its own, not in the colour the
  // drawing before it set.
  ASSERT_EQ(Wpgconv("convert '" + files[1] + "' '" + Path("alone.svg") + "'").code, 0);
  EXPECT_EQ(Slurp(Path("alone.svg")), Slurp(Path("one/b_user.svg")));
}

TEST_F(Cli, CorpusFilesConvertOrFailAsVersionTwo) {
  const char* corpus = std::getenv("WPG_CORPUS_DIR");
  if (corpus == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  int files = 0;
  for (const std::string& name : Names(corpus)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".wpg") continue;
    ++files;
    for (const char* format : {"svg", "png"}) {
      const Outcome r = Wpgconv("convert '" + std::string(corpus) + "/" + name + "' '" +
                                Path("out.") + format + "'");
      const bool version_two = r.code == 3 && r.err.find("version 2") != std::string::npos;
      EXPECT_TRUE(r.code == 0 || version_two) << name << " " << format << ": " << r.err;
      // Every character of the files with text has a Unicode equivalent and a glyph.
      EXPECT_EQ(r.err.find("could not be mapped"), std::string::npos) << name << ": " << r.err;
      EXPECT_EQ(r.err.find("no glyph"), std::string::npos) << name << ": " << r.err;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace wpgtest
