#include "paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wpgconv {

namespace {

// The cells of the six hatches by hatch code, eight rows each.
constexpr Pattern8 kHatchCells[6] = {
    {{0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // horizontal
    {{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},  // vertical
    {{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},  // falling from left to right
    {{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},  // rising from left to right
    {{0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}},  // cross
    {{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},  // diagonal cross
};
static_assert(VW_HATCH_HORIZONTAL == 0 && VW_HATCH_VERTICAL == 1 && VW_HATCH_FALLING == 2 &&
                  VW_HATCH_RISING == 3 && VW_HATCH_CROSS == 4 && VW_HATCH_DIAGONAL_CROSS == 5,
              "the cells stand in the order of the hatch codes");

// Dash and gap lengths of the dashed, dotted, dash-dot and dash-dot-dot pens, in units of the
// line's width.
constexpr double kDashed[] = {6, 3};
constexpr double kDotted[] = {1, 2};
constexpr double kDashDot[] = {6, 2, 1, 2};
constexpr double kDashDotDot[] = {6, 2, 1, 2, 1, 2};

// Steps along each cubic segment for its extent.
constexpr int kCurveSteps = 16;

double NormaliseRadians(double a) {
  const double two_pi = 2 * std::numbers::pi;
  a = std::fmod(a, two_pi);
  return a < 0 ? a + two_pi : a;
}

}  // namespace

Pattern8 HatchCell(uint32_t hatch) {
  return hatch < std::size(kHatchCells) ? kHatchCells[hatch] : kHatchCells[VW_HATCH_HORIZONTAL];
}

PatternCell CellOf(const Pattern8& pattern) {
  PatternCell cell;
  std::copy(pattern.rows.begin(), pattern.rows.end(), cell.rows.begin());
  return cell;
}

Fill GradientFill(const VwGradient& g, uint32_t from, uint32_t to) {
  Fill f;
  f.colour = from;
  f.back = to;
  if (g.kind == VW_GRADIENT_ANGLED) {
    // During the request the block carries the turn minus (A + the bias) for this kind, A being
    // the angle.
    f.kind = FillKind::kLinearGradient;
    f.angle =
        double{VW_GRADIENT_ANGLED_TURN - VW_GRADIENT_ANGLE_BIAS} - static_cast<int32_t>(g.angle_90);
  } else {
    f.kind = FillKind::kRadialGradient;
    f.centre_x = std::min<uint32_t>(g.value_1, 100) / 100.0;
    f.centre_y = std::min<uint32_t>(g.value_2, 100) / 100.0;
  }
  return f;
}

Fill FillOf(const Scene& scene, const Style& style) {
  Fill f;
  f.colour = style.brush.colour & VW_COLOUR_MASK;
  f.back = style.back_colour & VW_COLOUR_MASK;
  f.opacity = style.brush_opacity;
  if (style.gradient) {
    f.kind = style.gradient->bands == Wpg2Gradient::Bands::kLinear ? FillKind::kLinearGradient
                                                                   : FillKind::kRadialGradient;
    f.gradient = style.gradient;
    return f;
  }
  if (style.pattern) {
    f.kind = FillKind::kPattern;
    f.pattern = *style.pattern;
    f.back_opacity = style.back_opacity;
    return f;
  }
  switch (style.brush.style) {
    case VW_BRUSH_HOLLOW:
      f.kind = FillKind::kNone;
      break;
    case VW_BRUSH_HATCHED:
      f.kind = FillKind::kPattern;
      f.pattern = CellOf(HatchCell(style.brush.hatch));
      break;
    case VW_BRUSH_PATTERN: {
      const auto it = scene.patterns.find(style.brush.hatch);
      if (it == scene.patterns.end()) {
        f.kind = FillKind::kSolid;
      } else {
        f.kind = FillKind::kPattern;
        f.pattern = CellOf(it->second);
      }
      break;
    }
    case VW_BRUSH_GRADIENT: {
      const uint32_t id = style.brush.hatch;
      if (id >= 1 && id <= scene.gradients.size())
        return GradientFill(scene.gradients[id - 1], f.colour, f.back);
      f.kind = FillKind::kSolid;
      break;
    }
    default:
      f.kind = FillKind::kSolid;
      break;
  }
  return f;
}

Fill PageFill(const Scene& scene) {
  if (scene.background_gradient) {
    return GradientFill(scene.page_gradient, scene.second_colour, scene.background);
  }
  Fill f;
  f.kind = FillKind::kSolid;
  f.colour = scene.background;
  return f;
}

double HairlineWidth(const Affine& t, double step) {
  // The shape's units of a step along x: the inverse of the transform's linear part.
  const double det = t.determinant();
  if (!(std::abs(det) > 1e-12) || !std::isfinite(det)) return step;
  return step * std::hypot(t.b, t.d) / std::abs(det);
}

std::vector<double> DashPattern(const VwPen& pen) {
  const double unit = std::max<double>(std::abs(double(pen.width_x)), kThinLine);
  auto scaled = [unit](const auto& lengths) {
    std::vector<double> out;
    for (double l : lengths) out.push_back(l * unit);
    return out;
  };
  switch (pen.style) {
    case VW_PEN_DASHED:
      return scaled(kDashed);
    case VW_PEN_DOTTED:
      return scaled(kDotted);
    case VW_PEN_DASH_DOT:
      return scaled(kDashDot);
    case VW_PEN_DASH_DOT_DOT:
      return scaled(kDashDotDot);
    default:
      return {};
  }
}

std::vector<double> DashPattern(const Style& style) {
  return style.dashes.empty() ? DashPattern(style.pen) : style.dashes;
}

Bounds FillBounds(const Shape& s) {
  Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  auto add = [&b](Point2 p) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  };
  const Point2 centre = {(s.box_min.x + s.box_max.x) / 2, (s.box_min.y + s.box_max.y) / 2};
  const double rx = (s.box_max.x - s.box_min.x) / 2, ry = (s.box_max.y - s.box_min.y) / 2;
  // The point of the box's ellipse at `degrees`, counter-clockwise as the drawing sees it.
  auto on_ellipse = [&](double degrees) {
    const double r = degrees * std::numbers::pi / 180;
    return Point2{centre.x + rx * std::cos(r), centre.y - ry * std::sin(r)};
  };
  switch (s.kind) {
    case ShapeKind::kEllipse:
      add(s.box_min);
      add(s.box_max);
      break;
    case ShapeKind::kArc:
    case ShapeKind::kChord:
    case ShapeKind::kPie: {
      // The ends of the arc and every quarter point it passes.
      const double sweep = ArcSweep(s.start, s.end);
      add(on_ellipse(s.start));
      add(on_ellipse(s.start + sweep));
      for (double q = std::ceil(s.start / 90) * 90; q < s.start + sweep; q += 90) {
        add(on_ellipse(q));
      }
      if (s.kind == ShapeKind::kPie) add(centre);
      break;
    }
    case ShapeKind::kBezier:
    case ShapeKind::kClosedBezier: {
      // Points along each segment: close to its extent, and the same in every output.
      add(s.points[0]);
      for (size_t i = 1; i + 2 < s.points.size(); i += 3) {
        CubicSteps(s.points[i - 1], s.points[i], s.points[i + 1], s.points[i + 2], kCurveSteps,
                   add);
      }
      break;
    }
    case ShapeKind::kPath: {
      size_t at = 0;
      for (const PathVerb verb : s.verbs) {
        const size_t take = PointsOf(verb);
        if (at + take > s.points.size()) break;
        if (verb == PathVerb::kCubic && at > 0) {
          CubicSteps(s.points[at - 1], s.points[at], s.points[at + 1], s.points[at + 2],
                     kCurveSteps, add);
        } else if (take == 1) {
          add(s.points[at]);
        }
        at += take;
      }
      break;
    }
    default:
      for (const Point2& p : s.points) add(p);
      break;
  }
  if (b.min.x > b.max.x) return {};
  return b;
}

namespace {

// The stops of a linear WPG 2 gradient along its axis, which the reference splits at `split`
// (0 to 1): the colours run from the reference outward on both sides, each side to its own
// far edge.
std::vector<ColourStop> BothWays(const std::vector<ColourStop>& stops, double split) {
  std::vector<ColourStop> out;
  if (split > 0) {
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
      out.push_back({split * (1 - it->offset), it->colour, it->opacity});
    }
  }
  if (split < 1) {
    for (const ColourStop& s : stops) {
      out.push_back({split + (1 - split) * s.offset, s.colour, s.opacity});
    }
  }
  return out;
}

// The outer circle of converging bands reaches a little past the extent's corners, so that a
// reference on a corner lies inside it, as a focus must.
constexpr double kPastCorners = 1.001;

GradientGeometry Wpg2GradientOver(const Wpg2Gradient& brush, const Bounds& object) {
  using Bands = Wpg2Gradient::Bands;
  GradientGeometry g;
  const Bounds b = brush.anchored ? Bounds{brush.extent_min, brush.extent_max} : object;
  const double w = b.max.x - b.min.x, h = b.max.y - b.min.y;
  const Point2 corners[] = {b.min, {b.max.x, b.min.y}, {b.min.x, b.max.y}, b.max};
  const Point2 reference{b.min.x + w * brush.reference_x, b.min.y + h * brush.reference_y};
  g.stops = brush.stops;
  switch (brush.bands) {
    case Bands::kLinear: {
      // At 0 degrees the colours change from top to bottom; the angle turns the bands
      // counter-clockwise as the page is seen.
      const double r = brush.angle * std::numbers::pi / 180.0;
      const Point2 u{std::sin(r), std::cos(r)};
      double lo = INFINITY, hi = -INFINITY;
      for (const Point2& p : corners) {
        const double s = p.x * u.x + p.y * u.y;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
      }
      if (!(hi > lo)) hi = lo + 1e-6;
      const double at = reference.x * u.x + reference.y * u.y;
      // The axis through the reference, from the lowest reach of the extent to its highest.
      g.from = {reference.x + (lo - at) * u.x, reference.y + (lo - at) * u.y};
      g.to = {reference.x + (hi - at) * u.x, reference.y + (hi - at) * u.y};
      g.stops = BothWays(brush.stops, std::clamp((at - lo) / (hi - lo), 0.0, 1.0));
      return g;
    }
    case Bands::kConcentricCircles:
    case Bands::kConvergentCircles:
      break;
    case Bands::kConcentricEllipses:
    case Bands::kConvergentEllipses:
      // Ellipses are the circles of the extent taken as a unit square.
      if (w > 0 && h > 0) {
        g.space = {w, 0, 0, h, b.min.x, b.min.y};
        const Point2 unit{brush.reference_x, brush.reference_y};
        const Point2 unit_corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        const bool concentric = brush.bands == Bands::kConcentricEllipses;
        g.focus = unit;
        g.centre = concentric ? unit : Point2{0.5, 0.5};
        g.radius = concentric ? 0 : std::sqrt(0.5) * kPastCorners;
        for (const Point2& p : unit_corners) {
          if (concentric) g.radius = std::max(g.radius, std::hypot(p.x - unit.x, p.y - unit.y));
        }
        g.radius = std::max(g.radius, 1e-6);
        return g;
      }
      break;
  }
  const bool concentric =
      brush.bands == Bands::kConcentricCircles || brush.bands == Bands::kConcentricEllipses;
  g.focus = reference;
  g.centre = concentric ? reference : Point2{b.min.x + w / 2, b.min.y + h / 2};
  g.radius = concentric ? 1e-6 : std::max(1e-6, std::hypot(w, h) / 2 * kPastCorners);
  if (concentric) {
    for (const Point2& p : corners) {
      g.radius = std::max(g.radius, std::hypot(p.x - reference.x, p.y - reference.y));
    }
  }
  return g;
}

}  // namespace

GradientGeometry GradientOver(const Fill& f, const Bounds& b) {
  if (f.gradient) return Wpg2GradientOver(*f.gradient, b);
  GradientGeometry g;
  g.stops = {{0, f.colour}, {1, f.back}};
  const double w = b.max.x - b.min.x, h = b.max.y - b.min.y;
  if (f.kind == FillKind::kLinearGradient) {
    // Across the bounds at the fill's angle, from the corner where it starts to the opposite
    // one, so that the angle is the same whatever the shape's proportions.
    const double r = f.angle * std::numbers::pi / 180.0;
    const double ux = std::cos(r), uy = -std::sin(r);
    const double half = (std::abs(w * ux) + std::abs(h * uy)) / 2;
    const Point2 c = {b.min.x + w / 2, b.min.y + h / 2};
    g.from = {c.x - half * ux, c.y - half * uy};
    g.to = {c.x + half * ux, c.y + half * uy};
    return g;
  }
  g.centre = {b.min.x + w * f.centre_x, b.min.y + h * f.centre_y};
  g.focus = g.centre;
  const Point2 corners[] = {b.min, {b.max.x, b.min.y}, {b.min.x, b.max.y}, b.max};
  g.radius = 1e-6;
  for (const Point2& p : corners) {
    g.radius = std::max(g.radius, std::hypot(p.x - g.centre.x, p.y - g.centre.y));
  }
  return g;
}

double ArcSweep(double start, double end) {
  double sweep = std::fmod(end - start, 360.0);
  if (sweep <= 0) sweep += 360.0;
  return sweep;
}

std::optional<CircleArc> CircleThrough(Point2 p1, Point2 p2, Point2 p3) {
  const double d = 2 * (p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y));
  const double span =
      std::abs(p3.x - p1.x) + std::abs(p3.y - p1.y) + std::abs(p2.x - p1.x) + std::abs(p2.y - p1.y);
  if (std::abs(d) <= 1e-9 * span * span || span == 0) return std::nullopt;
  const double s1 = p1.x * p1.x + p1.y * p1.y;
  const double s2 = p2.x * p2.x + p2.y * p2.y;
  const double s3 = p3.x * p3.x + p3.y * p3.y;
  CircleArc arc;
  arc.centre = {(s1 * (p2.y - p3.y) + s2 * (p3.y - p1.y) + s3 * (p1.y - p2.y)) / d,
                (s1 * (p3.x - p2.x) + s2 * (p1.x - p3.x) + s3 * (p2.x - p1.x)) / d};
  arc.radius = std::hypot(p1.x - arc.centre.x, p1.y - arc.centre.y);
  auto angle = [&](Point2 p) { return std::atan2(p.y - arc.centre.y, p.x - arc.centre.x); };
  arc.angle_1 = angle(p1);
  arc.angle_3 = angle(p3);
  const double to_2 = NormaliseRadians(angle(p2) - arc.angle_1);
  const double to_3 = NormaliseRadians(arc.angle_3 - arc.angle_1);
  arc.clockwise = to_2 < to_3;
  arc.sweep = arc.clockwise ? to_3 : 2 * std::numbers::pi - to_3;
  return arc;
}

std::vector<std::pair<double, double>> ArcPartsInside(const CircleArc& arc, const Box& box) {
  const double direction = arc.clockwise ? 1 : -1;
  const auto along = [&](double angle) {
    return NormaliseRadians(direction * (angle - arc.angle_1));
  };
  const auto inside = [&](double t) {
    const double angle = arc.angle_1 + direction * t;
    const double x = arc.centre.x + arc.radius * std::cos(angle);
    const double y = arc.centre.y + arc.radius * std::sin(angle);
    return box.x0 <= x && x <= box.x1 && box.y0 <= y && y <= box.y1;
  };
  // Where the circle crosses the lines of the box's edges split the sweep into stretches that
  // are wholly inside or wholly outside.
  std::vector<double> cuts = {0, arc.sweep};
  const auto cut = [&](double angle) {
    const double t = along(angle);
    if (t > 0 && t < arc.sweep) cuts.push_back(t);
  };
  for (double x : {box.x0, box.x1}) {
    const double c = (x - arc.centre.x) / arc.radius;
    if (std::abs(c) <= 1) {
      cut(std::acos(c));
      cut(-std::acos(c));
    }
  }
  for (double y : {box.y0, box.y1}) {
    const double c = (y - arc.centre.y) / arc.radius;
    if (std::abs(c) <= 1) {
      cut(std::asin(c));
      cut(std::numbers::pi - std::asin(c));
    }
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::pair<double, double>> parts;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (!(cuts[i] < cuts[i + 1]) || !inside((cuts[i] + cuts[i + 1]) / 2)) continue;
    if (!parts.empty() && parts.back().second == cuts[i]) {
      parts.back().second = cuts[i + 1];
    } else {
      parts.emplace_back(cuts[i], cuts[i + 1]);
    }
  }
  return parts;
}

}  // namespace wpgconv
