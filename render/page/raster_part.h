// The cairo part's entry, as the shared object libwpgconv_cairo.so exports it.
#ifndef WPGCONV_RASTER_PART_H
#define WPGCONV_RASTER_PART_H

#include "part_loader.h"
#include "raster_sink.h"

namespace wpgconv {

struct RasterPart {
  PartHeader header;
  // A new page writer, owned by the caller.
  RasterSink* (*make)(RasterFormat format, const RenderOptions& options, wpgkit::Output& out,
                      std::vector<std::string>& warnings);
};

inline constexpr const char* kRasterPartFile = "libwpgconv_cairo.so";
inline constexpr const char* kRasterPartSymbol = "wpgconv_cairo_part";

}  // namespace wpgconv

#endif
