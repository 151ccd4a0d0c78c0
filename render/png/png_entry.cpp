// The PNG part's one export.
#include "png_libpng.h"
#include "png_part.h"

namespace {

constexpr wpgconv::PngPart kEntry{{wpgconv::kPartVersion, sizeof(wpgconv::PngPart)},
                                  &wpgconv::EncodePngWithLibpng};

}  // namespace

// The header is PngPart's first member, so its address is also that of the whole entry.
extern "C" __attribute__((visibility("default"))) const wpgconv::PartHeader* wpgconv_png_part() {
  return &kEntry.header;
}
