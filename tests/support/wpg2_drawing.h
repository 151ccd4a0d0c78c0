// A WPG 2 drawing of every kind of item the converter draws, for the tests that hold its
// outputs to each other: figures of every sub-path kind under matrices and groups, pens and
// brushes with transparency, caps, joins and dashes, gradients and patterns, bitmaps of direct
// colour, a WPG 1 file in an object capsule, and a text record (not drawn).
#ifndef WPG_TEST_WPG2_DRAWING_H
#define WPG_TEST_WPG2_DRAWING_H

#include <cstdint>
#include <vector>

#include "wpgkit/builder.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgtest {

inline std::vector<uint8_t> EveryWpg2Item() {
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
  Wpg2Object turned{kShape | wpgkit::kWpg2FlagRotate | wpgkit::kWpg2FlagTranslate};
  turned.angle = 30;
  turned.sx = turned.sy = 0.8660254;
  turned.kx = 0.5;
  turned.ky = -0.5;
  turned.tx = 1500;
  turned.ty = 3600;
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
  b.Group(half, {0, 0, 6000, 3000}, 4);  // two brushes and two rectangles
  Wpg2Object skewed{kShape | wpgkit::kWpg2FlagSkew};
  skewed.kx = 0.5;
  b.BrushPattern(0).BrushForeColour(0xFF00FF).Rectangle(skewed, {0, 0, 2400, 2400});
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
  const uint16_t text[] = {'t', 'e', 'x', 't'};
  b.TextLine({}, {600, 7000}).TextData(text);
  return b.End().Take();
}

}  // namespace wpgtest

#endif
