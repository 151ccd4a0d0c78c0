// Writes a scene as SVG: one element per shape, <text> for text, fills in <defs>, bitmaps as
// embedded PNG images.
#ifndef WPGCONV_SVG_WRITER_H
#define WPGCONV_SVG_WRITER_H

#include <string>

#include "scene.h"

namespace wpgconv {

struct SvgOptions {
  bool transparent = false;             // no page background
  double stretch_x = 1, stretch_y = 1;  // the page's size from its own, along x and y
};

std::string WriteSvg(const Scene& scene, const SvgOptions& options);

}  // namespace wpgconv

#endif
