// The seeds of the WPG 2 fuzz targets, written with the WPG 2 builder: drawings with every
// record kind in both precisions, nesting up to and past the depth limit, capsules holding WPG 1
// and WPG 2 images, text objects and paths with every text function, and bitmaps of every
// colour format in both compressions with every control code of the run-length code.
#include <string>
#include <vector>

#include "seeds.h"
#include "wpgkit/builder.h"
#include "wpgkit/wpg2_builder.h"

namespace {

using wpgkit::Bytes;
using wpgkit::Point;
using wpgkit::Wpg2Builder;
using wpgkit::Wpg2Node;
using wpgkit::Wpg2Object;
using wpgkit::Wpg2Rect;

// Builds WPG 2 drawings by chaining builder calls, where a container record is followed directly
// by the records it holds. Drawing wraps the long sequence of EveryRecord, which in turn calls
// EveryText, between Start and End, with a prefix for file seeds only. The last argument of a
// group, chart, capsule, bitmap or similar container equals the number of records directly inside
// it, so adding or removing a child means changing that number. The three public functions turn
// the results into named seeds and append the option bytes.
constexpr Wpg2Rect kPage{0, 0, 4800, 3600};
constexpr uint16_t kFramed = wpgkit::kWpg2FlagFrame | wpgkit::kWpg2FlagFill;

// Bits of a pixel of each colour format 1 to 12.
constexpr uint32_t kFormatBits[13] = {0, 1, 2, 4, 8, 16, 16, 16, 24, 32, 64, 64, 8};

// Makes one block of pixel rows for a bitmap record. The format indexes kFormatBits without a
// check, so it must be 12 or less.
std::vector<uint8_t> Rasters(uint16_t width, uint16_t height, uint8_t format, bool compressed) {
  // Rounds a row up to whole bytes: 9 pixels of 1 bit give (9 + 7) / 8 = 2. Format 0 has no bits,
  // so its rows are empty.
  const uint32_t bytes = (width * kFormatBits[format] + 7) / 8;
  std::vector<std::vector<uint8_t>> rows;
  for (uint16_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(bytes);
    // The first half of the row holds the row number and the second half steps by 7, which gives
    // the run-length encoder both repeats and literals.
    for (uint32_t x = 0; x < bytes; ++x) row[x] = static_cast<uint8_t>(x < bytes / 2 ? y : x * 7);
    // Every third row equals the one before it, which gives the encoder whole rasters to repeat.
    if (y % 3 == 2) row = rows.back();
    rows.push_back(row);
  }
  if (compressed) return wpgkit::EncodeWpg2Rows(rows);
  std::vector<uint8_t> out;
  // Uncompressed rows are joined with no padding between them.
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// A complete WPG 1 file, header included, to be placed in an object capsule.
std::vector<uint8_t> Wpg1File() {
  wpgkit::WpgBuilder b;
  return b.FileHeader().Start(100, 100).Line(0, 0, 100, 100).End().Take();
}

// Writes a text line with its optional fields filled in, unlike the last text line of EveryText,
// which gives only a position. The text data must follow its text object at once.
void Wpg2TextLineFields(Wpg2Builder& b, const wpgkit::Wp6Text& t) {
  b.TextLine({0}, wpgkit::Wpg2TextLine{{10, 10}, 0xC000, 1, 2, 30}).TextData(t);
}

// Text objects with every text function the module reads, and some it passes over.
void EveryText(Wpg2Builder& b) {
  const Point path[] = {{0, 0}, {500, 300}, {1000, 0}};
  // One stream is built here and reused by three text objects: a line, a rotated block and a line
  // on a path.
  wpgkit::Wp6Text t;
  t.FontFace(600, "Helvetica", "Bold Italic").FontSize(300, 280, 320).Text("A\x01b");
  // Attribute 12 is switched off again but 5 is not, so it is still on when the stream ends.
  t.Extended(1, 23).Extended(8, 1).AttributeOn(12).AttributeOn(5).Text("x").AttributeOff(12);
  t.Justification(2).LineSpacing(1.5).UnderlineMode(false, true).UnderlineMode(true, false);
  t.Advance(false, true, 120).Advance(true, false, 240).Tab(0x11, 2400).Tab(0xD0, 3600, '.');
  t.Text("\x80\x81\x83\x84\x88\xcc\xcf\xb9\xbc");
  t.Rendition(12, Bytes{}.u32(0x0000FF)).Rendition(22, Bytes{}.u8(0).u32(0x00FF00));
  t.Rendition(18, Bytes{}.u16(10).u16(10)).Rendition(26, Bytes{}.u16(3));
  t.Overstrike(Bytes{}.text("e").u8(0xF0).u8(2).u8(1).u8(0xF0));
  t.Function(0xD0, 0x01, Bytes{}.u16(1)).Fixed(0xF8, Bytes{1, 2}).Byte(0xFF);
  const uint16_t ids[] = {1, 2};
  t.Function(0xD4, 0x1A, Bytes{}.u16(900), wpgkit::Wp6Typeface("Times"), ids);
  b.FontSettings(400, 400, "Arial", "Regular");
  Wpg2TextLineFields(b, t);
  b.TextBlock({wpgkit::kWpg2FlagRotate, 0, 0, 15}, {100, 100, 2000, 1000}).TextData(t);
  // The path's count of 4 covers the pen colour, the polyline, the arc and the text line; the text
  // data belongs to the line and is not counted.
  b.TextPath({0}, 0x8000 | 0x0008 | 3, 32768, 4).PenForeColour(0xFF0000);
  b.Polyline({0}, path).Arc({0}, {500, 0}, {500, 500}, {500, 0}, {-500, 0});
  b.TextLine({0}, {{0, 0}}).TextData(t);
}

// The records of a drawing, every kind, after its Start WPG record.
void EveryRecord(Wpg2Builder& b) {
  const Point triangle[] = {{0, 0}, {1000, 0}, {500, 800}};
  const Wpg2Node nodes[] = {{{0, 0}, {10, 10}, {20, 20}}, {{30, 30}, {40, 40}, {50, 50}}};
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x80000080};
  const uint16_t positions[] = {10, 20};
  const double dashes[] = {100, 50, 20, 50};
  const uint32_t palette[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
  // One object that combines all the transform flags with an id and a lock; the polyspline and a
  // rectangle below share it.
  Wpg2Object moved{kFramed | wpgkit::kWpg2FlagTranslate | wpgkit::kWpg2FlagRotate |
                   wpgkit::kWpg2FlagSkew | wpgkit::kWpg2FlagScale | wpgkit::kWpg2FlagTaper |
                   wpgkit::kWpg2FlagObjectId | wpgkit::kWpg2FlagEditLock};
  moved.angle = 30;
  moved.sx = 0.8;
  moved.kx = 0.5;
  moved.ky = -0.5;
  moved.tx = 100.5;
  moved.ty = -20.25;
  // 0x12345 is 74565, too large for 16 bits, so the id needs a wider field.
  moved.object_id = 0x12345;
  b.PenForeColour(0x400000FF).PenBackColour(0x00FF00, true).PenStyle(3).PenPattern(5);
  b.PenSize(20, 20).DpPenSize(2.5, 2.5).LineCap(1, 2).LineJoin(3);
  // The style is defined under number 4 before it is selected by that number. Patterns and
  // textures below keep the same order.
  b.PenStyleDefinition(4, dashes).PenStyle(4);
  b.BrushForeColour(0x336699).BrushBackColour(0x010203, true).BrushPattern(7);
  // Three colours go with two positions, here and in the second gradient.
  b.BrushGradient(45, 32767, 32767, 0xC0, {0, 0, 1000, 1000})
      .BrushGradientColours(3, colours, positions);
  b.BrushGradient(10, 0, 65535, 0x80, {-5, -5, 5, 5}, true);
  b.BrushGradientColours(9, colours, positions, true);
  // The bitmap data follows its definition directly. 8 by 8 pixels of 1 bit are the 8 bytes
  // supplied; the texture's 2 by 2 pixels of 8 bits are 4.
  b.PatternDefinition(40).BitmapData(8, 8, 1, 0, Bytes{}.fill(8, 0x55).span()).BrushPattern(40);
  b.TextureDefinition(2, 0x808000).BitmapData(2, 2, 4, 0, Bytes{}.fill(4, 9).span());
  b.BrushTexture(2).PenTexture(2);
  b.Polyline({kFramed | wpgkit::kWpg2FlagClose}, triangle).Polyspline(moved, triangle);
  b.Polycurve({kFramed | wpgkit::kWpg2FlagClose}, nodes);
  b.Rectangle(moved, {0, 0, 100, 50}, 10, 5);
  b.Arc({kFramed | wpgkit::kWpg2FlagClose}, {50, 50}, {40, 30}, {40, 0}, {0, 30}, 1);
  b.Arc({kFramed}, {50, 50}, {40, 30}, {40, 0}, {40, 0});
  // The 3 counts the polyline, the pen colour and the arc. State records count as children as much
  // as shapes do.
  b.CompoundPolygon({kFramed | wpgkit::kWpg2FlagWinding}, 3).Polyline({0}, triangle);
  b.PenForeColour(0x00FF00).Arc({0}, {0, 0}, {5, 5}, {5, 0}, {0, 5});
  // The two children are the pen colour and the inner group, whose rectangle counts only for that
  // inner group. The closing 5, 5 is the translation its flag announces.
  b.Group({wpgkit::kWpg2FlagLocalState | wpgkit::kWpg2FlagTranslate, 0, 0, 0, 1, 1, 0, 0, 5, 5},
          kPage, 2);
  b.PenForeColour(0x0000FF).Group({0}, kPage, 1).Rectangle({kFramed}, {1, 1, 2, 2});
  b.Chart({0}, kPage, 3).Record(0x10, Bytes{}.fill(20, 1)).Record(0x11, Bytes{}.u8(2));
  b.Group({0}, kPage, 1).Polyline({kFramed}, triangle);
  b.Envelope(0, kPage, 1).Polyline({kFramed}, triangle);
  EveryText(b);
  b.Bitmap({0}, {0, 0, 400, 300}, 2).ColourPalette(0, palette);
  b.BitmapData(4, 3, 3, 1, Rasters(4, 3, 3, true));
  const uint8_t formats[] = {6, 1, 2};
  const std::vector<uint8_t> wpg1 = Wpg1File();
  Wpg2Builder inner;
  inner.Polyline({kFramed}, triangle).Rectangle({kFramed}, {0, 0, 5, 5});
  // The three images follow in the order of the formats array: nine filler bytes, a WPG 1 file,
  // and WPG 2 records without a prefix or Start.
  b.ObjectCapsule({0}, {0, 0, 200, 200}, formats, 3).ObjectImage(Bytes{}.fill(9, 1).span());
  b.ObjectImage(wpg1).ObjectImage(inner.bytes());
  b.Record(0x0B, Bytes{}.u16(1).u8(1).u8(4).u32(0x8000));       // a colour transfer
  b.Record(0x06, Bytes{}.u8(1).u8(0).u16(0).u16(0));            // a layer
  b.Record(0x0A, Bytes{}.u32(2).text("ok"));                    // a comment
  b.Record(0x77, Bytes{}.fill(6, 7), 1).Record(0x78, Bytes{});  // unknown, with an extension
  // Groups nested past the depth limit.
  for (int depth = 0; depth < 18; ++depth) b.Group({0}, kPage, 1);
  // Each of the eighteen groups has one child, the next group, and this polyline is the child of
  // the last.
  b.Polyline({kFramed}, triangle);
}

// The prefix, when wanted, has to come before Start. The precision is passed to Start, ahead of
// all the coordinates.
Wpg2Builder Drawing(uint8_t precision, bool prefix) {
  Wpg2Builder b;
  if (prefix) b.Prefix();
  b.Start(kPage, 3, 1200, precision);
  b.BrushPattern(0).Record(0x31, Bytes{}.u8(0).u32(0x0F0F0F), 0, wpgkit::kWpg2ClassPage);
  b.Record(0x05, Bytes{}.fill(14, 0));
  EveryRecord(b);
  b.End();
  return b;
}

}  // namespace

std::vector<Seed> Wpg2RecordSeeds() {
  std::vector<Seed> seeds;
  for (uint8_t precision : {0, 1}) {
    const Wpg2Builder b = Drawing(precision, false);
    const std::string p = "-precision" + std::to_string(precision);
    seeds.push_back({"every-record" + p, WithOptions(b.bytes(), kPlain)});
    seeds.push_back({"every-record-breaking" + p, WithOptions(b.bytes(), kBreaking)});
    seeds.push_back({"every-record-failing" + p, WithOptions(b.bytes(), kFailing)});
  }
  Wpg2Builder lengths;
  // The first record claims about 2 GB and carries four bytes. The second states its true length
  // of 4, but in the long form.
  lengths.Start(kPage).RecordWithLength(0x15, 0x7FFFFFF0, Bytes{}.u16(0).u16(3), 0x12345);
  lengths.RecordWithLength(0x20, 4, Bytes{}.fill(4, 0), 2, 4, wpgkit::LengthForm::kLong);
  seeds.push_back({"lengths", WithOptions(lengths.Take(), kPlain)});
  return seeds;
}

std::vector<Seed> Wpg2FileSeeds() {
  std::vector<Seed> seeds;
  const Wpg2Builder all = Drawing(0, true);
  seeds.push_back({"every-record", WithOptions(all.bytes(), kPlain)});
  seeds.push_back({"every-record-breaking", WithOptions(all.bytes(), kBreaking)});
  Wpg2Builder short_prefix;  // a pointer of 16, as some real files have
  short_prefix.Prefix(16).Start(kPage).End();
  seeds.push_back({"prefix-16", WithOptions(short_prefix.Take(), kPlain)});
  Wpg2Builder encrypted;
  encrypted.Prefix(26, 22, 2, 0, 7).Start(kPage).End();
  seeds.push_back({"encrypted", WithOptions(encrypted.Take(), kPlain)});
  std::vector<uint8_t> ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Only the signature matters, so the rest is zeros up to 64 bytes, before the options are added.
  ole.resize(64);
  seeds.push_back({"ole", WithOptions(ole, kPlain)});
  return seeds;
}

std::vector<Seed> Wpg2BitmapSeeds() {
  std::vector<Seed> seeds;
  const uint32_t palette[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x80FF0000};
  for (uint8_t format = 0; format <= 13; ++format) {
    for (uint8_t compression : {0, 1}) {
      Wpg2Builder b;
      // Format 13 has no entry in kFormatBits, so its pixels are made as format 4 while the record
      // still says 13.
      const uint8_t f = format <= 12 ? format : 4;
      b.Bitmap({0}, {0, 0, 10, 10}, 2).ColourPalette(0, palette, format % 2 == 1);
      b.BitmapData(9, 6, format, compression, Rasters(9, 6, f, compression == 1));
      seeds.push_back(
          {"format" + std::to_string(format) + "-compression" + std::to_string(compression),
           WithOptions(b.Take(), compression == 1 ? kBreaking : kPlain)});
    }
  }
  // Every control code: sample size, repeated samples with extension, literal runs, black and
  // white runs, an exclusive-or raster and raster repeats.
  Wpg2Builder codes;
  codes.Bitmap({0}, {0, 0, 10, 10}, 1);
  // A row of format 8 is 16 * 24 / 8 = 48 bytes. The closing raster repeat of 255 asks for more
  // than the 40 rows of the bitmap.
  codes.BitmapData(16, 40, 8, 1,
                   Bytes{0x7D, 2,    0x83, 1, 2,    0xFD, 3,    0x01, 5,    6, 7,    8,  0xFE,
                         4,    0x7E, 0x7F, 3, 0xFF, 3,    0x7D, 1,    0x8F, 9, 0xFE, 255}
                       .span());
  seeds.push_back({"codes", WithOptions(codes.Take(), kBreaking)});
  return seeds;
}
