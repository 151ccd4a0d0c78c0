// The drawing section header: section kind, starting attributes, size from the start record,
// the look-ahead for a background record with its colours and gradients, the drawing header and
// the palette, and the reader left right after the start record.
#include <cstring>

#include "instance.h"
#include "reader.h"

namespace wpgtest {
namespace {

using wpgkit::FormatPayload;

// A sub-record of record 25: type, length word, data.
Bytes Sub(uint8_t type, const Bytes& data) {
  return Bytes{}.u8(type).u16(static_cast<uint32_t>(data.size())).raw(data);
}

// Data of sub-record 5: the two colours, then the gradient fields.
Bytes DirectColours(std::array<uint8_t, 3> second, std::array<uint8_t, 3> background, uint8_t flag,
                    uint8_t kind = 0, uint16_t angle = 0, uint16_t b = 0, uint16_t c = 0) {
  Bytes d;
  for (uint8_t v : second) d.u8(v);
  for (uint8_t v : background) d.u8(v);
  return d.u8(flag).u8(kind).u8(0x5A).u16(angle).u16(b).u16(c);
}

struct HeaderFields {
  uint32_t width = 4800;
  uint32_t height = 3600;
  uint32_t second = VW_COLOUR_WHITE;
  uint32_t style = 0;
  uint32_t background = VW_COLOUR_WHITE;
};

std::string HeaderLine(const HeaderFields& f) {
  VwVectorHeader h{};
  h.size = 48;
  h.height = f.height;
  h.width = f.width;
  h.units_x = 1200;
  h.units_y = 1200;
  h.flags = 0x10000006;
  h.second_colour = f.second;
  h.background_style = f.style;
  h.background_colour = f.background;
  return "37 " + FormatPayload(&h, sizeof h);
}

std::string GradientLine(uint32_t kind, uint32_t value_1, uint32_t value_2, uint32_t angle_90) {
  const VwGradient g{kind, value_1, value_2, angle_90};
  return "92 177 " + FormatPayload(&g, sizeof g);
}

Lines PaletteLines(const uint8_t* palette) {
  Lines lines{"27"};
  for (int i = 0; i < 256; ++i) {
    const uint8_t* rgb = palette + 3 * i;
    lines.push_back("28 " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
                    std::to_string(rgb[2]));
  }
  lines.push_back("29");
  return lines;
}

// The whole output of a section: kind, background colour, an optional gradient, item 263,
// the header and the palette.
Lines SectionLines(const HeaderFields& header, const Lines& gradient = {},
                   const uint8_t* palette = InitialPalette()) {
  Lines lines{"18 6 0 0", BackColourLine(VW_COLOUR_WHITE)};
  lines.insert(lines.end(), gradient.begin(), gradient.end());
  lines.push_back("39 263 4 {0:2}");
  lines.push_back(HeaderLine(header));
  const Lines colours = PaletteLines(palette);
  lines.insert(lines.end(), colours.begin(), colours.end());
  return lines;
}

// A stream of id 5001 over a start record and `records`, its section already sent.
struct Sectioned {
  std::vector<uint8_t> input;
  Instance inst;
  int32_t result;
  Lines lines;
  explicit Sectioned(const WpgBuilder& records, uint16_t width = 4800, uint16_t height = 3600)
      : Sectioned(DrawingInput(records, width, height)) {}
  explicit Sectioned(std::vector<uint8_t> bytes) : input(std::move(bytes)), inst(input) {
    EXPECT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
    result = inst.Section();
    lines = inst.TakeLines();
  }
  const VwGradient& gradient() { return inst.proc()->gradient; }
};

class DrawingSection : public HostTest {};

TEST_F(DrawingSection, LineFirstGivesTheDefaultHeaderAndTheLoopStartsAtTheLine) {
  WpgBuilder records;
  records.Line(1, 2, 3, 4);
  Sectioned s(records, 640, 480);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.lines, SectionLines({.width = 640, .height = 480}));
  EXPECT_EQ(s.inst.Tell(), 8u);  // type, one-byte length and the 6 data bytes
  EXPECT_EQ(s.gradient().angle_90, 90u);
  const VwBrush& brush = s.inst.proc()->resume.brush;
  EXPECT_EQ(brush.style, 0);
  EXPECT_EQ(brush.colour, VW_COLOUR_WHITE);
  EXPECT_EQ(s.inst.proc()->back_colour, VW_COLOUR_WHITE);
  // The first read call starts with the line: one object, one break check.
  EXPECT_EQ(s.inst.Read(), -1);
  EXPECT_EQ(s.inst.TakeLines().front(), "39 263 4 {0:1}");
}

TEST_F(DrawingSection, StartRecordIsTakenAsSixBytesWhateverItsLengthSays) {
  WpgBuilder records;
  records.RecordWithLength(15, 10, Bytes{}.u8(1).u8(0).u16(300).u16(200))
      .FillAttributes(1, 2)
      .End();
  Sectioned s(records.Take());
  EXPECT_EQ(s.lines, SectionLines({.width = 300, .height = 200}));
  EXPECT_EQ(s.inst.Tell(), 8u);
  s.inst.Read();
  EXPECT_EQ(s.inst.TakeLines(), (Lines{"39 263 4 {0:1}", BrushLine(VW_BRUSH_SOLID, 0x00AA00, 0),
                                       "39 263 4 {0:2}", "5 2 0", "5 2 0"}));
}

TEST_F(DrawingSection, SectionResetsTheTextStateAndKeepsTheBrushHatch) {
  const std::vector<uint8_t> input = DrawingInput(WpgBuilder{});
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.proc()->size_factor = 15;
  inst.proc()->current_charset = VW_CHARSET_WORDPERFECT + 1;
  inst.proc()->resume.brush = VwBrush{3, 5, 77};
  inst.Section();
  EXPECT_EQ(inst.proc()->size_factor, 10);
  EXPECT_EQ(inst.proc()->current_charset, VW_CHARSET_INITIAL);
  EXPECT_EQ(inst.proc()->resume.brush.style, 0);
  EXPECT_EQ(inst.proc()->resume.brush.colour, VW_COLOUR_WHITE);
  EXPECT_EQ(inst.proc()->resume.brush.hatch, 77u);
}

struct BackgroundCase {
  const char* name;
  WpgBuilder records;
  HeaderFields header;
};

// Where a background record is found or not, and what its colour sub-records give.
TEST_F(DrawingSection, BackgroundColours) {
  const uint32_t blue170 = 0xAA0000;  // palette entry 1: 0, 0, 170
  const uint32_t red170 = 0x0000AA;   // palette entry 4: 170, 0, 0
  const Bytes indexed = Sub(0, Bytes{1, 4});
  std::vector<BackgroundCase> cases;
  cases.push_back(
      {"directly after the start record", {}, {.second = red170, .background = blue170}});
  cases.back().records.Record(25, indexed);
  cases.push_back({"after records that do not end the look-ahead", {}, {}});
  cases.back()
      .records.FillAttributes(1, 1)
      .LineAttributes(1, 1, 1)
      .Record(12, Bytes{}.fill(8, 0))
      .Record(13, Bytes{}.fill(16, 0))
      .ColourMap(1, std::vector<std::array<uint8_t, 3>>{{9, 9, 9}})
      .Record(15, Bytes{}.fill(6, 0))
      .Record(19, Bytes{}.fill(10, 0))
      .Record(20, Bytes{}.fill(30, 0))
      .Record(36, Bytes{}.u16(4).u32(0))
      .Record(3, Bytes{})
      .Record(25, indexed);
  cases.back().header = {.second = red170, .background = blue170};  // entry 1 not yet changed
  for (uint8_t stop : {5, 6, 7, 8, 9, 11, 16, 31, 32, 35}) {
    cases.push_back({"after a record that ends the look-ahead", {}, {}});
    cases.back().records.Record(stop, Bytes{}.fill(4, 0)).Record(25, indexed);
  }
  cases.push_back({"sub-record 5 without gradient", {}, {}});
  cases.back().records.Record(25, Sub(5, DirectColours({1, 2, 3}, {4, 5, 6}, 0, 1, 45, 7, 8)));
  cases.back().header = {.second = 0x030201, .background = 0x060504};
  cases.push_back({"sub-records of other types or lengths are skipped", {}, {}});
  cases.back().records.Record(
      25, Bytes{}.raw(Sub(7, Bytes{0, 2, 1, 4})).raw(Sub(0, Bytes{2, 2, 2})).raw(Sub(5, Bytes{1})));
  cases.push_back({"a later sub-record overrides an earlier one", {}, {}});
  cases.back().records.Record(
      25, Bytes{}.raw(indexed).raw(Sub(5, DirectColours({1, 2, 3}, {4, 5, 6}, 0))));
  cases.back().header = {.second = 0x030201, .background = 0x060504};
  cases.push_back({"a length of 3 contributes nothing", {}, {}});
  cases.back().records.RecordWithLength(25, 3, indexed);
  cases.push_back(
      {"a sub-record longer than the rest is still read, then the record ends", {}, {}});
  cases.back().records.RecordWithLength(25, 4, Bytes{}.raw(indexed).raw(Sub(0, Bytes{2, 2})));
  cases.back().header = {.second = red170, .background = blue170};
  cases.push_back({"a sub-record that uses the budget up ends the record", {}, {}});
  cases.back().records.RecordWithLength(25, 8, Bytes{}.raw(indexed).raw(Sub(0, Bytes{2, 2})));
  cases.back().header = {.second = red170, .background = blue170};
  for (BackgroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sectioned s(c.records);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.lines, SectionLines(c.header));
    EXPECT_EQ(s.inst.Tell(), 8u);
  }
}

