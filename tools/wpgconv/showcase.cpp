#include "showcase.h"

#include <cmath>
#include <numbers>

#include "wpgkit/builder.h"
#include "wpgkit/wpg2_builder.h"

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

std::vector<uint8_t> Wpg2ShowcaseDrawing() {
  using wpgkit::Point;
  using wpgkit::Wpg2Object;
  constexpr uint16_t kShape = wpgkit::kWpg2FlagFrame | wpgkit::kWpg2FlagFill;
  constexpr uint16_t kClosed = kShape | wpgkit::kWpg2FlagClose;
  wpgkit::Wpg2Builder b;
  b.Prefix().Start({0, 0, 9600, 7200});
  // A closed polyline, framed and filled through a half-transparent brush.
  b.PenSize(40, 40).LineJoin(2).PenForeColour(0x000080).BrushForeColour(0x800000FF);
  const Point star[] = {{600, 600}, {1800, 600}, {900, 1500}, {1200, 200}, {1500, 1500}};
  b.Polyline({kClosed}, star);
  // Curves: a polycurve, an open and a closed polyspline, with round caps and a dashed pen.
  b.LineCap(1, 1).PenStyle(3).PenForeColour(0x40008000);
  const wpgkit::Wpg2Node nodes[] = {{{2200, 600}, {2400, 600}, {2600, 1400}},
                                    {{3000, 1400}, {3200, 600}, {3400, 600}}};
  b.Polycurve({wpgkit::kWpg2FlagFrame}, nodes);
  const Point controls[] = {{3800, 600}, {4200, 1600}, {4800, 400}, {5200, 1400}};
  b.Polyspline({wpgkit::kWpg2FlagFrame}, controls);
  b.PenStyle(0).BrushForeColour(0x00C0C0);
  b.Polyspline({kClosed}, controls);
  // Rounded and square rectangles, arcs of every closure.
  b.LineCap(0, 0).PenSize(0, 0).BrushForeColour(0x30A030);
  b.Rectangle({kShape}, {600, 2000, 2400, 3200}, 300, 200);
  b.Rectangle({kShape | wpgkit::kWpg2FlagClockwise}, {2800, 2000, 3600, 3200});
  b.Arc({kShape}, {4400, 2600}, {600, 400}, {600, 0}, {0, 400});
  b.Arc({kClosed}, {5800, 2600}, {600, 400}, {600, 400}, {-600, 0}, 1);
  b.Arc({kClosed}, {7200, 2600}, {600, 400}, {0, -400}, {600, 0});
  b.Arc({kClosed}, {8600, 2600}, {500, 500}, {1, 1}, {1, 1});
  // A compound polygon with a hole, filled by the even-odd rule, turned by 30 degrees.
  const Wpg2Object turned = wpgkit::Wpg2Turned(30, 1500, 3600, kShape);
  b.BrushPattern(6)
      .BrushBackColour(0x80FFFF00)
      .BrushForeColour(0x0060FF)
      .CompoundPolygon(turned, 2);
  const Point outer[] = {{0, 0}, {1600, 0}, {1600, 1200}, {0, 1200}};
  const Point hole[] = {{400, 300}, {1200, 300}, {1200, 900}, {400, 900}};
  b.Polyline({kClosed}, outer).Polyline({kClosed}, hole);
  // A group scaled by a half about the origin holds a skewed rectangle and a tapered one.
  Wpg2Object half{wpgkit::kWpg2FlagScale | wpgkit::kWpg2FlagTranslate};
  half.sx = half.sy = 0.5;
  half.tx = 4000;
  half.ty = 3600;
  b.BrushPattern(0);
  b.Group(half, {0, 0, 6000, 3000}, 4);  // two brushes and two rectangles
  Wpg2Object skewed{kShape | wpgkit::kWpg2FlagSkew};
  skewed.kx = 0.5;
  b.BrushForeColour(0xFF00FF).Rectangle(skewed, {0, 0, 2400, 2400});
  Wpg2Object tapered{kShape | wpgkit::kWpg2FlagTaper | wpgkit::kWpg2FlagTranslate};
  tapered.px = 0.0002;
  tapered.tx = 3200;
  b.BrushForeColour(0x00FFFF).Rectangle(tapered, {0, 0, 2400, 2400}, 400, 400);
  // Gradients: three colours across at 30 degrees, one of them half transparent; ellipses
  // converging on a point of an extent of their own.
  const uint32_t three[] = {0x00FFFF, 0x80FF0000, 0x0000FF};
  const uint16_t weights[] = {1, 2};
  b.BrushGradient(30, 0, 16000, 0x40).BrushGradientColours(1, three, weights);
  b.Rectangle({kShape}, {6000, 4000, 7400, 5000}, 200, 200);
  const uint32_t two[] = {0xFFFFFF, 0x800000};
  const uint16_t one[] = {1};
  b.BrushGradient(0, 16000, 16000, 0xC0, {7400, 3800, 9400, 5200})
      .BrushGradientColours(6, two, one);
  b.Arc({kShape}, {8400, 4500}, {900, 600}, {1, 1}, {1, 1});
  // Bitmaps of 24-bit colour and of 32-bit colour with transparency, 2 x 2 each.
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  b.Bitmap({}, {600, 5400, 1800, 6600}).BitmapData(2, 2, 8, 0, rgb);
  const uint8_t rgbt[] = {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0};
  b.Bitmap({}, {2200, 5400, 3400, 6600}).BitmapData(2, 2, 9, 0, rgbt);
  // A WPG 1 drawing in an object capsule, drawn in the capsule's rectangle.
  wpgkit::WpgBuilder inner;
  inner.FileHeader().Start(2400, 1200).LineAttributes(1, 4, 30).FillAttributes(1, 2);
  inner.Rectangle(100, 100, 2200, 1000).Ellipse(1200, 600, 600, 300);
  const std::vector<uint8_t> wpg1 = inner.End().Take();
  const uint8_t wpg1_format[] = {1};
  b.ObjectCapsule({}, {4000, 5400, 8800, 6600}, wpg1_format, 1).ObjectImage(wpg1);
  b.TextLine({}, {{600, 7000}}).TextData(wpgkit::Wp6Text().Text("text"));
  return b.End().Take();
}

