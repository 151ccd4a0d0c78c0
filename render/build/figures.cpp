#include "figures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "paint.h"
#include "says.h"
#include "vs/vs_so.h"
#include "wpgkit/payload.h"

namespace wpgconv {

namespace {

constexpr double kPi = std::numbers::pi;
// A cubic segment under a perspective map is drawn as this many straight pieces: the map bends
// it, which no cubic segment of the page can follow.
constexpr int kPerspectiveSteps = 16;
// The deepest groups followed; the filter nests no deeper than VW_WPG2_MAX_DEPTH.
constexpr size_t kMostGroups = 64;

double Fixed(int32_t v) {
  return v / double{VW_FIXED_ONE};
}

// The opacity of a colour with transparency.
uint8_t OpacityOf(VwColourRgbt c) {
  return static_cast<uint8_t>(255 - (c >> VW_RGBT_TRANSPARENCY_SHIFT));
}

// The line caps and joins of a pen detail, by their values. A join the file leaves to the
// segments' ends is drawn bevelled, as one without a join looks.
constexpr LineCap kCaps[] = {LineCap::kButt, LineCap::kRound, LineCap::kSquare};
constexpr LineJoin kJoins[] = {LineJoin::kBevel, LineJoin::kBevel, LineJoin::kMiter,
                               LineJoin::kRound};
static_assert(VW_CAP_FLAT == 0 && VW_CAP_ROUND == 1 && VW_CAP_SQUARE == 2,
              "the caps stand in the order of their values");
static_assert(VW_JOIN_NONE == 0 && VW_JOIN_BEVEL == 1 && VW_JOIN_MITER == 2 && VW_JOIN_ROUND == 3,
              "the joins stand in the order of their values");

Affine Inverse(const Affine& t) {
  const double det = t.determinant();
  if (det == 0) return {};
  return {t.d / det,
          -t.b / det,
          -t.c / det,
          t.a / det,
          (t.c * t.f - t.d * t.e) / det,
          (t.b * t.e - t.a * t.f) / det};
}

// The steps of a sub-path in drawing units.
struct OutlineWriter {
  std::vector<PathVerb>& verbs;
  std::vector<Point2>& points;
  void Move(Point2 p) {
    verbs.push_back(PathVerb::kMove);
    points.push_back(p);
  }
  void Line(Point2 p) {
    verbs.push_back(PathVerb::kLine);
    points.push_back(p);
  }
  void Cubic(Point2 p1, Point2 p2, Point2 p3) {
    verbs.push_back(PathVerb::kCubic);
    points.insert(points.end(), {p1, p2, p3});
  }
  void Close() { verbs.push_back(PathVerb::kClose); }
  // An arc of the ellipse about `centre` from angle `from` through `sweep` (radians,
  // counterclockwise with y growing upward), from the current point, in cubic segments of at
  // most a quarter turn each.
  void Arc(Point2 centre, double rx, double ry, double from, double sweep) {
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double angle) {
      return Point2{centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle)};
    };
    for (int i = 0; i < pieces; ++i) {
      const double a0 = from + i * step, a1 = a0 + step;
      const Point2 p0 = at(a0), p3 = at(a1);
      Cubic({p0.x - k * rx * std::sin(a0), p0.y + k * ry * std::cos(a0)},
            {p3.x + k * rx * std::sin(a1), p3.y - k * ry * std::cos(a1)}, p3);
    }
  }
};

Point2 Mix(Point2 p, double wp, Point2 q, double wq, Point2 r = {}, double wr = 0) {
  return {p.x * wp + q.x * wq + r.x * wr, p.y * wp + q.y * wq + r.y * wr};
}

void WriteLines(OutlineWriter& w, std::span<const Point2> points, bool closed) {
  w.Move(points[0]);
  for (size_t i = 1; i < points.size(); ++i) w.Line(points[i]);
  if (closed) w.Close();
}

// Cubic segments as long as three points remain, straight lines to any left over.
void WriteBezier(OutlineWriter& w, std::span<const Point2> points, bool closed) {
  w.Move(points[0]);
  size_t i = 1;
  for (; i + 3 <= points.size(); i += 3) w.Cubic(points[i], points[i + 1], points[i + 2]);
  for (; i < points.size(); ++i) w.Line(points[i]);
  if (closed) w.Close();
}

