// Pen and brush attributes of WPG 2 drawings: colours with transparency in both precisions,
// pen styles with the built-in dash tables and pen style definitions, sizes, caps and joins,
// built-in and defined brush patterns, gradients of every kind, textures drawn as their
// dominant colour, and the records a rendering passes over with a word to the host.
#include <functional>

#include "wpg2_instance.h"

namespace wpgtest {
namespace {

// Writes WPG 2 attribute records through Wpg2Builder, reads the drawing back and compares the
// lines sent to the host with expected ones. A change of pen or brush is expected as a pair, a
// simple attribute that a plain renderer can use and a detail attribute with the full state, which
// PenLines and BrushLines build from one detail value. Dashes, gradient colours and notices about
// substitutes come before the pair they belong to. Attributes accumulate within a drawing, so
// expected values start from DefaultPen or DefaultBrush and list each step in record order.
class Wpg2Attributes : public HostTest {};

// The pen and brush a drawing starts with.
VwPenDetail DefaultPen() {
  // Value-initialised, so the fields not set below are expected as 0; the same holds for the
  // brush.
  VwPenDetail pen{};
  pen.back = VW_COLOUR_WHITE;
  pen.join = VW_JOIN_BEVEL;
  return pen;
}
VwBrushDetail DefaultBrush() {
  VwBrushDetail brush{};
  brush.back = VW_COLOUR_WHITE;
  return brush;
}

// The simple pen is dashed for a style other than 0, even one without a dash array. Its colour is
// masked, so the unmasked value, transparency included, travels in the detail.
Lines PenLines(const VwPenDetail& d) {
  const VwPen pen{d.style == 0 ? VW_PEN_SOLID : VW_PEN_DASHED, d.width, d.height,
                  d.fore & VW_COLOUR_MASK};
  return {Attr(VW_ATTR_PEN, pen), Attr(VW_ATTR_PEN_DETAIL, d)};
}
Lines BrushLines(const VwBrushDetail& d) {
  // The simple brush stays solid whatever the kind. A texture shows its dominant colour there;
  // patterns and gradients show the fore colour.
  const uint32_t shown = d.kind == VW_BRUSH_KIND_TEXTURE ? d.texture_colour : d.fore;
  return {Attr(VW_ATTR_BRUSH, VwBrush{VW_BRUSH_SOLID, shown & VW_COLOUR_MASK, 0}),
          Attr(VW_ATTR_BRUSH_DETAIL, d)};
}

// Adds the end-of-input line itself, so callers must leave it out. Concat({}) therefore means that
// the records sent nothing.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  all.push_back("5 2 0");
  return all;
}

struct Case {
  const char* name;
  // Fills the builder of a drawing made for this case alone, so no pen, brush or definition
  // carries over from the case before.
  std::function<void(Wpg2Builder&)> records;
  Lines expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Wpg2DrawingLines(c.records), c.expected);
  }
}

// Changes its own copy and returns it. T is deduced from both arguments, so a bare lambda does not
// compile as change; the pen and brush helpers in the tests take a std::function first, which does
// the conversion.
template <class T>
T With(T v, const std::function<void(T&)>& change) {
  change(v);
  return v;
}

// The high byte must survive in the detail, and both precisions must give the same 32 bits:
// 0xFF0000FE sent in double precision comes back with its FE, not rounded to FF.
TEST_F(Wpg2Attributes, ColoursKeepTheirTransparency) {
  const auto pen = [](const std::function<void(VwPenDetail&)>& f) {
    return PenLines(With(DefaultPen(), f));
  };
  const auto brush = [](const std::function<void(VwBrushDetail&)>& f) {
    return BrushLines(With(DefaultBrush(), f));
  };
  ExpectCases({
      {"pen fore colour", [](Wpg2Builder& b) { b.PenForeColour(0x80112233); },
       Concat({pen([](VwPenDetail& p) { p.fore = 0x80112233; })})},
      {"pen fore colour, double precision",
       [](Wpg2Builder& b) { b.PenForeColour(0xFF0000FE, true); },
       Concat({pen([](VwPenDetail& p) { p.fore = 0xFF0000FE; })})},
      {"pen back colour", [](Wpg2Builder& b) { b.PenBackColour(0x00445566, true); },
       Concat({pen([](VwPenDetail& p) { p.back = 0x445566; })})},
      {"brush fore colour", [](Wpg2Builder& b) { b.BrushForeColour(0x7F010203); },
       Concat({brush([](VwBrushDetail& d) { d.fore = 0x7F010203; })})},
      {"brush back colour, double precision",
       [](Wpg2Builder& b) { b.BrushBackColour(0x01AABBCC, true); },
       Concat({brush([](VwBrushDetail& d) { d.back = 0x01AABBCC; })})},
  });
}

