#include "cairo_renderer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "bitmap.h"
#include "paint.h"
#include "pdf_join.h"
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

cairo_status_t WriteBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<Output*>(closure)->Write(data, length);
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
  // `text`: the text setter to lay text out with, shared with other renderers that draw one at
  // a time; by default one of its own.
  Renderer(const Scene& scene, cairo_t* cr, bool pixels, std::vector<std::string>& warnings,
           const Limits& limits, TextSetter* text = nullptr)
      : scene_(scene),
        cr_(cr),
        pixels_(pixels),
        warnings_(warnings),
        limits_(limits),
        own_text_(text == nullptr ? std::make_unique<TextSetter>() : nullptr),
        text_setter_(text == nullptr ? *own_text_ : *text) {}

  void Page(bool transparent);
  int missing_glyphs() const { return missing_glyphs_; }
  void OwnBitmap();
  void DrawShape(const Shape& s) { DrawShape(s, s.filled ? FillOf(scene_, s.style) : Fill{}); }
  // The shape with the fill its brush asked for when it came.
  void DrawShape(const Shape& s, const Fill& fill);
  void DrawText(const TextRun& run);
  void DrawImage(const Bitmap& bitmap, const ImageItem& image);

 private:
  void SourceForFill(const Fill& fill, const Bounds& bounds);
  // The repeating source of an 8 x 8 pattern fill.
  cairo_pattern_t* PatternSource(const Fill& fill);
  // The thinnest visible line in the current units: a pixel of a PNG, a pixel at 96 per inch
  // in a PDF, as in SVG.
  double Hairline() const;
  void Stroke(const VwPen& pen);
  bool ShapePath(const Shape& s);
  void CircleArcPath(const CircleArc& arc, const VwPen& pen);
  void EllipsePath(double cx, double cy, double rx, double ry, double from, double to);

  const Scene& scene_;
  cairo_t* cr_;
  bool pixels_;
  std::vector<std::string>& warnings_;
  Limits limits_;
  std::unique_ptr<TextSetter> own_text_;
  TextSetter& text_setter_;
  int missing_glyphs_ = 0;
  // The last pattern fill's source, kept for the next: shapes in a row mostly share a brush.
  struct CachedPattern {
    Pattern8 bits;
    uint32_t colour = 0, back = 0;
    PatternPtr pattern;
  };
  CachedPattern last_pattern_;
};

cairo_pattern_t* Renderer::PatternSource(const Fill& f) {
  CachedPattern& c = last_pattern_;
  if (c.pattern && c.bits.rows == f.pattern.rows && c.colour == f.colour && c.back == f.back) {
    return c.pattern.get();
  }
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
  c = {f.pattern, f.colour, f.back, std::move(p)};
  return c.pattern.get();
}

void Renderer::SourceForFill(const Fill& f, const Bounds& bounds) {
  if (f.kind == FillKind::kSolid) {
    SetColour(cr_, f.colour);
    return;
  }
  if (f.kind == FillKind::kPattern) {
    cairo_set_source(cr_, PatternSource(f));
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

void Renderer::CircleArcPath(const CircleArc& arc, const VwPen& pen) {
  const auto piece = [&](double from, double to) {
    if (arc.clockwise) {
      cairo_arc(cr_, arc.centre.x, arc.centre.y, arc.radius, arc.angle_1 + from, arc.angle_1 + to);
    } else {
      cairo_arc_negative(cr_, arc.centre.x, arc.centre.y, arc.radius, arc.angle_1 - from,
                         arc.angle_1 - to);
    }
  };
  // What can be seen, with room for the pen's width, in the arc's own coordinates.
  Box seen;
  cairo_clip_extents(cr_, &seen.x0, &seen.y0, &seen.x1, &seen.y1);
  const double room = 2.0 * std::abs(static_cast<double>(pen.width_x)) +
                      0.01 * (seen.x1 - seen.x0) + 0.01 * (seen.y1 - seen.y0) + kThinLine;
  seen = {seen.x0 - room, seen.y0 - room, seen.x1 + room, seen.y1 + room};
  // A circle many times what can be seen is drawn where it can be seen: cairo would otherwise
  // build the whole of it out of curves, millions of them for a circle the size of a city.
  constexpr double kHugeArc = 8;
  if (!(arc.radius > kHugeArc * std::hypot(seen.x1 - seen.x0, seen.y1 - seen.y0))) {
    piece(0, arc.sweep);
    return;
  }
  for (const auto& [from, to] : ArcPartsInside(arc, seen)) {
    cairo_new_sub_path(cr_);
    piece(from, to);
  }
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
      CircleArcPath(*arc, s.style.pen);
      return true;
    }
  }
  return false;
}

