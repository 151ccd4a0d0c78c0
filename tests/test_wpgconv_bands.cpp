// A PNG page drawn in bands: a band hands cairo only the part of a large path that can reach its
// rows, and those rows come out as the whole path gives them.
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
                                    ShapeKind::kClosedBezier};
    s.kind = kKinds[Below(4)];
    const bool curves = s.kind == ShapeKind::kBezier || s.kind == ShapeKind::kClosedBezier;
    const size_t count = curves ? 1 + 3 * (1 + Below(30)) : 3 + Below(118);
    const bool square = Below(6) == 0;  // only across and down
    Point2 at{Real(-500, 3500), Real(-500, 4500)};
    for (size_t i = 0; i < count; ++i) {
      s.points.push_back(at);
      const double step = Real(-600, 600);
      if (square) {
        (i % 2 ? at.x : at.y) += step;
      } else {
        at = {at.x + step, at.y + Real(-600, 600)};
      }
    }
    s.filled = s.kind == ShapeKind::kPolygon || s.kind == ShapeKind::kClosedBezier;
    const uint32_t pen = Below(8);
    s.style.pen.style = pen < 5   ? int32_t{VW_PEN_SOLID}
                        : pen < 7 ? int32_t(VW_PEN_DASHED + Below(4))
                                  : int32_t{VW_PEN_NONE};
    s.style.pen.width_x = s.style.pen.width_y = static_cast<int32_t>(Below(3) == 0 ? 0 : Below(60));
    s.style.pen.colour = Below(0x1000000);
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
  for (int round = 0; round < 40; ++round) {
    std::vector<Shape> drawing;
    for (int i = 0; i < 6; ++i) drawing.push_back(shapes.Next());
    for (const wpgconv::RowWindow rows : kRows) {
      EXPECT_TRUE(Drawn(drawing, rows, true) == Drawn(drawing, rows, false))
          << "round " << round << ", rows " << rows.top << " to " << rows.bottom;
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
