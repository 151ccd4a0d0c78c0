#include "row_cut.h"

#include <algorithm>
#include <cmath>

namespace wpgconv {

namespace {

using Fixed = CutScratch::Fixed;
using Segment = CutScratch::Segment;
using Subpath = CutScratch::Subpath;

constexpr uint8_t kReaches = 1;  // the segment can reach the rows
constexpr uint8_t kKept = 2;     // it goes into the cut path

// Device coordinates beyond this many pixels are not cut: cairo's 24.8 fixed point ends not
// far beyond.
constexpr double kFarthest = 1 << 22;

// cairo's fixed-point value of a device coordinate: the nearest 256th of a pixel, a tie to the
// even one.
int32_t FixedOf(double v) {
  return static_cast<int32_t>(std::nearbyint(v * 256));
}

// Builds the segments of a path as cairo builds them from the calls that draw it: a line to
// where the path already is goes nowhere (but after a move, where it is a dot until something
// follows), and a close adds the line back to the start. A fill closes every sub-path with a
// line of its own. (cairo also makes one segment of lines that run on one way, which changes
// none of the points it draws.)
class SegmentBuilder {
 public:
  SegmentBuilder(bool fill, CutScratch& c) : fill_(fill), c_(c) {}

  void Move(uint32_t point, uint32_t verb) {
    End();
    c_.subpaths.push_back({uint32_t(c_.segments.size()), 0, verb, 0, point, false, false});
    last_ = Op::kMove;
    current_ = start_ = point;
  }
  bool open() const { return last_ != Op::kNone; }
  void Line(uint32_t point) {
    const Fixed to = c_.fixed[point];
    if (last_ != Op::kMove && to == c_.fixed[current_]) return;
    if (last_ == Op::kLine && c_.fixed[c_.segments.back().start] == c_.fixed[current_]) {
      c_.segments.back().end = current_ = point;  // a dot after the move gives way to the line
      return;
    }
    Add({current_, point, false});
    last_ = Op::kLine;
  }
  // A curve to `point`, its control points the two before it.
  void Curve(uint32_t point) {
    const Fixed to = c_.fixed[point];
    if (to == c_.fixed[current_] && to == c_.fixed[point - 1] && to == c_.fixed[point - 2]) {
      Line(point);
      return;
    }
    if (last_ == Op::kLine && c_.fixed[c_.segments.back().start] == c_.fixed[current_]) {
      c_.segments.pop_back();  // a dot after the move gives way
      --c_.subpaths.back().segments;
    }
    Add({current_, point, true});
    last_ = Op::kCurve;
  }
  void Close() {
    Line(start_);
    c_.subpaths.back().closed = true;
    last_ = Op::kNone;
  }
  void Verbs(uint32_t end) { c_.subpaths.back().verbs = end - c_.subpaths.back().first_verb; }

  // Ends the last sub-path.
  void End() {
    if (c_.subpaths.empty()) return;
    Subpath& sp = c_.subpaths.back();
    if (fill_ && !sp.closed && sp.segments > 0) {
      if (c_.fixed[current_] != c_.fixed[start_]) Add({current_, start_, false});
      sp.closed = true;
    }
    sp.atomic = sp.segments <= 1;
    for (uint32_t i = 0; i < sp.segments; ++i) {
      const Segment& g = c_.segments[sp.first_segment + i];
      sp.atomic = sp.atomic || (!g.curve && c_.fixed[g.start] == c_.fixed[g.end]);
    }
    last_ = Op::kNone;
  }

 private:
  enum class Op { kNone, kMove, kLine, kCurve };
  void Add(Segment g) {
    c_.segments.push_back(g);
    ++c_.subpaths.back().segments;
    current_ = g.end;
  }