// The built-in styles' dash arrays in 1200ths of an inch, a Pen Style Definition's in drawing
// units; a defined style number no longer sends its built-in array.
TEST_F(Wpg2Attributes, PenStylesAndTheirDashes) {
  const auto styled = [](uint32_t style) {
    VwPenDetail p = DefaultPen();
    p.style = style;
    return PenLines(p);
  };
  const auto dashes = [](uint32_t style, uint32_t units, std::vector<uint32_t> lengths) {
    VwDashes d{};
    d.style = style;
    d.units_per_inch = units;
    d.count = static_cast<uint32_t>(lengths.size());
    // Copies without a bounds check: lengths must fit in d.lengths. The longest list here has 8
    // entries.
    std::copy(lengths.begin(), lengths.end(), d.lengths);
    // The payload ends after the used lengths: 12 bytes of style, units and count, then 4 per
    // length. Two dashes make 20 bytes.
    return Lines{AttrLine(VW_ATTR_DASHES, &d, 12 + 4 * lengths.size())};
  };
  // Lengths come in pairs of dash and gap. Passing the first three leaves 20 without its gap, so
  // {100, 50} is expected.
  const double defined[] = {100, 50, 20, 50};
  ExpectCases({
      {"solid", [](Wpg2Builder& b) { b.PenStyle(0); }, Concat({styled(0)})},
      {"style 1", [](Wpg2Builder& b) { b.PenStyle(1); },
       Concat({dashes(1, 1200, {218, 73}), styled(1)})},
      {"style 7", [](Wpg2Builder& b) { b.PenStyle(7); },
       Concat({dashes(7, 1200, {18, 55, 18, 55, 18, 127}), styled(7)})},
      {"style 9: long dash, dot, dot", [](Wpg2Builder& b) { b.PenStyle(9); },
       Concat({dashes(9, 1200, {145, 36, 18, 36, 18, 36}), styled(9)})},
      {"style 15", [](Wpg2Builder& b) { b.PenStyle(15); },
       Concat({dashes(15, 1200, {273, 36, 273, 36, 55, 36, 55, 36}), styled(15)})},
      {"a style number beyond the table, not defined", [](Wpg2Builder& b) { b.PenStyle(40); },
       Concat({styled(40)})},
      {"a built-in number defined anew",
       [&](Wpg2Builder& b) { b.PenStyleDefinition(7, defined).PenStyle(7); },
       Concat({dashes(7, 1200, {100, 50, 20, 50}), styled(7)})},
      {"a definition of an odd length is cut to its pairs",
       [&](Wpg2Builder& b) { b.PenStyleDefinition(20, std::span(defined, 3)).PenStyle(20); },
       Concat({dashes(20, 1200, {100, 50}), styled(20)})},
  });
}

