// The showcase drawing, written with the project's WPG builder: every kind of shape, pen and
// brush styles, hatches, a pattern, a gradient, a transform, text with attributes and an
// embedded bitmap.
#ifndef WPGCONV_SHOWCASE_H
#define WPGCONV_SHOWCASE_H

#include <cstdint>
#include <vector>

namespace wpgconv {

// The bytes of the showcase drawing as a stand-alone WPG file.
std::vector<uint8_t> ShowcaseDrawing();

}  // namespace wpgconv

#endif
