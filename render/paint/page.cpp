#include "page.h"

#include <algorithm>

namespace wpgconv {

PageStretch StretchOf(const Scene& scene, const RenderOptions& options) {
  const double own_w =
      scene.drawing ? scene.width * options.Dpi() / kUnitsPerInch : scene.own_bitmap.width;
  const double own_h =
      scene.drawing ? scene.height * options.Dpi() / kUnitsPerInch : scene.own_bitmap.height;
  return StretchFrom(own_w, own_h, options);
}

PageStretch StretchFrom(double own_w, double own_h, const RenderOptions& options) {
  const double x = options.width > 0 ? options.width / std::max(own_w, 1e-9) : 0;
  const double y = options.height > 0 ? options.height / std::max(own_h, 1e-9) : 0;
  if (x > 0 && y > 0) return {x, y};
  if (x > 0 || y > 0) return {std::max(x, y), std::max(x, y)};
  return {options.zoom, options.zoom};
}

}  // namespace wpgconv
