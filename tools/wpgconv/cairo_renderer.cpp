#include "cairo_renderer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

#include "bitmap.h"
#include "paint.h"
#include "text_layout.h"

namespace wpgconv {

namespace {

constexpr double kUnitsPerInch = 1200;
constexpr double kPointsPerInch = 72;
// Embedded bitmaps in a PDF are kept at up to this resolution of their placement.
constexpr double kPdfImageDpi = 300;
// A bitmap covers the page when its placement reaches the page's edges within this fraction
// of the page's size.
constexpr double kCoverSlack = 0.01;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       ((c >> 16) & 0xFF) / 255.0);
}

uint32_t Argb(uint32_t c) {
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

cairo_matrix_t Matrix(const Affine& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
  return m;
}

// Glyphs placed and shaped as the drawing sizes them, not fitted to whole pixels, as SVG
// renderers place them.
void UnhintedText(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

class Renderer {
 public:
  // `pixels`: the output is made of pixels (PNG), not points (PDF).
  Renderer(const Scene& scene, cairo_t* cr, bool pixels, std::vector<std::string>& warnings,
           const Limits& limits)
      : scene_(scene), cr_(cr), pixels_(pixels), warnings_(warnings), limits_(limits) {}

  void Page(bool transparent);
  void Items();
  int missing_glyphs() const { return missing_glyphs_; }
  void OwnBitmap();

 private:
  void SourceForFill(const Fill& fill, const Bounds& bounds);
  // The thinnest visible line in the current units: a pixel of a PNG, a pixel at 96 per inch
  // in a PDF, as in SVG.
  double Hairline() const;
  void Stroke(const VwPen& pen);
  bool ShapePath(const Shape& s);
  void DrawShape(const Shape& s);
  void DrawText(const TextRun& run);
  void DrawImage(const Bitmap& bitmap, const ImageItem& image);
  void EllipsePath(double cx, double cy, double rx, double ry, double from, double to);

  const Scene& scene_;
  cairo_t* cr_;
  bool pixels_;
  std::vector<std::string>& warnings_;
  Limits limits_;
  TextSetter text_setter_;
  int missing_glyphs_ = 0;
};

void Renderer::SourceForFill(const Fill& f, const Bounds& bounds) {
  if (f.kind == FillKind::kSolid) {
    SetColour(cr_, f.colour);
    return;
  }
  if (f.kind == FillKind::kPattern) {
    Surface cell(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
    cairo_surface_flush(cell.get());
    auto* data = cairo_image_surface_get_data(cell.get());
    const int stride = cairo_image_surface_get_stride(cell.get());
    for (int row = 0; row < 8; ++row) {
      auto* pixels = reinterpret_cast<uint32_t*>(data + row * stride);
      for (int col = 0; col < 8; ++col) {
        pixels[col] = Argb(PatternBit(f.pattern, row, col) ? f.colour : f.back);
      }
    }
    cairo_surface_mark_dirty(cell.get());
    PatternPtr p(cairo_pattern_create_for_surface(cell.get()));
    cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p.get(), CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 8 / kPatternCell, 8 / kPatternCell);
    cairo_pattern_set_matrix(p.get(), &m);
    cairo_set_source(cr_, p.get());
    return;
  }
  const GradientGeometry g = GradientOver(f, bounds);
  PatternPtr p(f.kind == FillKind::kLinearGradient
                   ? cairo_pattern_create_linear(g.from.x, g.from.y, g.to.x, g.to.y)
                   : cairo_pattern_create_radial(g.centre.x, g.centre.y, 0, g.centre.x, g.centre.y,
                                                 g.radius));
  auto stop = [&](double at, uint32_t c) {
    cairo_pattern_add_color_stop_rgb(p.get(), at, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                     ((c >> 16) & 0xFF) / 255.0);
  };
  stop(0, f.colour);
  stop(1, f.back);
  cairo_set_source(cr_, p.get());
}

double Renderer::Hairline() const {
  if (!pixels_) return kThinLine;
  double dx = 1, dy = 0;
  cairo_device_to_user_distance(cr_, &dx, &dy);
  return std::hypot(dx, dy);
}

void Renderer::Stroke(const VwPen& pen) {
  if (!PenVisible(pen)) return;
  SetColour(cr_, pen.colour & VW_COLOUR_MASK);
  double width = std::abs(double(pen.width_x));
  if (width == 0) width = Hairline();
  cairo_set_line_width(cr_, width);
  const std::vector<double> dashes = DashPattern(pen);
  cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
  cairo_stroke_preserve(cr_);
}

void Renderer::EllipsePath(double cx, double cy, double rx, double ry, double from, double to) {
  // Counter-clockwise as the drawing sees it is the decreasing angle on the page.
  cairo_save(cr_);
  cairo_translate(cr_, cx, cy);
  cairo_scale(cr_, rx, ry);
  cairo_arc_negative(cr_, 0, 0, 1, -from * std::numbers::pi / 180, -to * std::numbers::pi / 180);
  cairo_restore(cr_);
}

bool Renderer::ShapePath(const Shape& s) {
  const double cx = (s.box_min.x + s.box_max.x) / 2, cy = (s.box_min.y + s.box_max.y) / 2;
  const double rx = (s.box_max.x - s.box_min.x) / 2, ry = (s.box_max.y - s.box_min.y) / 2;
  switch (s.kind) {
    case ShapeKind::kEllipse:
    case ShapeKind::kArc:
    case ShapeKind::kChord:
    case ShapeKind::kPie: {
      if (rx <= 0 || ry <= 0) {
        cairo_move_to(cr_, s.box_min.x, s.box_min.y);
        cairo_line_to(cr_, s.box_max.x, s.box_max.y);
        return true;
      }
      if (s.kind == ShapeKind::kEllipse) {
        cairo_new_sub_path(cr_);
        EllipsePath(cx, cy, rx, ry, 0, 360);
        cairo_close_path(cr_);
        return true;
      }
      const double sweep = ArcSweep(s.start, s.end);
      if (s.kind == ShapeKind::kPie) cairo_move_to(cr_, cx, cy);
      EllipsePath(cx, cy, rx, ry, s.start, s.start + sweep);
      if (s.kind != ShapeKind::kArc) cairo_close_path(cr_);
      return true;
    }
    case ShapeKind::kLine:
    case ShapeKind::kPolyline:
    case ShapeKind::kPolygon:
      for (size_t i = 0; i < s.points.size(); ++i) {
        (i == 0 ? cairo_move_to : cairo_line_to)(cr_, s.points[i].x, s.points[i].y);
      }
      if (s.kind == ShapeKind::kPolygon) cairo_close_path(cr_);
      return true;
    case ShapeKind::kRectangle: {
      const Point2 a = s.points[0], b = s.points[1];
      cairo_rectangle(cr_, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                      std::abs(b.y - a.y));
      return true;
    }
    case ShapeKind::kBezier:
    case ShapeKind::kClosedBezier:
      cairo_move_to(cr_, s.points[0].x, s.points[0].y);
      for (size_t i = 1; i + 2 < s.points.size(); i += 3) {
        cairo_curve_to(cr_, s.points[i].x, s.points[i].y, s.points[i + 1].x, s.points[i + 1].y,
                       s.points[i + 2].x, s.points[i + 2].y);
      }
      if (s.kind == ShapeKind::kClosedBezier) cairo_close_path(cr_);
      return true;
    case ShapeKind::kCircleArc: {
      const auto arc = CircleThrough(s.points[0], s.points[1], s.points[2]);
      if (!arc) {
        for (size_t i = 0; i < 3; ++i) {
          (i == 0 ? cairo_move_to : cairo_line_to)(cr_, s.points[i].x, s.points[i].y);
        }
        return true;
      }
      if (arc->clockwise) {
        cairo_arc(cr_, arc->centre.x, arc->centre.y, arc->radius, arc->angle_1,
                  arc->angle_1 + arc->sweep);
      } else {
        cairo_arc_negative(cr_, arc->centre.x, arc->centre.y, arc->radius, arc->angle_1,
                           arc->angle_1 - arc->sweep);
      }
      return true;
    }
  }
  return false;
}

void Renderer::DrawShape(const Shape& s) {
  if (!s.transform.usable()) return;  // the scene says so in a warning
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(s.transform);
  cairo_transform(cr_, &m);
  cairo_new_path(cr_);
  if (ShapePath(s)) {
    const Fill fill = s.filled ? FillOf(scene_, s.style) : Fill{};
    if (fill.kind != FillKind::kNone) {
      SourceForFill(fill, FillBounds(s));
      cairo_fill_preserve(cr_);
    }
    if (s.stroked) Stroke(s.style.pen);
  }
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

void Renderer::DrawText(const TextRun& run) {
  if (!run.transform.usable()) return;
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(run.transform);
  cairo_transform(cr_, &m);
  cairo_translate(cr_, run.position.x, run.position.y);
  cairo_rotate(cr_, -run.angle * std::numbers::pi / 180);
  missing_glyphs_ += text_setter_.Draw(cr_, run).missing_glyphs;
  cairo_restore(cr_);
}

void Renderer::DrawImage(const Bitmap& b, const ImageItem& image) {
  const double width = image.width, height = image.height;
  const Affine placement = image.Placement();
  if (!b.usable() || width <= 0 || height <= 0 || !placement.usable()) return;
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(placement);
  cairo_transform(cr_, &m);
  cairo_translate(cr_, image.top_left.x, image.top_left.y);
  // The image is sampled at the resolution it is shown at, never above its own.
  auto target = [&](double dx, double dy, uint32_t pixels) {
    cairo_user_to_device_distance(cr_, &dx, &dy);
    // A PNG samples bitmaps at its pixels; a PDF, whose units are points, at its own resolution.
    const double shown = std::hypot(dx, dy) * (pixels_ ? 1 : kPdfImageDpi / kPointsPerInch);
    return static_cast<uint32_t>(std::clamp(std::ceil(shown - 1e-6), 1.0, double(pixels)));
  };
  uint32_t tw = target(width, 0, b.width), th = target(0, height, b.height);
  while (uint64_t{tw} * th > limits_.max_pixels && tw > 1 && th > 1) {
    tw = std::max(1u, tw / 2);
    th = std::max(1u, th / 2);
  }
  Surface sampled(cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(tw), int(th)));
  if (cairo_surface_status(sampled.get()) != CAIRO_STATUS_SUCCESS) {
    warnings_.push_back("skipped a bitmap that could not be sampled");
    cairo_restore(cr_);
    return;
  }
  cairo_surface_flush(sampled.get());
  auto* data = cairo_image_surface_get_data(sampled.get());
  const int stride = cairo_image_surface_get_stride(sampled.get());
  // Each sampled pixel is the mean of the bitmap's pixels it covers: one pixel when the image
  // is enlarged, a block when it is reduced, so that thin lines fade rather than vanish.
  auto edge = [](uint32_t i, uint32_t n, uint32_t pixels) {
    return static_cast<uint32_t>(uint64_t{i} * pixels / n);
  };
  for (uint32_t y = 0; y < th; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    const uint32_t y0 = edge(y, th, b.height), y1 = std::max(y0 + 1, edge(y + 1, th, b.height));
    for (uint32_t x = 0; x < tw; ++x) {
      const uint32_t x0 = edge(x, tw, b.width), x1 = std::max(x0 + 1, edge(x + 1, tw, b.width));
      row[x] = Argb(b.Mean(x0, x1, y0, y1));
    }
  }
  cairo_surface_mark_dirty(sampled.get());
  cairo_scale(cr_, width / tw, height / th);
  cairo_set_source_surface(cr_, sampled.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr_, 0, 0, tw, th);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Renderer::Page(bool transparent) {
  if (transparent) return;
  // Every pixel of the surface, the partly covered last row and column included.
  SourceForFill(PageFill(scene_), {{0, 0}, {scene_.width, scene_.height}});
  cairo_paint(cr_);
}

void Renderer::Items() {
  for (const Item& item : scene_.items) {
    if (const auto* s = std::get_if<Shape>(&item)) DrawShape(*s);
    if (const auto* t = std::get_if<TextRun>(&item)) DrawText(*t);
    if (const auto* i = std::get_if<ImageItem>(&item)) {
      if (i->bitmap >= 0) DrawImage(scene_.bitmaps[static_cast<size_t>(i->bitmap)], *i);
    }
  }
}

void Renderer::OwnBitmap() {
  const Bitmap& b = scene_.own_bitmap;
  ImageItem whole;
  whole.width = b.width;
  whole.height = b.height;
  DrawImage(b, whole);
}

// The pixel size of the one bitmap that makes up a drawing: a drawing whose only item is a
// bitmap covering its page, unturned.
std::optional<std::pair<uint32_t, uint32_t>> OnlyBitmapPixels(const Scene& scene) {
  if (scene.items.size() != 1) return std::nullopt;
  const auto* image = std::get_if<ImageItem>(&scene.items[0]);
  if (image == nullptr || image->bitmap < 0 || !image->transform.identity() ||
      !image->orientation.identity()) {
    return std::nullopt;
  }
  const double slack_x = scene.width * kCoverSlack, slack_y = scene.height * kCoverSlack;
  const bool covers = image->top_left.x <= slack_x && image->top_left.y <= slack_y &&
                      image->top_left.x + image->width >= scene.width - slack_x &&
                      image->top_left.y + image->height >= scene.height - slack_y;
  if (!covers) return std::nullopt;
  const Bitmap& b = scene.bitmaps[static_cast<size_t>(image->bitmap)];
  return std::pair{b.width, b.height};
}

}  // namespace

PageStretch StretchOf(const Scene& scene, const RenderOptions& options) {
  const double own_w =
      scene.drawing ? scene.width * options.Dpi() / kUnitsPerInch : scene.own_bitmap.width;
  const double own_h =
      scene.drawing ? scene.height * options.Dpi() / kUnitsPerInch : scene.own_bitmap.height;
  return StretchFrom(own_w, own_h, options);
}

PageStretch StretchFrom(double own_w, double own_h, const RenderOptions& options) {
  const double x = options.width > 0 ? options.width / std::max(own_w, 1e-9) : 0;
  const double y = options.height > 0 ? options.height / std::max(own_h, 1e-9) : 0;
  if (x > 0 && y > 0) return {x, y};
  if (x > 0 || y > 0) return {std::max(x, y), std::max(x, y)};
  return {options.zoom, options.zoom};
}

bool RenderCairo(const Scene& scene, RasterFormat format, const RenderOptions& options,
                 std::vector<uint8_t>& out, std::vector<std::string>& warnings,
                 std::string& error) {
  // A drawing's page is its header's size in drawing units; a bitmap's page is its pixels,
  // one unit each.
  const bool drawing = scene.drawing;
  const double units_w = drawing ? scene.width : scene.own_bitmap.width;
  const double units_h = drawing ? scene.height : scene.own_bitmap.height;
  const double page_w = std::max(units_w, 1.0), page_h = std::max(units_h, 1.0);
  double base_x = drawing ? options.Dpi() / kUnitsPerInch : 1.0, base_y = base_x;
  PageStretch stretch = StretchOf(scene, options);
  if (format == RasterFormat::kPdf) {
    base_x = base_y = drawing ? kPointsPerInch / kUnitsPerInch : 1.0;
  } else if (drawing && options.dpi <= 0) {
    // A drawing that is one bitmap is shown at the bitmap's own pixels, stretched from them.
    if (const auto pixels = OnlyBitmapPixels(scene)) {
      base_x = pixels->first / page_w;
      base_y = pixels->second / page_h;
      stretch = StretchFrom(pixels->first, pixels->second, options);
    }
  }
  double scale_x = base_x * stretch.x, scale_y = base_y * stretch.y;
  bool reduced = false;
  if (format == RasterFormat::kPng) {
    const double pixels = std::ceil(page_w * scale_x) * std::ceil(page_h * scale_y);
    if (pixels > double(options.limits.max_pixels)) {
      const double reduce = std::sqrt(double(options.limits.max_pixels) / pixels) * 0.999;
      scale_x *= reduce;
      scale_y *= reduce;
      reduced = true;
      warnings.push_back("the page is over the limit of " +
                         std::to_string(options.limits.max_pixels) +
                         " pixels; rendered at a lower resolution");
    }
  }
  // A requested width or height is met exactly, unless the limit has reduced the page; the
  // other side is rounded up, past the error of the division that kept the aspect ratio.
  auto side = [reduced](double exact, uint32_t requested) {
    return requested > 0 && !reduced ? int(requested) : std::max(1, int(std::ceil(exact - 1e-6)));
  };
  const int width_px = side(page_w * scale_x, options.width);
  const int height_px = side(page_h * scale_y, options.height);

  out.clear();
  Surface surface;
  if (format == RasterFormat::kPng) {
    surface.reset(cairo_image_surface_create(
        options.transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_px, height_px));
  } else {
    surface.reset(
        cairo_pdf_surface_create_for_stream(AppendBytes, &out, page_w * scale_x, page_h * scale_y));
    // A fixed creation date, so that the same input always gives the same bytes.
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                   "2000-01-01T00:00:00Z");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "wpgconv");
  }
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot create the output surface: ") +
            cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  {
    Context cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale_x, scale_y);
    cairo_set_miter_limit(cr.get(), kMiterLimit);
    UnhintedText(cr.get());
    Renderer renderer(scene, cr.get(), format == RasterFormat::kPng, warnings, options.limits);
    if (drawing) {
      renderer.Page(options.transparent);
      renderer.Items();
      if (renderer.missing_glyphs() > 0) {
        warnings.push_back(std::to_string(renderer.missing_glyphs()) +
                           " characters have no glyph in the installed fonts");
      }
    } else {
      renderer.OwnBitmap();
    }
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      error = std::string("rendering failed: ") + cairo_status_to_string(cairo_status(cr.get()));
      return false;
    }
  }
  if (format == RasterFormat::kPng) {
    cairo_surface_flush(surface.get());
    const cairo_status_t s = cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &out);
    if (s != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot write the PNG: ") + cairo_status_to_string(s);
      return false;
    }
  } else {
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
      error = "cannot write the PDF";
      return false;
    }
  }
  return true;
}

}  // namespace wpgconv