TEST_F(Wpg2Attributes, PenSizesCapsAndJoins) {
  const auto pen = [](const std::function<void(VwPenDetail&)>& f) {
    return PenLines(With(DefaultPen(), f));
  };
  ExpectCases({
      {"pen size", [](Wpg2Builder& b) { b.PenSize(30, -4); }, Concat({pen([](VwPenDetail& p) {
         p.width = 30;
         p.height = -4;
       })})},
      {"DP pen size, rounded", [](Wpg2Builder& b) { b.DpPenSize(2.5, 3.49); },
       Concat({pen([](VwPenDetail& p) {
         // 2.5 rounds up to 3 and 3.49 down to 3; truncation would give a width of 2.
         p.width = 3;
         p.height = 3;
       })})},
      {"caps", [](Wpg2Builder& b) { b.LineCap(1, 2).LineCap(10, 200); },
       Concat({pen([](VwPenDetail& p) {
                 // The second LineCap, 10 and 200, has no match in the host's caps, so both ends
                 // must return to the default instead of keeping round and square.
                 p.initial_cap = VW_CAP_ROUND;
                 p.terminal_cap = VW_CAP_SQUARE;
               }),
               pen([](VwPenDetail&) {})})},
      {"joins", [](Wpg2Builder& b) { b.LineJoin(2).LineJoin(3).LineJoin(0).LineJoin(4); },
       Concat({pen([](VwPenDetail& p) { p.join = VW_JOIN_MITER; }),
               pen([](VwPenDetail& p) { p.join = VW_JOIN_ROUND; }),
               pen([](VwPenDetail& p) { p.join = VW_JOIN_NONE; }),
               pen([](VwPenDetail& p) { p.join = VW_JOIN_NONE; })})},
  });
  // Pen Size is in words in a drawing of 32-bit positions too.
  EXPECT_EQ(Wpg2DrawingLines([](Wpg2Builder& b) { b.PenSize(30, 40); }, 1),
            Concat({pen([](VwPenDetail& p) {
              // Position size must not affect these fields: read as 32-bit values, 30 and 40 would
              // merge into a single number.
              p.width = 30;
              p.height = 40;
            })}));
}

VwBrushDetail Patterned(uint32_t number, std::array<uint16_t, 16> cell) {
  // The number is kept next to the cell, so a host can use its own pattern or draw the 16 rows of
  // 16 bits given here.
  VwBrushDetail d = DefaultBrush();
  d.kind = VW_BRUSH_KIND_PATTERN;
  d.pattern = number;
  std::copy(cell.begin(), cell.end(), d.cell);
  return d;
}

// Calls row with 0 to 15, top row first; the result is converted to 16 bits, one bit per pixel.
template <class Row>
std::array<uint16_t, 16> Cell(Row row) {
  std::array<uint16_t, 16> c{};
  for (uint32_t y = 0; y < 16; ++y) c[y] = row(y);
  return c;
}

