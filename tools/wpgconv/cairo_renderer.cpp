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
#include <thread>
#include <utility>
#include <variant>

#include "bitmap.h"
#include "paint.h"
#include "pdf_join.h"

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
  void OwnBitmap();
  void DrawShape(const Shape& s) { DrawShape(s, FillOf(scene_, s.style)); }
  // The shape with the fill its brush asked for when it came.
  void DrawShape(const Shape& s, const Fill& fill);
  void DrawText(const TextRun& run);
  void DrawImage(const Bitmap& bitmap, Point2 top_left, double width, double height,
                 const Affine& transform);

 private:
  void SourceForFill(const Fill& fill);
  void FillCurrentPath(const Fill& fill);
  void Stroke(const VwPen& pen);
  bool ShapePath(const Shape& s);
  void EllipsePath(double cx, double cy, double rx, double ry, double from, double to);

  const Scene& scene_;
  cairo_t* cr_;
  double image_dpi_;
  std::vector<std::string>& warnings_;
  Limits limits_;
  bool warned_transform_ = false;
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

void Renderer::DrawShape(const Shape& s, const Fill& fill) {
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
    if (s.closed()) FillCurrentPath(fill);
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
  const double lead = std::abs(run.height) * 1.2;
  for (size_t i = 0; i < run.lines.size(); ++i) {
    double x = 0;
    const double baseline = lead * double(i);
    for (const TextSpan& span : run.lines[i]) {
      double size = span.size > 0 ? span.size : std::abs(run.height);
      double y = baseline;
      if (span.subscript || span.superscript) {
        y += span.subscript ? size * 0.25 : -size * 0.4;
        size *= 0.6;
      }
      if (size <= 0) continue;
      cairo_select_font_face(
          cr_, run.family.c_str(), span.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
          span.bold || run.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr_, size);
      SetColour(cr_, span.colour);
      cairo_text_extents_t extents;
      cairo_text_extents(cr_, span.utf8.c_str(), &extents);
      cairo_move_to(cr_, x, y);
      cairo_show_text(cr_, span.utf8.c_str());
      if (span.underline || span.double_underline) {
        const double thickness = std::max(size / 16, 1e-3);
        cairo_set_line_width(cr_, thickness);
        cairo_set_dash(cr_, nullptr, 0, 0);
        for (int k = 0; k < (span.double_underline ? 2 : 1); ++k) {
          const double uy = y + size * 0.12 + k * thickness * 2;
          cairo_move_to(cr_, x, uy);
          cairo_line_to(cr_, x + extents.x_advance, uy);
          cairo_stroke(cr_);
        }
      }
      x += extents.x_advance;
    }
  }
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

void Renderer::OwnBitmap() {
  const Bitmap& b = scene_.own_bitmap;
  DrawImage(b, {0, 0}, b.width, b.height, Affine{});
}

// The rows of the device a shape can reach: its points or box through its transform and the
// page scale, widened by the pen (a miter reaches five widths out at cairo's limit of 10) and
// two pixels. Everything when its transform is not one it can be drawn under.
std::pair<double, double> ShapeRows(const Shape& s, double scale) {
  constexpr double kEverywhere = std::numeric_limits<double>::infinity();
  if (!Usable(s.transform) || s.kind == ShapeKind::kCircleArc) return {-kEverywhere, kEverywhere};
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
    for (const Point2& p : s.points) reach(p);
  }
  const Affine& t = s.transform;
  const double stretch = std::sqrt(t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d);
  const double pen = PenVisible(s.style.pen) ? 5 * std::abs(double(s.style.pen.width_x)) : 0;
  const double margin = pen * stretch * scale + 2;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {-kEverywhere, kEverywhere};
  return {lo * scale - margin, hi * scale + margin};
}

