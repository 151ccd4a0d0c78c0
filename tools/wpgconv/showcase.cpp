#include "showcase.h"

#include <cmath>
#include <numbers>

#include "wpgkit/builder.h"

namespace wpgconv {

namespace {

using wpgkit::Bytes;
using wpgkit::Point;
using wpgkit::WpgBuilder;

// Palette indices of the initial palette.
enum : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kGrey = 7,
  kBrightBlue = 9,
  kBrightRed = 12,
  kYellow = 14,
  kOrange = 42,
};

// Fill styles of record 1 and line styles of record 2.
enum : uint8_t { kFillSolid = 1, kFillCross = 5, kFillDiagonalCross = 6, kFillVertical = 8 };
enum : uint8_t {
  kLineNone = 0,
  kLineSolid = 1,
  kLineDashed = 2,
  kLineDotted = 3,
  kLineDashDot = 4
};

// Record 36 with a fill pattern number: an 8 x 8 pattern brush.
Bytes PatternBrush(uint16_t number) {
  return Bytes{}.u16(0x0080).u16(number);
}

// Record 36 with a linear gradient at `angle` degrees from `from` to `to`.
Bytes GradientBrush(uint16_t angle, std::array<uint8_t, 3> from, std::array<uint8_t, 3> to) {
  Bytes b;
  b.u16(0x0040 | 0x0020 | 0x0010 | 0x0008 | 0x0004);
  b.u8(0).u8(0);            // kind byte 0, a spare byte
  b.u16(0).u16(angle);      // a spare word, the angle
  b.u16(32768).u16(32768);  // offsets of 50 percent
  b.u16(2);                 // two fill colours; the first is the brush's
  b.u8(from[0]).u8(from[1]).u8(from[2]).u8(0);
  b.u8(to[0]).u8(to[1]).u8(to[2]).u8(0);
  b.u16(0);
  b.u8(to[0]).u8(to[1]).u8(to[2]).u8(0);  // the background colour the gradient runs to
  return b;
}

// Record 36 that sets the background colour back to white.
Bytes WhiteBackground() {
  return Bytes{}.u16(0x0004).u8(255).u8(255).u8(255).u8(0);
}

// Record 46: a rotation by `degrees` (as scale and skew terms) and a translation.
Bytes RotateAndMove(double degrees, int16_t dx, int16_t dy) {
  const double r = degrees * std::numbers::pi / 180;
  Bytes b;
  b.u16(0x10 | 0x02);
  b.i16(static_cast<int16_t>(degrees));
  b.fixed(std::cos(r)).fixed(std::cos(r));
  b.fixed(-std::sin(r)).fixed(std::sin(r));
  b.u16(0).i16(dx).u16(0);
  b.u16(0).i16(dy).u16(0);
  return b;
}

// A text stream: plain text with WordPerfect attribute codes around some words.
Bytes TextStream() {
  auto on = [](Bytes& b, uint8_t a) { b.u8(0xC3).u8(a).u8(0xC3); };
  auto off = [](Bytes& b, uint8_t a) { b.u8(0xC4).u8(a).u8(0xC4); };
  Bytes b;
  b.text("Plain, ");
  on(b, 12);
  b.text("bold");
  off(b, 12);
  b.text(", ");
  on(b, 8);
  b.text("italic");
  off(b, 8);
  b.text(", ");
  on(b, 14);
  b.text("underlined");
  off(b, 14);
  b.u8(10);
  b.text("H");
  on(b, 6);
  b.text("2");
  off(b, 6);
  b.text("O and x");
  on(b, 5);
  b.text("2");
  off(b, 5);
  b.text(", ");
  on(b, 0);
  b.text("large");
  off(b, 0);
  b.text(" and ");
  on(b, 4);
  b.text("small");
  off(b, 4);
  return b;
}

// A 32 x 32 bitmap of depth 4: bands of the sixteen palette colours.
std::vector<uint8_t> BandedBitmap() {
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < 32; ++y) {
    std::vector<uint8_t> row(16);
    for (int x = 0; x < 16; ++x) {
      const auto a = static_cast<uint8_t>((x * 2 + y / 8) % 16);
      const auto b = static_cast<uint8_t>((x * 2 + 1 + y / 8) % 16);
      row[static_cast<size_t>(x)] = static_cast<uint8_t>(a << 4 | b);
    }
    rows.push_back(row);
  }
  return wpgkit::EncodeRows(rows, 4);
}

}  // namespace

