/*
 * Moves drawings between a stored scene and a sink, in both directions.
 */
#include "scene_sink.h"

#include <variant>

namespace wpgconv {

void CollectingSink::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  ImageItem kept = image;
  if (bitmap.usable()) {
    // The index is read before the push, so it names the slot the copy fills.
    kept.bitmap = static_cast<int>(scene_.bitmaps.size());
    scene_.bitmaps.push_back(bitmap);
  }
  scene_.items.emplace_back(kept);
}

void Replay(const Scene& scene, SceneSink& sink) {
  static const Bitmap kNone;
  sink.BeginPage(scene);
  for (const Item& item : scene.items) {
    if (const auto* s = std::get_if<Shape>(&item)) sink.OnShape(*s);
    if (const auto* t = std::get_if<TextRun>(&item)) sink.OnText(*t);
    if (const auto* i = std::get_if<ImageItem>(&item)) {
      // A negative index means no bitmap was kept.
      sink.OnImage(*i, i->bitmap >= 0 ? scene.bitmaps[static_cast<size_t>(i->bitmap)] : kNone);
    }
  }
}

}  // namespace wpgconv
