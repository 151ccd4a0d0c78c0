// Paths cut to the rows a band shows. cairo tessellates the whole of a path however little of
// it a clip lets through; a band hands it only the segments of a polyline, polygon or curve
// that can reach its rows, so that a shape across the page costs each band its own rows. What
// reaches the rows comes out as from the whole path: every segment near them is kept with its
// own points, with its neighbours for the joins of a stroke, and a fill's outline goes round
// what is left out along a straight line beyond the rows.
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

// Adds to the path of `cr` the part of the outline of `s` (a polyline, polygon or curve, in the
// context's user space) that can reach `rows`: a segment is left out when all of it lies more
// than `margin` pixels beyond them. A stroke's margin must hold its half width and its mitres.
// `keep` is scratch space.
RowCut CutToRows(cairo_t* cr, const Shape& s, RowWindow rows, double margin, CutFor use,
                 std::vector<uint8_t>& keep);

}  // namespace wpgconv

#endif