// The uniform cubic B-spline of the control points as cubic Bezier segments, one per span of
// four consecutive control points. An open spline takes its end points three times each, so
// that it starts and ends on them; a closed one runs over the points periodically.
void WriteBSpline(OutlineWriter& w, std::span<const Point2> points, bool closed) {
  const auto n = static_cast<int64_t>(points.size());
  if (n < 3) return WriteLines(w, points, closed);
  auto control = [&](int64_t j) {
    return closed ? points[static_cast<size_t>(j % n)]
                  : points[static_cast<size_t>(std::clamp<int64_t>(j - 2, 0, n - 1))];
  };
  const int64_t spans = closed ? n : n + 1;
  for (int64_t s = 0; s < spans; ++s) {
    const Point2 q0 = control(s), q1 = control(s + 1), q2 = control(s + 2), q3 = control(s + 3);
    if (s == 0) w.Move(Mix(q0, 1.0 / 6, q1, 4.0 / 6, q2, 1.0 / 6));
    w.Cubic(Mix(q1, 2.0 / 3, q2, 1.0 / 3), Mix(q1, 1.0 / 3, q2, 2.0 / 3),
            Mix(q1, 1.0 / 6, q2, 4.0 / 6, q3, 1.0 / 6));
  }
  if (closed) w.Close();
}

// A rectangle from its nine o'clock point, counterclockwise, its corners rounded when both
// radii are above 0 (each at most half the side it rounds).
void WriteRoundRect(OutlineWriter& w, const VwRoundRect& r) {
  const double l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
  const double b = std::min(r.bottom, r.top), t = std::max(r.bottom, r.top);
  const bool round = r.radius_x > 0 && r.radius_y > 0;
  const double rx = round ? std::min<double>(r.radius_x, (rt - l) / 2) : 0;
  const double ry = round ? std::min<double>(r.radius_y, (t - b) / 2) : 0;
  w.Move({l, (b + t) / 2});
  const Point2 corners[] = {
      {l + rx, b + ry}, {rt - rx, b + ry}, {rt - rx, t - ry}, {l + rx, t - ry}};
  for (int i = 0; i < 4; ++i) {
    // Corner i lies between the turn's angles pi + i quarter turns and the next.
    const double from = kPi + i * kPi / 2;
    const Point2 c = corners[i];
    w.Line({c.x + rx * std::cos(from), c.y + ry * std::sin(from)});
    if (round) w.Arc(c, rx, ry, from, kPi / 2);
  }
  w.Close();
}

// An elliptic arc as its closure closes it; nothing for an ellipse of no width or height.
void WriteEllipticArc(OutlineWriter& w, const VwEllipticArc& a) {
  const double rx = std::abs(double(a.radius_x)), ry = std::abs(double(a.radius_y));
  if (rx == 0 || ry == 0) return;
  const Point2 centre{double(a.centre_x), double(a.centre_y)};
  double from = kPi, sweep = 2 * kPi;  // a whole ellipse starts at nine o'clock
  if (a.closure != VW_ARC_FULL) {
    // The angles of the ellipse's points on the rays through the offsets.
    from = std::atan2(a.start_y / ry, a.start_x / rx);
    const double to = std::atan2(a.end_y / ry, a.end_x / rx);
    sweep = std::fmod(to - from, 2 * kPi);
    if (sweep <= 0) sweep += 2 * kPi;
  }
  w.Move({centre.x + rx * std::cos(from), centre.y + ry * std::sin(from)});
  w.Arc(centre, rx, ry, from, sweep);
  if (a.closure == VW_ARC_WEDGE) w.Line(centre);
  if (a.closure != VW_ARC_OPEN) w.Close();
}

