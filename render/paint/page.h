// The output page: how it is asked for (resolution, zoom, size in pixels, background, limits),
// how much it is stretched from its own size, and which drawings are shown as their one bitmap
// at its own pixels, the same for every output format.
#ifndef WPGCONV_PAGE_H
#define WPGCONV_PAGE_H

#include <cstdint>
#include <memory>
#include <optional>

#include "paint.h"
#include "scene.h"
#include "scene_sink.h"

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
  uint32_t fit = 0;  // the page's longer side in pixels, the aspect ratio kept; 0: not asked
  std::optional<uint32_t> background;  // page colour in place of the drawing's background
  // Horizontal bands a PNG page is drawn in, side by side: 0 for as many as its height asks
  // for, 1 for one surface.
  int bands = 0;
  // What a PDF page's slice holds before the next one starts, by cairo's recording of it, in
  // bytes; 0 for the default.
  uint64_t pdf_slice_bytes = 0;
  double Dpi() const { return dpi > 0 ? dpi : kDefaultDpi; }
};

// The sides of the page in pixels that the options ask for, from the page's own size: the
// width and the height given, or for a fit its longer side (the width when they are equal); 0
// for a side that follows from the other.
struct RequestedSides {
  uint32_t width = 0, height = 0;
};
RequestedSides RequestedSidesOf(double own_w, double own_h, const RenderOptions& options);

// How much the page is stretched from its own size (a drawing's size at `dpi`, a bitmap's
// pixels) along x and y: by the zoom, or to the requested sides, where one alone keeps the
// aspect ratio.
PageStretch StretchOf(const Scene& scene, const RenderOptions& options);
// The same for a page whose own size is `own_w` x `own_h` pixels.
PageStretch StretchFrom(double own_w, double own_h, const RenderOptions& options);

// Which drawings that are one bitmap are shown as that bitmap at its own pixels, in place of
// their page: in a PNG, every drawing whose only item is a bitmap covering its page; in SVG and
// PDF, whose pages have a size of their own, only those whose header gives the page in the
// bitmap's pixels, as image tools write them. A drawing whose header gives no page at all is
// shown as its one bitmap in every format.
enum class PixelPages { kCovering, kSizedInPixels };

// Stands in front of a page writer at its default resolution, holding the page and the
// drawing's first item back until a second item or the end of the drawing says whether the
// drawing is one bitmap shown at its own pixels; the writer then has that bitmap as its page.
class PixelPageHold : public SceneSink {
 public:
  PixelPageHold(PageWriter& writer, PixelPages rule);
  ~PixelPageHold() override;
  void BeginPage(const Scene& scene) override;
  void OnShape(const Shape& shape) override;
  void OnText(const TextRun& run) override;
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;
  // The drawing has ended: a page still held goes to the writer, as the bitmap's or as the
  // drawing's with the one item kept.
  void Release();

 private:
  struct Held;
  // Keeps the first item back while the page is held; false for the second, which lets the
  // page and the first item go on before it.
  bool Hold(Item item, const Bitmap* bitmap);
  void Pass(const Item& item, const Bitmap& bitmap);

  PageWriter& writer_;
  PixelPages rule_;
  const Scene* scene_ = nullptr;  // the page held, until it goes on
  std::unique_ptr<Held> held_;
};

// Whether a writer's drawing may be shown as its one bitmap: at the default resolution only,
// since a resolution asked for is the drawing's.
inline bool ShowsPixelPages(const RenderOptions& options) {
  return options.dpi <= 0;
}

// Hands a collected scene to a page writer as a conversion does: a bitmap stream as its own
// bitmap's page, a drawing through a PixelPageHold where the options let it be its bitmap.
void ReplayPage(const Scene& scene, PageWriter& writer, const RenderOptions& options,
                PixelPages rule);

}  // namespace wpgconv

#endif
