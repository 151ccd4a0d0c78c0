// The cairo part's one export.
#include "cairo_renderer.h"
#include "raster_part.h"

namespace {

wpgconv::RasterSink* MakeSink(wpgconv::RasterFormat format, const wpgconv::RenderOptions& options,
                              wpgkit::Output& out, std::vector<std::string>& warnings) {
  return new wpgconv::CairoSink(format, options, out, warnings);
}

// LoadPart compares version and size only, so a layout change that keeps the size needs a new
// kPartVersion.
constexpr wpgconv::RasterPart kEntry{{wpgconv::kPartVersion, sizeof(wpgconv::RasterPart)},
                                     &MakeSink};

}  // namespace

extern "C" __attribute__((visibility("default"))) const wpgconv::PartHeader* wpgconv_cairo_part() {
  // The header is RasterPart's first member, which lets LoadPartEntry cast this pointer back.
  return &kEntry.header;
}
