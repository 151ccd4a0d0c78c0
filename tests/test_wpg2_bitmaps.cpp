// Bitmaps of WPG 2 drawings: the drawing reports each Bitmap record as an embedded range of id
// 5011 with its placement, and the range read again as a bitmap stream gives its header,
// palette and scanlines, for every colour format in both compressions and every instruction of
// the run-length code; truncated and oversized bitmaps end with their data.
#include <cstring>
#include <functional>

#include "bitmap_lines.h"
#include "wpg2_instance.h"

namespace wpgtest {
namespace {

class Wpg2Bitmaps : public HostTest {};

constexpr Wpg2Rect kPlace{100, 200, 500, 800};

// The bytes of a Bitmap record with the extensions that follow it, as a stream of id 5011.
std::vector<uint8_t> BitmapRecord(const std::function<void(Wpg2Builder&)>& extensions,
                                  uint32_t count = 1) {
  Wpg2Builder b;
  b.Bitmap({}, kPlace, count, 300, 150);
  extensions(b);
  return b.Take();
}

Lines Stream(const std::vector<uint8_t>& input, int32_t section = 0) {
  Wpg2Instance inst(input);
  EXPECT_EQ(inst.Open(VW_ID_WPG2_BITMAP), 0);
  EXPECT_EQ(inst.Section(), section);
  Lines lines = inst.TakeLines();
  if (section == 0) {
    const Lines read = ReadToSectionEnd(inst, 1000);
    lines.insert(lines.end(), read.begin(), read.end());
  }
  return lines;
}

std::string Header(uint32_t width, uint32_t height, uint32_t bits, uint32_t flags) {
  VwBitmapHeader h{};
  h.size = 72;
  h.flags = flags;
  h.width = width;
  h.line_width = width;
  h.height = height;
  h.one_1 = 1;
  h.one_2 = 1;
  h.bits_per_pixel = bits;
  h.x_resolution = 300;
  h.y_resolution = 150;
  return "26 " + wpgkit::FormatPayload(&h, sizeof h);
}

Lines Greys() {
  uint8_t ramp[768];
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<uint8_t>(i / 3);
  return PaletteLines(ramp, 256);
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One raster of each colour format as coded, and the scanline the host receives for it.
struct FormatCase {
  uint8_t format;
  uint16_t width;
  std::vector<uint8_t> raster;
  uint32_t bits;
  uint32_t flags;
  int palette;  // entries sent from the default map; -1 the grey ramp
  std::vector<uint8_t> scanline;
};

const std::vector<FormatCase>& FormatCases() {
  static const std::vector<FormatCase> cases = {
      {1, 10, {0xA5, 0xC0}, 1, VW_BITMAP_FLAG_COLOUR, 2, {0xA5, 0xC0}},
      {2, 3, {0x1B}, 4, VW_BITMAP_FLAG_COLOUR, 16, {0x01, 0x20}},
      {3, 3, {0x12, 0x30}, 4, VW_BITMAP_FLAG_COLOUR, 16, {0x12, 0x30}},
      {4, 2, {7, 200}, 8, VW_BITMAP_FLAG_COLOUR, 256, {7, 200}},
      {5, 2, {0x34, 0x12, 0xFF, 0x80}, 8, VW_BITMAP_FLAG_COLOUR, -1, {0x12, 0x80}},
      {6,
       3,
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00},
       24,
       VW_BITMAP_FLAG_RGB,
       0,
       {255, 0, 0, 0, 255, 0, 0, 0, 255}},
      {7, 2, {0x00, 0x0F, 0x0F, 0xF0}, 32, VW_BITMAP_FLAG_ALPHA, 0, {0, 0, 255, 255, 255, 0, 0, 0}},
      {8, 2, {1, 2, 3, 4, 5, 6}, 24, VW_BITMAP_FLAG_RGB, 0, {1, 2, 3, 4, 5, 6}},
      {9, 2, {1, 2, 3, 0, 4, 5, 6, 255}, 32, VW_BITMAP_FLAG_ALPHA, 0, {1, 2, 3, 255, 4, 5, 6, 0}},
      {10,
       1,
       {0x11, 0xAA, 0x22, 0xBB, 0x33, 0xCC, 0x44, 0xDD},
       24,
       VW_BITMAP_FLAG_RGB,
       0,
       {0xAA, 0xBB, 0xCC}},
      {11,
       1,
       {0x11, 0xAA, 0x22, 0xBB, 0x33, 0xCC, 0x44, 0x40},
       32,
       VW_BITMAP_FLAG_ALPHA,
       0,
       {0xAA, 0xBB, 0xCC, 0xBF}},
      {12, 3, {9, 99, 250}, 8, VW_BITMAP_FLAG_COLOUR, -1, {9, 99, 250}},
  };
  return cases;
}

TEST_F(Wpg2Bitmaps, EveryColourFormatInBothCompressions) {
  for (const FormatCase& c : FormatCases()) {
    for (uint8_t compression : {0, 1}) {
      SCOPED_TRACE(testing::Message()
                   << "format " << int(c.format) << ", compression " << int(compression));
      // Two rasters: the coded one, then one of zeros.
      const std::vector<std::vector<uint8_t>> rows = {c.raster,
                                                      std::vector<uint8_t>(c.raster.size())};
      std::vector<uint8_t> data = compression == 1 ? wpgkit::EncodeWpg2Rows(rows) : c.raster;
      if (compression == 0) data.resize(2 * c.raster.size());
      const Lines lines = Stream(BitmapRecord(
          [&](Wpg2Builder& b) { b.BitmapData(c.width, 2, c.format, compression, data); }));
      const std::vector<std::vector<uint8_t>> scanlines = {c.scanline,
                                                           std::vector<uint8_t>(c.scanline.size())};
      Lines alpha_zero = SectionLines(scanlines);
      if (c.flags == VW_BITMAP_FLAG_ALPHA) {
        // A raster of zeros is opaque black.
        std::vector<uint8_t> opaque(c.scanline.size());
        for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
        alpha_zero = SectionLines(std::vector<std::vector<uint8_t>>{c.scanline, opaque});
      }
      const Lines palette =
          c.palette < 0 ? Greys() : (c.palette == 0 ? Lines{} : PaletteLines(WpgConst, c.palette));
      EXPECT_EQ(lines,
                Concat({{"18 4 0 0", Header(c.width, 2, c.bits, c.flags)}, palette, alpha_zero}));
    }
  }
}

// Sample size 2 with a repeated sample and its extension, a raster repeat, an exclusive-or
// raster of black and white runs, and a literal after the sample size is set back to 1.
TEST_F(Wpg2Bitmaps, EveryInstructionOfTheRunLengthCode) {
  const Bytes codes{0x7D, 2,    0x81, 0xAA, 0xBB, 0xFD, 1,  // AA BB four times
                    0xFE, 1,                                // two more of it
                    0x7E, 0x7F, 1,    0xFF, 1,              // 4 x 00, 4 x FF, xor'd
                    0x7D, 1,    0x03, 1,    2,    3,    4, 0x83, 9};
  const Lines lines =
      Stream(BitmapRecord([&](Wpg2Builder& b) { b.BitmapData(8, 5, 4, 1, codes.span()); }));
  const std::vector<uint8_t> first = {0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB};
  const std::vector<std::vector<uint8_t>> rows = {first,
                                                  first,
                                                  first,
                                                  {0xAA, 0xBB, 0xAA, 0xBB, 0x55, 0x44, 0x55, 0x44},
                                                  {1, 2, 3, 4, 9, 9, 9, 9}};
  EXPECT_EQ(Lines(lines.begin() + 2 + 258, lines.end()), SectionLines(rows));
}

// The section ends with the data: a truncated bitmap gives the rasters it holds (the last one
// filled with zeros), and a header of the largest size over a few bytes costs no more.
TEST_F(Wpg2Bitmaps, BitmapsEndWithTheirData) {
  const Bytes cut{0x02, 1, 2, 3, 0x02, 4, 5, 6, 0x02, 7};
  const Lines lines =
      Stream(BitmapRecord([&](Wpg2Builder& b) { b.BitmapData(3, 10, 4, 1, cut.span()); }));
  const std::vector<std::vector<uint8_t>> rows = {{1, 2, 3}, {4, 5, 6}, {7, 0, 0}};
  Lines expected = SectionLines(rows);
  expected.back() = kScanlineBreak;  // the end shows at the next raster
  expected.push_back(kEndLine);
  EXPECT_EQ(Lines(lines.begin() + 2 + 258, lines.end()), expected);

  Wpg2Instance inst(BitmapRecord([](Wpg2Builder& b) {
    b.BitmapData(65535, 65535, 11, 1,
                 Bytes{0x7D, 8, 0xFC, 1, 2, 3, 4, 5, 6, 7, 8, 0xFE, 255}.span());
  }));
  inst.rec().keep_lines = false;
  ASSERT_EQ(inst.Open(VW_ID_WPG2_BITMAP), 0);
  ASSERT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.ReadBitmapToEnd(10), 1);
  EXPECT_LE(inst.rec().calls(), 8u);
}

TEST_F(Wpg2Bitmaps, PalettesOfTheBitmapOverTheDefaultMap) {
  const uint32_t two[] = {0x00332211, 0x80665544};
  uint8_t expected[768];
  std::memcpy(expected, WpgConst, sizeof expected);
  for (int i = 0; i < 2; ++i) {
    for (int c = 0; c < 3; ++c) expected[3 * (2 + i) + c] = uint8_t(two[i] >> (8 * c));
  }
  for (bool dp : {false, true}) {
    SCOPED_TRACE(dp);
    const Lines lines = Stream(BitmapRecord(
        [&](Wpg2Builder& b) {
          b.ColourPalette(2, two, dp).BitmapData(2, 1, 3, 0, Bytes{0x23}.span());
        },
        2));
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 2 + 18), PaletteLines(expected, 16));
  }
}