// The rows a text run can reach: its lines and two of its largest sizes above and below them;
// everything for a rotated or transformed run.
std::pair<double, double> TextRows(const TextRun& run, double scale) {
  constexpr double kEverywhere = std::numeric_limits<double>::infinity();
  if (!run.transform.identity() || run.angle != 0) return {-kEverywhere, kEverywhere};
  double size = std::abs(run.height);
  for (const auto& line : run.lines) {
    for (const TextSpan& span : line) size = std::max(size, span.size);
  }
  const double lead = std::abs(run.height) * 1.2;
  const double lines = run.lines.empty() ? 0 : double(run.lines.size() - 1);
  const double lo = run.position.y - 2 * size, hi = run.position.y + lead * lines + 2 * size;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {-kEverywhere, kEverywhere};
  return {lo * scale - 2, hi * scale + 2};
}

// Whether a fill paints the same pixels whatever part of it a band composites: a solid colour,
// or a pattern cell shown at one pixel a cell pixel, unscaled and unrotated. cairo samples any
// other source through a transform it fixes at the centre of the area it composites.
bool BandSafe(const Fill& fill, const Affine& t, double scale) {
  switch (fill.kind) {
    case FillKind::kNone:
    case FillKind::kSolid:
      return true;
    case FillKind::kPattern:
      return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 &&
             std::abs(scale * kPatternCell / 8 - 1) < 1e-9;
    default:
      return false;
  }
}

// An item waiting for the bands, with all a band needs to draw it away from the scene, which
// goes on changing: the fill its brush asked for, an image's bitmap, and the rows it can reach.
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
  Bands(cairo_surface_t* page, int count, double scale, double image_dpi, const Scene& scene,
        const Limits& limits, bool transparent)
      : scale_(scale), page_(page) {
    whole_cr_.reset(cairo_create(page));
    cairo_scale(whole_cr_.get(), scale, scale);
    whole_ = std::make_unique<Renderer>(scene, whole_cr_.get(), image_dpi, whole_warnings_, limits);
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
      cairo_scale(band->cr.get(), scale, scale);
      band->renderer =
          std::make_unique<Renderer>(scene, band->cr.get(), image_dpi, band->warnings, limits);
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
  // warning once.
  void Finish(std::vector<std::string>* warnings = nullptr) {
    if (batch_) Push();
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    for (auto& band : bands_) {
      if (band->thread.joinable()) band->thread.join();
    }
    if (warnings == nullptr) return;
    std::vector<const std::vector<std::string>*> sources = {&whole_warnings_};
    for (auto& band : bands_) sources.push_back(&band->warnings);
    for (const auto* source : sources) {
      for (const std::string& w : *source) {
        if (std::find(warnings->begin(), warnings->end(), w) == warnings->end()) {
          warnings->push_back(w);
        }
      }
    }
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

  double scale() const { return scale_; }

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
  };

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
    Draw(*whole_, item);
    cairo_surface_flush(page_);
  }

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
        Draw(*band.renderer, q);
      }
      cairo_surface_flush(band.surface.get());
      {
        std::lock_guard lock(mutex_);
        band.busy = false;
      }
      changed_.notify_all();
    }
  }

  void Draw(Renderer& renderer, const QueuedItem& q) {
    if (const auto* s = std::get_if<Shape>(&q.item)) renderer.DrawShape(*s, q.fill);
    if (const auto* t = std::get_if<TextRun>(&q.item)) {
      // cairo renders the glyphs of every thread with one FreeType library, which is not to be
      // used by two threads at once: text is drawn one band at a time.
      std::lock_guard lock(text_mutex_);
      renderer.DrawText(*t);
    }
    if (const auto* i = std::get_if<ImageItem>(&q.item)) {
      renderer.DrawImage(*q.bitmap, i->top_left, i->width, i->height, i->transform);
    }
  }

  double scale_;
  cairo_surface_t* page_;
  Context whole_cr_;
  std::vector<std::string> whole_warnings_;
  std::unique_ptr<Renderer> whole_;
  std::mutex mutex_;
  std::mutex text_mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::vector<std::unique_ptr<Band>> bands_;
  std::shared_ptr<Batch> batch_;
};

}  // namespace

