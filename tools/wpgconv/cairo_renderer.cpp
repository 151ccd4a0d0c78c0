#include "cairo_renderer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "bitmap.h"
#include "paint.h"
#include "text_layout.h"

namespace wpgconv {

namespace {

constexpr double kUnitsPerInch = 1200;
constexpr double kPointsPerInch = 72;
// Embedded bitmaps in a PDF are kept at up to this resolution of their placement.
constexpr double kPdfImageDpi = 300;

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

bool Usable(const Affine& t) {
  const double det = t.determinant();
  return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(t.e) && std::isfinite(t.f);
}

cairo_matrix_t Matrix(const Affine& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
  return m;
}

class Renderer {
 public:
  Renderer(const Scene& scene, cairo_t* cr, double image_dpi, std::vector<std::string>& warnings,
           const Limits& limits)
      : scene_(scene), cr_(cr), image_dpi_(image_dpi), warnings_(warnings), limits_(limits) {}

  void Page(bool transparent);
  void Items();
  int missing_glyphs() const { return missing_glyphs_; }
  void OwnBitmap();

 private:
  void SourceForFill(const Fill& fill);
  void FillCurrentPath(const Fill& fill);
  void Stroke(const VwPen& pen);
  bool ShapePath(const Shape& s);
  void DrawShape(const Shape& s);
  void DrawText(const TextRun& run);
  void DrawImage(const Bitmap& bitmap, Point2 top_left, double width, double height,
                 const Affine& transform);
  void EllipsePath(double cx, double cy, double rx, double ry, double from, double to);

  const Scene& scene_;
  cairo_t* cr_;
  double image_dpi_;
  std::vector<std::string>& warnings_;
  Limits limits_;
  bool warned_transform_ = false;
  TextSetter text_setter_;
  int missing_glyphs_ = 0;
};

void Renderer::SourceForFill(const Fill& f) {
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
  double x1, y1, x2, y2;
  cairo_fill_extents(cr_, &x1, &y1, &x2, &y2);
  const double w = x2 - x1, h = y2 - y1;
  PatternPtr p;
  if (f.kind == FillKind::kLinearGradient) {
    const double r = f.angle * std::numbers::pi / 180.0;
    const double ux = std::cos(r), uy = -std::sin(r);
    const double half = (std::abs(w * ux) + std::abs(h * uy)) / 2;
    const double cx = x1 + w / 2, cy = y1 + h / 2;
    p.reset(cairo_pattern_create_linear(cx - half * ux, cy - half * uy, cx + half * ux,
                                        cy + half * uy));
  } else {
    const double cx = x1 + w * f.centre_x, cy = y1 + h * f.centre_y;
    const double radius =
        std::max({std::hypot(cx - x1, cy - y1), std::hypot(cx - x2, cy - y1),
                  std::hypot(cx - x1, cy - y2), std::hypot(cx - x2, cy - y2), 1e-6});
    p.reset(cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius));
  }
  auto stop = [&](double at, uint32_t c) {
    cairo_pattern_add_color_stop_rgb(p.get(), at, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                     ((c >> 16) & 0xFF) / 255.0);
  };
  stop(0, f.colour);
  stop(1, f.back);
  cairo_set_source(cr_, p.get());
}

void Renderer::FillCurrentPath(const Fill& f) {
  if (f.kind == FillKind::kNone) return;
  SourceForFill(f);
  cairo_fill_preserve(cr_);
}

void Renderer::Stroke(const VwPen& pen) {
  if (!PenVisible(pen)) return;
  SetColour(cr_, pen.colour & 0xFFFFFF);
  double width = std::abs(double(pen.width_x));
  if (width == 0) {
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr_, &dx, &dy);
    width = std::hypot(dx, dy);
  }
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
      cairo_move_to(cr_, s.points[0].x, s.points[0].y);
      for (size_t i = 1; i + 2 < s.points.size(); i += 3) {
        cairo_curve_to(cr_, s.points[i].x, s.points[i].y, s.points[i + 1].x, s.points[i + 1].y,
                       s.points[i + 2].x, s.points[i + 2].y);
      }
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
  if (!Usable(s.transform)) {
    if (!warned_transform_)
      warnings_.push_back("skipped items under a transform that collapses them");
    warned_transform_ = true;
    return;
  }
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(s.transform);
  cairo_transform(cr_, &m);
  cairo_new_path(cr_);
  if (ShapePath(s)) {
    if (s.closed()) FillCurrentPath(FillOf(scene_, s.style));
    Stroke(s.style.pen);
  }
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

void Renderer::DrawText(const TextRun& run) {
  if (!Usable(run.transform)) return;
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(run.transform);
  cairo_transform(cr_, &m);
  cairo_translate(cr_, run.position.x, run.position.y);
  cairo_rotate(cr_, -run.angle * std::numbers::pi / 180);
  missing_glyphs_ += text_setter_.Draw(cr_, run).missing_glyphs;
  cairo_restore(cr_);
}

void Renderer::DrawImage(const Bitmap& b, Point2 top_left, double width, double height,
                         const Affine& transform) {
  if (!b.usable() || width <= 0 || height <= 0 || !Usable(transform)) return;
  // The image is sampled at the resolution it is shown at, never above its own.
  const double scale = image_dpi_ / kUnitsPerInch;
  auto target = [&](double units, uint32_t pixels) {
    return static_cast<uint32_t>(std::clamp(std::ceil(units * scale), 1.0, double(pixels)));
  };
  uint32_t tw = target(width, b.width), th = target(height, b.height);
  while (uint64_t{tw} * th > limits_.max_pixels && tw > 1 && th > 1) {
    tw = std::max(1u, tw / 2);
    th = std::max(1u, th / 2);
  }
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(tw), int(th)));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
    warnings_.push_back("skipped a bitmap that could not be sampled");
    return;
  }
  cairo_surface_flush(image.get());
  auto* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (uint32_t y = 0; y < th; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    const auto sy = static_cast<uint32_t>(uint64_t{y} * b.height / th);
    for (uint32_t x = 0; x < tw; ++x) {
      row[x] = Argb(b.Pixel(static_cast<uint32_t>(uint64_t{x} * b.width / tw), sy));
    }
  }
  cairo_surface_mark_dirty(image.get());
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(transform);
  cairo_transform(cr_, &m);
  cairo_translate(cr_, top_left.x, top_left.y);
  cairo_scale(cr_, width / tw, height / th);
  cairo_set_source_surface(cr_, image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr_, 0, 0, tw, th);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Renderer::Page(bool transparent) {
  if (transparent) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, 0, 0, scene_.width, scene_.height);
  SourceForFill(PageFill(scene_));
  cairo_fill(cr_);
}

