// A PNG page drawn in horizontal bands, a thread each, side by side: each band has a cairo
// surface of its own over the page's pixels, clipped to its rows, and draws the items that reach
// them in the order they came, so that each pixel gets what one surface drawing everything would
// give it.
#ifndef WPGCONV_BANDS_H
#define WPGCONV_BANDS_H

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "scene.h"
#include "text_layout.h"

namespace wpgconv {

// How many bands a page this many pixels high is drawn in.
int BandCount(int height_px);

class Bands {
 public:
  // Draws the page's background in every band, and starts their threads. The text setter is
  // the page's, which the bands use one at a time.
  Bands(cairo_surface_t* page, int count, double scale_x, double scale_y, const Scene& scene,
        const Limits& limits, bool transparent, TextSetterSlot& text);
  ~Bands();
  Bands(const Bands&) = delete;
  Bands& operator=(const Bands&) = delete;

  void AddShape(const Shape& shape);
  void AddText(const TextRun& run);
  void AddImage(const ImageItem& image, const Bitmap& bitmap);
  // Draws what is left, waits for every band, and appends what they warned about, each warning
  // once; returns the characters without a glyph.
  int Finish(std::vector<std::string>& warnings);
  // The first failure of a band's context, or success.
  cairo_status_t status() const;

 private:
  class Scheduler;
  const Scene& scene_;
  double scale_x_, scale_y_;
  std::unique_ptr<Scheduler> scheduler_;
};

}  // namespace wpgconv

#endif
