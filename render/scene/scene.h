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
  Affine Then(const Affine& inner) const {
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,     b * inner.c + d * inner.d,
            a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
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
struct Wpg2Gradient {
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
  std::shared_ptr<const Wpg2Gradient> gradient;  // the brush's gradient, in place of its colour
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

// A typeface a WPG 2 text names: its family as written, with its weight and slant. The text
// setter finds the family through fontconfig, or the generic family nearest it where the
// machine lacks it.
struct NamedFace {
  std::string family;  // UTF-8; empty where the drawing names none, set then in serif
  int weight = 400;    // 100 thin to 900 black
  bool italic = false;
  bool operator==(const NamedFace&) const = default;
};

// Where a span of WPG 2 text starts, when something other than the text before it says: a
// tab, an advance, or the end of what a centring, right or decimal tab placed (the span then
// goes on from where that text ends).
struct TextStep {
  enum class Kind : uint8_t { kNone, kTab, kAdvance, kAlignEnd };
  Kind kind = Kind::kNone;
  uint32_t tab = VW_TAB_LEFT;  // VwTabType
  double amount = 0;           // the tab's position, or the advance: run units
  bool relative = false;       // an advance by `amount` rather than to it
  bool across = false;         // an advance down, across the line, rather than along it
  std::string align_on = ".";  // a decimal tab's alignment character, UTF-8
};

// A stretch of text with one set of character attributes.
struct TextSpan {
  std::string utf8;
  double size = 0;  // cell height, drawing units; of WPG 2 text, the em in run units
  uint32_t colour = 0;
  bool bold = false, italic = false, underline = false, double_underline = false;
  bool subscript = false, superscript = false;
  std::string lang;  // BCP 47 tag of the double-byte set the text came in, or empty
  // What only WPG 2 text gives.
  std::shared_ptr<const NamedFace> face;  // the span's typeface, in place of bold and italic
  double stretch = 1;                     // the width of its letters over their height
  uint8_t opacity = 255;                  // of its colour
  bool outline = false;                   // the letters' outlines drawn, their insides open
  uint32_t outline_colour = 0;            // the pen of the outline, its width in run units
  double outline_width = 0;
  bool shadow = false, strikeout = false, reverse = false;
  bool underline_spaces = true;  // an underline runs under the spaces between words
  bool underline_tabs = false;   // and under the gap a tab leaves
  int overstrike = 0;            // the characters of overstrike n (> 0) are drawn in one place
  TextStep step;                 // how the span starts
};

// Whether two spans look alike: text of the one may go on in the other.
bool SameLook(const TextSpan& a, const TextSpan& b);

// One line of a run: its spans, and the size in force where it began (which gives an empty
// line its height).
struct TextLine {
  double size = 0;
  std::vector<TextSpan> spans;
  // What only WPG 2 text gives.
  uint32_t justification = VW_JUSTIFY_LEFT;  // VwTextJustification
  double spacing = 1;                        // from the baseline above, in lines
  bool paragraph_end = true;                 // false where the line wraps into the next
};

// Where a run stands about its position: each line along its baseline, and the whole run
// across it (the top of its first line's cell, the top of its capitals or of its small
// letters, its first baseline, the bottom of its last line's cell).
enum class TextAlign : uint8_t { kLeft, kCentre, kRight };
enum class TextAnchor : uint8_t { kTop, kCapitals, kSmallLetters, kBaseline, kBottom };

// What places a WPG 2 text object's text, in run coordinates: 1200ths of an inch with y growing
// downwards, which the run's transform maps to the page. A line stands at the origin, aligned
// about it by the run's alignment and anchor; a block fills its box from the origin (the box's
// top left corner) `width` across and `height` down, each line set between the box's edges as
// its justification says; a path carries the letters one by one along it, standing on it at
// the run's anchor.
struct TextObject {
  enum class Kind : uint8_t { kLine, kBlock, kPath };
  Kind kind = Kind::kLine;
  double width = 0, height = 0;      // kBlock
  bool mirror_along = false;         // reversed along the baseline about the text's centre
  bool mirror_over = false;          // turned over the baseline (of a path: to its other side)
  uint32_t paper = VW_COLOUR_WHITE;  // the page's colour, which reverse video draws text in
  // kPath: the path's sub-paths, and how the text lies along it.
  std::vector<PathVerb> verbs;
  std::vector<Point2> points;
  double letter_scale = 1;                   // a letter's size: run coordinates per text unit
  uint32_t justification = VW_JUSTIFY_LEFT;  // about `position`, or spread over the path
  double position = 0;                       // along the path, a fraction of its length
  bool wrap = false;                         // text past an end goes on round the path
};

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
  // A WPG 2 text object: where its text goes. A WPG 1 run has none.
  std::shared_ptr<const TextObject> object;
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
