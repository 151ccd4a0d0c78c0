/*
 * Turns a stream of page items into a PNG or a PDF through cairo. The first page call sizes the
 * page and opens its surface, and items then go either to one renderer or to bands. For a PDF, the
 * bytes recorded after each item decide when a slice ends and a fresh context and renderer take
 * over. If opening the page or changing the slice fails, there is no page: later items are
 * ignored, and the failure comes out at the end, when the sink is finished.
 */
#include "cairo_renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "bands.h"
#include "bitmap.h"
#include "cairo_handles.h"
#include "page_png.h"
#include "pdf_slices.h"
#include "renderer.h"

namespace wpgconv {

namespace {}  // namespace

// Has either pdf or surface, and either renderer or bands. Members are destroyed in reverse order,
// so whatever draws goes before the context, and the context before the surface under it.
struct CairoSink::Page {
  // A PDF page's slices come before the context that draws into the slice being drawn.
  std::unique_ptr<PdfSlices> pdf;
  Surface surface;  // a PNG page's
  Context cr;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Bands> bands;  // a PNG page drawn in bands, in place of cr and renderer
  const Scene* scene = nullptr;
  double scale_x = 1, scale_y = 1;
  cairo_surface_t* target() const { return pdf ? pdf->surface() : surface.get(); }
};

CairoSink::CairoSink(RasterFormat format, const RenderOptions& options, wpgkit::Output& out,
                     std::vector<std::string>& warnings)
    : format_(format), options_(options), out_(out), warnings_(warnings) {}

CairoSink::~CairoSink() = default;

bool CairoSink::Open(const Scene& scene, const Bitmap* page_bitmap) {
  // A drawing's page is its header's size in drawing units, at the resolution asked for (in a
  // PDF, in points); a bitmap's page is its pixels, one unit each (in a PDF, a point each).
  const bool drawing = page_bitmap == nullptr;
  const double units_w = drawing ? scene.width : page_bitmap->width;
  const double units_h = drawing ? scene.height : page_bitmap->height;
  // An empty side counts as one unit, so that the sizes and the pixel total below stay above zero.
  const double page_w = std::max(units_w, 1.0), page_h = std::max(units_h, 1.0);
  const double base = !drawing                        ? 1.0
                      : format_ == RasterFormat::kPdf ? kPointsPerInch / kUnitsPerInch
                                                      : options_.Dpi() / kUnitsPerInch;
  const PageStretch stretch = drawing
                                  ? StretchOf(scene, options_)
                                  : StretchFrom(page_bitmap->width, page_bitmap->height, options_);
  double scale_x = base * stretch.x, scale_y = base * stretch.y;
  bool reduced = false;
  if (format_ == RasterFormat::kPng) {
    const double total = std::ceil(page_w * scale_x) * std::ceil(page_h * scale_y);
    if (total > double(options_.limits.max_pixels)) {
      // Both sides shrink by the same factor, so it is the square root of the ratio of areas;
      // 0.999 leaves room for rounding up. With a limit of 1,000,000, a page of 2000 by 2000 gets
      // 0.5 * 0.999 = 0.4995 and becomes 999 by 999.
      const double reduce = std::sqrt(double(options_.limits.max_pixels) / total) * 0.999;
      scale_x *= reduce;
      scale_y *= reduce;
      reduced = true;
      warnings_.push_back("the page is over the limit of " +
                          std::to_string(options_.limits.max_pixels) +
                          " pixels; rendered at a lower resolution");
    }
  }
  // A requested width or height is met exactly, unless the limit has reduced the page; the
  // other side is rounded up, past the error of the division that kept the aspect ratio.
  auto side = [reduced](double exact, uint32_t requested) {
    // An exact side of 300.0000001 gives 300, one of 300.2 gives 301, and none is less than 1.
    return requested > 0 && !reduced ? int(requested) : std::max(1, int(std::ceil(exact - 1e-6)));
  };
  const RequestedSides sides = RequestedSidesOf(page_w, page_h, options_);
  const int width_px = side(page_w * scale_x, sides.width);
  const int height_px = side(page_h * scale_y, sides.height);

  auto page = std::make_unique<Page>();
  page->scene = &scene;
  page->scale_x = scale_x;
  page->scale_y = scale_y;
  if (format_ == RasterFormat::kPng) {
    page->surface.reset(cairo_image_surface_create(
        options_.transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_px, height_px));
  } else {
    // A PDF page keeps its fractional size; the whole-pixel sides are for the PNG surface and the
    // band count.
    page->pdf = std::make_unique<PdfSlices>(out_, page_w * scale_x, page_h * scale_y,
                                            options_.pdf_slice_bytes);
  }
  if (cairo_surface_status(page->target()) != CAIRO_STATUS_SUCCESS) {
    error_ = std::string("cannot create the output surface: ") +
             cairo_status_to_string(cairo_surface_status(page->target()));
    return false;
  }
  // BitmapPage uses the renderer without checking for it, so a bitmap's page must stay at one
  // band, whatever the options ask for. So must a PDF, whose slices follow one another through a
  // single context.
  const int bands = format_ != RasterFormat::kPng || !drawing ? 1
                    : options_.bands > 0                      ? options_.bands
                                                              : BandCount(height_px);
  if (bands > 1) {
    page->bands = std::make_unique<Bands>(page->surface.get(), bands, scale_x, scale_y, scene,
                                          options_.limits, options_.transparent, text_);
  } else {
    OpenContext(*page);
    // Called here and not in OpenContext, which also runs for each later PDF slice: the background
    // belongs to the page once.
    if (drawing) page->renderer->Page(options_.transparent);
  }
  page_ = std::move(page);
  return true;
}

void CairoSink::OpenContext(Page& page) {
  page.cr.reset(cairo_create(page.target()));
  PrepareContext(page.cr.get(), page.scale_x, page.scale_y);
  page.renderer = std::make_unique<Renderer>(
      *page.scene, page.cr.get(), format_ == RasterFormat::kPng, warnings_, options_.limits, text_);
}

void CairoSink::DropContext(Page& page) {
  // The count goes with the renderer, so it is added up first. A page in bands has no renderer
  // here, and its count comes from Bands::Finish.
  if (page.renderer) missing_glyphs_ += page.renderer->missing_glyphs();
  page.renderer.reset();
  page.cr.reset();
}

void CairoSink::Recorded(uint64_t bytes) {
  if (page_ == nullptr || !page_->pdf || !page_->pdf->Full(bytes)) return;
  // The slice is full: it goes out, and the next one starts where it ended.
  Page& page = *page_;
  // The context draws into the slice that is ending, so it must be gone before Next, and a new one
  // can be opened only after it.
  DropContext(page);
  if (!page.pdf->Next(error_)) {
    page_.reset();
    return;
  }
  OpenContext(page);
}

void CairoSink::BeginPage(const Scene& scene) {
  if (page_ == nullptr) Open(scene, nullptr);
}

void CairoSink::OnShape(const Shape& shape) {
  if (page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawShape(shape);
    // Counted after drawing, so a slice ends between items and not inside one. This call may
    // replace the renderer or reset page_, so neither may be used after it.
    Recorded(RecordedBytes(shape));
    return;
  }
  page_->bands->AddShape(shape);
}

void CairoSink::OnText(const TextRun& run) {
  if (page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawText(run);
    Recorded(RecordedBytes(run));
    return;
  }
  page_->bands->AddText(run);
}

void CairoSink::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  if (page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawImage(bitmap, image);
    Recorded(RecordedBytes(bitmap));
    return;
  }
  page_->bands->AddImage(image, bitmap);
}

