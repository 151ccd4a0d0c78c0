// The thumbnailer entry as a file manager runs it: its group, its type and its Exec line with
// %i, %o and %s substituted, on drawings of both versions that stand upright or lie on their
// side, on the real files, and on files it refuses, which leave no thumbnail behind.
#include <map>

#include "cli_run.h"
#include "png_image.h"
#include "showcase.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgtest {
namespace {

using wpgkit::Point;

// The keys of the entry's [Thumbnailer Entry] group, with the program named by the build's.
std::map<std::string, std::string> ThumbnailerEntry() {
  std::istringstream lines(Slurp(WPG_TEST_SOURCE_DIR "/../data/wpgconv.thumbnailer.in"));
  std::map<std::string, std::string> keys;
  std::string line, group;
  while (std::getline(lines, line)) {
    if (line.starts_with('[')) group = line;
    const size_t equals = line.find('=');
    if (group != "[Thumbnailer Entry]" || equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    for (size_t at; (at = value.find("@WPGCONV@")) != std::string::npos;) {
      value.replace(at, 9, WPGCONV_PROGRAM);
    }
    keys[line.substr(0, equals)] = value;
  }
  return keys;
}

// The Exec line as a file manager runs it: each field code replaced by its value, a path as
// one argument of the shell.
std::string Substituted(const std::string& exec, const std::string& input,
                        const std::string& output, int size) {
  const std::map<char, std::string> fields = {
      {'i', "'" + input + "'"}, {'o', "'" + output + "'"}, {'s', std::to_string(size)}, {'%', "%"}};
  std::string line;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%' && i + 1 < exec.size() && fields.count(exec[i + 1]) > 0) {
      line += fields.at(exec[++i]);
    } else {
      line += exec[i];
    }
  }
  return line;
}

class Thumbnailer : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    entry_ = ThumbnailerEntry();
  }
  // Runs the entry's Exec line for `input`, into thumbnail.png.
  Outcome Thumbnail(const std::string& input, int size) {
    return Shell(Substituted(entry_["Exec"], input, Path("thumbnail.png"), size));
  }
  std::map<std::string, std::string> entry_;
};

TEST_F(Thumbnailer, EntryNamesTheTypeAndTheProgram) {
  EXPECT_EQ(entry_["MimeType"], "application/x-wpg;");
  EXPECT_EQ(entry_["TryExec"], WPGCONV_PROGRAM);
  for (const char* field : {"%i", "%o", "%s"}) {
    EXPECT_NE(entry_["Exec"].find(field), std::string::npos) << field;
  }
}

TEST_F(Thumbnailer, LongerSideIsTheSizeOnAWhitePage) {
  WriteBytes(Path("landscape.wpg"), wpgconv::ShowcaseDrawing());  // 4 x 3 inches
  const Point diagonal[] = {{0, 0}, {1200, 3600}};
  WriteBytes(Path("portrait.wpg"), WpgBuilder{}
                                       .FileHeader()
                                       .Start(1200, 3600)
                                       .LineAttributes(1, 1, 10)
                                       .Path(6, diagonal)
                                       .End()
                                       .Take());
  WriteBytes(Path("landscape2.wpg"), wpgconv::Wpg2ShowcaseDrawing());  // 8 x 6 inches
  const Point tall[] = {{0, 0}, {600, 2400}};
  WriteBytes(Path("portrait2.wpg"), wpgkit::Wpg2Builder{}
                                        .Prefix()
                                        .Start({0, 0, 600, 2400})
                                        .PenSize(10, 10)
                                        .Polyline({wpgkit::kWpg2FlagFrame}, tall)
                                        .End()
                                        .Take());
  struct Case {
    const char* input;
    int size, width, height;
  } cases[] = {
      {"landscape.wpg", 128, 128, 96},   {"landscape.wpg", 256, 256, 192},
      {"portrait.wpg", 128, 43, 128},    {"portrait.wpg", 1024, 342, 1024},
      {"landscape2.wpg", 256, 256, 192}, {"portrait2.wpg", 128, 32, 128},
  };
  for (const Case& c : cases) {
    const Outcome r = Thumbnail(Path(c.input), c.size);
    ASSERT_EQ(r.code, 0) << c.input << " " << c.size << ": " << r.err;
    const PngImage png = PngImage::FromFile(Path("thumbnail.png"));
    ASSERT_TRUE(png.ok()) << c.input;
    EXPECT_EQ(png.width(), c.width) << c.input << " " << c.size;
    EXPECT_EQ(png.height(), c.height) << c.input << " " << c.size;
    // The page's corner away from the line: opaque white.
    EXPECT_EQ(png.At(png.width() - 1, png.height() - 1), 0xFFFFFFu) << c.input;
    EXPECT_EQ(png.Alpha(png.width() - 1, png.height() - 1), 255u) << c.input;
  }
}

TEST_F(Thumbnailer, RefusedFilesLeaveNoThumbnail) {
  WriteBytes(Path("letter.txt"), {'D', 'e', 'a', 'r', ' ', 'r', 'e', 'a', 'd', 'e', 'r', '\n'});
  WriteBytes(Path("empty.wpg"), {});
  // A WPG 2 file with an encryption key, and one wrapped in an OLE compound document.
  WriteBytes(Path("locked2.wpg"),
             wpgkit::Wpg2Builder{}.Prefix(26, 22, 2, 0, 1).Start({0, 0, 1200, 1200}).End().Take());
  std::vector<uint8_t> ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  ole.resize(512);
  WriteBytes(Path("wrapped2.wpg"), ole);
  const std::vector<std::string> inputs = {"empty.wpg", "letter.txt", "locked2.wpg",
                                           "wrapped2.wpg"};
  for (const char* input :
       {"letter.txt", "empty.wpg", "missing.wpg", "locked2.wpg", "wrapped2.wpg"}) {
    const Outcome r = Thumbnail(Path(input), 128);
    EXPECT_NE(r.code, 0) << input;
    // Neither the thumbnail nor a temporary file of it.
    EXPECT_EQ(Names(dir_), inputs) << input;
  }
}

// Every real file, of either version, gets its thumbnail, which is not all of one colour.
TEST_F(Thumbnailer, CorpusFiles) {
  const char* corpus = std::getenv("WPG_CORPUS_DIR");
  if (corpus == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  std::map<char, int> thumbnails;  // by major version
  for (const std::string& name : Names(corpus)) {
    if (!name.ends_with(".wpg")) continue;
    const std::string input = std::string(corpus) + "/" + name;
    unlink(Path("thumbnail.png").c_str());
    const Outcome r = Thumbnail(input, 256);
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    const PngImage png = PngImage::FromFile(Path("thumbnail.png"));
    ASSERT_TRUE(png.ok()) << name;
    EXPECT_EQ(std::max(png.width(), png.height()), 256) << name;
    bool drawn = false;
    for (int y = 0; y < png.height() && !drawn; ++y) {
      for (int x = 0; x < png.width() && !drawn; ++x) drawn = png.At(x, y) != png.At(0, 0);
    }
    EXPECT_TRUE(drawn) << name;
    ++thumbnails[Slurp(input)[10]];
  }
  EXPECT_GT(thumbnails['\x01'], 0);
  EXPECT_GT(thumbnails['\x02'], 0);
}

}  // namespace
}  // namespace wpgtest
