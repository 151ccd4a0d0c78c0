#include "bands.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <type_traits>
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

constexpr double kEverywhere = std::numeric_limits<double>::infinity();

// The rows of the device an item can reach, from `top` to `bottom`.
struct Rows {
  double top = -kEverywhere, bottom = kEverywhere;
};

// The rows of the device a shape can reach: its points or box through its transform and the
// page's scale, widened by the pen (a miter reaches five widths out at the limit of 10) and two
// pixels. Everywhere when it is drawn under no usable transform, or is an arc of a circle.
Rows ShapeRows(const Shape& s, double scale_x, double scale_y) {
  if (!s.transform.usable() || s.kind == ShapeKind::kCircleArc) return {};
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
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
  return {lo * scale_y - margin, hi * scale_y + margin};
}

// The rows a text run can reach before it is laid out: each of its lines one and a half of its
// largest size below the one before, and twice the largest size of the run above the first
// and below the last; everywhere for a turned or transformed run, and for a WPG 2 text object.
Rows RowsBeforeLayout(const TextRun& run, double scale_y) {
  if (run.object || !run.transform.identity() || run.angle != 0) return {};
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
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
  return {lo * scale_y - 2, hi * scale_y + 2};
}

// The rows a box with corners `a` and `b` reaches through `map` and the page's scale, with two
// pixels to spare.
Rows BoxRows(const Affine& map, Point2 a, Point2 b, double scale_y) {
  double lo = kEverywhere, hi = -kEverywhere;
  for (const Point2 corner : {a, b, Point2{a.x, b.y}, Point2{b.x, a.y}}) {
    const double y = map.Apply(corner).y;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
  return {lo * scale_y - 2, hi * scale_y + 2};
}

// The rows a laid out run's ink reaches through the run's own space.
Rows InkRows(const TextRun& run, LaidText& laid, double scale_y) {
  const InkBox& ink = laid.MeasureInk();
  if (ink.empty()) return {kEverywhere, -kEverywhere};  // nothing to draw
  return BoxRows(RunSpace(run), {ink.x0, ink.y0}, {ink.x1, ink.y1}, scale_y);
}

// The rows an image's placement reaches.
Rows ImageRows(const ImageItem& image, double scale_y) {
  const Point2 a = image.top_left;
  return BoxRows(image.Placement(), a, {a.x + image.width, a.y + image.height}, scale_y);
}

// Whether cairo paints a gradient in one colour: a linear one whose stops are all of one
// colour and opacity, or whose two ends meet. cairo then composites that colour as it would a
// solid fill, in one step, and through a layer it would round otherwise.
bool OneColourGradient(const Fill& fill, const Bounds& bounds) {
  if (fill.kind != FillKind::kLinearGradient) return false;
  const GradientGeometry g = GradientOver(fill, bounds);
  if (std::abs(g.from.x - g.to.x) < std::numeric_limits<double>::epsilon() &&
      std::abs(g.from.y - g.to.y) < std::numeric_limits<double>::epsilon()) {
    return true;
  }
  return std::all_of(g.stops.begin(), g.stops.end(), [&](const ColourStop& s) {
    return (s.colour & VW_COLOUR_MASK) == (g.stops[0].colour & VW_COLOUR_MASK) &&
           s.opacity == g.stops[0].opacity;
  });
}

// Whether a fill paints the same pixels whatever part of it a band composites: a solid colour,
// a gradient cairo paints in one colour, or a pattern cell shown at one pixel a cell pixel,
// unscaled and unturned. cairo samples any other source through a transform it fixes at the
// centre of the area it composites. `bounds` is the extent the fill covers.
bool BandSafe(const Fill& fill, const Affine& t, const Bounds& bounds, double scale_x,
              double scale_y) {
  switch (fill.kind) {
    case FillKind::kNone:
    case FillKind::kSolid:
      return true;
    case FillKind::kPattern:
      return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 &&
             std::abs(scale_x * kPatternPixel - 1) < 1e-9 &&
             std::abs(scale_y * kPatternPixel - 1) < 1e-9;
    default:
      return OneColourGradient(fill, bounds);
  }
}

// A transparent surface of the page's size over memory that is mapped but not touched until
// drawn into, so that a layer costs the rows its items have covered. What is drawn into it is what
// the page itself would get: cairo sees the same surface size and the same extents.
class LayerMemory {
 public:
  LayerMemory(int width, int height)
      : stride_(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)),
        bytes_(size_t(stride_) * size_t(height)) {
    void* data = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED) return;
    data_ = static_cast<unsigned char*>(data);
    surface_.reset(
        cairo_image_surface_create_for_data(data_, CAIRO_FORMAT_ARGB32, width, height, stride_));
  }
  ~LayerMemory() {
    surface_.reset();
    if (data_ != nullptr) munmap(data_, bytes_);
  }
  LayerMemory(const LayerMemory&) = delete;
  LayerMemory& operator=(const LayerMemory&) = delete;

  // The surface, or nullptr when the memory could not be had.
  cairo_surface_t* surface() const { return data_ != nullptr ? surface_.get() : nullptr; }

  // Makes the rows transparent again. Every other row is untouched.
  void Clear(int top, int bottom) {
    if (data_ == nullptr || bottom <= top) return;
    std::memset(data_ + size_t(top) * size_t(stride_), 0, size_t(bottom - top) * size_t(stride_));
  }

 private:
  int stride_;
  size_t bytes_;
  unsigned char* data_ = nullptr;
  Surface surface_;
};

