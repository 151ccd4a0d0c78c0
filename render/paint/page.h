// The output page: how it is asked for (resolution, zoom, size in pixels, background, limits)
// and how much it is stretched from its own size, the same for every output format.
#ifndef WPGCONV_PAGE_H
#define WPGCONV_PAGE_H

#include <cstdint>
#include <optional>

#include "paint.h"
#include "scene.h"

namespace wpgconv {

// PNG pixels per inch unless the options say otherwise.
inline constexpr double kDefaultDpi = 96;

struct RenderOptions {
  // PNG pixels per inch; 0 for the default: kDefaultDpi, or the bitmap's own pixels for a
  // drawing that is one bitmap covering its page.
  double dpi = 0;
  bool transparent = false;  // no page background
  Limits limits;
  double zoom = 1;     // scale of the whole page
  uint32_t width = 0;  // the page's width in pixels; 0: from its height or its own size
  uint32_t height = 0;
  std::optional<uint32_t> background;  // page colour in place of the drawing's background
  // Horizontal bands a PNG page is drawn in, side by side: 0 for as many as its height asks
  // for, 1 for one surface.
  int bands = 0;
  // What a PDF page's slice holds before the next one starts, by cairo's recording of it, in
  // bytes; 0 for the default.
  uint64_t pdf_slice_bytes = 0;
  double Dpi() const { return dpi > 0 ? dpi : kDefaultDpi; }
};

// How much the page is stretched from its own size (a drawing's size at `dpi`, a bitmap's
// pixels) along x and y: by the zoom, or to the requested width and height, where one alone
// keeps the aspect ratio.
PageStretch StretchOf(const Scene& scene, const RenderOptions& options);
// The same for a page whose own size is `own_w` x `own_h` pixels.
PageStretch StretchFrom(double own_w, double own_h, const RenderOptions& options);

}  // namespace wpgconv

#endif
