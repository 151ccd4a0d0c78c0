// Draws a drawing with cairo into PNG or PDF while its items come.
#ifndef WPGCONV_CAIRO_RENDERER_H
#define WPGCONV_CAIRO_RENDERER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output.h"
#include "scene.h"

namespace wpgconv {

struct RenderOptions {
  double dpi = 96;           // PNG pixels per inch
  bool transparent = false;  // no page background
  Limits limits;
  // Horizontal bands a PNG page is drawn in, side by side: 0 for as many as its height asks
  // for, 1 for one surface.
  int bands = 0;
  // What a PDF page's slice holds before the next one starts, by cairo's recording of it, in
  // bytes; 0 for the default.
  uint64_t pdf_slice_bytes = 0;
};

enum class RasterFormat { kPng, kPdf };

// A page surface that each item is drawn into as it comes; warnings about what was reduced or
// skipped are appended to `warnings`. The PNG is written when the page is finished; a PDF
// goes to the output as cairo writes it.
class CairoSink : public SceneSink {
 public:
  CairoSink(RasterFormat format, const RenderOptions& options, Output& out,
            std::vector<std::string>& warnings);
  ~CairoSink() override;
  CairoSink(const CairoSink&) = delete;
  CairoSink& operator=(const CairoSink&) = delete;

  // A drawing's page: the surface at the header's size, and the background.
  void BeginPage(const Scene& scene) override;
  void OnShape(const Shape& shape) override;
  void OnText(const TextRun& run) override;
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;
  // A bitmap stream's page: the bitmap, one unit per pixel.
  void BitmapPage(const Scene& scene);
  // Ends the page: writes the PNG or finishes the PDF. False, with `error`, on a failure.
  bool Finish(std::string& error);

 private:
  struct Page;
  bool Open(const Scene& scene);
  // A PDF page's slices: a new document for the next one, and the end of the one drawn, which
  // joins the others.
  void OpenPdfSlice(Page& page);
  bool EndPdfSlice(Page& page, std::string& error);
  // Counts what cairo holds of the item just drawn, and ends the PDF slice when it is full.
  void Recorded(uint64_t bytes);

  RasterFormat format_;
  RenderOptions options_;
  Output& out_;
  std::vector<std::string>& warnings_;
  std::unique_ptr<Page> page_;
  std::string error_;  // the failure of opening the page
};

// Renders a collected scene into bytes.
bool RenderCairo(const Scene& scene, RasterFormat format, const RenderOptions& options,
                 std::vector<uint8_t>& out, std::vector<std::string>& warnings, std::string& error);

}  // namespace wpgconv

#endif
