// The PNG part's own side: bitmaps encoded with libpng.
#ifndef WPGCONV_PNG_LIBPNG_H
#define WPGCONV_PNG_LIBPNG_H

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap.h"

namespace wpgconv {

bool EncodePngWithLibpng(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
                         uint32_t repeat_x, uint32_t repeat_y);

}  // namespace wpgconv

#endif