// An item drawn once into a layer, which each band it reaches composites over its rows.
struct Layer {
  Layer(int width, int height) : memory(width, height) {}
  LayerMemory memory;
  int top = 0, bottom = 0;     // the rows drawn into
  std::atomic<int> bands = 0;  // the bands yet to composite it
};

// Runs the text work of every band one at a time: cairo and Pango lay out and draw glyphs with
// one FreeType library, which is not to be used by two threads at once. A thread that asks
// while another's work runs leaves its own in line and waits; the thread at work does what it
// finds waiting too, so that one piece follows another without a thread waking in between.
class OneAtATime {
 public:
  template <class Work>
  void Run(Work&& work) {
    Task task;
    task.run = [](void* w) { (*static_cast<std::remove_reference_t<Work>*>(w))(); };
    task.work = &work;
    std::unique_lock lock(mutex_);
    waiting_.push_back(&task);
    if (running_) {
      task.done_cv.wait(lock, [&] { return task.done; });
      return;
    }
    running_ = true;
    while (!waiting_.empty()) {
      Task* next = waiting_.front();
      waiting_.pop_front();
      lock.unlock();
      next->run(next->work);
      lock.lock();
      // Told with the lock held: the waiting thread, whose task this is, cannot end it before.
      next->done = true;
      next->done_cv.notify_one();
    }
    running_ = false;
  }

 private:
  struct Task {
    void (*run)(void*) = nullptr;
    void* work = nullptr;
    bool done = false;
    std::condition_variable done_cv;
  };
  std::mutex mutex_;
  std::deque<Task*> waiting_;
  bool running_ = false;
};

// A text run as the first band to reach it lays it out for all of them, with the rows its ink
// reaches, which may be read without taking a turn once `laid_out` says so.
struct LaidRun {
  std::atomic<bool> laid_out = false;
  std::unique_ptr<LaidText> laid;  // nullptr when there is no text setter
  Rows rows;
};

// An item waiting for the bands, with all a band needs to draw it away from the scene, which
// goes on changing: a shape with the fill its brush asked for, a laid out run, an image with
// its sampled pixels, or a layer (an image, a fill that is not band safe) composited under the
// shape's outline; and the rows it can reach.
struct QueuedItem {
  std::variant<std::monostate, Shape, TextRun, ImageItem> item;
  Fill fill;
  std::shared_ptr<LaidRun> text;
  std::shared_ptr<const SampledImage> sampled;
  Layer* layer = nullptr;
  Rows rows;
};
using Batch = std::vector<QueuedItem>;

}  // namespace