std::vector<uint8_t> ShowcaseDrawing() {
  WpgBuilder w;
  w.FileHeader().Start(4800, 3600);

  // Solid fills outlined in solid, dashed, dotted and dash-dot pens.
  w.LineAttributes(kLineSolid, kBlack, 24).FillAttributes(kFillSolid, kBrightRed);
  w.Rectangle(200, 2600, 900, 700);
  w.LineAttributes(kLineDashed, kBlue, 16).FillAttributes(kFillCross, kGreen);
  w.Ellipse(1650, 2950, 450, 350);
  w.LineAttributes(kLineDotted, kMagenta, 16).FillAttributes(kFillDiagonalCross, kBlue);
  const Point polygon[] = {{2300, 2600}, {3200, 2600}, {3000, 3300}, {2500, 3300}};
  w.Path(8, polygon);
  w.LineAttributes(kLineDashDot, kBrown, 16).FillAttributes(kFillVertical, kRed);
  w.Ellipse(3900, 2950, 500, 350, 0, 30, 300, 1);  // a pie

  // Open shapes: a line, a polyline, a curve, a chord, an arc with a brush (its pie filled,
  // only the arc outlined), an arc through three points.
  w.LineAttributes(kLineSolid, kBrightBlue, 40);
  w.Line(200, 2400, 1100, 1900);
  const Point zigzag[] = {{1300, 1900}, {1500, 2400}, {1700, 1900}, {1900, 2400}, {2100, 1900}};
  w.Path(6, zigzag);
  w.LineAttributes(kLineSolid, kOrange, 30);
  const Point curve[] = {{2300, 1900}, {2500, 2600}, {2900, 1500}, {3100, 2200},
                         {3300, 2600}, {3500, 1800}, {3600, 2300}};
  w.CurvedPolyline(curve);
  w.LineAttributes(kLineSolid, kGreen, 30).FillAttributes(kFillSolid, kYellow);
  w.Ellipse(4200, 2150, 400, 250, 0, 0, 180, 2);  // a chord
  w.Ellipse(4200, 2050, 400, 250, 0, 200, 340);   // an arc
  w.LineAttributes(kLineSolid, kMagenta, 30);
  w.ThreePoint({200, 1200}, {600, 1700}, {1000, 1200});
  // Under it a leaf: a closed outline of two cubic segments, filled, with the null pen.
  w.LineAttributes(kLineNone, kBlack, 0).FillAttributes(kFillSolid, kGreen);
  const Point leaf[] = {{350, 1250}, {450, 1600}, {750, 1600}, {850, 1250},
                        {700, 1350}, {500, 1350}, {350, 1250}};
  w.Path(31, leaf);

  // A pattern brush, a gradient, and a rotated ellipse.
  w.LineAttributes(kLineSolid, kBlack, 12).FillAttributes(kFillSolid, kBlue);
  w.Record(36, PatternBrush(20));
  w.Rectangle(1200, 1100, 800, 600);
  // A gradient needs a solid brush to start from: record 36 turns only a solid one into it.
  w.FillAttributes(kFillSolid, kBlue);
  w.Record(36, GradientBrush(30, {255, 200, 0}, {120, 0, 160}));
  w.Ellipse(2600, 1400, 450, 300);
  w.Record(36, WhiteBackground());
  w.FillAttributes(kFillSolid, kCyan);
  w.Ellipse(3600, 1400, 400, 180, 30);

  // A rectangle turned by 15 degrees and moved by a transform record.
  w.FillAttributes(kFillSolid, kGrey);
  w.Record(46, RotateAndMove(15, 4050, 950));
  w.Rectangle(0, 0, 600, 300);

  // Text with attributes in the one typeface the filter reports at weight 400 (a monospace
  // face), then a turned line in a bold sans-serif typeface.
  w.TextAttributes(0, 150, 6480, kBlack, 0);
  const Bytes text = TextStream();
  w.Text(200, 880, text.span());
  w.TextAttributes(0, 120, 3408, kRed, 8);
  const Bytes turned = Bytes{}.text("Turned text in a bold sans-serif face");
  w.Text(200, 120, turned.span());

  // An embedded bitmap in the lower right corner, its record turning it by 10 degrees.
  const std::vector<uint8_t> pixels = BandedBitmap();
  w.Bitmap20(3650, 150, 4500, 800, 32, 32, 4, pixels, 10);
  w.End();
  return w.Take();
}

}  // namespace wpgconv
