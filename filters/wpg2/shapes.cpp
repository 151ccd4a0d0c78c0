// Shapes: polylines, polysplines, polycurves, rectangles with rounded corners and elliptic
// arcs. Each is a figure of one sub-path, or a sub-path of the compound polygon it lies in,
// whose figure the compound polygon's own flags render, or of the path of a text path. A shape
// whose record is too short for its fields is not drawn: what lies past the record is not its data.
#include <algorithm>

#include "reader.h"
#include "records.h"
#include "so_send.h"

namespace {

uint32_t RenditionOf(uint16_t flags) {
  uint32_t r = 0;
  if (flags & kWpg2Frame) r |= VW_RENDER_FRAME;
  if (flags & kWpg2Fill) r |= VW_RENDER_FILL;
  if (flags & kWpg2Winding) r |= VW_RENDER_WINDING;
  return r;
}

uint32_t SubpathFlagsOf(uint16_t flags) {
  uint32_t f = 0;
  if (flags & kWpg2Close) f |= VW_SUBPATH_CLOSED;
  if (flags & kWpg2Clockwise) f |= VW_SUBPATH_CLOCKWISE;
  return f;
}

// Starts the shape: its matrix, and outside a compound polygon the figure it makes.
bool BeginShape(Wpg2Call& call, const Wpg2Object& o) {
  Wpg2Proc* proc = call.proc;
  call.object = true;
  Wpg2SendMatrix(proc, o);
  const bool alone = !Wpg2ShapesAreSubpaths(proc);
  if (alone) {
    Wpg2SendItemBlock(proc, VW_ITEM_FIGURE_BEGIN, VwFigure{RenditionOf(o.flags), call.record.type});
  }
  return alone;
}

void EndShape(Wpg2Proc* proc, bool alone) {
  if (alone) Wpg2SendItem(proc, VW_ITEM_FIGURE_END, 0, nullptr);
}

uint32_t PositionBytes(const Wpg2Proc* proc) {
  return proc->resume.precision == 0 ? 2 : 4;
}

// A point count cut to the points the record's body holds.
uint32_t PointsThatFit(const Wpg2Call& call, uint32_t claimed, uint32_t positions_per_point) {
  return std::min(claimed, Wpg2BodyLeft(call) / (positions_per_point * PositionBytes(call.proc)));
}

// Collects points into batches of VW_PATH_BATCH, each sent as it fills.
class PointSink {
 public:
  explicit PointSink(Wpg2Proc* proc) : proc_(proc) {}
  void Add(VwPoint p) {
    proc_->points[n_++] = p;
    if (n_ == VW_PATH_BATCH) Flush();
  }
  void Finish() {
    Flush();
    Wpg2SendItem(proc_, VW_ITEM_PATH_END, 0, nullptr);
  }

 private:
  void Flush() {
    if (n_ > 0) Wpg2SendItem(proc_, VW_ITEM_PATH_POINTS, n_ * sizeof(VwPoint), proc_->points);
    n_ = 0;
  }
  Wpg2Proc* proc_;
  uint32_t n_ = 0;
};

VwPoint ReadPoint(Wpg2Call& call) {
  const int32_t x = Wpg2ReadPosition(call);
  const int32_t y = Wpg2ReadPosition(call);
  return {x, y};
}

// A sub-path of `count` points read as they stand.
void PointPath(Wpg2Call& call, uint32_t kind) {
  const Wpg2Object o = Wpg2ReadObject(call);
  const uint32_t count = PointsThatFit(call, WpgReadWord(call.file, call.proc), 2);
  if (Wpg2Overran(call)) return;
  const bool alone = BeginShape(call, o);
  Wpg2SendItemBlock(call.proc, VW_ITEM_SUBPATH_BEGIN,
                    VwSubpath{kind, count, SubpathFlagsOf(o.flags)});
  PointSink sink(call.proc);
  for (uint32_t i = 0; i < count; ++i) sink.Add(ReadPoint(call));
  sink.Finish();
  EndShape(call.proc, alone);
}

}  // namespace

