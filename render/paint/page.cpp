#include "page.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

namespace wpgconv {

PageStretch StretchOf(const Scene& scene, const RenderOptions& options) {
  const double own_w =
      scene.drawing ? scene.width * options.Dpi() / kUnitsPerInch : scene.own_bitmap.width;
  const double own_h =
      scene.drawing ? scene.height * options.Dpi() / kUnitsPerInch : scene.own_bitmap.height;
  return StretchFrom(own_w, own_h, options);
}

RequestedSides RequestedSidesOf(double own_w, double own_h, const RenderOptions& options) {
  if (options.fit == 0) return {options.width, options.height};
  return own_w >= own_h ? RequestedSides{options.fit, 0} : RequestedSides{0, options.fit};
}

PageStretch StretchFrom(double own_w, double own_h, const RenderOptions& options) {
  const RequestedSides sides = RequestedSidesOf(own_w, own_h, options);
  const double x = sides.width > 0 ? sides.width / std::max(own_w, 1e-9) : 0;
  const double y = sides.height > 0 ? sides.height / std::max(own_h, 1e-9) : 0;
  if (x > 0 && y > 0) return {x, y};
  if (x > 0 || y > 0) return {std::max(x, y), std::max(x, y)};
  return {options.zoom, options.zoom};
}

namespace {

// A bitmap covers the page when its placement reaches the page's edges within this fraction
// of the page's size; a header gives a page in pixels when it is within this many units of the
// bitmap's.
constexpr double kCoverSlack = 0.01;
constexpr double kPixelSlack = 1;

// Whether a drawing whose only item is `image` is shown as its bitmap: the bitmap has pixels,
// stands unturned and untransformed, and covers a page that the rule lets it stand for.
bool ShownAsItsBitmap(const Scene& scene, const ImageItem& image, const Bitmap& b,
                      PixelPages rule) {
  if (!b.usable() || !image.transform.identity() || !image.orientation.identity()) return false;
  if (!(scene.width > 0) || !(scene.height > 0)) return true;  // a header that gives no page
  if (rule == PixelPages::kSizedInPixels && (std::abs(scene.width - b.width) > kPixelSlack ||
                                             std::abs(scene.height - b.height) > kPixelSlack)) {
    return false;
  }
  const double slack_x = scene.width * kCoverSlack, slack_y = scene.height * kCoverSlack;
  return image.top_left.x <= slack_x && image.top_left.y <= slack_y &&
         image.top_left.x + image.width >= scene.width - slack_x &&
         image.top_left.y + image.height >= scene.height - slack_y;
}

}  // namespace

struct PixelPageHold::Held {
  Item item;
  Bitmap bitmap;
};

PixelPageHold::PixelPageHold(PageWriter& writer, PixelPages rule) : writer_(writer), rule_(rule) {}
PixelPageHold::~PixelPageHold() = default;

void PixelPageHold::BeginPage(const Scene& scene) {
  scene_ = &scene;
}

bool PixelPageHold::Hold(Item item, const Bitmap* bitmap) {
  if (held_ == nullptr) {
    held_ = std::make_unique<Held>(Held{std::move(item), bitmap != nullptr ? *bitmap : Bitmap{}});
    return true;
  }
  // A second item: the page is the drawing's, and the first item goes before this one.
  const std::unique_ptr<Held> first = std::move(held_);
  writer_.BeginPage(*std::exchange(scene_, nullptr));
  Pass(first->item, first->bitmap);
  return false;
}

void PixelPageHold::Pass(const Item& item, const Bitmap& bitmap) {
  if (const auto* s = std::get_if<Shape>(&item)) writer_.OnShape(*s);
  if (const auto* t = std::get_if<TextRun>(&item)) writer_.OnText(*t);
  if (const auto* i = std::get_if<ImageItem>(&item)) writer_.OnImage(*i, bitmap);
}

void PixelPageHold::OnShape(const Shape& shape) {
  if (scene_ == nullptr || !Hold(shape, nullptr)) writer_.OnShape(shape);
}

void PixelPageHold::OnText(const TextRun& run) {
  if (scene_ == nullptr || !Hold(run, nullptr)) writer_.OnText(run);
}

void PixelPageHold::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  if (scene_ == nullptr || !Hold(image, &bitmap)) writer_.OnImage(image, bitmap);
}

void PixelPageHold::Release() {
  if (scene_ == nullptr) return;
  const Scene& scene = *std::exchange(scene_, nullptr);
  const std::unique_ptr<Held> first = std::move(held_);
  const auto* image = first ? std::get_if<ImageItem>(&first->item) : nullptr;
  if (image != nullptr && ShownAsItsBitmap(scene, *image, first->bitmap, rule_)) {
    writer_.BitmapPage(scene, first->bitmap);
    return;
  }
  writer_.BeginPage(scene);
  if (first) Pass(first->item, first->bitmap);
}

void ReplayPage(const Scene& scene, PageWriter& writer, const RenderOptions& options,
                PixelPages rule) {
  if (!scene.drawing) {
    writer.BitmapPage(scene, scene.own_bitmap);
    return;
  }
  if (!ShowsPixelPages(options)) {
    Replay(scene, writer);
    return;
  }
  PixelPageHold hold(writer, rule);
  Replay(scene, hold);
  hold.Release();
}

}  // namespace wpgconv
