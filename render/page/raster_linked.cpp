// The cairo part linked into the program, for the tests and the fuzz targets.
#include "cairo_renderer.h"

namespace wpgconv {

std::unique_ptr<RasterSink> NewRasterSink(RasterFormat format, const RenderOptions& options,
                                          wpgkit::Output& out, std::vector<std::string>& warnings,
                                          std::string&) {
  return std::make_unique<CairoSink>(format, options, out, warnings);
}

}  // namespace wpgconv
