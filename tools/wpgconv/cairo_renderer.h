// Renders a scene with cairo into PNG or PDF bytes.
#ifndef WPGCONV_CAIRO_RENDERER_H
#define WPGCONV_CAIRO_RENDERER_H

#include <cstdint>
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
};

enum class RasterFormat { kPng, kPdf };

// Renders the scene; warnings about what was reduced or skipped are appended to `warnings`.
bool RenderCairo(const Scene& scene, RasterFormat format, const RenderOptions& options,
                 std::vector<uint8_t>& out, std::vector<std::string>& warnings, std::string& error);

}  // namespace wpgconv

#endif