TEST_F(Wpg2Attributes, BrushPatternsBuiltInAndDefined) {
  // A number without a cell keeps the solid kind but is still reported in pattern.
  const auto solid = [](uint32_t number) {
    VwBrushDetail d = DefaultBrush();
    d.pattern = number;
    return BrushLines(d);
  };
  // Alternate bits, shifted by one on odd rows, set half of the pixels.
  const auto checker = Cell([](uint32_t y) { return uint16_t(y % 2 == 0 ? 0xAAAA : 0x5555); });
  const auto arches = Cell([](uint32_t y) -> uint16_t {
    // Rows 8 to 15 repeat rows 0 to 7 with their two bytes swapped, as 0x1FFC becomes 0xFC1F: the
    // arches are offset by half a cell.
    constexpr uint16_t rows[16] = {0xFFFF, 0x1FFC, 0x07F0, 0x03E0, 0x01C0, 0x01C0, 0x0080, 0x0080,
                                   0xFFFF, 0xFC1F, 0xF007, 0xE003, 0xC001, 0xC001, 0x8000, 0x8000};
    return rows[y];
  });
  // An 8 x 3 bitmap 1100 0101 / 0011 1010 / 1111 0000, tiled into 16 x 16.
  const uint8_t small[] = {0xC5, 0x3A, 0xF0};
  // Multiplying by 0x101 repeats the byte in both halves, 0xC5 giving 0xC5C5. Three rows do not
  // divide 16, so the last row, 15, is the first bitmap row again.
  const auto tiled = Cell([&](uint32_t y) { return uint16_t(small[y % 3] * 0x101); });
  // A 20 x 20 bitmap, run-length coded, of which the cell keeps the top left 16 x 16.
  std::vector<std::vector<uint8_t>> rows;
  // Twenty pixels need three bytes, the last one half padding. Each row holds its own number, so a
  // lost or repeated row shows up.
  for (uint8_t y = 0; y < 20; ++y) rows.push_back({y, uint8_t(0xF0 | y), 0x0F});
  const std::vector<uint8_t> coded = wpgkit::EncodeWpg2Rows(rows);
  // Keeps the first two bytes of a row and drops the third: row 5 is 0x05F5. Rows 16 to 19 are
  // dropped as well.
  const auto cut = Cell([](uint32_t y) { return uint16_t((y << 8) | 0xF0 | y); });
  ExpectCases({
      {"pattern 0 is solid", [](Wpg2Builder& b) { b.BrushPattern(0); }, Concat({solid(0)})},
      {"50% grey", [](Wpg2Builder& b) { b.BrushPattern(1); },
       Concat({BrushLines(Patterned(1, checker))})},
      {"arches", [](Wpg2Builder& b) { b.BrushPattern(31); },
       Concat({BrushLines(Patterned(31, arches))})},
      {"a number past the built-in ones, undefined, is solid",
       [](Wpg2Builder& b) { b.BrushPattern(32); }, Concat({solid(32)})},
      {"a defined pattern of a small bitmap",
       [&](Wpg2Builder& b) {
         // The definition takes its pixels from the bitmap record that follows it, and nothing is
         // sent until the pattern is selected.
         b.PatternDefinition(40).BitmapData(8, 3, 1, 0, small).BrushPattern(40);
       },
       Concat({BrushLines(Patterned(40, tiled))})},
      {"a built-in number defined anew, from a coded bitmap, the later bitmaps ignored",
       [&](Wpg2Builder& b) {
         // The first bitmap after the definition settles the cell. The 8 x 3 one that comes next
         // must not overwrite it.
         b.PatternDefinition(1, 2).BitmapData(20, 20, 1, 1, coded);
         b.BitmapData(8, 3, 1, 0, small).BrushPattern(1);
       },
       Concat({BrushLines(Patterned(1, cut))})},
      {"a definition of another colour format defines nothing",
       [&](Wpg2Builder& b) {
         // Same pixels as above but format 4 instead of 1, so number 40 stays undefined and
         // selecting it gives a solid brush.
         b.PatternDefinition(40).BitmapData(8, 3, 4, 0, small).BrushPattern(40);
       },
       Concat({solid(40)})},
  });
}

TEST_F(Wpg2Attributes, GradientsOfEveryKind) {
  const uint32_t colours[] = {0x000000FF, 0x8000FF00, 0x00FF0000};
  const uint16_t positions[] = {3, 9};
  for (uint8_t kind = 1; kind <= 10; ++kind) {
    for (bool dp : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << (dp ? ", dp" : ""));
      VwGradientColours g{};
      g.kind = kind;
      g.count = 3;
      std::copy(std::begin(colours), std::end(colours), g.colours);
      std::copy(std::begin(positions), std::end(positions), g.positions);
      VwBrushDetail brush = DefaultBrush();
      brush.kind = VW_BRUSH_KIND_GRADIENT;
      // A gradient also sets the fore colour to its first colour, which gives the simple brush
      // something to show.
      brush.fore = colours[0];
      const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
        b.BrushGradientColours(kind, colours, positions, dp).BrushForeColour(0x123456);
      });
      // Setting a fore colour afterwards ends the gradient: the kind is solid again.
      VwBrushDetail solid = DefaultBrush();
      solid.fore = 0x123456;
      EXPECT_EQ(
          lines,
          Concat({{Attr(VW_ATTR_GRADIENT_COLOURS, g)}, BrushLines(brush), BrushLines(solid)}));
    }
  }
}