namespace {

// Words with an attribute on.
wpgkit::Wp6Text& On(wpgkit::Wp6Text& t, wpgkit::Wp6Attribute attribute, std::string_view words) {
  return t.AttributeOn(attribute).Words(words).AttributeOff(attribute);
}

}  // namespace

std::vector<uint8_t> Wpg2TextShowcaseDrawing() {
  using wpgkit::Point;
  using wpgkit::Wp6Text;
  using wpgkit::Wpg2Object;
  constexpr uint16_t kFrame = wpgkit::kWpg2FlagFrame;
  wpgkit::Wpg2Builder b;
  b.Prefix().Start({0, 0, 10200, 7200}, 1).FontSettings(0, 480, "DejaVu Sans");
  b.PenSize(0, 0).PenForeColour(0xA0A0A0).BrushForeColour(0x202020);

  // Text lines: left, centred and right about their points (each marked with a cross), in an
  // installed family and in two the machine may lack.
  constexpr int32_t line_y = 6700;
  const Point marks[] = {{600, line_y}, {5100, line_y}, {9600, line_y}};
  for (const Point& m : marks) {
    const Point across[] = {{m.x - 120, m.y}, {m.x + 120, m.y}};
    const Point down[] = {{m.x, m.y - 120}, {m.x, m.y + 120}};
    b.Polyline({kFrame}, across).Polyline({kFrame}, down);
  }
  b.TextLine({}, {marks[0], 0, 0, 3})
      .TextData(Wp6Text().FontFace(480, "DejaVu Sans").Words("Left on its point"));
  b.TextLine({}, {marks[1], 0, 1, 3})
      .TextData(
          Wp6Text().FontFace(480, "Times New Roman", "Italic").Words("Centred, Times New Roman"));
  b.TextLine({}, {marks[2], 0, 2, 3})
      .TextData(Wp6Text().FontFace(480, "Courier New", "Bold").Words("Right, Courier"));

  // The heights a line stands at: top, capitals, small letters, baseline, bottom.
  const Point rule[] = {{600, 6000}, {9600, 6000}};
  b.Polyline({kFrame}, rule);
  const char* heights[] = {"Top", "Cap", "x-line", "Baseline", "Bottom"};
  for (uint8_t v = 0; v < 5; ++v) {
    b.TextLine({}, {{600 + 1900 * v, 6000}, 0, 0, v})
        .TextData(Wp6Text().FontSize(360).Words(heights[v]));
  }

  // Text blocks, framed: a paragraph set left, centred, right and justified in each.
  const char* kParagraph =
      "A text block flows\rits words through its\rbox, line by line,\rwhatever the width.\n";
  const uint8_t justifications[] = {0, 2, 3, 1};
  for (int k = 0; k < 4; ++k) {
    const double left = 600 + 2300 * k;
    const wpgkit::Wpg2Rect box{left, 3900, left + 2100, 5500};
    b.Rectangle({kFrame}, box);
    b.TextBlock({}, box).TextData(Wp6Text()
                                      .FontSize(300)
                                      .Justification(justifications[k])
                                      .Words(kParagraph)
                                      .LineSpacing(1.5)
                                      .Words("Spaced by one and a half.\rLast line."));
  }

  // A block turned by 20 degrees holding the character attributes, its colours from codes of
  // its own.
  const Wpg2Object turned = wpgkit::Wpg2Turned(20, 700, 500);
  Wp6Text attributes;
  attributes.FontSize(300);
  On(attributes, wpgkit::kWp6Bold, "Bold").Words(" ");
  On(attributes, wpgkit::kWp6Italic, "italic").Words(" ");
  On(attributes, wpgkit::kWp6Underline, "underline").Words(" ");
  On(attributes, wpgkit::kWp6DoubleUnderline, "double").Words(" ");
  On(attributes, wpgkit::kWp6Strikeout, "struck").Words("\n");
  attributes.Words("H");
  On(attributes, wpgkit::kWp6Subscript, "2");
  attributes.Words("O x");
  On(attributes, wpgkit::kWp6Superscript, "2").Words(" ");
  On(attributes, wpgkit::kWp6Large, "large").Words(" ");
  On(attributes, wpgkit::kWp6Fine, "fine").Words(" ");
  On(attributes, wpgkit::kWp6ExtraLarge, "huge").Words("\n");
  attributes.Rendition(wpgkit::kWp6PenForeColour, wpgkit::Bytes{0xC0, 0x00, 0x00, 0x00})
      .Rendition(wpgkit::kWp6PenSize, wpgkit::Bytes{}.i16(4).i16(4));
  On(attributes, wpgkit::kWp6Outline, "Outline").Words(" ");
  On(attributes, wpgkit::kWp6Shadow, "shadow").Words(" ");
  On(attributes, wpgkit::kWp6Redline, "redline").Words(" ");
  On(attributes, wpgkit::kWp6SmallCaps, "Small Caps").Words(" ");
  On(attributes, wpgkit::kWp6Reverse, "reverse").Words("\n");
  attributes.Rendition(wpgkit::kWp6BrushForeColour, wpgkit::Bytes{0, 0x00, 0x70, 0x00, 0x00})
      .Words("Green, ");
  attributes.Rendition(wpgkit::kWp6BrushForeColour, wpgkit::Bytes{0, 0x00, 0x40, 0xC0, 0x80})
      .Words("blue half seen.");
  attributes.Words("\nStretched: ")
      .FontSize(300, 600, 300)
      .Words("wide")
      .FontSize(300, 150, 300)
      .Words(" narrow");
  b.TextBlock(turned, {0, 0, 4200, 1900}).TextData(attributes);

  // Tabs: left, centred, right and decimal, with an underline that runs through the gaps.
  Wp6Text tabs;
  tabs.FontSize(300).UnderlineMode(true, true).AttributeOn(wpgkit::kWp6Underline).Words("Item");
  tabs.Tab(0x50, 1500)
      .Words("Centre")
      .Tab(0x90, 2900)
      .Words("Right")
      .Tab(0xD0, 3700, '.')
      .Words("12.50");
  tabs.AttributeOff(wpgkit::kWp6Underline)
      .Words("\nNut")
      .Tab(0x50, 1500)
      .Words("one")
      .Tab(0x90, 2900)
      .Words("ten")
      .Tab(0xD0, 3700, '.')
      .Words("7.125");
  b.TextBlock({}, {5300, 2200, 9600, 3200}).TextData(tabs);

  // A character of each WordPerfect 6 set after the first: I with a mark, a barred o, a box
  // corner, the euro, a heart, an integral, a union, alpha, alef, te, katakana o, Tibetan ka,
  // jeem and peh.
  Wp6Text sets;
  sets.FontSize(300).Words("Sets:");
  const uint8_t characters[][2] = {{1, 54},  {2, 121}, {3, 28},  {4, 60}, {5, 0},
                                   {6, 40},  {7, 144}, {8, 0},   {9, 0},  {10, 39},
                                   {11, 20}, {12, 33}, {13, 72}, {14, 59}};
  for (const auto& [set, character] : characters) sets.Words(" ").Extended(set, character);
  b.TextLine({}, {{5300, 1800}, 0, 0, 3}).TextData(sets);

  // Text on paths: over an arc run clockwise, whose path is drawn, and spread over a curve whose
  // path is not.
  b.PenForeColour(0xC08040).TextPath({}, 0x8000 | 0x0008 | 3, 32768, 2);
  b.Arc({kFrame | wpgkit::kWpg2FlagClockwise}, {7400, 200}, {1800, 1200}, {1800, 0}, {-1800, 0});
  b.TextLine({}, {{5600, 200}, 0, 0, 3})
      .TextData(Wp6Text().FontSize(320).Words("Letters one by one along an arc"));
  b.TextPath({}, 0x0018 | 3, 0, 2);
  const wpgkit::Wpg2Node wave[] = {{{5400, 1200}, {5600, 1300}, {6200, 1700}},
                                   {{6800, 700}, {7400, 1100}, {8000, 1500}},
                                   {{8600, 900}, {9200, 1300}, {9400, 1400}}};
  b.Polycurve({}, wave);
  b.TextLine({}, {{5600, 1200}, 0, 0, 3})
      .TextData(Wp6Text().FontSize(260).Words("spread over a wave"));
  return b.End().Take();
}

}  // namespace wpgconv
