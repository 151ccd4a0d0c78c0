// The PNG part, loaded beside the module that asks for it when the first bitmap is encoded.
#include "png_part.h"

namespace wpgconv {

bool EncodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
               uint32_t repeat_x, uint32_t repeat_y) {
  const auto* part = LoadPartEntry<PngPart>(kPngPartFile, kPngPartSymbol, error);
  if (part == nullptr) {
    error = "cannot load the PNG encoder: " + error;
    return false;
  }
  return part->encode(bitmap, out, error, repeat_x, repeat_y);
}

}  // namespace wpgconv