void Renderer::Items() {
  for (const Item& item : scene_.items) {
    if (const auto* s = std::get_if<Shape>(&item)) DrawShape(*s);
    if (const auto* t = std::get_if<TextRun>(&item)) DrawText(*t);
    if (const auto* i = std::get_if<ImageItem>(&item)) {
      if (i->bitmap >= 0) {
        DrawImage(scene_.bitmaps[static_cast<size_t>(i->bitmap)], i->top_left, i->width, i->height,
                  i->transform);
      }
    }
  }
}

void Renderer::OwnBitmap() {
  const Bitmap& b = scene_.own_bitmap;
  DrawImage(b, {0, 0}, b.width, b.height, Affine{});
}

}  // namespace

PageStretch StretchOf(const Scene& scene, const RenderOptions& options) {
  const double own_w =
      scene.drawing ? scene.width * options.dpi / kUnitsPerInch : scene.own_bitmap.width;
  const double own_h =
      scene.drawing ? scene.height * options.dpi / kUnitsPerInch : scene.own_bitmap.height;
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
  double scale = drawing ? options.dpi / kUnitsPerInch : 1.0;
  if (format == RasterFormat::kPdf) scale = drawing ? kPointsPerInch / kUnitsPerInch : 1.0;
  const PageStretch stretch = StretchOf(scene, options);
  double scale_x = scale * stretch.x, scale_y = scale * stretch.y;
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
  scale = std::max(scale_x, scale_y);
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
    const double image_dpi = format == RasterFormat::kPng ? scale * kUnitsPerInch : kPdfImageDpi;
    Renderer renderer(scene, cr.get(), drawing ? image_dpi : scale * kUnitsPerInch, warnings,
                      options.limits);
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