void Renderer::DrawShape(const Shape& s, const Fill& fill) {
  if (!s.transform.usable()) return;  // the scene says so in a warning
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(s.transform);
  cairo_transform(cr_, &m);
  cairo_new_path(cr_);
  if (ShapePath(s)) {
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

void Renderer::OwnBitmap() {
  const Bitmap& b = scene_.own_bitmap;
  ImageItem whole;
  whole.width = b.width;
  whole.height = b.height;
  DrawImage(b, whole);
}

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

// A context drawing in page units at the page's scale, as every output draws.
void PrepareContext(cairo_t* cr, double scale_x, double scale_y) {
  cairo_scale(cr, scale_x, scale_y);
  cairo_set_miter_limit(cr, kMiterLimit);
  UnhintedText(cr);
}

// The rows of the device a shape can reach: its points or box through its transform and the
// page's scale, widened by the pen (a miter reaches five widths out at the limit of 10) and two
// pixels. Everywhere when it is drawn under no usable transform, or is an arc of a circle.
std::pair<double, double> ShapeRows(const Shape& s, double scale_x, double scale_y) {
  constexpr double kEverywhere = std::numeric_limits<double>::infinity();
  if (!s.transform.usable() || s.kind == ShapeKind::kCircleArc) return {-kEverywhere, kEverywhere};
  double lo = kEverywhere, hi = -kEverywhere;
  auto reach = [&](Point2 p) {
    const double y = s.transform.Apply(p).y;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  };
  // A box, and a rectangle given by two corners, reach through all four corners.
  auto corners = [&](Point2 a, Point2 b) {
    reach(a);
    reach(b);
    reach({a.x, b.y});
    reach({b.x, a.y});
  };
  if (s.points.empty()) {
    corners(s.box_min, s.box_max);
  } else if (s.kind == ShapeKind::kRectangle) {
    corners(s.points[0], s.points[1]);
  } else {
    for (const Point2& p : s.points) reach(p);  // a curve keeps within its control points
  }
  const Affine& t = s.transform;
  const double stretch = std::sqrt(t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d);
  const double pen = s.stroked && PenVisible(s.style.pen)
                         ? kMiterLimit / 2 * std::max(std::abs(double(s.style.pen.width_x)), 1.0)
                         : 0;
  const double margin = pen * stretch * std::max(scale_x, scale_y) + 2;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {-kEverywhere, kEverywhere};
  return {lo * scale_y - margin, hi * scale_y + margin};
}

// The rows a text run can reach: each of its lines one and a half of its largest size below the
// one before, and twice the largest size of the run above the first and below the last;
// everywhere for a turned or transformed run.
std::pair<double, double> TextRows(const TextRun& run, double scale_y) {
  constexpr double kEverywhere = std::numeric_limits<double>::infinity();
  if (!run.transform.identity() || run.angle != 0) return {-kEverywhere, kEverywhere};
  double largest = std::abs(run.height), depth = 0;
  for (const TextLine& line : run.lines) {
    double size = std::max(line.size, std::abs(run.height));
    for (const TextSpan& span : line.spans) size = std::max(size, span.size);
    largest = std::max(largest, size);
    depth += 1.5 * size;
  }
  const double lo = run.position.y - 2 * largest, hi = run.position.y + depth + 2 * largest;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {-kEverywhere, kEverywhere};
  return {lo * scale_y - 2, hi * scale_y + 2};
}

// Whether a fill paints the same pixels whatever part of it a band composites: a solid colour,
// or a pattern cell shown at one pixel a cell pixel, unscaled and unturned. cairo samples any
// other source through a transform it fixes at the centre of the area it composites.
bool BandSafe(const Fill& fill, const Affine& t, double scale_x, double scale_y) {
  switch (fill.kind) {
    case FillKind::kNone:
    case FillKind::kSolid:
      return true;
    case FillKind::kPattern:
      return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 &&
             std::abs(scale_x * kPatternCell / 8 - 1) < 1e-9 &&
             std::abs(scale_y * kPatternCell / 8 - 1) < 1e-9;
    default:
      return false;
  }
}

// An item waiting for the bands, with all a band needs to draw it away from the scene, which
// goes on changing: the fill its brush asked for, an image's bitmap, the rows it can reach,
// and the band that counts its missing glyphs.
struct QueuedItem {
  std::variant<Shape, TextRun, ImageItem> item;
  Fill fill;
  std::shared_ptr<const Bitmap> bitmap;
  double top = 0, bottom = 0;
  // Drawn on the whole page once every band has drawn what came before: cairo fixes how it
  // samples a scaled source (an image, a gradient) at the centre of the area it composites,
  // so a source cut by a band's rows could take other samples at the band's edge.
  bool whole = false;
};
using Batch = std::vector<QueuedItem>;

// A page drawn in horizontal bands, one thread each. Every band has a cairo surface of its own
// over the page's pixels, clipped to its rows, and draws the items that reach them in the order
// they came, so that each pixel gets what one surface drawing everything would give it. Items
// go to the bands in batches; a band that falls behind holds the producer back.
class Bands {
 public:
  Bands(cairo_surface_t* page, int count, double scale_x, double scale_y, const Scene& scene,
        const Limits& limits, bool transparent)
      : scale_x_(scale_x), scale_y_(scale_y), page_(page) {
    whole_cr_.reset(cairo_create(page));
    PrepareContext(whole_cr_.get(), scale_x, scale_y);
    whole_ = std::make_unique<Renderer>(scene, whole_cr_.get(), true, whole_warnings_, limits);
    const int height = cairo_image_surface_get_height(page);
    for (int i = 0; i < count; ++i) {
      auto band = std::make_unique<Band>();
      band->top = height * i / count;
      band->bottom = height * (i + 1) / count;
      band->surface.reset(cairo_image_surface_create_for_data(
          cairo_image_surface_get_data(page), cairo_image_surface_get_format(page),
          cairo_image_surface_get_width(page), height, cairo_image_surface_get_stride(page)));
      band->cr.reset(cairo_create(band->surface.get()));
      cairo_rectangle(band->cr.get(), 0, band->top, cairo_image_surface_get_width(page),
                      band->bottom - band->top);
      cairo_clip(band->cr.get());
      PrepareContext(band->cr.get(), scale_x, scale_y);
      band->renderer =
          std::make_unique<Renderer>(scene, band->cr.get(), true, band->warnings, limits, &text_);
      band->renderer->Page(transparent);
      bands_.push_back(std::move(band));
    }
    for (auto& band : bands_) band->thread = std::thread([this, b = band.get()] { Run(*b); });
  }
  ~Bands() { Finish(); }
  Bands(const Bands&) = delete;
  Bands& operator=(const Bands&) = delete;

  void Add(QueuedItem item) {
    if (item.whole) {
      DrawWhole(item);
      return;
    }
    if (!batch_) batch_ = std::make_shared<Batch>();
    batch_->push_back(std::move(item));
    if (batch_->size() >= kBatchItems) Push();
  }

  // Draws what is left, waits for every band, and hands over what they warned about, each
  // warning once; returns the characters without a glyph.
  int Finish(std::vector<std::string>* warnings = nullptr) {
    if (batch_) Push();
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    int missing = 0;
    for (auto& band : bands_) {
      if (band->thread.joinable()) band->thread.join();
      missing += band->missing_glyphs;
    }
    if (warnings == nullptr) return missing;
    std::vector<const std::vector<std::string>*> sources = {&whole_warnings_};
    for (auto& band : bands_) sources.push_back(&band->warnings);
    for (const auto* source : sources) {
      for (const std::string& w : *source) {
        if (std::find(warnings->begin(), warnings->end(), w) == warnings->end()) {
          warnings->push_back(w);
        }
      }
    }
    return missing;
  }

  // The first failure of a band's context, or success.
  cairo_status_t status() const {
    if (cairo_status(whole_cr_.get()) != CAIRO_STATUS_SUCCESS) return cairo_status(whole_cr_.get());
    for (const auto& band : bands_) {
      const cairo_status_t s = cairo_status(band->cr.get());
      if (s != CAIRO_STATUS_SUCCESS) return s;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  double scale_x() const { return scale_x_; }
  double scale_y() const { return scale_y_; }

 private:
  static constexpr size_t kBatchItems = 256;
  static constexpr size_t kQueuedBatches = 16;

  struct Band {
    std::thread thread;
    Surface surface;
    Context cr;
    std::vector<std::string> warnings;
    std::unique_ptr<Renderer> renderer;
    double top = 0, bottom = 0;
    std::deque<std::shared_ptr<const Batch>> queue;
    bool busy = false;  // drawing a batch taken from the queue
    int missing_glyphs = 0;
  };

  void Push() {
    std::shared_ptr<const Batch> batch = std::move(batch_);
    batch_.reset();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
      for (const auto& band : bands_) {
        if (band->queue.size() >= kQueuedBatches) return false;
      }
      return true;
    });
    for (auto& band : bands_) band->queue.push_back(batch);
    lock.unlock();
    changed_.notify_all();
  }

  // Waits until every band has drawn all it was given, then draws the item on the page.
  void DrawWhole(const QueuedItem& item) {
    if (batch_) Push();
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] {
        for (const auto& band : bands_) {
          if (band->busy || !band->queue.empty()) return false;
        }
        return true;
      });
    }
    cairo_surface_mark_dirty(page_);
    int uncounted = 0;
    Draw(*whole_, item, uncounted);
    cairo_surface_flush(page_);
  }

  void Run(Band& band) {
    for (;;) {
      std::shared_ptr<const Batch> batch;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !band.queue.empty() || done_; });
        if (band.queue.empty()) return;
        batch = std::move(band.queue.front());
        band.queue.pop_front();
        band.busy = true;
      }
      changed_.notify_all();
      for (const QueuedItem& q : *batch) {
        if (q.bottom < band.top || q.top > band.bottom) continue;
        // A run's missing glyphs are counted by the first band it reaches.
        int missing = 0;
        Draw(*band.renderer, q, missing);
        if (std::max(q.top, 0.0) >= band.top || band.top == 0) band.missing_glyphs += missing;
      }
      cairo_surface_flush(band.surface.get());
      {
        std::lock_guard lock(mutex_);
        band.busy = false;
      }
      changed_.notify_all();
    }
  }

  void Draw(Renderer& renderer, const QueuedItem& q, int& missing) {
    if (const auto* s = std::get_if<Shape>(&q.item)) renderer.DrawShape(*s, q.fill);
    if (const auto* t = std::get_if<TextRun>(&q.item)) {
      // cairo and Pango render the glyphs of every thread with one FreeType library, which is
      // not to be used by two threads at once: text is drawn one band at a time.
      std::lock_guard lock(text_mutex_);
      const int before = renderer.missing_glyphs();
      renderer.DrawText(*t);
      missing = renderer.missing_glyphs() - before;
    }
    if (const auto* i = std::get_if<ImageItem>(&q.item)) renderer.DrawImage(*q.bitmap, *i);
  }

  double scale_x_, scale_y_;
  cairo_surface_t* page_;
  Context whole_cr_;
  std::vector<std::string> whole_warnings_;
  std::unique_ptr<Renderer> whole_;
  std::mutex mutex_;
  // The bands lay text out one at a time, with one text setter, so that its fonts are found
  // once for them all.
  std::mutex text_mutex_;
  TextSetter text_;
  std::condition_variable changed_;
  bool done_ = false;
  std::vector<std::unique_ptr<Band>> bands_;
  std::shared_ptr<Batch> batch_;
};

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

