// The PNG part linked into the program, for the tests and the fuzz targets.
#include "png_libpng.h"

namespace wpgconv {

bool EncodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
               uint32_t repeat_x, uint32_t repeat_y) {
  return EncodePngWithLibpng(bitmap, out, error, repeat_x, repeat_y);
}

}  // namespace wpgconv