  bool fill_;
  CutScratch& c_;
  Op last_ = Op::kNone;
  uint32_t current_ = 0, start_ = 0;
};

// The kinds of shape whose outline is cut, and the least points that make a cut worth while.
bool CutKind(const Shape& s, CutFor use) {
  switch (s.kind) {
    case ShapeKind::kPolygon:
    case ShapeKind::kClosedBezier:
      return s.points.size() >= (s.kind == ShapeKind::kPolygon ? 3 : 4);
    case ShapeKind::kPolyline:
    case ShapeKind::kBezier:
      return use == CutFor::kStroke && s.points.size() >= (s.kind == ShapeKind::kPolyline ? 3 : 7);
    case ShapeKind::kPath:
      return s.points.size() >= 3;
    default:
      return false;
  }
}

// The segments of the shape, as the renderer draws it; false when a path has a segment that
// does not follow a move or a point cairo cannot place.
bool BuildSegments(cairo_t* cr, const Shape& s, CutFor use, CutScratch& c) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  c.fixed.resize(s.points.size());
  for (size_t i = 0; i < s.points.size(); ++i) {
    double x = s.points[i].x, y = s.points[i].y;
    cairo_matrix_transform_point(&m, &x, &y);
    if (!(std::abs(x) < kFarthest && std::abs(y) < kFarthest)) return false;
    c.fixed[i] = {FixedOf(x), FixedOf(y)};
  }
  c.segments.clear();
  c.subpaths.clear();
  SegmentBuilder b(use == CutFor::kFill, c);
  const auto n = uint32_t(s.points.size());
  switch (s.kind) {
    case ShapeKind::kPolyline:
    case ShapeKind::kPolygon:
      b.Move(0, 0);
      for (uint32_t i = 1; i < n; ++i) b.Line(i);
      if (s.kind == ShapeKind::kPolygon) b.Close();
      break;
    case ShapeKind::kBezier:
    case ShapeKind::kClosedBezier:
      b.Move(0, 0);
      for (uint32_t i = 1; i + 2 < n; i += 3) b.Curve(i + 2);
      if (s.kind == ShapeKind::kClosedBezier) b.Close();
      break;
    default: {
      uint32_t at = 0;
      for (uint32_t v = 0; v < s.verbs.size(); ++v) {
        const PathVerb verb = s.verbs[v];
        const auto take = uint32_t(PointsOf(verb));
        if (at + take > n) break;
        if (verb == PathVerb::kMove) {
          b.Move(at, v);
        } else if (!b.open()) {
          return false;  // cairo would start a sub-path of its own here
        } else if (verb == PathVerb::kLine) {
          b.Line(at);
        } else if (verb == PathVerb::kCubic) {
          b.Curve(at + 2);
        } else {
          b.Close();
        }
        b.Verbs(v + 1);
        at += take;
      }
      break;
    }
  }
  b.End();
  return true;
}

// The device rows a segment spans, through its points (a curve keeps within them).
std::pair<double, double> RowsOf(const CutScratch& c, const Segment& g) {
  int32_t lo = std::min(c.fixed[g.start].y, c.fixed[g.end].y);
  int32_t hi = std::max(c.fixed[g.start].y, c.fixed[g.end].y);
  if (g.curve) {
    for (const uint32_t k : {g.end - 2, g.end - 1}) {
      lo = std::min(lo, c.fixed[k].y);
      hi = std::max(hi, c.fixed[k].y);
    }
  }
  return {lo / 256.0, hi / 256.0};
}

// Whether a segment makes a path that holds it no rectilinear one to cairo: a line that moves
// both across and down, or a curve.
bool Diagonal(const CutScratch& c, const Segment& g) {
  const Fixed a = c.fixed[g.start], b = c.fixed[g.end];
  return g.curve || (a.x != b.x && a.y != b.y);
}

// Adds the kept segments of a sub-path some of whose segments are left out. A fill's segments
// go in the order of the whole path's: cairo's scan converter takes edges that start in the
// same row in the order they come, and may sample the row otherwise when they come in another.
// A stroke's kept stretches are sub-paths of their own, from the first after one that is left
// out, so that one going through the start keeps its join there.
void EmitCut(cairo_t* cr, const Shape& s, const Subpath& sp, const CutScratch& c, CutFor use) {
  const size_t n = sp.segments;
  const Segment* segments = c.segments.data() + sp.first_segment;
  const uint8_t* keep = c.keep.data() + sp.first_segment;
  size_t first = 0;
  if (sp.closed && use == CutFor::kStroke) {
    while (keep[first] & kKept) ++first;
    first = (first + 1) % n;
  }
  bool open = false;  // a kept stretch is being added
  bool started = false;
  for (size_t step = 0; step < n; ++step) {
    const size_t i = (first + step) % n;
    if (!(keep[i] & kKept)) {
      open = false;
      continue;
    }
    const Segment& g = segments[i];
    if (!open) {
      // A stroke starts a sub-path at each kept stretch; a fill goes on along a straight line
      // from where the last stretch left the rows, beyond them as both ends are.
      const Point2 a = s.points[g.start];
      (use == CutFor::kStroke || !started ? cairo_move_to : cairo_line_to)(cr, a.x, a.y);
      open = started = true;
    }
    const Point2 e = s.points[g.end];
    if (g.curve) {
      const Point2 c1 = s.points[g.end - 2], c2 = s.points[g.end - 1];
      cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    } else {
      cairo_line_to(cr, e.x, e.y);
    }
  }
  if (use == CutFor::kFill) cairo_close_path(cr);
}

}  // namespace