TEST_F(Wpg2Attributes, GradientColourCountsAreCutToTheRecordAndTheLimit) {
  std::vector<uint32_t> many(70);
  // Colours equal to their index reveal an array read from the wrong offset.
  for (uint32_t i = 0; i < many.size(); ++i) many[i] = i;
  const std::vector<uint16_t> positions(69, 1);
  struct CountCase {
    const char* name;
    std::function<void(Wpg2Builder&)> record;
    uint32_t count;
  };
  // In the second case 10 bytes follow the count, exactly two colours of 4 and the position of 2
  // between them, so 1000 is cut to 2. In the third a count of 0 is raised to 1.
  const CountCase cases[] = {
      {"more colours than the payload holds",
       [&](Wpg2Builder& b) { b.BrushGradientColours(1, many, positions); },
       VW_GRADIENT_COLOURS_MAX},
      {"a count past the record",
       [&](Wpg2Builder& b) { b.Record(0x31, Bytes{}.u8(1).u16(1000).u32(1).u32(2).u16(5)); }, 2},
      {"a count of 0", [&](Wpg2Builder& b) { b.Record(0x31, Bytes{}.u8(1).u16(0).u32(7)); }, 1},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines lines = Only(Wpg2DrawingLines(c.record), "39 1206");
    ASSERT_EQ(lines.size(), 1u);
    // Offset 12 skips the item number, a payload size of three digits and the spaces. The comma
    // after the count keeps 2 from matching 20.
    EXPECT_EQ(lines[0].find("{0:1,1:" + std::to_string(c.count) + ","), 12u) << lines[0];
  }
  // The positions of a cut array are read from their own place.
  const Lines lines =
      Only(Wpg2DrawingLines([&](Wpg2Builder& b) { b.BrushGradientColours(1, many, positions); }),
           "39 1206");
  VwGradientColours g{};
  g.kind = 1;
  g.count = VW_GRADIENT_COLOURS_MAX;
  for (uint32_t i = 0; i < VW_GRADIENT_COLOURS_MAX; ++i) g.colours[i] = i;
  // There is one position fewer than colours. In the record they lie behind all 70 colours, so
  // stepping over just the kept ones would read colour bytes as positions.
  for (uint32_t i = 0; i + 1 < VW_GRADIENT_COLOURS_MAX; ++i) g.positions[i] = 1;
  EXPECT_EQ(lines, Lines{Attr(VW_ATTR_GRADIENT_COLOURS, g)});
}

TEST_F(Wpg2Attributes, GradientGeometry) {
  // The angle is 16.16 fixed point: 45.5 degrees is 45 * 65536 + 32768 = 2981888. The extent is 0
  // unless the gradient is anchored.
  const auto geometry = [](int32_t angle, uint32_t x, uint32_t y, uint32_t flags,
                           std::array<int32_t, 4> extent) {
    return Lines{
        Attr(VW_ATTR_GRADIENT_GEOMETRY,
             VwGradientGeometry{angle, x, y, flags, extent[0], extent[1], extent[2], extent[3]})};
  };
  ExpectCases({
      {"relative to each object", [](Wpg2Builder& b) { b.BrushGradient(-30, 100, 65535, 0); },
       Concat({geometry(-30 * 65536, 100, 65535, 0, {0, 0, 0, 0})})},
      {"smooth and anchored",
       [](Wpg2Builder& b) {
         b.BrushGradient(45.5, 32767, 32767, 0xC0, {-10, -20, 300, 400});
       },
       Concat({geometry(45 * 65536 + 32768, 32767, 32767, VW_GRADIENT_SMOOTH | VW_GRADIENT_ANCHORED,
                        {-10, -20, 300, 400})})},
      {"anchored in double precision, rounded",
       [](Wpg2Builder& b) {
         // Halves round upwards, not away from zero: -10.5 becomes -10 while 300.5 becomes 301.
         b.BrushGradient(0, 0, 0, 0x80, {-10.5, 0.4, 300.5, 1000.6}, true);
       },
       Concat({geometry(0, 0, 0, VW_GRADIENT_ANCHORED, {-10, 0, 301, 1001})})},
  });
}

