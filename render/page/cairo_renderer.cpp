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

namespace {

// A bitmap covers the page when its placement reaches the page's edges within this fraction
// of the page's size.
constexpr double kCoverSlack = 0.01;

// The pixel size of the one bitmap that makes up a drawing: a drawing whose only item is a
// bitmap covering its page, unturned.
std::optional<std::pair<uint32_t, uint32_t>> OnlyBitmapPixels(const Scene& scene,
                                                              const ImageItem& image,
                                                              const Bitmap& b) {
  if (!b.usable() || !image.transform.identity() || !image.orientation.identity()) {
    return std::nullopt;
  }
  const double slack_x = scene.width * kCoverSlack, slack_y = scene.height * kCoverSlack;
  const bool covers = image.top_left.x <= slack_x && image.top_left.y <= slack_y &&
                      image.top_left.x + image.width >= scene.width - slack_x &&
                      image.top_left.y + image.height >= scene.height - slack_y;
  if (!covers) return std::nullopt;
  return std::pair{b.width, b.height};
}

}  // namespace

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

// The first item of a PNG whose size may be the pixels of its only bitmap, kept back until a
// second item or the end of the drawing says whether it is that bitmap.
struct CairoSink::Held {
  Item item;
  Bitmap bitmap;
};

CairoSink::CairoSink(RasterFormat format, const RenderOptions& options, wpgkit::Output& out,
                     std::vector<std::string>& warnings)
    : format_(format), options_(options), out_(out), warnings_(warnings) {}

CairoSink::~CairoSink() = default;