struct CairoSink::Page {
  // A PDF page is drawn in slices: the document of the slice being drawn, what it holds by
  // the estimate of RecordedBytes, and the join of the slices before it (none while the page
  // is its first slice, which is then the output as it is). The slice's bytes come before the
  // surface, so that a PDF surface given up after a failure still has them to write into.
  std::vector<uint8_t> slice;
  std::unique_ptr<MemoryOutput> slice_out;
  uint64_t recorded = 0;
  std::unique_ptr<PdfJoin> join;
  Surface surface;
  Context cr;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Bands> bands;  // a PNG page drawn in bands, in place of cr and renderer
  const Scene* scene = nullptr;
  double scale_x = 1, scale_y = 1, width = 1, height = 1;
};

namespace {

// What cairo holds of an item until the page ends, about: the recording of its drawing
// operations, with the path's points, the glyphs of a text and the pixels of a sampled image.
uint64_t RecordedBytes(const Shape& shape) {
  return 512 + 48 * uint64_t{shape.points.size()};
}
uint64_t RecordedBytes(const TextRun& run) {
  uint64_t bytes = 512;
  for (const TextLine& line : run.lines) {
    for (const TextSpan& span : line.spans) bytes += 256 + 64 * uint64_t{span.utf8.size()};
  }
  return bytes;
}
uint64_t RecordedBytes(const Bitmap& bitmap) {
  return 512 + 4 * uint64_t{bitmap.width} * bitmap.height;
}

// A PDF slice ends once its recording holds about this much.
constexpr uint64_t kSliceBytes = uint64_t{8} << 20;

// A band is at least this many rows high, and there are no more bands than this. The bands
// depend on the page alone, not on the machine, so that the same input gives the same pixels
// everywhere: cairo's rasteriser can give a pixel near a band's edge one level more or less
// coverage than it would with the edge elsewhere.
constexpr int kBandRows = 48;
constexpr int kMostBands = 16;

int BandCount(int height_px) {
  return std::clamp(height_px / kBandRows, 1, kMostBands);
}

}  // namespace