struct GradientCase {
  const char* name;
  uint8_t kind_byte;
  uint16_t angle;
  uint16_t b;
  uint16_t c;
  std::string sent;  // the SO routine 92 line
  VwGradient after;  // the block at the end of the section
};

TEST_F(DrawingSection, BackgroundGradients) {
  const GradientCase cases[] = {
      // sin 0 = 0, cos 0 = 1: 0 * 30 + 40 * 1 = 40; angle 540 - 90 = 450 during the call.
      {"angled at 0 degrees",
       0,
       0,
       30,
       40,
       GradientLine(VW_GRADIENT_ANGLED, 40, 40, 450),
       {VW_GRADIENT_ANGLED, 40, 40, 90}},
      // cos 180 = -1: a negative part makes the offset 100.
      {"angled at 180 degrees",
       0,
       180,
       30,
       40,
       GradientLine(VW_GRADIENT_ANGLED, 100, 40, 270),
       {VW_GRADIENT_ANGLED, 100, 40, 90}},
      // sin 30 = 0.5, cos 30 = 0.866: 5000 * 100 / 10000 + 8660 * 100 / 10000 = 136 -> 100.
      {"angled offset limited to 100",
       7,
       30,
       100,
       100,
       GradientLine(VW_GRADIENT_ANGLED, 100, 100, 420),
       {VW_GRADIENT_ANGLED, 100, 100, 90}},
      // 5000 * 20 / 10000 + 8660 * 30 / 10000 = 10 + 25.98 -> 35.
      {"angled at 30 degrees",
       255,
       30,
       20,
       30,
       GradientLine(VW_GRADIENT_ANGLED, 35, 30, 420),
       {VW_GRADIENT_ANGLED, 35, 30, 90}},
      {"kind byte 1",
       1,
       45,
       30,
       40,
       GradientLine(VW_GRADIENT_KIND_2, 30, 40, 135),
       {VW_GRADIENT_KIND_2, 30, 40, 90}},
      {"kind byte 2",
       2,
       400,
       65535,
       1,
       GradientLine(VW_GRADIENT_KIND_1, 65535, 1, 490),
       {VW_GRADIENT_KIND_1, 65535, 1, 90}},
  };
  for (const GradientCase& c : cases) {
    SCOPED_TRACE(c.name);
    WpgBuilder records;
    records
        .Record(25, Sub(5, DirectColours({1, 2, 3}, {4, 5, 6}, 1, c.kind_byte, c.angle, c.b, c.c)))
        .End();
    Sectioned s(records);
    EXPECT_EQ(s.lines,
              SectionLines({.second = 0x030201, .style = 6, .background = 0x060504}, {c.sent}));
    EXPECT_EQ(s.gradient().kind, c.after.kind);
    EXPECT_EQ(s.gradient().value_1, c.after.value_1);
    EXPECT_EQ(s.gradient().value_2, c.after.value_2);
    EXPECT_EQ(s.gradient().angle_90, c.after.angle_90);
    EXPECT_EQ(s.inst.Tell(), 8u);
  }
}

