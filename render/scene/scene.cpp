#include "scene.h"

#include <cmath>
#include <numbers>

namespace wpgconv {

Affine Affine::Then(const Affine& inner) const {
  return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
          b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
}

bool Affine::usable() const {
  const double det = determinant();
  return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(e) && std::isfinite(f);
}

Affine ImageItem::Placement() const {
  if (orientation.identity()) return transform;
  const double cx = top_left.x + width / 2, cy = top_left.y + height / 2;
  // Page coordinates grow downwards, so a positive angle turns clockwise as the page is seen.
  const double r = orientation.degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  const double sx = orientation.mirror ? -1 : 1, sy = orientation.flip ? -1 : 1;
  const Affine about_centre = Affine{1, 0, 0, 1, cx, cy}
                                  .Then(Affine{cs, sn, -sn, cs, 0, 0})
                                  .Then(Affine{sx, 0, 0, sy, 0, 0})
                                  .Then(Affine{1, 0, 0, 1, -cx, -cy});
  return transform.Then(about_centre);
}

}  // namespace wpgconv