bool CairoSink::Open(const Scene& scene, std::optional<std::pair<uint32_t, uint32_t>> pixels) {
  // A drawing's page is its header's size in drawing units; a bitmap's page is its pixels,
  // one unit each.
  const bool drawing = scene.drawing;
  const double units_w = drawing ? scene.width : scene.own_bitmap.width;
  const double units_h = drawing ? scene.height : scene.own_bitmap.height;
  const double page_w = std::max(units_w, 1.0), page_h = std::max(units_h, 1.0);
  double base_x = drawing ? options_.Dpi() / kUnitsPerInch : 1.0, base_y = base_x;
  PageStretch stretch = StretchOf(scene, options_);
  if (format_ == RasterFormat::kPdf) {
    base_x = base_y = drawing ? kPointsPerInch / kUnitsPerInch : 1.0;
  } else if (pixels) {
    // A drawing that is one bitmap is shown at the bitmap's own pixels, stretched from them.
    base_x = pixels->first / page_w;
    base_y = pixels->second / page_h;
    stretch = StretchFrom(pixels->first, pixels->second, options_);
  }
  double scale_x = base_x * stretch.x, scale_y = base_y * stretch.y;
  bool reduced = false;
  if (format_ == RasterFormat::kPng) {
    const double total = std::ceil(page_w * scale_x) * std::ceil(page_h * scale_y);
    if (total > double(options_.limits.max_pixels)) {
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
    return requested > 0 && !reduced ? int(requested) : std::max(1, int(std::ceil(exact - 1e-6)));
  };
  const int width_px = side(page_w * scale_x, options_.width);
  const int height_px = side(page_h * scale_y, options_.height);

  auto page = std::make_unique<Page>();
  page->scene = &scene;
  page->scale_x = scale_x;
  page->scale_y = scale_y;
  if (format_ == RasterFormat::kPng) {
    page->surface.reset(cairo_image_surface_create(
        options_.transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_px, height_px));
  } else {
    page->pdf = std::make_unique<PdfSlices>(out_, page_w * scale_x, page_h * scale_y,
                                            options_.pdf_slice_bytes);
  }
  if (cairo_surface_status(page->target()) != CAIRO_STATUS_SUCCESS) {
    error_ = std::string("cannot create the output surface: ") +
             cairo_status_to_string(cairo_surface_status(page->target()));
    return false;
  }
  const int bands = format_ != RasterFormat::kPng || !drawing ? 1
                    : options_.bands > 0                      ? options_.bands
                                                              : BandCount(height_px);
  if (bands > 1) {
    page->bands = std::make_unique<Bands>(page->surface.get(), bands, scale_x, scale_y, scene,
                                          options_.limits, options_.transparent, text_);
  } else {
    OpenContext(*page);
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
  if (page.renderer) missing_glyphs_ += page.renderer->missing_glyphs();
  page.renderer.reset();
  page.cr.reset();
}

void CairoSink::Recorded(uint64_t bytes) {
  if (page_ == nullptr || !page_->pdf || !page_->pdf->Full(bytes)) return;
  // The slice is full: it goes out, and the next one starts where it ended.
  Page& page = *page_;
  DropContext(page);
  if (!page.pdf->Next(error_)) {
    page_.reset();
    return;
  }
  OpenContext(page);
}

void CairoSink::BeginPage(const Scene& scene) {
  if (page_ != nullptr || held_scene_ != nullptr) return;
  // A PNG at its default resolution waits for its first item: a drawing that is one bitmap
  // covering its page is shown at the bitmap's pixels.
  if (format_ == RasterFormat::kPng && options_.dpi <= 0) {
    held_scene_ = &scene;
    return;
  }
  Open(scene, std::nullopt);
}

bool CairoSink::Hold(Item item, const Bitmap* bitmap) {
  if (held_ == nullptr) {
    held_ = std::make_unique<Held>(Held{std::move(item), bitmap ? *bitmap : Bitmap{}});
    return true;
  }
  // A second item: the page is the drawing's, and the first item is drawn before this one.
  const Scene& scene = *held_scene_;
  held_scene_ = nullptr;
  const std::unique_ptr<Held> first = std::move(held_);
  if (Open(scene, std::nullopt)) Draw(first->item, first->bitmap);
  return false;
}

void CairoSink::ReleaseHeld() {
  if (held_scene_ == nullptr) return;
  const Scene& scene = *held_scene_;
  held_scene_ = nullptr;
  const std::unique_ptr<Held> first = std::move(held_);
  std::optional<std::pair<uint32_t, uint32_t>> pixels;
  if (first) {
    if (const auto* image = std::get_if<ImageItem>(&first->item)) {
      pixels = OnlyBitmapPixels(scene, *image, first->bitmap);
    }
  }
  if (Open(scene, pixels) && first) Draw(first->item, first->bitmap);
}

void CairoSink::Draw(const Item& item, const Bitmap& bitmap) {
  if (const auto* s = std::get_if<Shape>(&item)) OnShape(*s);
  if (const auto* t = std::get_if<TextRun>(&item)) OnText(*t);
  if (const auto* i = std::get_if<ImageItem>(&item)) OnImage(*i, bitmap);
}

void CairoSink::OnShape(const Shape& shape) {
  if ((held_scene_ != nullptr && Hold(shape, nullptr)) || page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawShape(shape);
    Recorded(RecordedBytes(shape));
    return;
  }
  page_->bands->AddShape(shape);
}

void CairoSink::OnText(const TextRun& run) {
  if ((held_scene_ != nullptr && Hold(run, nullptr)) || page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawText(run);
    Recorded(RecordedBytes(run));
    return;
  }
  page_->bands->AddText(run);
}

void CairoSink::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  if ((held_scene_ != nullptr && Hold(image, &bitmap)) || page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawImage(bitmap, image);
    Recorded(RecordedBytes(bitmap));
    return;
  }
  page_->bands->AddImage(image, bitmap);
}

void CairoSink::BitmapPage(const Scene& scene) {
  if (page_ == nullptr && Open(scene, std::nullopt)) page_->renderer->OwnBitmap();
}

bool CairoSink::Finish(std::string& error) {
  ReleaseHeld();
  if (page_ == nullptr) {
    error = error_.empty() ? "nothing was drawn" : error_;
    return false;
  }
  const std::unique_ptr<Page> page = std::move(page_);
  cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
  if (page->bands) {
    missing_glyphs_ += page->bands->Finish(warnings_);
    drawn = page->bands->status();
    page->bands.reset();
    // The bands drew into the page's pixels behind its back.
    cairo_surface_mark_dirty(page->surface.get());
  } else {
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
  if (scene.drawing) {
    Replay(scene, sink);
  } else {
    sink.BitmapPage(scene);
  }
  return sink.Finish(error);
}

}  // namespace wpgconv