// The first item of a PNG whose size may be the pixels of its only bitmap, kept back until a
// second item or the end of the drawing says whether it is that bitmap.
struct CairoSink::Held {
  Item item;
  Bitmap bitmap;
};

CairoSink::CairoSink(RasterFormat format, const RenderOptions& options, Output& out,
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
    page->width = page_w * scale_x;
    page->height = page_h * scale_y;
    OpenPdfSlice(*page);
  }
  if (cairo_surface_status(page->surface.get()) != CAIRO_STATUS_SUCCESS) {
    error_ = std::string("cannot create the output surface: ") +
             cairo_status_to_string(cairo_surface_status(page->surface.get()));
    return false;
  }
  const int bands = format_ != RasterFormat::kPng || !drawing ? 1
                    : options_.bands > 0                      ? options_.bands
                                                              : BandCount(height_px);
  if (bands > 1) {
    page->bands = std::make_unique<Bands>(page->surface.get(), bands, scale_x, scale_y, scene,
                                          options_.limits, options_.transparent);
  } else {
    OpenContext(*page);
    if (drawing) page->renderer->Page(options_.transparent);
  }
  page_ = std::move(page);
  return true;
}

void CairoSink::OpenContext(Page& page) {
  page.cr.reset(cairo_create(page.surface.get()));
  PrepareContext(page.cr.get(), page.scale_x, page.scale_y);
  page.renderer = std::make_unique<Renderer>(
      *page.scene, page.cr.get(), format_ == RasterFormat::kPng, warnings_, options_.limits);
}

