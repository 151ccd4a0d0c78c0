// A PNG page drawn in bands: a band hands cairo only the part of a large path that can reach its
// rows, and those rows come out as the whole path gives them, for polylines, polygons, curves
// and paths of sub-paths filled by either rule and stroked with caps, joins and dashes.
#include <cairo.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "instance.h"
#include "renderer.h"

namespace wpgtest {
namespace {

using wpgconv::Point2;
using wpgconv::Shape;
using wpgconv::ShapeKind;

constexpr int kWidth = 240, kHeight = 320;
// A page of 2 x 2.67 inches in drawing units, shown at 96 per inch.
constexpr double kScale = 0.08;

// Random outlines over the page and beyond it: polylines, polygons and curves of up to 120
// points, some turned and stretched, with pens from the thinnest to wide ones, solid, dashed
// or none, and axis-aligned ones now and then.
class Shapes {
 public:
  explicit Shapes(uint32_t seed) : rng_(seed) {}

  Shape Next() {
    Shape s;
    constexpr ShapeKind kKinds[] = {ShapeKind::kPolyline, ShapeKind::kPolygon, ShapeKind::kBezier,
                                    ShapeKind::kClosedBezier, ShapeKind::kPath};
    s.kind = kKinds[Below(5)];
    if (s.kind == ShapeKind::kPath) {
      Path(s);
    } else {
      const bool curves = s.kind == ShapeKind::kBezier || s.kind == ShapeKind::kClosedBezier;
      const size_t count = curves ? 1 + 3 * (1 + Below(30)) : 3 + Below(118);
      Walk(s.points, count, Below(6) == 0);
    }
    s.filled = s.kind == ShapeKind::kPolygon || s.kind == ShapeKind::kClosedBezier ||
               (s.kind == ShapeKind::kPath && Below(4) != 0);
    const uint32_t pen = Below(8);
    s.style.pen.style = pen < 5   ? int32_t{VW_PEN_SOLID}
                        : pen < 7 ? int32_t(VW_PEN_DASHED + Below(4))
                                  : int32_t{VW_PEN_NONE};
    s.style.pen.width_x = s.style.pen.width_y = static_cast<int32_t>(Below(3) == 0 ? 0 : Below(60));
    s.style.pen.colour = Below(0x1000000);
    if (s.kind == ShapeKind::kPath) {
      s.even_odd = Below(2) == 0;
      s.style.cap = static_cast<wpgconv::LineCap>(Below(3));
      s.style.join = static_cast<wpgconv::LineJoin>(Below(3));
      if (Below(4) == 0) s.style.dashes = {Real(20, 300), Real(20, 300)};
      if (Below(4) == 0) s.style.pen_opacity = static_cast<uint8_t>(Below(255));
    }
    if (Below(3) == 0) {
      const double turn = Real(0, 6.28), stretch = Real(0.5, 2);
      s.transform = {stretch * std::cos(turn), std::sin(turn),  -std::sin(turn),
                     stretch * std::cos(turn), Real(-400, 400), Real(-400, 400)};
    }
    return s;
  }
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

 private:
  double Real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }

  // `count` points of a random walk, only across and down when `square`.
  void Walk(std::vector<Point2>& points, size_t count, bool square) {
    Point2 at{Real(-500, 3500), Real(-500, 4500)};
    for (size_t i = 0; i < count; ++i) {
      points.push_back(at);
      const double step = Real(-600, 600);
      if (square) {
        (i % 2 ? at.x : at.y) += step;
      } else {
        at = {at.x + step, at.y + Real(-600, 600)};
      }
    }
  }

  // One to three sub-paths as clip art draws them: points on a grid of whole units, many of
  // them in a line with the one before or the same, which cairo joins or drops; lines and
  // curves; most closed, some ending where they began.
  void Path(Shape& s) {
    using wpgconv::PathVerb;
    for (uint32_t sub = 1 + Below(3); sub > 0; --sub) {
      Point2 at{std::round(Real(-500, 3500)), std::round(Real(-500, 4500))};
      const Point2 start = at;
      s.verbs.push_back(PathVerb::kMove);
      s.points.push_back(at);
      for (uint32_t i = 4 + Below(80); i > 0; --i) {
        const uint32_t kind = Below(10);
        if (kind < 2) {
          s.verbs.push_back(PathVerb::kCubic);
          for (int k = 0; k < 3; ++k) {
            at = {at.x + std::round(Real(-300, 300)), at.y + std::round(Real(-300, 300))};
            s.points.push_back(at);
          }
          continue;
        }
        // Straight on, back the way it came, nowhere, or anywhere.
        const Point2 last = s.points.size() > 1 ? s.points[s.points.size() - 2] : at;
        const Point2 step = kind < 5   ? Point2{at.x - last.x, at.y - last.y}
                            : kind < 6 ? Point2{last.x - at.x, last.y - at.y}
                            : kind < 7
                                ? Point2{0, 0}
                                : Point2{std::round(Real(-400, 400)), std::round(Real(-400, 400))};
        at = {at.x + step.x, at.y + step.y};
        s.verbs.push_back(PathVerb::kLine);
        s.points.push_back(at);
      }
      if (Below(3) == 0) {
        s.verbs.push_back(PathVerb::kLine);
        s.points.push_back(start);
      }
      if (Below(4) != 0) s.verbs.push_back(PathVerb::kClose);
    }
  }