// The same sub-path run the other way, each cubic segment with its control points swapped: an
// open one from its last point back to its first, a closed one from the same first point.
void Reverse(std::vector<PathVerb>& verbs, std::vector<Point2>& points) {
  if (verbs.empty() || points.empty()) return;
  const bool closed = verbs.back() == PathVerb::kClose;
  if (closed) verbs.pop_back();
  std::vector<PathVerb> rv{PathVerb::kMove};
  std::vector<Point2> rp{closed ? points.front() : points.back()};
  if (closed && (points.back().x != points.front().x || points.back().y != points.front().y)) {
    rv.push_back(PathVerb::kLine);
    rp.push_back(points.back());
  }
  // Walk the segments backwards: segment k ends at its last point and starts at the one before.
  size_t end = points.size();
  for (size_t k = verbs.size(); k-- > 1;) {
    const size_t start = end - PointsOf(verbs[k]);  // the segment's points [start, end)
    if (verbs[k] == PathVerb::kCubic) {
      rv.push_back(PathVerb::kCubic);
      rp.insert(rp.end(), {points[start + 1], points[start], points[start - 1]});
    } else {
      rv.push_back(verbs[k]);
      rp.push_back(points[start - 1]);
    }
    end = start;
  }
  if (closed) rv.push_back(PathVerb::kClose);
  verbs = std::move(rv);
  points = std::move(rp);
}

// A gradient's reference, in 65535ths of its extent.
constexpr uint32_t kGradientWhole = 65535;

// The bands of each gradient kind. Square and rectangular bands are drawn as the round ones
// nearest them (circles, ellipses in the extent's proportions), polygonal ones as ellipses
// converging on the reference.
struct GradientBands {
  uint32_t kind;
  Wpg2Gradient::Bands bands;
  bool round;
};
constexpr GradientBands kGradientBands[] = {
    {VW_GRADIENT2_LINEAR, Wpg2Gradient::Bands::kLinear, true},
    {VW_GRADIENT2_POLYGONAL, Wpg2Gradient::Bands::kConvergentEllipses, false},
    {VW_GRADIENT2_CONCENTRIC_CIRCLES, Wpg2Gradient::Bands::kConcentricCircles, true},
    {VW_GRADIENT2_CONVERGENT_CIRCLES, Wpg2Gradient::Bands::kConvergentCircles, true},
    {VW_GRADIENT2_CONCENTRIC_ELLIPSES, Wpg2Gradient::Bands::kConcentricEllipses, true},
    {VW_GRADIENT2_CONVERGENT_ELLIPSES, Wpg2Gradient::Bands::kConvergentEllipses, true},
    {VW_GRADIENT2_CONCENTRIC_SQUARES, Wpg2Gradient::Bands::kConcentricCircles, false},
    {VW_GRADIENT2_CONVERGENT_SQUARES, Wpg2Gradient::Bands::kConvergentCircles, false},
    {VW_GRADIENT2_CONCENTRIC_RECTANGLES, Wpg2Gradient::Bands::kConcentricEllipses, false},
    {VW_GRADIENT2_CONVERGENT_RECTANGLES, Wpg2Gradient::Bands::kConvergentEllipses, false},
};

const GradientBands& BandsEntry(uint32_t kind) {
  for (const GradientBands& b : kGradientBands) {
    if (b.kind == kind) return b;
  }
  return kGradientBands[0];  // a kind the file does not define: linear
}
Wpg2Gradient::Bands BandsOf(uint32_t kind) {
  return BandsEntry(kind).bands;
}
bool IsRound(uint32_t kind) {
  return BandsEntry(kind).round;
}

struct NotDrawnWords {
  uint32_t reason;
  const char* one;
  const char* many;
};
constexpr NotDrawnWords kNotDrawnWords[] = {
    {VW_NOT_DRAWN_TEXT, "a text record is not drawn", "text records are not drawn"},
    {VW_NOT_DRAWN_FORMAT, "an object capsule in a format that is not read is not drawn",
     "object capsules in formats that are not read are not drawn"},
    {VW_DRAWN_UNDISTORTED, "an envelope is drawn without its distortion",
     "envelopes are drawn without their distortion"},
    {VW_DRAWN_TEXTURE_COLOUR, "a texture is drawn as its dominant colour",
     "textures are drawn as their dominant colours"},
    {VW_NOT_DRAWN_TOO_DEEP, "records nested too deep are not drawn",
     "runs of records nested too deep are not drawn"},
    {VW_NOT_DRAWN_NO_BITMAP, "a bitmap record without bitmap data is not drawn",
     "bitmap records without bitmap data are not drawn"},
    {VW_NOT_DRAWN_TRANSFER, "a colour transfer is not applied", "colour transfers are not applied"},
    {VW_DRAWN_SOLID_PEN, "a pen pattern is drawn as a solid line",
     "pen patterns are drawn as solid lines"},
};

}  // namespace

