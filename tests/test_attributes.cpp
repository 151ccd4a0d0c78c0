// Pen and brush from palette colours: the fill attribute record (1) and the line attribute
// record (2), and how the brush report treats a pattern brush.
#include "instance.h"
#include "records.h"

namespace wpgtest {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue170 = 0xAA0000;   // palette entry 1 of the initial palette: 0, 0, 170
constexpr uint32_t kGreen170 = 0x00AA00;  // entry 2

std::string BrushLine(int32_t style, uint32_t colour, uint32_t hatch) {
  const VwBrush b{style, colour, hatch};
  return "39 258 12 " + wpgkit::FormatPayload(&b, sizeof b);
}

std::string PenLine(int32_t style, int32_t width, uint32_t colour) {
  const VwPen p{style, width, width, colour};
  return "39 257 16 " + wpgkit::FormatPayload(&p, sizeof p);
}

// The lines of one read call over `records`: item 263 (1), the record's lines, the end report.
Lines ReadLines(const Lines& middle) {
  Lines lines{"39 263 4 {0:1}"};
  lines.insert(lines.end(), middle.begin(), middle.end());
  lines.push_back("5 2 0");
  return lines;
}

class Attributes : public HostTest {};

struct FillCase {
  uint8_t style;
  int32_t brush_style;
  uint32_t hatch;
};

// One fill style from every row of the style table, with the colour of palette entry 2. The
// hatch before the record is 0 (after the section header).
TEST_F(Attributes, FillStyles) {
  const FillCase cases[] = {
      {1, 0, 0},  {2, 2, 3},  {4, 2, 3},   {5, 2, 4},   {6, 2, 5},  {7, 2, 5},  {8, 2, 1},
      {10, 2, 1}, {11, 0, 0}, {17, 0, 0},  {18, 2, 0},  {20, 2, 0}, {21, 2, 4}, {22, 2, 4},
      {23, 0, 0}, {24, 2, 2}, {26, 2, 2},  {27, 0, 0},  {30, 0, 0}, {31, 2, 3}, {32, 0, 0},
      {33, 2, 3}, {34, 0, 0}, {35, 2, 3},  {38, 2, 3},  {39, 2, 0}, {40, 0, 0}, {41, 2, 1},
      {42, 2, 1}, {43, 0, 0}, {100, 0, 0}, {254, 0, 0},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(int{c.style});
    WpgBuilder records;
    records.FillAttributes(c.style, 2);
    EXPECT_EQ(DrawingLines(records),
              ReadLines({BrushLine(c.brush_style, kGreen170, c.hatch), "39 263 4 {0:2}"}));
  }
}

TEST_F(Attributes, FillStyleZeroIsHollowAndKeepsTheHatch) {
  WpgBuilder records;
  records.FillAttributes(6, 2).FillAttributes(0, 1);
  EXPECT_EQ(DrawingLines(records), ReadLines({BrushLine(2, kGreen170, 5), "39 263 4 {0:2}",
                                              BrushLine(1, kBlue170, 5), "39 263 4 {0:2}"}));
}

TEST_F(Attributes, FillStyle255IsSolidWhiteWhateverTheColourIndex) {
  WpgBuilder records;
  records.FillAttributes(5, 2).FillAttributes(255, 4);
  EXPECT_EQ(DrawingLines(records), ReadLines({BrushLine(2, kGreen170, 4), "39 263 4 {0:2}",
                                              BrushLine(0, kWhite, 0), "39 263 4 {0:2}"}));
}

// A pattern brush from record 36 keeps its handle through a hollow fill style; item 262 goes
// only before a brush that is still a pattern.
TEST_F(Attributes, HollowFillAfterAPatternBrushKeepsTheHandleWithoutItem262) {
  WpgBuilder records;
  records.Record(36, Bytes{}.u16(0x0080).u16(20)).FillAttributes(0, 1);
  const Lines lines = DrawingLines(records);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], ColourLine(VW_COLOUR_WHITE));
  EXPECT_EQ(lines[3], BrushLine(3, kWhite, 1));
  EXPECT_EQ(lines[4], BrushLine(1, kBlue170, 1));
  EXPECT_EQ(lines[5], "39 263 4 {0:2}");
}