// The host's gradient routine receives the header's last word as its place; what it stores
// there goes out with the drawing header.
TEST_F(DrawingSection, HostPlaceOfTheBackgroundGradientIsTheHeadersLastWord) {
  WpgBuilder records;
  records.Record(25, Sub(5, DirectColours({0, 0, 0}, {0, 0, 0}, 1, 1)));
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.rec().on_gradient = [](uint32_t* place) { *place = 4242; };
  inst.Section();
  EXPECT_EQ(inst.proc()->vector_header.background_gradient, 4242u);
  const Lines lines = inst.TakeLines();
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[4], "37 {0:48,2:3600,3:4800,5:1200,6:1200,7:268435462,9:6,11:4242}");
}

// The look-ahead may run to the end of the input; the reader still returns to the first record,
// also when the input fills its last buffer exactly and the final host read delivers nothing.
TEST_F(DrawingSection, LookAheadToTheEndOfTheInputStillReturnsToTheFirstRecord) {
  for (size_t total : {size_t{0}, size_t{4096}, size_t{8192}}) {
    SCOPED_TRACE(total);
    WpgBuilder records;
    records.FillAttributes(1, 2);
    std::vector<uint8_t> input = DrawingInput(records);
    if (total != 0) {
      // Pad with a record that is not handled up to exactly `total` bytes.
      const size_t padding = total - input.size() - 4;  // type and a 3-byte length field
      WpgBuilder pad;
      pad.Record(3, Bytes{}.fill(padding, 0), LengthForm::kWord);
      input.insert(input.end(), pad.bytes().begin(), pad.bytes().end());
      ASSERT_EQ(input.size(), total);
    }
    Sectioned s(input);
    EXPECT_EQ(s.lines, SectionLines({}));
    EXPECT_EQ(s.inst.Tell(), 8u);
    EXPECT_EQ(s.inst.Read(), -1);
    EXPECT_EQ(s.inst.TakeLines(), (Lines{"39 263 4 {0:1}", BrushLine(VW_BRUSH_SOLID, 0x00AA00, 0),
                                         "39 263 4 {0:2}", "5 2 0"}));
  }
}

TEST_F(DrawingSection, EmptyInputStillSendsTheHeaderAndPalette) {
  Sectioned s(std::vector<uint8_t>{});
  EXPECT_EQ(s.result, 0);
  // Width and height read as 0xFFFF at the end of the input.
  EXPECT_EQ(s.lines, SectionLines({.width = 65535, .height = 65535}));
}

}  // namespace
}  // namespace wpgtest