class Bands::Scheduler {
 public:
  Scheduler(cairo_surface_t* page, int count, double scale_x, double scale_y, const Scene& scene,
            const Limits& limits, bool transparent, TextSetterSlot& text)
      : scene_(scene),
        limits_(limits),
        text_(text),
        scale_x_(scale_x),
        scale_y_(scale_y),
        width_(cairo_image_surface_get_width(page)),
        height_(cairo_image_surface_get_height(page)) {
    // A context of the page's matrix for what is worked out before the bands draw it.
    probe_surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    probe_cr_.reset(cairo_create(probe_surface_.get()));
    PrepareContext(probe_cr_.get(), scale_x, scale_y);
    probe_ =
        std::make_unique<Renderer>(scene, probe_cr_.get(), true, whole_warnings_, limits, text);
    // A background that cairo samples (a gradient) is painted on the whole page at once.
    const bool background_in_bands =
        transparent || BandSafe(PageFill(scene), Affine{}, {{0, 0}, {scene.width, scene.height}},
                                scale_x, scale_y);
    if (!background_in_bands) {
      const Context cr(cairo_create(page));
      PrepareContext(cr.get(), scale_x, scale_y);
      Renderer(scene, cr.get(), true, whole_warnings_, limits, text).Page(false);
      Fail(cairo_status(cr.get()));
      cairo_surface_flush(page);
    }
    for (int i = 0; i < count; ++i) {
      auto band = std::make_unique<Band>();
      band->top = height_ * i / count;
      band->bottom = height_ * (i + 1) / count;
      band->surface.reset(cairo_image_surface_create_for_data(
          cairo_image_surface_get_data(page), cairo_image_surface_get_format(page), width_, height_,
          cairo_image_surface_get_stride(page)));
      band->cr.reset(cairo_create(band->surface.get()));
      cairo_rectangle(band->cr.get(), 0, band->top, width_, band->bottom - band->top);
      cairo_clip(band->cr.get());
      PrepareContext(band->cr.get(), scale_x, scale_y);
      band->renderer =
          std::make_unique<Renderer>(scene, band->cr.get(), true, band->warnings, limits, text);
      band->renderer->ShowRows({double(band->top), double(band->bottom)});
      if (background_in_bands) band->renderer->Page(transparent);
      bands_.push_back(std::move(band));
    }
    for (auto& band : bands_) band->thread = std::thread([this, b = band.get()] { Run(*b); });
  }
  ~Scheduler() { Finish(); }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void AddShape(const Shape& shape) {
    QueuedItem q;
    q.item = shape;
    if (shape.filled) q.fill = FillOf(scene_, shape.style);
    q.rows = ShapeRows(shape, scale_x_, scale_y_);
    if (!BandSafe(q.fill, shape.transform, FillBounds(shape), scale_x_, scale_y_)) {
      // The outline is drawn in the bands as any other: cairo composites a solid colour in one
      // step onto the page, in two through a layer.
      DrawLayer(q, [&](Renderer& r) { r.FillShape(shape, q.fill); });
      q.fill = Fill{};
      if (q.layer == nullptr && !shape.stroked) return;
    }
    Add(std::move(q));
  }

  void AddText(const TextRun& run) {
    if (!run.transform.usable()) return;
    QueuedItem q;
    q.item = run;
    q.rows = RowsBeforeLayout(run, scale_y_);
    // A laid out run holds Pango's or cairo's font objects, which go in a turn of their own.
    q.text = std::shared_ptr<LaidRun>(
        new LaidRun, [this](const LaidRun* gone) { text_turns_.Run([gone] { delete gone; }); });
    Add(std::move(q));
  }

  void AddImage(const ImageItem& image, const Bitmap& bitmap) {
    QueuedItem q;
    q.rows = ImageRows(image, scale_y_);
    // A bitmap cairo copies to the page without sampling it again is drawn in the bands from
    // pixels sampled once; any other through a layer.
    if ((q.sampled = probe_->SampleAtPixels(bitmap, image))) {
      q.item = image;
    } else {
      DrawLayer(q, [&](Renderer& r) { r.DrawImage(bitmap, image); });
      if (q.layer == nullptr) return;
    }
    Add(std::move(q));
  }

  // Draws what is left, waits for every band, and hands over what they warned about, each
  // warning once; returns the characters without a glyph.
  int Finish(std::vector<std::string>* warnings = nullptr) {
    if (batch_) Push();
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    queued_.notify_all();
    for (auto& band : bands_) {
      if (band->thread.joinable()) band->thread.join();
    }
    if (warnings == nullptr) return missing_glyphs_;
    std::vector<const std::vector<std::string>*> sources = {&whole_warnings_};
    for (auto& band : bands_) sources.push_back(&band->warnings);
    for (const auto* source : sources) {
      for (const std::string& w : *source) {
        if (std::find(warnings->begin(), warnings->end(), w) == warnings->end()) {
          warnings->push_back(w);
        }
      }
    }
    return missing_glyphs_;
  }

  // The first failure of a band's context or a layer's, or success.
  cairo_status_t status() const {
    if (failure_ != CAIRO_STATUS_SUCCESS) return failure_;
    for (const auto& band : bands_) {
      const cairo_status_t s = cairo_status(band->cr.get());
      if (s != CAIRO_STATUS_SUCCESS) return s;
    }
    return CAIRO_STATUS_SUCCESS;
  }

