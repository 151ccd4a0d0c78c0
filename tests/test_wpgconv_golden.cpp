// Golden traces: `wpgconv trace` of inputs built here, through the module itself, against the
// lines the host procedure and the filter's output protocol call for, character for character.
// Apart from the refused headers, these cover the translation of drawings, text, transforms
// and bitmaps, and so hold only with the whole filter in place.
#include <string>

#include "instance.h"
#include "trace.h"
#include "wpgkit/driver.h"

namespace wpgtest {
namespace {

// Collects the lines that RunTrace hands to the callback, in order, so that a test compares a
// whole trace as one list. With break_every left false, a read runs on to the end of the drawing.
Lines TraceOf(const std::vector<uint8_t>& input, bool break_every = false) {
  const wpgkit::Module module = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  wpgkit::MemorySource source(input);
  wpgconv::TraceOptions options;
  options.break_every = break_every;
  Lines lines;
  wpgconv::RunTrace(module, source, options, [&](const std::string& l) { lines.push_back(l); });
  return lines;
}

Lines PaletteLines(int entries) {
  Lines lines = {"27"};
  const uint8_t* p = InitialPalette();
  for (int i = 0; i < entries; ++i) {
    lines.push_back("28 " + std::to_string(p[3 * i]) + " " + std::to_string(p[3 * i + 1]) + " " +
                    std::to_string(p[3 * i + 2]));
  }
  lines.push_back("29");
  return lines;
}

// The section of a drawing of 4800 x 3600 units with the default background.
Lines DrawingSection() {
  Lines lines = {"section", "18 6 0 0", "39 264 4 {0:16777215}", "39 263 4 {0:2}",
                 "37 {0:48,2:3600,3:4800,5:1200,6:1200,7:268435462,8:16777215,10:16777215}"};
  const Lines palette = PaletteLines(256);
  lines.insert(lines.end(), palette.begin(), palette.end());
  lines.push_back("section -> 0");
  return lines;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Lines kOpenDrawing = {"open 1507 -> 0 6 196864 WordPerfect Graphic (WPG)"};

// Leaves the drawing open: each test adds its records and decides whether End closes them.
WpgBuilder Drawing() {
  WpgBuilder b;
  b.FileHeader().Start(4800, 3600);
  return b;
}

class GoldenTrace : public HostTest {};

// A refused open is the whole trace: no section, read or close follows it.
TEST_F(GoldenTrace, RefusedHeadersEndWithTheOpen) {
  struct Case {
    std::vector<uint8_t> input;
    const char* line;
  } cases[] = {
      {WpgBuilder{}.FileHeader(16, 0x16, 0x1234).Start(10, 10).Take(), "open 1507 -> 11"},
      {WpgBuilder{}.FileHeader(16, 0x30).Start(10, 10).Take(), "open 1507 -> 14"},
      {{0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16}, "open 1507 -> 11"},  // header cut short
  };
  for (const Case& c : cases) EXPECT_EQ(TraceOf(c.input), Lines{c.line});
}

TEST_F(GoldenTrace, LineDrawing) {
  const std::vector<uint8_t> input = Drawing().Line(100, 200, 300, 400).End().Take();
  EXPECT_EQ(TraceOf(input), Join({kOpenDrawing,
                                  DrawingSection(),
                                  {"read", "39 263 4 {0:1}", "38 773 16 {0:100,1:200,2:300,3:400}",
                                   "5 10 0", "5 2 0", "5 2 0", "read -> -1", "close"}}));
}

TEST_F(GoldenTrace, LineDrawingWithABreakAtEveryChance) {
  const std::vector<uint8_t> input = Drawing().Line(100, 200, 300, 400).End().Take();
  // Each line that begins with 5 now ends its read, with 0 until the last gives -1. The single
  // read of the test before becomes three, and each of them sends "39 263 4 {0:1}" again before it
  // goes on.
  EXPECT_EQ(TraceOf(input, true),
            Join({kOpenDrawing,
                  DrawingSection(),
                  {"read", "39 263 4 {0:1}", "38 773 16 {0:100,1:200,2:300,3:400}", "5 10 0",
                   "read -> 0", "read", "39 263 4 {0:1}", "5 2 0", "read -> 0", "read",
                   "39 263 4 {0:1}", "5 2 0", "read -> -1", "close"}}));
}

TEST_F(GoldenTrace, TextAndATransformedRectangle) {
  const uint8_t ab[] = {'A', 'B'};
  Bytes translate;
  // The 100 and -50 come back as properties 4 and 5 of both 39 265 lines. The record stands after
  // the text, so only the rectangle falls between those lines.
  translate.u16(0x02).u16(0).i16(100).u16(0).u16(0).i16(-50).u16(0);
  const std::vector<uint8_t> input = Drawing()
                                         .TextAttributes(0, 100, 0, 4, 0)
                                         .Text(10, 20, ab)
                                         .Record(46, translate)
                                         .Rectangle(10, 20, -5, 7)
                                         .Take();
  // The rectangle is given as a corner and a size but traced as two corners: 10 + -5 = 5 and 20 +
  // 7 = 27. This input has no End record, and its trace has one "5 2 0" at the end instead of two.
  EXPECT_EQ(TraceOf(input),
            Join({kOpenDrawing,
                  DrawingSection(),
                  {"read", "39 263 4 {0:1}", "39 262 4 {0:170}", "39 256 84 {0:100,4:700,12:81}",
                   "39 263 4 {0:1}", "38 786 16 {0:10,1:20,2:24,3:2}", "38 1024 0 {}", "1 65",
                   "1 66", "38 1025 0 {}", "2 14", "5 10 0", "39 265 44 {0:1,1:12,4:100,5:-50}",
                   "38 777 16 {0:10,1:20,2:5,3:27}", "39 265 44 {0:1,1:1,4:100,5:-50}", "5 10 0",
                   "5 2 0", "read -> -1", "close"}}));
}

TEST_F(GoldenTrace, EmbeddedBitmapIsReadBackAsAStreamOfItsOwn) {
  const uint8_t rows[] = {0x01, 0xFF, 0x01, 0x0F};  // two literal lines: ff, 0f
  // The bitmap record starts at 24: the file header, then the 8 bytes of the start record.
  const std::vector<uint8_t> input =
      Drawing().Bitmap20(100, 200, 500, 800, 8, 2, 1, rows).End().Take();
  EXPECT_EQ(TraceOf(input),
            Join({kOpenDrawing,
                  DrawingSection(),
                  {"read",
                   "39 263 4 {0:1}",
                   "49 2684944384 24 0",
                   "44 {0:1208,2:1,3:5010,4:600,5:400,12:600,13:400,39:4,168:24,169:26}",
                   "50 2684944384 24",
                   "75 0 24 {0:1,1:2,2:100,3:800,19:400,20:600}",
                   "5 2 0",
                   "5 2 0",
                   "read -> -1",
                   "close",
                   "embed 24 26",
                   "open 5010 -> 0 4 196864",
                   "section",
                   "18 4 0 0",
                   "26 {0:72,1:4,3:8,4:2,5:8,6:1,7:1,8:1,9:75,10:75}",
                   "section -> 0",
                   "read",
                   "30 ff",
                   "5 8 0",
                   "30 0f",
                   "5 2 0",
                   "read -> 0",
                   "close"}}));
}

TEST_F(GoldenTrace, BitmapStreamOnItsOwn) {
  // 0x04 announces four literal bytes, here one row of four 8-bit pixels.
  const uint8_t rows[] = {0x04, 1, 2, 3, 4};
  const std::vector<uint8_t> input = WpgBuilder{}.Bitmap11(4, 1, 8, rows).Take();
  // At 8 bits per pixel the section carries a palette, which the 1-bit bitmap above does not. No
  // "5 8 0" appears, as that line stands between rows and there is just one row.
  EXPECT_EQ(TraceOf(input),
            Join({{"open 5010 -> 0 4 196864", "section", "18 4 0 0",
                   "26 {0:72,1:8,3:4,4:1,5:4,6:1,7:8,8:1,9:75,10:75}"},
                  PaletteLines(256),
                  {"section -> 0", "read", "30 01020304", "5 2 0", "read -> 0", "close"}}));
}

}  // namespace
}  // namespace wpgtest