void CairoSink::OpenPdfSlice(Page& page) {
  page.slice.clear();
  page.slice_out = std::make_unique<MemoryOutput>(page.slice);
  page.surface.reset(cairo_pdf_surface_create_for_stream(WriteBytes, page.slice_out.get(),
                                                         page.width, page.height));
  // A fixed creation date, so that the same input always gives the same bytes.
  cairo_pdf_surface_set_metadata(page.surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                 "2000-01-01T00:00:00Z");
  cairo_pdf_surface_set_metadata(page.surface.get(), CAIRO_PDF_METADATA_CREATOR, "wpgconv");
  page.recorded = 0;
}

bool CairoSink::EndPdfSlice(Page& page, std::string& error) {
  if (page.renderer) missing_glyphs_ += page.renderer->missing_glyphs();
  page.renderer.reset();
  page.cr.reset();
  cairo_surface_finish(page.surface.get());
  const cairo_status_t status = cairo_surface_status(page.surface.get());
  page.surface.reset();
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot write the PDF: ") + cairo_status_to_string(status);
    return false;
  }
  if (page.join == nullptr) page.join = std::make_unique<PdfJoin>(out_);
  return page.join->Add(page.slice, error);
}

void CairoSink::Recorded(uint64_t bytes) {
  if (format_ != RasterFormat::kPdf || page_ == nullptr) return;
  Page& page = *page_;
  page.recorded += bytes;
  if (page.recorded < (options_.pdf_slice_bytes > 0 ? options_.pdf_slice_bytes : kSliceBytes)) {
    return;
  }
  // The slice is full: it goes out, and the next one starts where it ended.
  if (!EndPdfSlice(page, error_)) {
    page_.reset();
    return;
  }
  OpenPdfSlice(page);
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
  Bands& bands = *page_->bands;
  QueuedItem q{shape, shape.filled ? FillOf(*page_->scene, shape.style) : Fill{}, nullptr, 0, 0};
  std::tie(q.top, q.bottom) = ShapeRows(shape, bands.scale_x(), bands.scale_y());
  q.whole = !BandSafe(q.fill, shape.transform, bands.scale_x(), bands.scale_y());
  bands.Add(std::move(q));
}