Projective Projective::Of(const VwMatrix& m) {
  return {Fixed(m.sx),
          Fixed(m.ky),
          Fixed(m.kx),
          Fixed(m.sy),
          m.tx_integer + m.tx_fraction / double{VW_FIXED_ONE},
          m.ty_integer + m.ty_fraction / double{VW_FIXED_ONE},
          Fixed(m.px),
          Fixed(m.py),
          1};
}

Projective Projective::Then(const Projective& n) const {
  return {a * n.a + c * n.b + e * n.g, b * n.a + d * n.b + f * n.g, a * n.c + c * n.d + e * n.h,
          b * n.c + d * n.d + f * n.h, a * n.e + c * n.f + e * n.i, b * n.e + d * n.f + f * n.i,
          g * n.a + h * n.b + i * n.g, g * n.c + h * n.d + i * n.h, g * n.e + h * n.f + i * n.i};
}

bool Projective::Apply(Point2 p, Point2& out) const {
  const double w = g * p.x + h * p.y + i;
  if (!(w > 1e-12)) return false;
  out = {(a * p.x + c * p.y + e) / w, (b * p.x + d * p.y + f) / w};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

bool Projective::usable() const {
  const double det = a * (d * i - f * h) - c * (b * i - f * g) + e * (b * h - d * g);
  return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(e) && std::isfinite(f);
}

void FigureBuilder::SetFrame(const Affine& page) {
  active_ = true;
  page_ = Projective::Of(page);
  page_scale_ = std::abs(page.a);
}

Projective FigureBuilder::Enclosing() const {
  return groups_.empty() ? Projective{} : groups_.back();
}

Affine FigureBuilder::TakePlacement() {
  const Projective object = Enclosing().Then(pending_.value_or(Projective{}));
  pending_.reset();
  if (!active_) return {};
  const Affine page = page_.AffinePart();
  return page.Then(object.AffinePart()).Then(Inverse(page));
}

bool FigureBuilder::OnItem(uint32_t item, std::span<const uint8_t> payload) {
  switch (item) {
    case VW_ITEM_FIGURE_BEGIN:
      BeginFigure(wpgkit::CopyPayload<VwFigure>(payload));
      return true;
    case VW_ITEM_FIGURE_END:
      EndFigure();
      return true;
    case VW_ITEM_SUBPATH_BEGIN:
      BeginSubpath(wpgkit::CopyPayload<VwSubpath>(payload));
      return true;
    case VW_ITEM_PATH_POINTS:
      if (!in_subpath_) return false;
      for (size_t i = 0; i + sizeof(VwPoint) <= payload.size(); i += sizeof(VwPoint)) {
        const auto p = wpgkit::CopyPayload<VwPoint>(payload.subspan(i, sizeof(VwPoint)));
        subpath_points_.push_back({double(p.x), double(p.y)});
      }
      return true;
    case VW_ITEM_PATH_END:
      if (!in_subpath_) return false;
      EndSubpath();
      return true;
    case VW_ITEM_ROUND_RECT:
    case VW_ITEM_ELLIPTIC_ARC:
      AddClosedShape(item, payload);
      return true;
    case VW_ITEM_GROUP_BEGIN: {
      const Projective group = Enclosing().Then(pending_.value_or(Projective{}));
      pending_.reset();
      groups_.push_back(groups_.size() < kMostGroups ? group : Enclosing());
      return true;
    }
    case VW_ITEM_GROUP_END:
      if (!groups_.empty()) groups_.pop_back();
      return true;
    case VW_ITEM_NOT_DRAWN: {
      const auto n = wpgkit::CopyPayload<VwNotDrawn>(payload);
      if (n.reason < not_drawn_.size()) ++not_drawn_[n.reason];
      return true;
    }
    default:
      return false;
  }
}

bool FigureBuilder::OnAttr(uint32_t item, std::span<const uint8_t> payload) {
  switch (item) {
    case VW_ATTR_OBJECT_MATRIX:
      pending_ = Projective::Of(wpgkit::CopyPayload<VwMatrix>(payload));
      return true;
    case VW_ATTR_PEN_DETAIL:
      PenDetail(wpgkit::CopyPayload<VwPenDetail>(payload));
      return true;
    case VW_ATTR_DASHES:
      Dashes(payload);
      return true;
    case VW_ATTR_BRUSH_DETAIL:
      BrushDetail(wpgkit::CopyPayload<VwBrushDetail>(payload));
      return true;
    case VW_ATTR_GRADIENT_GEOMETRY:
      gradient_geometry_ = wpgkit::CopyPayload<VwGradientGeometry>(payload);
      if (brush_.kind == VW_BRUSH_KIND_GRADIENT) style_.gradient = Gradient();
      return true;
    case VW_ATTR_GRADIENT_COLOURS:
      gradient_colours_ = wpgkit::CopyPayload<VwGradientColours>(payload);
      return true;
    case VW_ATTR_FRAME:
      return true;
    default:
      return false;
  }
}

void FigureBuilder::AddClosedShape(uint32_t item, std::span<const uint8_t> payload) {
  const Projective map = SubpathMap();
  if (!in_figure_) return;
  Outline o;
  OutlineWriter w{o.verbs, o.points};
  uint32_t flags = 0;
  if (item == VW_ITEM_ROUND_RECT) {
    const auto r = wpgkit::CopyPayload<VwRoundRect>(payload);
    WriteRoundRect(w, r);
    flags = r.flags;
  } else {
    const auto a = wpgkit::CopyPayload<VwEllipticArc>(payload);
    WriteEllipticArc(w, a);
    flags = a.flags;
  }
  if (flags & VW_SUBPATH_CLOCKWISE) Reverse(o.verbs, o.points);
  AddOutline(o, map);
}

void FigureBuilder::BeginFigure(const VwFigure& figure) {
  if (in_figure_) EndFigure();
  in_figure_ = true;
  rendition_ = figure.rendition;
  figure_map_ = Enclosing().Then(pending_.value_or(Projective{}));
  pending_.reset();
  shape_ = Shape{};
  shape_.kind = ShapeKind::kPath;
  collapsed_ = false;
}

Projective FigureBuilder::TakeObjectMap() {
  const Projective object = Enclosing().Then(pending_.value_or(Projective{}));
  pending_.reset();
  return page_.Then(object);
}

void FigureBuilder::BeginTextPath(bool display) {
  BeginFigure(VwFigure{});
  text_path_ = true;
  display_path_ = display;
}

FigureBuilder::TextPathGeometry FigureBuilder::TakeTextPath() {
  if (in_subpath_) EndSubpath();
  TextPathGeometry g;
  g.map = page_.Then(figure_map_);
  g.container = g.map.Then(pending_.value_or(Projective{}));
  pending_.reset();
  if (!text_path_) return g;
  if (!collapsed_) {
    g.verbs = std::move(shape_.verbs);
    g.points = std::move(shape_.points);
  }
  shape_ = Shape{};
  in_figure_ = false;
  text_path_ = false;
  return g;
}

void FigureBuilder::EndFigure() {
  if (in_subpath_) EndSubpath();
  if (!in_figure_) return;
  in_figure_ = false;
  // A text path's own path went to its text; what follows it is drawn as it comes.
  if (std::exchange(text_path_, false)) return;
  shape_.filled = (rendition_ & VW_RENDER_FILL) != 0;
  shape_.stroked = (rendition_ & VW_RENDER_FRAME) != 0;
  shape_.even_odd = (rendition_ & VW_RENDER_WINDING) == 0;
  if (collapsed_) {
    events_.collapsed();
    return;
  }
  if (shape_.points.empty() || (!shape_.filled && !shape_.stroked)) return;
  if (shape_.filled) {
    rounded_gradients_ += brush_.kind == VW_BRUSH_KIND_GRADIENT && !IsRound(gradient_colours_.kind);
  }
  // Points are kept to a hundredth of a unit, a 120,000th of an inch, finer than any output
  // shows; the SVG writes such numbers in few digits, and fast.
  for (Point2& p : shape_.points) p = {std::round(p.x * 100) / 100, std::round(p.y * 100) / 100};
  shape_.style = style_;
  events_.figure(std::move(shape_));
  shape_ = Shape{};
}

Projective FigureBuilder::SubpathMap() {
  const Projective own = pending_.value_or(Projective{});
  pending_.reset();
  return page_.Then(figure_map_.Then(own));
}

void FigureBuilder::BeginSubpath(const VwSubpath& subpath) {
  if (in_subpath_) EndSubpath();
  subpath_map_ = SubpathMap();
  if (!in_figure_) return;
  in_subpath_ = true;
  subpath_ = subpath;
  subpath_points_.clear();
}

void FigureBuilder::EndSubpath() {
  in_subpath_ = false;
  if (subpath_points_.empty()) return;
  Outline o;
  OutlineWriter w{o.verbs, o.points};
  const bool closed = (subpath_.flags & VW_SUBPATH_CLOSED) != 0;
  switch (subpath_.kind) {
    case VW_SUBPATH_BEZIER:
      WriteBezier(w, subpath_points_, closed);
      break;
    case VW_SUBPATH_BSPLINE:
      WriteBSpline(w, subpath_points_, closed);
      break;
    default:
      WriteLines(w, subpath_points_, closed);
      break;
  }
  AddOutline(o, subpath_map_);
}

void FigureBuilder::AddOutline(const Outline& o, const Projective& map) {
  const size_t verbs = shape_.verbs.size(), points = shape_.points.size();
  AddMappedOutline(o, map);
  if (!text_path_ || !display_path_ || shape_.points.size() == points) return;
  // A text path's sub-path drawn in the pen it comes with.
  Shape s;
  s.kind = ShapeKind::kPath;
  s.verbs.assign(shape_.verbs.begin() + static_cast<ptrdiff_t>(verbs), shape_.verbs.end());
  s.points.assign(shape_.points.begin() + static_cast<ptrdiff_t>(points), shape_.points.end());
  s.style = style_;
  s.stroked = true;
  events_.figure(std::move(s));
}

void FigureBuilder::AddMappedOutline(const Outline& o, const Projective& map) {
  if (o.points.empty()) return;
  if (!map.usable()) {
    collapsed_ = true;
    return;
  }
  if (map.affine()) {
    const Affine t = map.AffinePart();
    shape_.verbs.insert(shape_.verbs.end(), o.verbs.begin(), o.verbs.end());
    for (const Point2& p : o.points) shape_.points.push_back(t.Apply(p));
    return;
  }
  // A perspective map: every point of the outline, cubic segments cut into straight pieces,
  // goes through it.
  bool seen = true;
  auto add = [&](PathVerb verb, Point2 p) {
    Point2 q;
    seen = map.Apply(p, q) && seen;
    shape_.verbs.push_back(verb);
    shape_.points.push_back(q);
  };
  size_t at = 0;
  Point2 current;
  for (const PathVerb verb : o.verbs) {
    const size_t take = PointsOf(verb);
    if (verb == PathVerb::kCubic) {
      CubicSteps(current, o.points[at], o.points[at + 1], o.points[at + 2], kPerspectiveSteps,
                 [&](Point2 p) { add(PathVerb::kLine, p); });
    } else if (verb == PathVerb::kClose) {
      shape_.verbs.push_back(PathVerb::kClose);
    } else {
      add(verb, o.points[at]);
    }
    at += take;
    if (take > 0) current = o.points[at - 1];
  }
  if (!seen) collapsed_ = true;
}

void FigureBuilder::PenDetail(const VwPenDetail& pen) {
  pen_ = pen;
  style_.pen.style = VW_PEN_SOLID;
  style_.pen.width_x = static_cast<int32_t>(std::lround(pen.width * page_scale_));
  style_.pen.width_y = static_cast<int32_t>(std::lround(pen.height * page_scale_));
  style_.pen.colour = pen.fore & VW_COLOUR_MASK;
  style_.pen_opacity = OpacityOf(pen.fore);
  // One cap for both ends, as SVG and cairo draw them: the initial one.
  style_.cap = pen.initial_cap < std::size(kCaps) ? kCaps[pen.initial_cap] : LineCap::kButt;
  style_.join = pen.join < std::size(kJoins) ? kJoins[pen.join] : LineJoin::kBevel;
  const auto dashes = dashes_.find(pen.style);
  style_.dashes =
      pen.style != 0 && dashes != dashes_.end() ? dashes->second : std::vector<double>{};
}

void FigureBuilder::Dashes(std::span<const uint8_t> payload) {
  const auto d = wpgkit::CopyPayload<VwDashes>(payload);
  const uint32_t count = std::min<uint32_t>(d.count, VW_DASH_MAX);
  std::vector<double> lengths;
  double total = 0;
  if (d.units_per_inch > 0) {
    for (uint32_t i = 0; i < count; ++i) {
      lengths.push_back(d.lengths[i] * kUnitsPerInch / d.units_per_inch);
      total += lengths.back();
    }
  }
  // A style without lengths, or whose lengths add up to nothing, is drawn solid.
  if (lengths.size() % 2 != 0 || !(total > 0)) lengths.clear();
  dashes_[d.style] = std::move(lengths);
  if (pen_.style == d.style) PenDetail(pen_);
}

void FigureBuilder::BrushDetail(const VwBrushDetail& brush) {
  brush_ = brush;
  const VwColourRgbt shown =
      brush.kind == VW_BRUSH_KIND_TEXTURE ? brush.texture_colour : brush.fore;
  style_.brush = {VW_BRUSH_SOLID, shown & VW_COLOUR_MASK, 0};
  style_.brush_opacity = OpacityOf(shown);
  style_.gradient = brush.kind == VW_BRUSH_KIND_GRADIENT ? Gradient() : nullptr;
  style_.pattern = nullptr;
  if (brush.kind == VW_BRUSH_KIND_PATTERN) {
    auto cell = std::make_shared<PatternCell>();
    cell->size = 16;
    std::copy(std::begin(brush.cell), std::end(brush.cell), cell->rows.begin());
    style_.pattern = std::move(cell);
    style_.back_colour = brush.back & VW_COLOUR_MASK;
    style_.back_opacity = OpacityOf(brush.back);
  }
}

std::shared_ptr<const Wpg2Gradient> FigureBuilder::Gradient() {
  const VwGradientGeometry& geometry = gradient_geometry_;
  const VwGradientColours& colours = gradient_colours_;
  auto made = std::make_shared<Wpg2Gradient>();
  made->bands = BandsOf(colours.kind);
  made->angle = Fixed(geometry.angle);
  made->reference_x = std::min(geometry.reference_x, kGradientWhole) / double{kGradientWhole};
  // The reference counts from the extent's top edge, as the real files place their highlights
  // and the lighter ends of their shading (up toward the light), not from its bottom edge.
  made->reference_y = std::min(geometry.reference_y, kGradientWhole) / double{kGradientWhole};
  if (geometry.flags & VW_GRADIENT_ANCHORED) {
    const Affine page = page_.AffinePart();
    const Point2 a = page.Apply({double(geometry.extent_left), double(geometry.extent_bottom)});
    const Point2 b = page.Apply({double(geometry.extent_right), double(geometry.extent_top)});
    made->anchored = true;
    made->extent_min = {std::min(a.x, b.x), std::min(a.y, b.y)};
    made->extent_max = {std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  // The stretch between two colours weighs as its position; positions of 0 weigh alike.
  const uint32_t n = std::clamp<uint32_t>(colours.count, 1, VW_GRADIENT_COLOURS_MAX);
  double total = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) total += colours.positions[i];
  double at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const double offset = n == 1 ? 0 : total > 0 ? at / total : double(i) / (n - 1);
    const VwColourRgbt c = colours.colours[i];
    made->stops.push_back({offset, c & VW_COLOUR_MASK, OpacityOf(c)});
    if (i + 1 < n) at += colours.positions[i];
  }
  if (n == 1) made->stops.push_back({1, made->stops[0].colour, made->stops[0].opacity});
  return made;
}

void FigureBuilder::AppendWarnings(std::vector<std::string>& warnings) const {
  for (const NotDrawnWords& w : kNotDrawnWords) {
    if (const uint64_t n = not_drawn_[w.reason]) warnings.push_back(Says(n, w.one, w.many));
  }
  if (rounded_gradients_ > 0) {
    warnings.push_back(Says(rounded_gradients_,
                            "a gradient of square, rectangular or polygonal bands is drawn with "
                            "round ones",
                            "gradients of square, rectangular or polygonal bands are drawn with "
                            "round ones"));
  }
}

}  // namespace wpgconv
