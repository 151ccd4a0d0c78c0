// Renders a scene with cairo into PNG or PDF bytes.
#ifndef WPGCONV_CAIRO_RENDERER_H
#define WPGCONV_CAIRO_RENDERER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  double Dpi() const { return dpi > 0 ? dpi : kDefaultDpi; }
};

// How much the page is stretched from its own size (a drawing's size at `dpi`, a bitmap's
// pixels) along x and y: by the zoom, or to the requested width and height, where one alone
// keeps the aspect ratio.
struct PageStretch {
  double x = 1, y = 1;
};
PageStretch StretchOf(const Scene& scene, const RenderOptions& options);
// The same for a page whose own size is `own_w` x `own_h` pixels.
PageStretch StretchFrom(double own_w, double own_h, const RenderOptions& options);

enum class RasterFormat { kPng, kPdf };

// Renders the scene; warnings about what was reduced or skipped are appended to `warnings`.
bool RenderCairo(const Scene& scene, RasterFormat format, const RenderOptions& options,
                 std::vector<uint8_t>& out, std::vector<std::string>& warnings, std::string& error);

}  // namespace wpgconv

#endif