void CairoSink::OnText(const TextRun& run) {
  if ((held_scene_ != nullptr && Hold(run, nullptr)) || page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawText(run);
    Recorded(RecordedBytes(run));
    return;
  }
  QueuedItem q{run, Fill{}, nullptr, 0, 0};
  std::tie(q.top, q.bottom) = TextRows(run, page_->bands->scale_y());
  page_->bands->Add(std::move(q));
}

void CairoSink::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  if ((held_scene_ != nullptr && Hold(image, &bitmap)) || page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawImage(bitmap, image);
    Recorded(RecordedBytes(bitmap));
    return;
  }
  if (!bitmap.usable()) return;
  QueuedItem q{image, Fill{}, std::make_shared<const Bitmap>(bitmap), 0, 0};
  q.whole = true;
  page_->bands->Add(std::move(q));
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
    missing_glyphs_ += page->bands->Finish(&warnings_);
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
  if (page->renderer && page->join == nullptr) missing_glyphs_ += page->renderer->missing_glyphs();
  if (format_ == RasterFormat::kPng) {
    page->renderer.reset();
    page->cr.reset();
    cairo_surface_flush(page->surface.get());
    const cairo_status_t s =
        cairo_surface_write_to_png_stream(page->surface.get(), WriteBytes, &out_);
    if (s != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot write the PNG: ") + cairo_status_to_string(s);
      return false;
    }
  } else if (page->join == nullptr) {
    // One slice: cairo's document is the output.
    page->renderer.reset();
    page->cr.reset();
    cairo_surface_finish(page->surface.get());
    if (cairo_surface_status(page->surface.get()) != CAIRO_STATUS_SUCCESS) {
      error = "cannot write the PDF";
      return false;
    }
    page->surface.reset();
    out_.Write(page->slice.data(), page->slice.size());
  } else if (!EndPdfSlice(*page, error) || !page->join->Finish(error)) {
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
  MemoryOutput output(out);
  CairoSink sink(format, options, output, warnings);
  if (scene.drawing) {
    Replay(scene, sink);
  } else {
    sink.BitmapPage(scene);
  }
  return sink.Finish(error);
}

}  // namespace wpgconv
