#include "row_cut.h"

#include <algorithm>
#include <cmath>

namespace wpgconv {

namespace {

// A segment moving at least this far across and down, in device pixels, is one cairo cannot
// take for part of a rectilinear path, which it would draw another way.
constexpr double kClearlyDiagonal = 0.05;

// The segments of an outline: lines between its points, or cubic pieces of four points, and for
// a closed outline the line from its last point back to its first.
class Outline {
 public:
  Outline(const Shape& s, const cairo_matrix_t& device)
      : p_(s.points),
        device_(device),
        curves_(s.kind == ShapeKind::kBezier || s.kind == ShapeKind::kClosedBezier),
        closed_(s.kind == ShapeKind::kPolygon || s.kind == ShapeKind::kClosedBezier) {
    const size_t n = p_.size();
    curve_count_ = curves_ ? (n - 1) / 3 : 0;
    pieces_ = curves_ ? curve_count_ + (closed_ ? 1 : 0) : (closed_ ? n : n - 1);
  }

  size_t count() const { return pieces_; }
  bool closed() const { return closed_; }

  // The points segment `i` runs through: its start, then its control points and end.
  size_t PointCount(size_t i) const { return IsCurve(i) ? 4 : 2; }
  Point2 PointOf(size_t i, size_t k) const {
    if (IsCurve(i)) return p_[3 * i + k];
    if (curves_) return k == 0 ? p_[3 * curve_count_] : p_[0];  // the closing line
    return p_[(i + k) % p_.size()];
  }
  Point2 Start(size_t i) const { return PointOf(i, 0); }

  // The device rows segment `i` spans, through its points (a curve keeps within them).
  std::pair<double, double> Rows(size_t i) const {
    double lo = INFINITY, hi = -INFINITY;
    for (size_t k = 0; k < PointCount(i); ++k) {
      const double y = DeviceY(PointOf(i, k));
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    return {lo, hi};
  }

  // Whether segment `i` makes a path that holds it no rectilinear one to cairo: a line that
  // moves both across and down, or a curve that moves at all.
  bool Diagonal(size_t i) const {
    const Point2 a = Start(i);
    for (size_t k = 1; k < PointCount(i); ++k) {
      const Point2 b = PointOf(i, k);
      const double dx = std::abs(device_.xx * (b.x - a.x) + device_.xy * (b.y - a.y));
      const double dy = std::abs(device_.yx * (b.x - a.x) + device_.yy * (b.y - a.y));
      if (IsCurve(i) ? std::max(dx, dy) >= kClearlyDiagonal
                     : dx >= kClearlyDiagonal && dy >= kClearlyDiagonal) {
        return true;
      }
    }
    return false;
  }

  // Adds segment `i` to the path, from the current point at its start.
  void Emit(cairo_t* cr, size_t i) const {
    if (!IsCurve(i)) {
      const Point2 e = PointOf(i, 1);
      cairo_line_to(cr, e.x, e.y);
      return;
    }
    const Point2 c1 = PointOf(i, 1), c2 = PointOf(i, 2), e = PointOf(i, 3);
    cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
  }

 private:
  bool IsCurve(size_t i) const { return i < curve_count_; }
  double DeviceY(Point2 p) const { return device_.yx * p.x + device_.yy * p.y + device_.y0; }

  const std::vector<Point2>& p_;
  cairo_matrix_t device_;
  bool curves_, closed_;
  size_t curve_count_ = 0;
  size_t pieces_ = 0;
};

constexpr uint8_t kReaches = 1;  // the segment can reach the rows
constexpr uint8_t kKept = 2;     // it goes into the cut path

bool CutKind(const Shape& s, CutFor use) {
  switch (s.kind) {
    case ShapeKind::kPolygon:
    case ShapeKind::kClosedBezier:
      return s.points.size() >= (s.kind == ShapeKind::kPolygon ? 3 : 4);
    case ShapeKind::kPolyline:
    case ShapeKind::kBezier:
      return use == CutFor::kStroke && s.points.size() >= (s.kind == ShapeKind::kPolyline ? 3 : 7);
    default:
      return false;
  }
}

}  // namespace

RowCut CutToRows(cairo_t* cr, const Shape& s, RowWindow rows, double margin, CutFor use,
                 std::vector<uint8_t>& keep) {
  if (!CutKind(s, use)) return RowCut::kWhole;
  cairo_matrix_t device;
  cairo_get_matrix(cr, &device);
  const Outline outline(s, device);
  const size_t n = outline.count();
  keep.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const auto [lo, hi] = outline.Rows(i);
    // A segment whose rows cannot be told (not finite) is kept.
    if (!(hi < rows.top - margin || lo > rows.bottom + margin)) keep[i] = kReaches | kKept;
  }
  // A stroke keeps the neighbours of what reaches the rows, for the joins between them.
  if (use == CutFor::kStroke) {
    for (size_t i = 0; i < n; ++i) {
      if (!(keep[i] & kReaches)) continue;
      if (i > 0 || outline.closed()) keep[(i + n - 1) % n] |= kKept;
      if (i + 1 < n || outline.closed()) keep[(i + 1) % n] |= kKept;
    }
  }
  size_t kept = 0;
  bool diagonal = false;
  for (size_t i = 0; i < n; ++i) {
    if (!(keep[i] & kKept)) continue;
    ++kept;
    diagonal = diagonal || outline.Diagonal(i);
  }
  if (kept == 0) return RowCut::kNothing;
  if (kept == n || !diagonal) return RowCut::kWhole;

  // From the first segment after one that is left out, round to it.
  size_t first = 0;
  if (outline.closed()) {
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
    if (!open) {
      const Point2 a = outline.Start(i);
      // A stroke starts a sub-path at each kept stretch; a fill goes on along a straight line
      // from where the last stretch left the rows, beyond them as both ends are.
      if (use == CutFor::kStroke || !started) {
        cairo_move_to(cr, a.x, a.y);
      } else {
        cairo_line_to(cr, a.x, a.y);
      }
      open = started = true;
    }
    outline.Emit(cr, i);
  }
  if (use == CutFor::kFill) cairo_close_path(cr);
  return RowCut::kCut;
}

}  // namespace wpgconv
