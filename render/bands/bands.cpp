#include "bands.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include "renderer.h"

namespace wpgconv {

namespace {

// A band is at least this many rows high, and there are no more bands than this. The bands
// depend on the page alone, not on the machine, so that the same input gives the same pixels
// everywhere: cairo's rasteriser can give a pixel near a band's edge one level more or less
// coverage than it would with the edge elsewhere.
constexpr int kBandRows = 48;
constexpr int kMostBands = 16;

}  // namespace

int BandCount(int height_px) {
  return std::clamp(height_px / kBandRows, 1, kMostBands);
}

namespace {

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
// everywhere for a turned or transformed run, and for a WPG 2 text object.
std::pair<double, double> TextRows(const TextRun& run, double scale_y) {
  constexpr double kEverywhere = std::numeric_limits<double>::infinity();
  if (run.object || !run.transform.identity() || run.angle != 0) return {-kEverywhere, kEverywhere};
  double largest = std::abs(run.height), depth = 0;
  for (const TextLine& line : run.lines) {
    double size = std::max(line.size, std::abs(run.height));
    for (const TextSpan& span : line.spans) size = std::max(size, span.size);
    largest = std::max(largest, size);
    depth += 1.5 * size;
  }
  // The lines stand below the run's position or above it, as its vertical alignment says.
  const double lo = run.position.y - depth - 2 * largest;
  const double hi = run.position.y + depth + 2 * largest;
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
             std::abs(scale_x * kPatternPixel - 1) < 1e-9 &&
             std::abs(scale_y * kPatternPixel - 1) < 1e-9;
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

}  // namespace

class Bands::Scheduler {
 public:
  Scheduler(cairo_surface_t* page, int count, double scale_x, double scale_y, const Scene& scene,
            const Limits& limits, bool transparent, TextSetterSlot& text)
      : page_(page) {
    whole_cr_.reset(cairo_create(page));
    PrepareContext(whole_cr_.get(), scale_x, scale_y);
    whole_ =
        std::make_unique<Renderer>(scene, whole_cr_.get(), true, whole_warnings_, limits, text);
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
          std::make_unique<Renderer>(scene, band->cr.get(), true, band->warnings, limits, text);
      band->renderer->Page(transparent);
      bands_.push_back(std::move(band));
    }
    for (auto& band : bands_) band->thread = std::thread([this, b = band.get()] { Run(*b); });
  }
  ~Scheduler() { Finish(); }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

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
    for (auto& band : bands_) band->wake.notify_one();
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

 private:
  static constexpr size_t kBatchItems = 256;
  static constexpr size_t kQueuedBatches = 16;

  struct Band {
    std::thread thread;
    std::condition_variable wake;  // a batch queued, or the end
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
    progress_.wait(lock, [this] {
      for (const auto& band : bands_) {
        if (band->queue.size() >= kQueuedBatches) return false;
      }
      return true;
    });
    for (auto& band : bands_) band->queue.push_back(batch);
    lock.unlock();
    for (auto& band : bands_) band->wake.notify_one();
  }

  // Waits until every band has drawn all it was given, then draws the item on the page.
  void DrawWhole(const QueuedItem& item) {
    if (batch_) Push();
    {
      std::unique_lock lock(mutex_);
      progress_.wait(lock, [this] {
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
        band.wake.wait(lock, [&] { return !band.queue.empty() || done_; });
        if (band.queue.empty()) return;
        batch = std::move(band.queue.front());
        band.queue.pop_front();
        band.busy = true;
      }
      progress_.notify_one();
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
      progress_.notify_one();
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

  cairo_surface_t* page_;
  Context whole_cr_;
  std::vector<std::string> whole_warnings_;
  std::unique_ptr<Renderer> whole_;
  std::mutex mutex_;
  // The bands draw text one at a time, with the page's one text setter.
  std::mutex text_mutex_;
  // The bands' progress, which only the thread that adds items waits for: room in the
  // queues, or every band idle.
  std::condition_variable progress_;
  bool done_ = false;
  std::vector<std::unique_ptr<Band>> bands_;
  std::shared_ptr<Batch> batch_;
};

Bands::Bands(cairo_surface_t* page, int count, double scale_x, double scale_y, const Scene& scene,
             const Limits& limits, bool transparent, TextSetterSlot& text)
    : scene_(scene),
      scale_x_(scale_x),
      scale_y_(scale_y),
      scheduler_(std::make_unique<Scheduler>(page, count, scale_x, scale_y, scene, limits,
                                             transparent, text)) {}

Bands::~Bands() = default;

void Bands::AddShape(const Shape& shape) {
  QueuedItem q{shape, shape.filled ? FillOf(scene_, shape.style) : Fill{}, nullptr, 0, 0};
  std::tie(q.top, q.bottom) = ShapeRows(shape, scale_x_, scale_y_);
  q.whole = !BandSafe(q.fill, shape.transform, scale_x_, scale_y_);
  scheduler_->Add(std::move(q));
}

void Bands::AddText(const TextRun& run) {
  QueuedItem q{run, Fill{}, nullptr, 0, 0};
  std::tie(q.top, q.bottom) = TextRows(run, scale_y_);
  scheduler_->Add(std::move(q));
}

void Bands::AddImage(const ImageItem& image, const Bitmap& bitmap) {
  if (!bitmap.usable()) return;
  QueuedItem q{image, Fill{}, std::make_shared<const Bitmap>(bitmap), 0, 0};
  q.whole = true;
  scheduler_->Add(std::move(q));
}

int Bands::Finish(std::vector<std::string>& warnings) {
  return scheduler_->Finish(&warnings);
}

cairo_status_t Bands::status() const {
  return scheduler_->status();
}

}  // namespace wpgconv