RowCut CutToRows(cairo_t* cr, const Shape& s, RowWindow rows, double margin, CutFor use,
                 CutScratch& c) {
  if (!CutKind(s, use) || !BuildSegments(cr, s, use, c)) return RowCut::kWhole;
  // A segment whose rows cannot be told (not finite) is kept.
  const auto beyond = [&](double lo, double hi) {
    return hi < rows.top - margin || lo > rows.bottom + margin;
  };
  c.keep.assign(c.segments.size(), 0);
  bool reached = false, left_out = false, diagonal = false;
  for (const Subpath& sp : c.subpaths) {
    uint8_t* keep = c.keep.data() + sp.first_segment;
    const size_t n = sp.segments;
    bool reaches = false;
    for (size_t i = 0; i < n; ++i) {
      const auto [lo, hi] = RowsOf(c, c.segments[sp.first_segment + i]);
      if (!beyond(lo, hi)) keep[i] = kReaches | kKept;
      reaches = reaches || keep[i];
    }
    if (n == 0) {
      const double y = c.fixed[sp.first_point].y / 256.0;
      reaches = !beyond(y, y);
    }
    if (sp.atomic || (use == CutFor::kStroke && s.kind == ShapeKind::kPath)) {
      // A dot, a lone segment and a sub-path of nothing are kept whole or left out, and so is
      // every sub-path of a path to be stroked: cairo's stroker drops outline points that lie
      // within its tolerance of the ones before, from the start of the sub-path on.
      std::fill(keep, keep + n, reaches ? kReaches | kKept : 0);
    } else if (use == CutFor::kStroke) {
      // A stroke keeps the neighbours of what reaches the rows, for the joins between them.
      for (size_t i = 0; i < n; ++i) {
        if (!(keep[i] & kReaches)) continue;
        if (i > 0 || sp.closed) keep[(i + n - 1) % n] |= kKept;
        if (i + 1 < n || sp.closed) keep[(i + 1) % n] |= kKept;
      }
    }
    (reaches ? reached : left_out) = true;
    for (size_t i = 0; i < n; ++i) {
      if (!(keep[i] & kKept)) {
        left_out = true;
        continue;
      }
      diagonal = diagonal || Diagonal(c, c.segments[sp.first_segment + i]);
    }
  }
  if (!reached) return RowCut::kNothing;
  if (!left_out || !diagonal) return RowCut::kWhole;

  const auto whole = [&](const Subpath& sp) {
    const uint8_t* keep = c.keep.data() + sp.first_segment;
    return sp.segments == 0
               ? !beyond(c.fixed[sp.first_point].y / 256.0, c.fixed[sp.first_point].y / 256.0)
               : std::all_of(keep, keep + sp.segments, [](uint8_t k) { return k & kKept; });
  };
  const auto some = [&](const Subpath& sp) {
    const uint8_t* keep = c.keep.data() + sp.first_segment;
    return std::any_of(keep, keep + sp.segments, [](uint8_t k) { return k & kKept; });
  };
  for (const Subpath& sp : c.subpaths) {
    if (whole(sp)) {
      // A sub-path wholly near the rows goes in as it is (only a path has more than one).
      AddPathVerbs(cr, s, sp.first_verb, sp.verbs, sp.first_point);
    } else if (some(sp)) {
      EmitCut(cr, s, sp, c, use);
    }
  }
  return RowCut::kCut;
}

void AddPathVerbs(cairo_t* cr, const Shape& s, size_t first_verb, size_t verbs,
                  size_t first_point) {
  size_t at = first_point;
  for (size_t v = first_verb; v < first_verb + verbs && v < s.verbs.size(); ++v) {
    const PathVerb verb = s.verbs[v];
    const size_t take = PointsOf(verb);
    if (at + take > s.points.size()) break;
    const Point2* p = s.points.data() + at;
    switch (verb) {
      case PathVerb::kMove:
        cairo_move_to(cr, p[0].x, p[0].y);
        break;
      case PathVerb::kLine:
        cairo_line_to(cr, p[0].x, p[0].y);
        break;
      case PathVerb::kCubic:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case PathVerb::kClose:
        cairo_close_path(cr);
        break;
    }
    at += take;
  }
}

}  // namespace wpgconv