struct CairoSink::Page {
  Surface surface;
  Context cr;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Bands> bands;  // a PNG page drawn in bands, in place of cr and renderer
  const Scene* scene = nullptr;
  double scale = 1, width = 1, height = 1, image_dpi = kPdfImageDpi;
  // A PDF page is drawn in slices: the document of the slice being drawn, what it holds by
  // the estimate of RecordedBytes, and the join of the slices before it (none while the page
  // is its first slice, which is then the output as it is).
  std::vector<uint8_t> slice;
  std::unique_ptr<MemoryOutput> slice_out;
  uint64_t recorded = 0;
  std::unique_ptr<PdfJoin> join;
};

namespace {

// What cairo holds of an item until the page ends, about: the recording of its drawing
// operations, with the path's points, the glyphs of a text and the pixels of a sampled image.
uint64_t RecordedBytes(const Shape& shape) {
  return 512 + 48 * uint64_t{shape.points.size()};
}
uint64_t RecordedBytes(const TextRun& run) {
  uint64_t bytes = 512;
  for (const auto& line : run.lines) {
    for (const TextSpan& span : line) bytes += 256 + 64 * uint64_t{span.utf8.size()};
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
// everywhere: cairo's rasteriser can give a pixel on a band's first row one level more or
// less coverage than it would with the band's edge elsewhere.
constexpr int kBandRows = 48;
constexpr int kMostBands = 16;

int BandCount(int height_px) {
  return std::clamp(height_px / kBandRows, 1, kMostBands);
}

}  // namespace

CairoSink::CairoSink(RasterFormat format, const RenderOptions& options, Output& out,
                     std::vector<std::string>& warnings)
    : format_(format), options_(options), out_(out), warnings_(warnings) {}

CairoSink::~CairoSink() = default;

bool CairoSink::Open(const Scene& scene) {
  // A drawing's page is its header's size in drawing units; a bitmap's page is its pixels,
  // one unit each.
  const bool drawing = scene.drawing;
  const double units_w = drawing ? scene.width : scene.own_bitmap.width;
  const double units_h = drawing ? scene.height : scene.own_bitmap.height;
  const double page_w = std::max(units_w, 1.0), page_h = std::max(units_h, 1.0);
  double scale = drawing ? options_.dpi / kUnitsPerInch : 1.0;
  if (format_ == RasterFormat::kPdf) scale = drawing ? kPointsPerInch / kUnitsPerInch : 1.0;
  if (format_ == RasterFormat::kPng) {
    const double pixels = std::ceil(page_w * scale) * std::ceil(page_h * scale);
    if (pixels > double(options_.limits.max_pixels)) {
      scale *= std::sqrt(double(options_.limits.max_pixels) / pixels) * 0.999;
      warnings_.push_back("the page is over the limit of " +
                          std::to_string(options_.limits.max_pixels) +
                          " pixels; rendered at a lower resolution");
    }
  }
  const int width_px = std::max(1, int(std::ceil(page_w * scale)));
  const int height_px = std::max(1, int(std::ceil(page_h * scale)));

  auto page = std::make_unique<Page>();
  if (format_ == RasterFormat::kPng) {
    page->surface.reset(cairo_image_surface_create(
        options_.transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_px, height_px));
  } else {
    page->width = page_w * scale;
    page->height = page_h * scale;
    OpenPdfSlice(*page);
  }
  if (cairo_surface_status(page->surface.get()) != CAIRO_STATUS_SUCCESS) {
    error_ = std::string("cannot create the output surface: ") +
             cairo_status_to_string(cairo_surface_status(page->surface.get()));
    return false;
  }
  page->scene = &scene;
  page->scale = scale;
  const double image_dpi = format_ == RasterFormat::kPng ? scale * kUnitsPerInch : kPdfImageDpi;
  page->image_dpi = drawing ? image_dpi : scale * kUnitsPerInch;
  const int bands = format_ != RasterFormat::kPng || !drawing ? 1
                    : options_.bands > 0                      ? options_.bands
                                                              : BandCount(height_px);
  if (bands > 1) {
    page->bands = std::make_unique<Bands>(page->surface.get(), bands, scale, image_dpi, scene,
                                          options_.limits, options_.transparent);
  } else {
    page->cr.reset(cairo_create(page->surface.get()));
    cairo_scale(page->cr.get(), scale, scale);
    page->renderer = std::make_unique<Renderer>(scene, page->cr.get(),
                                                drawing ? image_dpi : scale * kUnitsPerInch,
                                                warnings_, options_.limits);
  }
  page_ = std::move(page);
  return true;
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
  Page& page = *page_;
  if (format_ != RasterFormat::kPdf) return;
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
  page.cr.reset(cairo_create(page.surface.get()));
  cairo_scale(page.cr.get(), page.scale, page.scale);
  page.renderer = std::make_unique<Renderer>(*page.scene, page.cr.get(), page.image_dpi, warnings_,
                                             options_.limits);
}

void CairoSink::BeginPage(const Scene& scene) {
  if (page_ != nullptr || !Open(scene)) return;
  if (page_->renderer) page_->renderer->Page(options_.transparent);
}

void CairoSink::OnShape(const Shape& shape) {
  if (page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawShape(shape);
    Recorded(RecordedBytes(shape));
    return;
  }
  QueuedItem q{shape, FillOf(*page_->scene, shape.style), nullptr, 0, 0};
  std::tie(q.top, q.bottom) = ShapeRows(shape, page_->bands->scale());
  q.whole = shape.closed() && !BandSafe(q.fill, shape.transform, page_->bands->scale());
  page_->bands->Add(std::move(q));
}

void CairoSink::OnText(const TextRun& run) {
  if (page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawText(run);
    Recorded(RecordedBytes(run));
    return;
  }
  QueuedItem q{run, Fill{}, nullptr, 0, 0};
  std::tie(q.top, q.bottom) = TextRows(run, page_->bands->scale());
  page_->bands->Add(std::move(q));
}

void CairoSink::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  if (page_ == nullptr) return;
  if (page_->renderer) {
    page_->renderer->DrawImage(bitmap, image.top_left, image.width, image.height, image.transform);
    Recorded(RecordedBytes(bitmap));
    return;
  }
  if (!bitmap.usable()) return;
  // The rows of the image's rectangle, as a shape's box would reach them.
  Shape box;
  box.kind = ShapeKind::kRectangle;
  box.points = {image.top_left, {image.top_left.x + image.width, image.top_left.y + image.height}};
  box.transform = image.transform;
  box.style.pen.style = 5;
  QueuedItem q{image, Fill{}, std::make_shared<const Bitmap>(bitmap), 0, 0};
  std::tie(q.top, q.bottom) = ShapeRows(box, page_->bands->scale());
  q.whole = true;
  page_->bands->Add(std::move(q));
}

void CairoSink::BitmapPage(const Scene& scene) {
  if (page_ == nullptr && Open(scene)) page_->renderer->OwnBitmap();
}

bool CairoSink::Finish(std::string& error) {
  if (page_ == nullptr) {
    error = error_.empty() ? "nothing was drawn" : error_;
    return false;
  }
  const std::unique_ptr<Page> page = std::move(page_);
  cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
  if (page->bands) {
    page->bands->Finish(&warnings_);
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
  page->renderer.reset();
  page->cr.reset();
  if (format_ == RasterFormat::kPng) {
    cairo_surface_flush(page->surface.get());
    const cairo_status_t s =
        cairo_surface_write_to_png_stream(page->surface.get(), WriteBytes, &out_);
    if (s != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot write the PNG: ") + cairo_status_to_string(s);
      return false;
    }
  } else if (page->join == nullptr) {
    // One slice: cairo's document is the output.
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
