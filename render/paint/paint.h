// What the SVG writer and the cairo renderer share about painting: fills from the brush
// (solid, hatched, 8 x 8 patterns, gradients), dash patterns of the pen styles, and the
// geometry of arcs.
#ifndef WPGCONV_PAINT_H
#define WPGCONV_PAINT_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "scene.h"

namespace wpgconv {

// An 8 x 8 pattern cell covers this many drawing units on each side (1/12 inch), a pixel of a
// cell of any size the eighth of that (1/96 inch).
inline constexpr double kPatternCell = 100.0;
inline constexpr double kPatternPixel = kPatternCell / 8;
// Drawing units per inch.
inline constexpr double kUnitsPerInch = 1200;
// A pixel of the page at the size it is shown at, 96 per inch, in drawing units.
inline constexpr double kUnitsPerPixel = kUnitsPerInch / 96;
// The thinnest visible line, for a pen width of 0: a pixel of the page, 96 per inch of it at
// the size it is shown at, whatever the zoom (see HairlineWidth).
inline constexpr double kThinLine = kUnitsPerPixel;
// How far a mitred corner may reach, in line widths, before it is bevelled; the same in every
// output. Drawing programs that write WPG draw with 10 (cairo's own), so that arrowheads and
// other sharp corners keep their points.
inline constexpr double kMiterLimit = 10;

enum class FillKind { kNone, kSolid, kPattern, kLinearGradient, kRadialGradient };

struct Fill {
  FillKind kind = FillKind::kNone;
  uint32_t colour = 0;    // the brush colour: solid fill, set pattern bits, gradient start
  uint8_t opacity = 255;  // of a solid fill
  uint32_t back = VW_COLOUR_WHITE;  // clear pattern bits, gradient end
  uint8_t back_opacity = 255;
  PatternCell pattern;
  double angle = 0;       // linear gradients: degrees counter-clockwise as the drawing sees it
  double centre_x = 0.5;  // radial gradients: the centre as a fraction of the bounding box
  double centre_y = 0.5;
  std::shared_ptr<const Wpg2Gradient> gradient;  // a WPG 2 brush's, in place of the above
};

// How much a page is stretched from its own size, along x and y.
struct PageStretch {
  double x = 1, y = 1;
};

// A rectangle: its least and greatest corners.
struct Bounds {
  Point2 min, max;
};

// The extent of what a shape fills, in its own coordinates (before its transform).
Bounds FillBounds(const Shape& shape);

// Where a gradient lies over the bounds of what it fills: a linear one runs from `from` to
// `to`, a radial one from its focus out to the circle of `radius` about `centre`; both in the
// gradient's own coordinates, which `space` maps to page coordinates. `stops` are its colours
// along the way.
struct GradientGeometry {
  Point2 from, to;
  Point2 centre, focus;
  double radius = 0;
  Affine space;
  std::vector<ColourStop> stops;
};
GradientGeometry GradientOver(const Fill& fill, const Bounds& bounds);

// The fill a brush asks for.
Fill FillOf(const Scene& scene, const Style& style);
// The fill of the page behind the drawing, or nothing for a transparent page.
Fill PageFill(const Scene& scene);
// The gradient fill a gradient block describes, from `from` to `to`.
Fill GradientFill(const VwGradient& gradient, uint32_t from, uint32_t to);

// The 8 x 8 cell of a hatch code (VwHatch).
Pattern8 HatchCell(uint32_t hatch);
// An 8 x 8 pattern as a cell.
PatternCell CellOf(const Pattern8& pattern);
inline bool PatternBit(const PatternCell& p, int row, int column) {
  return (p.rows[static_cast<size_t>(row)] >> (p.size - 1 - column)) & 1;
}

// Whether the pen draws at all, and its width in drawing units (0 for the thinnest line).
inline bool PenVisible(const VwPen& pen) {
  return pen.style != VW_PEN_NONE;
}
// The width, in the units of a shape under `transform`, of a line `step` page units wide across
// the page's x axis: how wide the thinnest line is drawn in a shape's own units when a pixel of
// the output is `step` page units.
double HairlineWidth(const Affine& transform, double step);

// Dash and gap lengths in drawing units for a pen style; empty for a solid line.
std::vector<double> DashPattern(const VwPen& pen);
// The dash and gap lengths a style strokes with: its own, or its pen style's.
std::vector<double> DashPattern(const Style& style);

// The points a cubic segment from p0 to p3 passes, at `steps` even steps of its parameter after
// p0, handed to `add`: close to its extent, and the same in every output.
template <class Add>
void CubicSteps(Point2 p0, Point2 p1, Point2 p2, Point2 p3, int steps, Add add) {
  for (int k = 1; k <= steps; ++k) {
    const double t = double(k) / steps, u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    add(Point2{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
               w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
  }
}

// The sweep of an elliptical arc from `start` to `end`, counter-clockwise, in (0, 360].
double ArcSweep(double start, double end);

// The circle through three points in page coordinates, and how to go from the first point
// through the second to the third: with `clockwise` the page angle grows.
struct CircleArc {
  Point2 centre;
  double radius = 0;
  double angle_1 = 0, angle_3 = 0;  // radians, page coordinates
  double sweep = 0;                 // radians, positive
  bool clockwise = false;
};
std::optional<CircleArc> CircleThrough(Point2 p1, Point2 p2, Point2 p3);

// An axis-aligned box of page coordinates.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The stretches of an arc that lie inside `box`, as distances along its sweep from its first
// point (radians, ascending, each within [0, sweep]). Three points that lie almost on one line
// make a circle many times the page: only these stretches need to be drawn.
std::vector<std::pair<double, double>> ArcPartsInside(const CircleArc& arc, const Box& box);

}  // namespace wpgconv

#endif