TEST_F(Attributes, ReportBrushSendsItem262OnlyForAPatternBrush) {
  const std::vector<uint8_t> input = DrawingInput(WpgBuilder{});
  for (int32_t style :
       {VW_BRUSH_SOLID, VW_BRUSH_HOLLOW, VW_BRUSH_HATCHED, VW_BRUSH_PATTERN, VW_BRUSH_GRADIENT}) {
    SCOPED_TRACE(style);
    Instance inst(input);
    ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
    inst.proc()->resume.brush = VwBrush{style, 0x123456, 9};
    WpgReportBrush(inst.proc());
    Lines expected;
    if (style == VW_BRUSH_PATTERN) expected.push_back(ColourLine(0x123456));
    expected.push_back(BrushLine(style, 0x123456, 9));
    EXPECT_EQ(inst.TakeLines(), expected);
  }
}

struct LineCase {
  uint8_t style;
  int32_t pen_style;
};

TEST_F(Attributes, LineStyles) {
  const LineCase cases[] = {{0, 5},  {1, 0},  {2, 1},  {3, 2},  {4, 3},   {5, 1},  {6, 4},
                            {7, 1},  {8, 3},  {9, 1},  {10, 2}, {11, 2},  {12, 1}, {13, 1},
                            {14, 1}, {15, 3}, {16, 0}, {17, 0}, {200, 0}, {255, 0}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(int{c.style});
    WpgBuilder records;
    records.LineAttributes(c.style, 2, 20);
    EXPECT_EQ(DrawingLines(records),
              ReadLines({PenLine(c.pen_style, 20, kGreen170), "39 263 4 {0:2}"}));
  }
}

TEST_F(Attributes, LineWidthIsSignExtended) {
  WpgBuilder records;
  records.LineAttributes(1, 0, -1).LineAttributes(1, 0, 32767).LineAttributes(1, 0, -32768);
  EXPECT_EQ(DrawingLines(records),
            ReadLines({PenLine(0, -1, 0), "39 263 4 {0:2}", PenLine(0, 32767, 0), "39 263 4 {0:2}",
                       PenLine(0, -32768, 0), "39 263 4 {0:2}"}));
}

// A longer record has its rest skipped by the loop; fields past the end of the input read as
// 0xFF: a white solid brush, and pen style 0 with the colour of entry 255 and width -1.
TEST_F(Attributes, LongRecordsAndRecordsCutByTheEndOfTheInput) {
  WpgBuilder longer;
  longer.Record(1, Bytes{5, 2, 0x10})
      .Record(2, Bytes{1, 1, 3, 0, 1, 0x10, 0x02})
      .FillAttributes(1, 2);
  EXPECT_EQ(DrawingLines(longer),
            ReadLines({BrushLine(2, kGreen170, 4), "39 263 4 {0:2}", PenLine(0, 3, kBlue170),
                       "39 263 4 {0:2}", BrushLine(0, kGreen170, 0), "39 263 4 {0:2}"}));

  WpgBuilder cut_fill;
  cut_fill.Raw(Bytes{1, 2});
  EXPECT_EQ(DrawingLines(cut_fill), ReadLines({BrushLine(0, kWhite, 0), "39 263 4 {0:2}"}));

  WpgBuilder cut_line;
  cut_line.Raw(Bytes{2, 4});
  EXPECT_EQ(DrawingLines(cut_line), ReadLines({PenLine(0, -1, 0), "39 263 4 {0:2}"}));
}

// Colours are looked up in the palette as it stands when the record is read.
TEST_F(Attributes, ColoursFollowTheInstancePalette) {
  WpgBuilder records;
  records.FillAttributes(1, 7)
      .ColourMap(7, std::vector<std::array<uint8_t, 3>>{{1, 2, 3}})
      .FillAttributes(1, 7)
      .LineAttributes(1, 7, 1);
  EXPECT_EQ(DrawingLines(records),
            ReadLines({BrushLine(0, 0xAAAAAA, 0), "39 263 4 {0:2}", BrushLine(0, 0x030201, 0),
                       "39 263 4 {0:2}", PenLine(0, 1, 0x030201), "39 263 4 {0:2}"}));
}

}  // namespace
}  // namespace wpgtest
