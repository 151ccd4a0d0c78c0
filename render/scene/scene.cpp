/*
 * Compares the look of text spans, checks that a map can be drawn with, and works out where a
 * turned or mirrored image lands on the page.
 */
#include "scene.h"

#include <cmath>
#include <numbers>

namespace wpgconv {

bool SameLook(const TextSpan& a, const TextSpan& b) {
  // Faces are compared by content, since equal ones may be separate objects. The text itself and
  // the span's step take no part in the look.
  const bool same_face = a.face == b.face || (a.face && b.face && *a.face == *b.face);
  return a.size == b.size && a.colour == b.colour && a.bold == b.bold && a.italic == b.italic &&
         a.underline == b.underline && a.double_underline == b.double_underline &&
         a.subscript == b.subscript && a.superscript == b.superscript && a.lang == b.lang &&
         same_face && a.stretch == b.stretch && a.opacity == b.opacity && a.outline == b.outline &&
         a.outline_colour == b.outline_colour && a.outline_width == b.outline_width &&
         a.shadow == b.shadow && a.strikeout == b.strikeout && a.reverse == b.reverse &&
         a.underline_spaces == b.underline_spaces && a.underline_tabs == b.underline_tabs &&
         a.overstrike == b.overstrike;
}

bool Affine::usable() const {
  const double det = determinant();
  // An infinity or NaN in a to d shows up in the determinant, but e and f do not enter it and need
  // their own test.
  return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(e) && std::isfinite(f);
}

Affine ImageItem::Placement() const {
  if (orientation.identity()) return transform;
  const double cx = top_left.x + width / 2, cy = top_left.y + height / 2;
  // Page coordinates grow downwards, so a positive angle turns clockwise as the page is seen.
  const double r = orientation.degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  const double sx = orientation.mirror ? -1 : 1, sy = orientation.flip ? -1 : 1;
  // Then applies its argument first, so this reads from the last line up: centre to the origin,
  // mirror and flip, turn, move back. At 90 degrees a point right of the centre lands below it.
  const Affine about_centre = Affine{1, 0, 0, 1, cx, cy}
                                  .Then(Affine{cs, sn, -sn, cs, 0, 0})
                                  .Then(Affine{sx, 0, 0, sy, 0, 0})
                                  .Then(Affine{1, 0, 0, 1, -cx, -cy});
  return transform.Then(about_centre);
}

}  // namespace wpgconv