void Wpg2Polyline(Wpg2Call& call) {
  PointPath(call, VW_SUBPATH_LINES);
}

// The control points go to the host as they stand (VW_SUBPATH_BSPLINE says how they shape
// the curve).
void Wpg2Polyspline(Wpg2Call& call) {
  PointPath(call, VW_SUBPATH_BSPLINE);
}

// Nodes of an initial control point, an anchor and a terminal control point become Bezier
// segments from anchor to anchor: the first anchor, then each node's initial control point and
// anchor after the terminal control point of the node before. A closed curve ends with the
// segment from the last anchor back to the first.
void Wpg2Polycurve(Wpg2Call& call) {
  const Wpg2Object o = Wpg2ReadObject(call);
  const uint32_t nodes = PointsThatFit(call, WpgReadWord(call.file, call.proc), 6);
  const bool closed = (o.flags & kWpg2Close) != 0 && nodes > 0;
  const uint32_t count = nodes == 0 ? 0 : 3 * (nodes - 1) + 1 + (closed ? 3 : 0);
  if (Wpg2Overran(call)) return;
  const bool alone = BeginShape(call, o);
  Wpg2SendItemBlock(call.proc, VW_ITEM_SUBPATH_BEGIN,
                    VwSubpath{VW_SUBPATH_BEZIER, count, SubpathFlagsOf(o.flags)});
  PointSink sink(call.proc);
  VwPoint first_initial{}, first_anchor{}, terminal{};
  for (uint32_t i = 0; i < nodes; ++i) {
    const VwPoint initial = ReadPoint(call);
    const VwPoint anchor = ReadPoint(call);
    if (i == 0) {
      first_initial = initial;
      first_anchor = anchor;
    } else {
      sink.Add(terminal);
      sink.Add(initial);
    }
    sink.Add(anchor);
    terminal = ReadPoint(call);
  }
  if (closed) {
    sink.Add(terminal);
    sink.Add(first_initial);
    sink.Add(first_anchor);
  }
  sink.Finish();
  EndShape(call.proc, alone);
}

void Wpg2Rectangle(Wpg2Call& call) {
  const Wpg2Object o = Wpg2ReadObject(call);
  VwRoundRect r{};
  r.left = Wpg2ReadPosition(call);
  r.bottom = Wpg2ReadPosition(call);
  r.right = Wpg2ReadPosition(call);
  r.top = Wpg2ReadPosition(call);
  r.radius_x = Wpg2ReadPosition(call);
  r.radius_y = Wpg2ReadPosition(call);
  r.flags = SubpathFlagsOf(o.flags) & VW_SUBPATH_CLOCKWISE;
  if (Wpg2Overran(call)) return;
  const bool alone = BeginShape(call, o);
  Wpg2SendItemBlock(call.proc, VW_ITEM_ROUND_RECT, r);
  EndShape(call.proc, alone);
}

// The closure applies only to a closed arc; an open one that is filled is filled as if closed
// by its chord (the host's part).
void Wpg2Arc(Wpg2Call& call) {
  const Wpg2Object o = Wpg2ReadObject(call);
  VwEllipticArc a{};
  for (int32_t* field : {&a.centre_x, &a.centre_y, &a.radius_x, &a.radius_y, &a.start_x, &a.start_y,
                         &a.end_x, &a.end_y}) {
    *field = Wpg2ReadPosition(call);
  }
  const uint16_t arc_flags = WpgReadWord(call.file, call.proc);
  if (a.start_x == a.end_x && a.start_y == a.end_y) {
    a.closure = VW_ARC_FULL;
  } else if (o.flags & kWpg2Close) {
    a.closure = (arc_flags & 1) != 0 ? VW_ARC_CHORD : VW_ARC_WEDGE;
  } else {
    a.closure = VW_ARC_OPEN;
  }
  a.flags = SubpathFlagsOf(o.flags) & VW_SUBPATH_CLOCKWISE;
  if (Wpg2Overran(call)) return;
  const bool alone = BeginShape(call, o);
  Wpg2SendItemBlock(call.proc, VW_ITEM_ELLIPTIC_ARC, a);
  EndShape(call.proc, alone);
}