  std::mt19937 rng_;
};

// The page's pixels after drawing `shapes` into a context clipped to `rows`, the paths cut to
// them or whole.
std::vector<uint8_t> Drawn(const std::vector<Shape>& shapes, wpgconv::RowWindow rows, bool cut) {
  wpgconv::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
  wpgconv::Context cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_rectangle(cr.get(), 0, rows.top, kWidth, rows.bottom - rows.top);
  cairo_clip(cr.get());
  wpgconv::PrepareContext(cr.get(), kScale, kScale);
  wpgconv::Scene scene;
  std::vector<std::string> warnings;
  wpgconv::TextSetterSlot text;
  wpgconv::Renderer renderer(scene, cr.get(), true, warnings, {}, text);
  if (cut) renderer.ShowRows(rows);
  for (const Shape& s : shapes) {
    wpgconv::Fill fill;
    if (s.filled) {
      fill.kind = wpgconv::FillKind::kSolid;
      fill.colour = s.style.pen.colour ^ 0x5A5A5A;
    }
    renderer.DrawShape(s, fill);
  }
  cairo_surface_flush(surface.get());
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  return {data, data + size_t(cairo_image_surface_get_stride(surface.get())) * kHeight};
}

class Bands : public HostTest {};

TEST_F(Bands, PathsCutToABandsRowsDrawWhatTheWholePathsDraw) {
  constexpr wpgconv::RowWindow kRows[] = {{0, 48}, {96, 144}, {133, 187}, {272, 320}};
  Shapes shapes(25);
  for (int round = 0; round < 80; ++round) {
    std::vector<Shape> drawing;
    for (int i = 0; i < 6; ++i) drawing.push_back(shapes.Next());
    for (const wpgconv::RowWindow rows : kRows) {
      EXPECT_TRUE(Drawn(drawing, rows, true) == Drawn(drawing, rows, false))
          << "round " << round << ", rows " << rows.top << " to " << rows.bottom;
    }
  }
}

// Closed paths that start at the tip of a spike, the two edges from it nearly on one line, and
// reach far below the rows that hold the tip; some run on along the line of an edge before
// turning, in points cairo joins into one segment, and cross out of the rows so.
std::vector<Shape> Spikes(uint32_t seed) {
  std::mt19937 rng(seed);
  const auto real = [&](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(rng);
  };
  std::vector<Shape> spikes;
  for (int i = 0; i < 30; ++i) {
    Shape s;
    s.kind = ShapeKind::kPath;
    s.filled = true;
    s.even_odd = i % 2 == 0;
    // Points on a grid of 25 units, 512 256ths of a pixel: cairo's device points lie on a line
    // as the page's do.
    const auto grid = [](double v) { return 25 * std::round(v / 25); };
    const Point2 tip{grid(real(200, 2800)), grid(real(1250, 1750))};
    const double turn = real(0.3, 2.8), apart = real(0.001, 0.05);
    const Point2 a{tip.x + grid(900 * std::cos(turn)), tip.y + grid(900 * std::sin(turn))};
    const Point2 b{tip.x + grid(2000 * std::cos(turn + apart)),
                   tip.y + grid(2000 * std::sin(turn + apart))};
    // On along the line from the tip to `a`, then far down and back up to `b`.
    const Point2 on{2 * a.x - tip.x, 2 * a.y - tip.y};
    s.points = {tip, a, on, {on.x, 4500}, {b.x - 300, 4200}, b, tip};
    using wpgconv::PathVerb;
    s.verbs = {PathVerb::kMove, PathVerb::kLine, PathVerb::kLine, PathVerb::kLine,
               PathVerb::kLine, PathVerb::kLine, PathVerb::kLine, PathVerb::kClose};
    spikes.push_back(s);
  }
  return spikes;
}

TEST_F(Bands, FillsCutToTheRowsKeepTheWholePathsEdgesInTheirOrder) {
  constexpr wpgconv::RowWindow kRows[] = {{96, 144}, {100, 150}, {133, 187}};
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const std::vector<Shape> drawing = Spikes(seed);
    for (const wpgconv::RowWindow rows : kRows) {
      EXPECT_TRUE(Drawn(drawing, rows, true) == Drawn(drawing, rows, false))
          << "seed " << seed << ", rows " << rows.top << " to " << rows.bottom;
    }
  }
}

TEST_F(Bands, AShapeAwayFromTheRowsDrawsNothingThere) {
  // A polygon whose every point lies above the rows, and a stroke far below them.
  Shape above;
  above.kind = ShapeKind::kPolygon;
  above.points = {{0, 0}, {2000, 100}, {1000, 900}};
  above.filled = true;
  above.style.pen = {VW_PEN_SOLID, 30, 30, 0};
  Shape below = above;
  below.kind = ShapeKind::kPolyline;
  for (Point2& p : below.points) p.y += 3000;
  const std::vector<Shape> drawing = {above, below};
  const wpgconv::RowWindow rows{120, 168};
  const std::vector<uint8_t> cut = Drawn(drawing, rows, true);
  EXPECT_TRUE(cut == Drawn({}, rows, false));
  EXPECT_TRUE(cut == Drawn(drawing, rows, false));
}

}  // namespace
}  // namespace wpgtest
