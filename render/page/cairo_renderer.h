// The cairo page writer: a page surface that each item is drawn into as it comes, by one
// renderer or by bands side by side for a PNG, through slices for a PDF. The PNG is written
// when the page is finished; a PDF goes to the output as its slices end.
#ifndef WPGCONV_CAIRO_RENDERER_H
#define WPGCONV_CAIRO_RENDERER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page.h"
#include "raster_sink.h"
#include "scene.h"
#include "text_layout.h"
#include "wpgkit/output.h"

namespace wpgconv {

class CairoSink : public RasterSink {
 public:
  CairoSink(RasterFormat format, const RenderOptions& options, wpgkit::Output& out,
            std::vector<std::string>& warnings);
  ~CairoSink() override;
  CairoSink(const CairoSink&) = delete;
  CairoSink& operator=(const CairoSink&) = delete;

  // A drawing's page: the surface at the header's size, and the background.
  void BeginPage(const Scene& scene) override;
  void OnShape(const Shape& shape) override;
  void OnText(const TextRun& run) override;
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;
  void BitmapPage(const Scene& scene, const Bitmap& bitmap) override;
  bool Finish(std::string& error) override;

 private:
  struct Page;
  // The page's surface: the drawing's, or that of the bitmap that is the page.
  bool Open(const Scene& scene, const Bitmap* page_bitmap);
  void OpenContext(Page& page);
  // Lets go of the page's context and renderer, counting what the renderer could not draw.
  void DropContext(Page& page);
  // Counts what cairo holds of the item just drawn, and ends the PDF slice when it is full.
  void Recorded(uint64_t bytes);

  RasterFormat format_;
  RenderOptions options_;
  wpgkit::Output& out_;
  std::vector<std::string>& warnings_;
  // The one text setter of every renderer of the page, its slices and bands included. It
  // comes before the page, which uses it.
  TextSetterSlot text_;
  std::unique_ptr<Page> page_;
  int missing_glyphs_ = 0;
  std::string error_;  // the failure of opening the page
};

// Renders a collected scene into bytes.
bool RenderCairo(const Scene& scene, RasterFormat format, const RenderOptions& options,
                 std::vector<uint8_t>& out, std::vector<std::string>& warnings, std::string& error);

}  // namespace wpgconv

#endif
