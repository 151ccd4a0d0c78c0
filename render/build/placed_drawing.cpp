/*
 * Redraws the items of an embedded drawing on the page of the drawing around it. BeginPage has to
 * come first: it works out the map between the two pages, and without a usable map the items are
 * dropped. An item is then copied, its transform joined to the map, and handed to the outer sink.
 * A filled shape's brush is first pointed at a copy of its pattern or gradient in the outer scene.
 */
#include "placed_drawing.h"

namespace wpgconv {

namespace {

// Handles of patterns that embedded drawings bring, apart from the embedding drawing's own.
constexpr uint32_t kPlacedPatternHandles = 0x80000000u;

}  // namespace

void PlacedDrawingSink::BeginPage(const Scene& scene) {
  inner_ = &scene;
  usable_ = scene.width > 0 && scene.height > 0;
  if (!usable_) return;
  const ImageItem& p = placement_;
  const Affine into_rectangle{p.width / scene.width, 0,           0, p.height / scene.height,
                              p.top_left.x,          p.top_left.y};
  map_ = p.Placement().Then(into_rectangle);
  usable_ = map_.usable();
}

VwBrush PlacedDrawingSink::OuterBrush(const VwBrush& brush) {
  VwBrush outer = brush;
  if (brush.style == VW_BRUSH_PATTERN) {
    const auto it = inner_->patterns.find(brush.hatch);
    if (it == inner_->patterns.end()) return outer;
    auto [handle, added] = patterns_.try_emplace(brush.hatch, 0);
    if (added) {
      // The size is read before the insertion, so with 3 patterns in the outer scene the new
      // handle is 0x80000003.
      handle->second = kPlacedPatternHandles | static_cast<uint32_t>(outer_.patterns.size());
      outer_.patterns[handle->second] = it->second;
    }
    outer.hatch = handle->second;
  } else if (brush.style == VW_BRUSH_GRADIENT) {
    const uint32_t id = brush.hatch;
    if (id < 1 || id > inner_->gradients.size()) return outer;
    auto [handle, added] = gradients_.try_emplace(id, 0);
    if (added) {
      outer_.gradients.push_back(inner_->gradients[id - 1]);
      // Gradient handles count from 1, so the size after the push is the new one's handle.
      handle->second = static_cast<uint32_t>(outer_.gradients.size());
    }
    outer.hatch = handle->second;
  }
  return outer;
}

void PlacedDrawingSink::OnShape(const Shape& shape) {
  if (!usable_) return;
  Shape s = shape;
  s.transform = map_.Then(shape.transform);
  if (s.filled) s.style.brush = OuterBrush(shape.style.brush);
  sink_.OnShape(s);
}

void PlacedDrawingSink::OnText(const TextRun& run) {
  if (!usable_) return;
  TextRun r = run;
  r.transform = map_.Then(run.transform);
  sink_.OnText(r);
}

void PlacedDrawingSink::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  if (!usable_) return;
  ImageItem i = image;
  i.transform = map_.Then(image.transform);
  sink_.OnImage(i, bitmap);
}

}  // namespace wpgconv