void CairoSink::BitmapPage(const Scene& scene, const Bitmap& bitmap) {
  if (page_ == nullptr && Open(scene, &bitmap)) page_->renderer->PageBitmap(bitmap);
}

bool CairoSink::Finish(std::string& error) {
  if (page_ == nullptr) {
    error = error_.empty() ? "nothing was drawn" : error_;
    return false;
  }
  // Taking the page out leaves page_ null, so the page ends once, and it is released on every
  // return below.
  const std::unique_ptr<Page> page = std::move(page_);
  cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
  if (page->bands) {
    missing_glyphs_ += page->bands->Finish(warnings_);
    // The status must be read after the bands have finished and before they are destroyed.
    drawn = page->bands->status();
    page->bands.reset();
    // The bands drew into the page's pixels behind its back.
    cairo_surface_mark_dirty(page->surface.get());
  } else {
    // A cairo context keeps its first error and ignores later drawing, so one check here covers
    // all the calls made on it.
    drawn = cairo_status(page->cr.get());
  }
  if (drawn != CAIRO_STATUS_SUCCESS) {
    error = std::string("rendering failed: ") + cairo_status_to_string(drawn);
    return false;
  }
  if (!text_.error().empty()) {
    error = text_.error();
    return false;
  }
  // Adds the last renderer's missing glyphs before they are reported below, and releases the
  // context before the surface is written or the last slice ended.
  DropContext(*page);
  if (format_ == RasterFormat::kPng) {
    cairo_surface_flush(page->surface.get());
    const cairo_status_t s = WritePagePng(page->surface.get(), out_);
    if (s != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot write the PNG: ") + cairo_status_to_string(s);
      return false;
    }
  } else if (!page->pdf->Finish(error)) {
    return false;
  }
  for (std::string& w : text_.FontWarnings()) warnings_.push_back(std::move(w));
  if (missing_glyphs_ > 0) {
    warnings_.push_back(std::to_string(missing_glyphs_) +
                        " characters have no glyph in the installed fonts");
  }
  return true;
}

bool RenderCairo(const Scene& scene, RasterFormat format, const RenderOptions& options,
                 std::vector<uint8_t>& out, std::vector<std::string>& warnings,
                 std::string& error) {
  out.clear();
  wpgkit::MemoryOutput output(out);
  CairoSink sink(format, options, output, warnings);
  // Nothing is checked after the replay, because the sink holds on to a failure until Finish.
  ReplayPage(scene, sink, options,
             format == RasterFormat::kPng ? PixelPages::kCovering : PixelPages::kSizedInPixels);
  return sink.Finish(error);
}

}  // namespace wpgconv
