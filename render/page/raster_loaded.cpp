// The cairo part, loaded beside the module that asks for it when a PNG or PDF is written.
#include "raster_part.h"

namespace wpgconv {

std::unique_ptr<RasterSink> NewRasterSink(RasterFormat format, const RenderOptions& options,
                                          wpgkit::Output& out, std::vector<std::string>& warnings,
                                          std::string& error) {
  const auto* part = LoadPartEntry<RasterPart>(kRasterPartFile, kRasterPartSymbol, error);
  if (part == nullptr) return nullptr;
  return std::unique_ptr<RasterSink>(part->make(format, options, out, warnings));
}

}  // namespace wpgconv
