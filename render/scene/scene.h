// The scene: what a module reports for one input, as shapes, text runs and images on a page,
// with the definitions they refer to. Geometry is kept in page coordinates: drawing units (1200
// per inch) with y growing downwards from the top of the page, so the writers need no flip of
// their own. Drawings of other units are brought to these by the builder.
#ifndef WPGCONV_SCENE_H
#define WPGCONV_SCENE_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bitmap.h"
#include "vs/vs_payloads.h"

namespace wpgconv {

struct Point2 {
  double x = 0;
  double y = 0;
};

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  Point2 Apply(Point2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // The map that applies `inner` first, then this one.
  Affine Then(const Affine& inner) const;
  double determinant() const { return a * d - b * c; }
  // Whether the map keeps shapes drawable: finite, and not collapsing the plane onto a line.
  bool usable() const;
};

// How the ends of a stroked path and the corners between its segments are drawn.
enum class LineCap : uint8_t { kButt, kRound, kSquare };
enum class LineJoin : uint8_t { kMiter, kBevel, kRound };

// A colour of a gradient at its offset along the gradient, from 0 at its reference to 1 at its
// far edge.
struct ColourStop {
  double offset = 0;
  uint32_t colour = 0;
  uint8_t opacity = 255;
};

// The gradient of a WPG 2 brush: its colours spread from a reference point of the extent it
// covers (the filled shape's bounds, or an extent of its own) out to that extent's edges.
struct GradientSpec {
  enum class Bands : uint8_t {
    kLinear,              // straight bands at `angle`, the colours running both ways from the
                          // reference to the two far edges
    kConcentricCircles,   // circles about the reference, out to the farthest corner
    kConvergentCircles,   // circles from the reference out to the extent's own circle
    kConcentricEllipses,  // as circles, in the proportions of the extent
    kConvergentEllipses,
  };
  Bands bands = Bands::kLinear;
  double angle = 0;          // degrees, counter-clockwise from bands running across
  double reference_x = 0.5;  // the reference, a fraction of the extent from its left edge
  double reference_y = 0.5;  // and from its top edge
  bool anchored = false;     // `extent_min`, `extent_max`: the extent, in page coordinates
  Point2 extent_min, extent_max;
  std::vector<ColourStop> stops;
};

// A pattern cell of 8 or 16 pixels a side: rows from the top, bit `size - 1` of a row its
// leftmost pixel, 1 drawn in the brush's colour and 0 in its back colour.
struct PatternCell {
  uint8_t size = 8;
  std::array<uint16_t, 16> rows{};
};

// The drawing attributes in force for an item.
struct Style {
  VwPen pen{};  // the width in page units
  VwBrush brush{};
  uint32_t back_colour = VW_COLOUR_WHITE;
  // What only WPG 2 drawings give; the defaults are how every WPG 1 item is drawn.
  uint8_t pen_opacity = 255;  // of the pen's colour, 255 opaque
  uint8_t brush_opacity = 255;
  LineCap cap = LineCap::kButt;
  LineJoin join = LineJoin::kMiter;
  std::vector<double> dashes;  // drawn and skipped lengths in page units, for the pen's style
  std::shared_ptr<const GradientSpec> gradient;  // the brush's gradient, in place of its colour
  std::shared_ptr<const PatternCell> pattern;    // the brush's pattern, in place of its colour
  uint8_t back_opacity = 255;                    // of the back colour between a pattern's dots
};

enum class ShapeKind {
  kEllipse,       // whole ellipse in `box`
  kArc,           // open elliptical arc in `box`
  kChord,         // arc closed by its chord
  kPie,           // arc closed through the centre
  kLine,          // points[0] to points[1]
  kRectangle,     // corners points[0] and points[1]
  kPolyline,      // open
  kPolygon,       // closed
  kBezier,        // open cubic segments: points 0, (1, 2, 3), (4, 5, 6), ...
  kClosedBezier,  // cubic segments as kBezier, closed back to point 0
  kCircleArc,     // the circular arc through points 0, 1 and 2
  kPath,          // sub-paths of lines and cubic segments: `verbs` over `points`
};

// A step of a kPath shape: a move or a line takes one point, a cubic segment three (two
// control points and its end), a close none. A fill closes every open sub-path with a straight
// line; a stroke draws it open.
enum class PathVerb : uint8_t { kMove, kLine, kCubic, kClose };
inline constexpr size_t PointsOf(PathVerb verb) {
  constexpr size_t kPoints[] = {1, 1, 3, 0};
  return kPoints[static_cast<size_t>(verb)];
}

struct Shape {
  ShapeKind kind = ShapeKind::kLine;
  std::vector<Point2> points;
  // Ellipses and arcs: the bounding box and, for arcs, the angles in degrees measured
  // counter-clockwise as the drawing sees them.
  Point2 box_min, box_max;
  double start = 0, end = 0;
  std::vector<PathVerb> verbs;  // kPath
  Style style;
  Affine transform;       // page coordinates to page coordinates
  bool filled = false;    // painted with the brush
  bool stroked = true;    // outlined with the pen
  bool even_odd = false;  // filled by the even-odd rule rather than the non-zero winding rule
  // What the shape stands for, said beside it where the output can say it (an SVG comment):
  // the frame of something the output leaves out. Empty for the drawing's own shapes.
  std::string_view note;
};

// A stretch of text with one set of character attributes.
struct TextSpan {
  std::string utf8;
  double size = 0;  // cell height, drawing units
  uint32_t colour = 0;
  bool bold = false, italic = false, underline = false, double_underline = false;
  bool subscript = false, superscript = false;
  std::string lang;  // BCP 47 tag of the double-byte set the text came in, or empty
};

// One line of a run: its spans, and the size in force where it began (which gives an empty
// line its height).
struct TextLine {
  double size = 0;
  std::vector<TextSpan> spans;
};

// Where a run stands about its position: each line along its baseline, and the whole run
// across it (the top of its first line's cell, the top of its capitals or of its small
// letters, its first baseline, the bottom of its last line's cell).
enum class TextAlign : uint8_t { kLeft, kCentre, kRight };
enum class TextAnchor : uint8_t { kTop, kCapitals, kSmallLetters, kBaseline, kBottom };

struct TextRun {
  Point2 position;    // page coordinates of the point the run is aligned to
  double height = 0;  // cell height of the run's font, drawing units
  double angle = 0;   // degrees, counter-clockwise as the drawing sees it
  int weight = 400;
  std::string family;  // serif, sans-serif or monospace
  // The width of the run's cells over their height, as its records give them; 0 where they
  // do not.
  double cell_ratio = 0;
  TextAlign align = TextAlign::kLeft;
  TextAnchor anchor = TextAnchor::kBaseline;
  std::vector<TextLine> lines;
  Affine transform;
};

// How a bitmap record asks for its image to be turned, as image tools read it: mirrored left
// to right, flipped top to bottom, then turned clockwise on the page about the placement's
// centre.
struct Orientation {
  bool mirror = false;
  bool flip = false;
  double degrees = 0;
  bool identity() const { return !mirror && !flip && degrees == 0; }
};

struct ImageItem {
  uint32_t offset = 0;
  uint32_t length = 0;
  Point2 top_left;  // page coordinates
  double width = 0, height = 0;
  Orientation orientation;
  Affine transform;
  int bitmap = -1;  // index into Scene::bitmaps, in a collected scene
  // The map from the placement rectangle, as the image fills it, to page coordinates: the
  // orientation about its centre, then the transform.
  Affine Placement() const;
};

using Item = std::variant<Shape, TextRun, ImageItem>;

struct Pattern8 {
  std::array<uint16_t, 8> rows{};
};

struct Limits {
  uint64_t max_pixels = uint64_t{256} << 20;  // per bitmap and per output page
};

// The page and what its items refer to: the header's size and background, the pattern and
// gradient definitions, and the warnings so far. While a drawing streams, a writer reads the
// definitions from here as its items come; `items` and `bitmaps` are filled only by a
// collecting sink.
struct Scene {
  bool drawing = false;  // a drawing section; otherwise a bitmap stream
  bool have_header = false;
  double width = 0, height = 0;  // drawing units
  uint32_t background = VW_COLOUR_WHITE;
  uint32_t second_colour = VW_COLOUR_WHITE;
  bool background_gradient = false;
  VwGradient page_gradient{};
  std::vector<Item> items;
  std::map<uint32_t, Pattern8> patterns;  // by the handle the pattern routine returned
  std::vector<VwGradient> gradients;      // gradient id n is gradients[n - 1]
  std::vector<Bitmap> bitmaps;            // the bitmaps of the image items, in a collected scene
  Bitmap own_bitmap;                      // the input itself, when it is a bitmap stream
  std::vector<std::string> warnings;
  uint64_t unmapped_characters = 0;
};

}  // namespace wpgconv

#endif
