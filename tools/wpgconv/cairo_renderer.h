// Draws a drawing with cairo into PNG or PDF while its items come.
#ifndef WPGCONV_CAIRO_RENDERER_H
#define WPGCONV_CAIRO_RENDERER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "output.h"
#include "paint.h"
#include "scene.h"
#include "text_layout.h"

namespace wpgconv {

// PNG pixels per inch unless the options say otherwise.
inline constexpr double kDefaultDpi = 96;

struct RenderOptions {
  // PNG pixels per inch; 0 for the default: kDefaultDpi, or the bitmap's own pixels for a
  // drawing that is one bitmap covering its page.
  double dpi = 0;
  bool transparent = false;  // no page background
  Limits limits;
  double zoom = 1;     // scale of the whole page
  uint32_t width = 0;  // the page's width in pixels; 0: from its height or its own size
  uint32_t height = 0;
  std::optional<uint32_t> background;  // page colour in place of the drawing's background
  // Horizontal bands a PNG page is drawn in, side by side: 0 for as many as its height asks
  // for, 1 for one surface.
  int bands = 0;
  // What a PDF page's slice holds before the next one starts, by cairo's recording of it, in
  // bytes; 0 for the default.
  uint64_t pdf_slice_bytes = 0;
  double Dpi() const { return dpi > 0 ? dpi : kDefaultDpi; }
};

// How much the page is stretched from its own size (a drawing's size at `dpi`, a bitmap's
// pixels) along x and y: by the zoom, or to the requested width and height, where one alone
// keeps the aspect ratio.
PageStretch StretchOf(const Scene& scene, const RenderOptions& options);
// The same for a page whose own size is `own_w` x `own_h` pixels.
PageStretch StretchFrom(double own_w, double own_h, const RenderOptions& options);

enum class RasterFormat { kPng, kPdf };

// A page surface that each item is drawn into as it comes; warnings about what was reduced or
// skipped are appended to `warnings`. The PNG is written when the page is finished; a PDF
// goes to the output as its slices end.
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
  struct Held;
  // The page's surface; `pixels`, the size of a drawing that is one bitmap.
  bool Open(const Scene& scene, std::optional<std::pair<uint32_t, uint32_t>> pixels);
  void OpenContext(Page& page);
  // A PDF page's slices: a new document for the next one, and the end of the one drawn, which
  // joins the others.
  void OpenPdfSlice(Page& page);
  bool EndPdfSlice(Page& page, std::string& error);
  // Counts what cairo holds of the item just drawn, and ends the PDF slice when it is full.
  void Recorded(uint64_t bytes);
  // Keeps the first item back while the page waits for it; true when `item` is kept.
  bool Hold(Item item, const Bitmap* bitmap);
  // Opens the waiting page, sized by the one item kept, and draws it.
  void ReleaseHeld();
  void Draw(const Item& item, const Bitmap& bitmap);

  RasterFormat format_;
  RenderOptions options_;
  Output& out_;
  std::vector<std::string>& warnings_;
  std::unique_ptr<TextSetter> text_;  // of the page's renderers, one after the other
  std::unique_ptr<Page> page_;
  const Scene* held_scene_ = nullptr;  // the page waiting for its first items
  std::unique_ptr<Held> held_;
  int missing_glyphs_ = 0;
  std::string error_;  // the failure of opening the page
};

// Renders a collected scene into bytes.
bool RenderCairo(const Scene& scene, RasterFormat format, const RenderOptions& options,
                 std::vector<uint8_t>& out, std::vector<std::string>& warnings, std::string& error);

}  // namespace wpgconv

#endif