TEST_F(Wpg2Attributes, TexturesAreDrawnAsTheirDominantColour) {
  // Tells the host that a colour stands in for the texture. The type is the number of the record
  // that asked for it, 61 for a brush and 63 for a pen.
  const auto notice = [](uint32_t type, uint32_t index) {
    return Lines{Item(VW_ITEM_NOT_DRAWN, VwNotDrawn{VW_DRAWN_TEXTURE_COLOUR, type, index})};
  };
  const auto textured = [](uint32_t index, uint32_t colour) {
    // The fore colour stays as it was set, next to the texture's colour, so it can return when the
    // texture ends.
    VwBrushDetail d = DefaultBrush();
    d.fore = 0x0000FF;
    d.kind = VW_BRUSH_KIND_TEXTURE;
    d.texture = index;
    d.texture_colour = colour;
    return BrushLines(d);
  };
  VwBrushDetail red = DefaultBrush();
  red.fore = 0x0000FF;
  // A pen texture simply replaces the pen's fore colour; the expected detail has no other trace of
  // it.
  VwPenDetail pen = DefaultPen();
  pen.fore = 0x008080;
  const uint8_t pixels[] = {1, 2, 3, 4};
  // The fore colour sends the red pair that opens each expected list. The definition and its
  // bitmap send nothing by themselves.
  const auto define = [&](Wpg2Builder& b) {
    b.BrushForeColour(0x0000FF).TextureDefinition(2, 0x008080).BitmapData(2, 2, 4, 0, pixels);
  };
  ExpectCases({
      {"a defined texture",
       [&](Wpg2Builder& b) {
         define(b);
         b.BrushTexture(2);
       },
       Concat({BrushLines(red), notice(61, 2), textured(2, 0x008080)})},
      {"an undefined texture shows the brush's fore colour",
       [&](Wpg2Builder& b) {
         define(b);
         b.BrushTexture(3);
       },
       Concat({BrushLines(red), notice(61, 3), textured(3, 0x0000FF)})},
      {"a pen texture",
       [&](Wpg2Builder& b) {
         define(b);
         b.PenTexture(2);
       },
       Concat({BrushLines(red), notice(63, 2), PenLines(pen)})},
      {"a brush pattern ends the texture",
       [&](Wpg2Builder& b) {
         define(b);
         // Selecting a pattern resets the texture index and colour too, since the last pair must
         // equal the plain red brush.
         b.BrushTexture(2).BrushPattern(0);
       },
       Concat({BrushLines(red), notice(61, 2), textured(2, 0x008080), BrushLines(red)})},
  });
}

TEST_F(Wpg2Attributes, RecordsARenderingPassesOverWithAWord) {
  VwPenDetail patterned = DefaultPen();
  // The pattern number still reaches the detail although the pen is drawn solid. The notice goes
  // out before the pen lines.
  patterned.pattern = 5;
  // Without a bitmap to apply to, the palette produces neither a notice nor an attribute.
  const uint32_t palette[] = {0x112233};
  ExpectCases({
      {"a pen pattern is drawn solid", [](Wpg2Builder& b) { b.PenPattern(5); },
       Concat({{Item(VW_ITEM_NOT_DRAWN, VwNotDrawn{VW_DRAWN_SOLID_PEN, 42, 5})},
               PenLines(patterned)})},
      {"a colour transfer is not applied",
       [](Wpg2Builder& b) { b.Record(0x0B, Bytes{}.u16(1).u8(1).u8(4).u32(0x8000)); },
       Concat({{Item(VW_ITEM_NOT_DRAWN, VwNotDrawn{VW_NOT_DRAWN_TRANSFER, 11, 0})}})},
      {"a palette outside a bitmap", [&](Wpg2Builder& b) { b.ColourPalette(0, palette); },
       Concat({})},
  });
}

}  // namespace
}  // namespace wpgtest
