// The page writer of PNG and PDF, as the rest of the library sees it: a sink that draws each
// item into the page as it comes. It is a part of its own (libwpgconv_cairo.so with cairo and
// qpdf), loaded only for a PNG or PDF output.
#ifndef WPGCONV_RASTER_SINK_H
#define WPGCONV_RASTER_SINK_H

#include <memory>
#include <string>
#include <vector>

#include "page.h"
#include "scene.h"
#include "scene_sink.h"
#include "wpgkit/output.h"

namespace wpgconv {

enum class RasterFormat { kPng, kPdf };

class RasterSink : public PageWriter {
 public:
  // Ends the page: writes the PNG or finishes the PDF. False, with `error`, on a failure.
  virtual bool Finish(std::string& error) = 0;
};

// A page writer whose warnings about what was reduced or skipped are appended to `warnings`;
// nullptr, with the reason in `error`, when the cairo part cannot be had.
std::unique_ptr<RasterSink> NewRasterSink(RasterFormat format, const RenderOptions& options,
                                          wpgkit::Output& out, std::vector<std::string>& warnings,
                                          std::string& error);

}  // namespace wpgconv

#endif
