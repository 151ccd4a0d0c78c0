// A drawing drawn inside another: the items of a WPG 1 file that a WPG 2 drawing embeds,
// mapped from their own page into the placement rectangle and handed to the embedding
// drawing's sink among its items.
#ifndef WPGCONV_PLACED_DRAWING_H
#define WPGCONV_PLACED_DRAWING_H

#include <cstdint>
#include <map>

#include "scene.h"
#include "scene_sink.h"

namespace wpgconv {

class PlacedDrawingSink : public SceneSink {
 public:
  // `placement` is where the drawing goes on the page of `outer`, whose sink is `sink`.
  PlacedDrawingSink(SceneSink& sink, Scene& outer, const ImageItem& placement)
      : sink_(sink), outer_(outer), placement_(placement) {}

  // The drawing's page: the map from it into the placement. Its background is not drawn.
  void BeginPage(const Scene& scene) override;
  void OnShape(const Shape& shape) override;
  void OnText(const TextRun& run) override;
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;

 private:
  // The brush of a shape with its pattern or gradient defined again in the outer scene, under a
  // handle of its own there.
  VwBrush OuterBrush(const VwBrush& brush);

  SceneSink& sink_;
  Scene& outer_;
  ImageItem placement_;
  const Scene* inner_ = nullptr;
  Affine map_;  // the drawing's page coordinates to the outer page's
  bool usable_ = false;
  // The outer handles of the drawing's patterns and gradients, by their own.
  std::map<uint32_t, uint32_t> patterns_, gradients_;
};

}  // namespace wpgconv

#endif
