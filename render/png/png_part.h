// The PNG part's entry, as the shared object libwpgconv_png.so exports it.
#ifndef WPGCONV_PNG_PART_H
#define WPGCONV_PNG_PART_H

#include "bitmap.h"
#include "part_loader.h"

namespace wpgconv {

struct PngPart {
  PartHeader header;
  bool (*encode)(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
                 uint32_t repeat_x, uint32_t repeat_y);
};

inline constexpr const char* kPngPartFile = "libwpgconv_png.so";
inline constexpr const char* kPngPartSymbol = "wpgconv_png_part";

}  // namespace wpgconv

#endif
