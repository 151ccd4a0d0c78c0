// Paths cut to the rows a band shows. cairo tessellates the whole of a path however little of
// it a clip lets through; a band hands it only the segments of a polyline, polygon, curve or
// path of sub-paths that can reach its rows, so that a shape across the page costs each band
// its own rows. What reaches the rows comes out as from the whole path:
// - the segments are those cairo makes of the path (a line to where the path already is goes
//   nowhere), told in its own device coordinates, and each near the rows keeps its own ends;
// - a fill's outline goes round what is left out along a straight line beyond the rows, which
//   keeps the winding of every point in them, and so both fill rules, as they were; its
//   segments keep the whole path's order, in which cairo's scan converter takes them;
// - a stroke keeps the neighbours of those segments, for the joins between them; a path's
//   sub-paths are stroked whole or left out, as cairo's stroker thins a sub-path's outline
//   from its start on, and as each sub-path starts its dashes again;
// - a sub-path wholly near the rows goes in as it is.
// A cut that leaves only lines across and down (which cairo draws another way) is not made:
// the path is drawn whole.
#ifndef WPGCONV_ROW_CUT_H
#define WPGCONV_ROW_CUT_H

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "scene.h"

namespace wpgconv {

// Device rows, from `top` to `bottom`.
struct RowWindow {
  double top = 0, bottom = 0;
};

enum class RowCut {
  kWhole,    // the whole path is needed: nothing is left out, or the shape is of another kind
  kNothing,  // no part of the path reaches the rows
  kCut,      // the cut path has been added to the context's path
};

// How the path is to be painted: filled, or stroked with a solid pen.
enum class CutFor { kFill, kStroke };

// What a cut works out, kept from one shape to the next.
struct CutScratch {
  // A point in cairo's device coordinates, in 256ths of a pixel.
  struct Fixed {
    int32_t x = 0, y = 0;
    bool operator==(const Fixed&) const = default;
  };
  // A segment as cairo keeps it: a line between two points of the shape, or a curve whose
  // control points are the two before its end.
  struct Segment {
    uint32_t start = 0, end = 0;
    bool curve = false;
  };
  struct Subpath {
    uint32_t first_segment = 0, segments = 0;
    uint32_t first_verb = 0, verbs = 0, first_point = 0;  // a path's, as it is given
    bool closed = false;  // its last segment goes back to its start (every fill's does)
    bool atomic = false;  // a dot or a lone segment: kept whole or left out
  };
  std::vector<Fixed> fixed;
  std::vector<Segment> segments;
  std::vector<Subpath> subpaths;
  std::vector<uint8_t> keep;
};

// Adds to the path of `cr` the part of the outline of `s` (a polyline, polygon, curve or path,
// in the context's user space) that can reach `rows`: a segment is left out when all of it lies
// more than `margin` pixels beyond them. A stroke's margin must hold its half width and its
// mitres.
RowCut CutToRows(cairo_t* cr, const Shape& s, RowWindow rows, double margin, CutFor use,
                 CutScratch& scratch);

// Adds the verbs of a path from `first_verb` on, `verbs` of them, taking their points from
// `first_point` on; it stops where the points run out.
void AddPathVerbs(cairo_t* cr, const Shape& s, size_t first_verb, size_t verbs, size_t first_point);

}  // namespace wpgconv

#endif
