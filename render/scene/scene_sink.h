// Where the scene builder hands a drawing's page and each of its items as the module reports
// them, so that a writer can write or draw each at once; a collecting sink keeps them all in a
// Scene instead.
#ifndef WPGCONV_SCENE_SINK_H
#define WPGCONV_SCENE_SINK_H

#include "scene.h"

namespace wpgconv {

// Takes a drawing's page and its items in the order the module reports them.
class SceneSink {
 public:
  virtual ~SceneSink() = default;
  // The drawing header has come: the page's size and background are known. Comes once,
  // before any item.
  virtual void BeginPage(const Scene& scene) = 0;
  virtual void OnShape(const Shape& shape) = 0;
  virtual void OnText(const TextRun& run) = 0;
  // An embedded bitmap in its placement, decoded at the point of the drawing where it stands.
  virtual void OnImage(const ImageItem& image, const Bitmap& bitmap) = 0;
};

// A writer of one page: a drawing's page and items as they come, or a page that is one bitmap
// at its own pixels.
class PageWriter : public SceneSink {
 public:
  // The page of a bitmap stream (its scene's own bitmap), or of a drawing that is one bitmap
  // covering its page: the bitmap, one unit per pixel, in place of the drawing's page.
  virtual void BitmapPage(const Scene& scene, const Bitmap& bitmap) = 0;
};

// Keeps every item in the scene (and each image's bitmap in scene.bitmaps), for the writers'
// scene-based entry points.
class CollectingSink : public SceneSink {
 public:
  explicit CollectingSink(Scene& scene) : scene_(scene) {}
  void BeginPage(const Scene&) override {}
  void OnShape(const Shape& shape) override { scene_.items.emplace_back(shape); }
  void OnText(const TextRun& run) override { scene_.items.emplace_back(run); }
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;

 private:
  Scene& scene_;
};

// Lets every item go, for a run that needs only what the scene learns of the drawing.
class DiscardingSink : public SceneSink {
 public:
  void BeginPage(const Scene&) override {}
  void OnShape(const Shape&) override {}
  void OnText(const TextRun&) override {}
  void OnImage(const ImageItem&, const Bitmap&) override {}
};

// Hands a collected drawing to a sink: its page, then every item in order.
void Replay(const Scene& scene, SceneSink& sink);

}  // namespace wpgconv

#endif