TEST_F(Wpg2Bitmaps, StreamsWithoutBitmapData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> input;
    int32_t section;
    Lines lines;
  };
  const Case cases[] = {
      {"not a bitmap record",
       Wpg2Builder{}.Polyline({}, std::span<const Point>{}).Take(),
       VW_SECTION_NOT_BITMAP,
       {"18 4 0 0"}},
      {"no bitmap data among the extensions",
       BitmapRecord([](Wpg2Builder& b) { b.ColourPalette(0, std::span<const uint32_t>{}); }),
       0,
       {"18 4 0 0", "20 9", Header(0, 0, 0, 0), "5 2 0"}},
      {"a colour format the description does not name",
       BitmapRecord([](Wpg2Builder& b) {
         b.BitmapData(2, 2, 13, 0, Bytes{1, 2}.span());
       }),
       0,
       {"18 4 0 0", "20 9", Header(2, 2, 0, 0), "5 2 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Stream(c.input, c.section), c.lines);
  }
}

// --- the drawing's side ---

TEST_F(Wpg2Bitmaps, TheDrawingReportsTheRangeAndThePlacement) {
  Wpg2Builder b;
  b.Start(kPage);
  const uint32_t offset = static_cast<uint32_t>(b.size());
  const uint32_t palette[] = {0xFF};
  wpgkit::Wpg2Object moved{wpgkit::kWpg2FlagScale, 0, 0, 0, 2, 2};
  b.Bitmap(moved, kPlace, 2).ColourPalette(0, palette).BitmapData(1, 1, 4, 0, Bytes{0}.span());
  const uint32_t length = static_cast<uint32_t>(b.size()) - offset;
  b.Bitmap({}, kPlace, 1).ColourPalette(0, palette);  // no bitmap data
  b.End();
  const Lines lines = Wpg2Lines(b);
  VwMatrix m{};
  m.flags = VW_MATRIX_SCALE;
  m.sx = m.sy = 2 * VW_FIXED_ONE;
  Lines expected = {Attr(VW_ATTR_OBJECT_MATRIX, m)};
  const Lines embed = EmbedLines(VW_ID_WPG2_BITMAP, offset, length, {100, 200, 500, 800, 0});
  expected.insert(expected.end(), embed.begin(), embed.end());
  expected.insert(expected.end(),
                  {"5 10 0", Item(VW_ITEM_NOT_DRAWN, VwNotDrawn{VW_NOT_DRAWN_NO_BITMAP, 27, 0}),
                   "5 10 0", "5 2 0"});
  EXPECT_EQ(lines, expected);
  // The range read as a stream of its own gives the bitmap.
  const std::vector<uint8_t> range(b.bytes().begin() + offset, b.bytes().begin() + offset + length);
  const Lines bitmap = Stream(range);
  EXPECT_EQ(bitmap.back(), kEndLine);
  EXPECT_EQ(bitmap[bitmap.size() - 2], "30 00");
}

}  // namespace
}  // namespace wpgtest