 private:
  static constexpr size_t kBatchItems = 256;
  static constexpr size_t kQueuedBatches = 2;
  // Layers drawn ahead of the bands, at most.
  static constexpr size_t kLayers = 1;
  // What the bands free stays in the malloc arenas they share, and the memory of a long
  // drawing creeps up; every so many batches the adding thread gives the free pages back.
  static constexpr size_t kBatchesBetweenTrims = 16;

  struct Band {
    std::thread thread;
    Surface surface;
    Context cr;
    std::vector<std::string> warnings;
    std::unique_ptr<Renderer> renderer;
    int top = 0, bottom = 0;
    std::deque<std::shared_ptr<const Batch>> queue;
  };

  static bool Reaches(const Rows& rows, const Band& band) {
    return rows.bottom >= band.top && rows.top <= band.bottom;
  }

  void Fail(cairo_status_t status) {
    if (failure_ == CAIRO_STATUS_SUCCESS) failure_ = status;
  }

  void Add(QueuedItem item) {
    if (!batch_) batch_ = std::make_shared<Batch>();
    batch_->push_back(std::move(item));
    if (batch_->size() >= kBatchItems) Push();
  }

  void Push() {
    std::shared_ptr<const Batch> batch = std::move(batch_);
    batch_.reset();
#ifdef __GLIBC__
    if (++pushed_ % kBatchesBetweenTrims == 0) malloc_trim(0);
#endif
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] {
      return std::all_of(bands_.begin(), bands_.end(),
                         [](const auto& band) { return band->queue.size() < kQueuedBatches; });
    });
    for (auto& band : bands_) band->queue.push_back(batch);
    lock.unlock();
    queued_.notify_all();
  }

  // Draws an item into a free layer, over the rows it can reach, and counts the bands that are
  // to composite it; no layer when it reaches no band or none could be had.
  template <class Draw>
  void DrawLayer(QueuedItem& q, Draw draw) {
    q.layer = LayerFor(q.rows, draw);
  }

  template <class Draw>
  Layer* LayerFor(const Rows& rows, Draw draw) {
    const int top = int(std::clamp(std::floor(rows.top), 0.0, double(height_)));
    const int bottom = int(std::clamp(std::ceil(rows.bottom), 0.0, double(height_)));
    int reached = 0;
    for (const auto& band : bands_) reached += Reaches(rows, *band);
    if (bottom <= top || reached == 0) return nullptr;
    Layer* layer = FreeLayer();
    if (layer == nullptr) return nullptr;
    layer->top = top;
    layer->bottom = bottom;
    layer->bands = reached;
    const Context cr(cairo_create(layer->memory.surface()));
    // The item's rows hold all it draws; the clip keeps the layer's other rows clean whatever
    // it does.
    cairo_rectangle(cr.get(), 0, top, width_, bottom - top);
    cairo_clip(cr.get());
    PrepareContext(cr.get(), scale_x_, scale_y_);
    Renderer renderer(scene_, cr.get(), true, whole_warnings_, limits_, text_);
    draw(renderer);
    Fail(cairo_status(cr.get()));
    cairo_surface_flush(layer->memory.surface());
    return layer;
  }

  // A layer no band is compositing, waiting for one when every layer is in use; nullptr when
  // no memory could be had for one.
  Layer* FreeLayer() {
    std::unique_lock lock(mutex_);
    if (free_layers_.empty() && layers_.size() < kLayers) {
      auto layer = std::make_unique<Layer>(width_, height_);
      if (layer->memory.surface() == nullptr) {
        Fail(CAIRO_STATUS_NO_MEMORY);
        return nullptr;
      }
      layers_.push_back(std::move(layer));
      return layers_.back().get();
    }
    if (free_layers_.empty()) {
      // The layers in use may be in the batch being filled.
      if (batch_) {
        lock.unlock();
        Push();
        lock.lock();
      }
      room_.wait(lock, [this] { return !free_layers_.empty(); });
    }
    Layer* layer = free_layers_.back();
    free_layers_.pop_back();
    return layer;
  }

  // A band has composited the layer: the last one gives its rows back and frees it.
  void Composited(Layer& layer) {
    if (layer.bands.fetch_sub(1) != 1) return;
    layer.memory.Clear(layer.top, layer.bottom);
    {
      std::lock_guard lock(mutex_);
      free_layers_.push_back(&layer);
    }
    room_.notify_all();
  }

  void Run(Band& band) {
    for (;;) {
      std::shared_ptr<const Batch> batch;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [&] { return !band.queue.empty() || done_; });
        if (band.queue.empty()) return;
        batch = std::move(band.queue.front());
        band.queue.pop_front();
      }
      room_.notify_all();
      for (const QueuedItem& q : *batch) {
        if (Reaches(q.rows, band)) Draw(band, q);
      }
      cairo_surface_flush(band.surface.get());
    }
  }

  void Draw(Band& band, const QueuedItem& q) {
    Renderer& renderer = *band.renderer;
    if (Layer* layer = q.layer) {
      renderer.Composite(layer->memory.surface(), std::max(layer->top, band.top),
                         std::min(layer->bottom, band.bottom));
      Composited(*layer);
    }
    if (const auto* s = std::get_if<Shape>(&q.item)) {
      // A shape within the band's rows, pen and all, has nothing to cut.
      renderer.DrawShape(*s, q.fill, q.rows.top >= band.top && q.rows.bottom <= band.bottom);
    }
    if (const auto* i = std::get_if<ImageItem>(&q.item)) renderer.DrawSampled(*i, *q.sampled);
    if (const auto* t = std::get_if<TextRun>(&q.item)) {
      LaidRun& run = *q.text;
      if (run.laid_out.load(std::memory_order_acquire) && !Reaches(run.rows, band)) return;
      text_turns_.Run([&] {
        if (!run.laid_out.load(std::memory_order_relaxed)) LayOut(*t, run);
        if (run.laid && Reaches(run.rows, band)) renderer.DrawText(*t, *run.laid);
      });
    }
  }

  // Lays out a run for every band, keeping only the glyphs cairo needs to draw it where it can.
  void LayOut(const TextRun& t, LaidRun& run) {
    if (TextSetter* setter = text_.Get()) {
      run.laid = setter->Lay(t);
      run.rows = InkRows(t, *run.laid, scale_y_);
      missing_glyphs_ += run.laid->placed().missing_glyphs;
      const Affine device = Affine{scale_x_, 0, 0, scale_y_, 0, 0}.Then(RunSpace(t));
      run.laid->Detach({device.a, device.b, device.c, device.d, device.e, device.f}, width_,
                       height_);
    }
    run.laid_out.store(true, std::memory_order_release);
  }

  const Scene& scene_;
  Limits limits_;
  TextSetterSlot& text_;
  double scale_x_, scale_y_;
  int width_, height_;
  std::vector<std::string> whole_warnings_;
  Surface probe_surface_;
  Context probe_cr_;
  std::unique_ptr<Renderer> probe_;
  cairo_status_t failure_ = CAIRO_STATUS_SUCCESS;
  int missing_glyphs_ = 0;  // counted in text turns
  std::mutex mutex_;
  // The text work of the bands with the page's one text setter, one piece at a time.
  OneAtATime text_turns_;
  std::condition_variable queued_;  // a batch for the bands, or the end
  std::condition_variable room_;    // room in the bands' queues, or a free layer
  bool done_ = false;
  std::vector<std::unique_ptr<Band>> bands_;
  std::vector<std::unique_ptr<Layer>> layers_;
  std::vector<Layer*> free_layers_;
  std::shared_ptr<Batch> batch_;
  size_t pushed_ = 0;  // batches handed to the bands
};

Bands::Bands(cairo_surface_t* page, int count, double scale_x, double scale_y, const Scene& scene,
             const Limits& limits, bool transparent, TextSetterSlot& text)
    : scheduler_(std::make_unique<Scheduler>(page, count, scale_x, scale_y, scene, limits,
                                             transparent, text)) {}

Bands::~Bands() = default;

void Bands::AddShape(const Shape& shape) {
  scheduler_->AddShape(shape);
}

void Bands::AddText(const TextRun& run) {
  scheduler_->AddText(run);
}

void Bands::AddImage(const ImageItem& image, const Bitmap& bitmap) {
  if (bitmap.usable()) scheduler_->AddImage(image, bitmap);
}

int Bands::Finish(std::vector<std::string>& warnings) {
  return scheduler_->Finish(&warnings);
}

cairo_status_t Bands::status() const {
  return scheduler_->status();
}

}  // namespace wpgconv
