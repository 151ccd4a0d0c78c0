// The drawing primitives: every kind of item drawn into a cairo context in page units, with
// the fills, pens and bitmaps of the scene, and the context they draw in.
#ifndef WPGCONV_RENDERER_H
#define WPGCONV_RENDERER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "cairo_handles.h"
#include "paint.h"
#include "row_cut.h"
#include "scene.h"
#include "text_layout.h"

namespace wpgconv {

inline constexpr double kPointsPerInch = 72;

// The pixels a bitmap is sampled at to be shown.
struct ImageSize {
  uint32_t width = 0, height = 0;
  bool empty() const { return width == 0 || height == 0; }
};

// A bitmap sampled once for every context that shows it, with the size of the bitmap it came
// from. Its pixels are only read.
struct SampledImage {
  Surface surface;
  uint32_t bitmap_width = 0, bitmap_height = 0;
};

// Draws the items of a scene into a cairo context.
class Renderer {
 public:
  // `pixels`: the output is made of pixels (PNG), not points (PDF).
  // `text`: the text setter to lay text out with, shared with the other renderers of the page,
  // which draw text one at a time.
  Renderer(const Scene& scene, cairo_t* cr, bool pixels, std::vector<std::string>& warnings,
           const Limits& limits, TextSetterSlot& text)
      : scene_(scene),
        cr_(cr),
        pixels_(pixels),
        warnings_(warnings),
        limits_(limits),
        text_(text) {}

  void Page(bool transparent);
  // Draws for a context that shows these device rows alone: a large shape's path is cut to
  // what can reach them.
  void ShowRows(RowWindow rows) { rows_ = rows; }
  int missing_glyphs() const { return missing_glyphs_; }
  // A bitmap that is the whole page, one unit per pixel.
  void PageBitmap(const Bitmap& bitmap);
  void DrawShape(const Shape& s) { DrawShape(s, s.filled ? FillOf(scene_, s.style) : Fill{}); }
  // The shape with the fill its brush asked for when it came.
  // `inside`: the shape lies within the rows shown, and its path is not cut to them.
  void DrawShape(const Shape& s, const Fill& fill, bool inside = false) {
    Paint(s, fill, s.stroked, inside);
  }
  // The shape's fill alone, without its outline.
  void FillShape(const Shape& s, const Fill& fill) { Paint(s, fill, false, false); }
  void DrawText(const TextRun& run);
  // A run the page's text setter has laid out: the spans that reach the context's clip.
  void DrawText(const TextRun& run, const LaidText& laid);
  void DrawImage(const Bitmap& bitmap, const ImageItem& image);
  // The bitmap sampled as the context would show it, when it would be shown a sampled pixel a
  // device pixel, moved but neither turned nor stretched: then cairo copies the pixels
  // without sampling them again, the same wherever it is clipped. nullptr otherwise.
  std::shared_ptr<const SampledImage> SampleAtPixels(const Bitmap& bitmap, const ImageItem& image);
  // Shows an image sampled by SampleAtPixels under the same matrix.
  void DrawSampled(const ImageItem& image, const SampledImage& sampled);
  // The rows `top` to `bottom` of `layer`, a surface of the target's size, over the target.
  void Composite(cairo_surface_t* layer, int top, int bottom);

 private:
  void Paint(const Shape& s, const Fill& fill, bool stroke, bool inside);
  // The shape's path for a fill or for a stroke with its style, cut to the rows shown; false
  // when nothing of it is to be drawn.
  bool PathFor(const Shape& s, CutFor use);
  // Sets up the run's transform, position and angle around `draw`.
  template <class Draw>
  void InRunSpace(const TextRun& run, Draw draw);
  void SourceForFill(const Fill& fill, const Bounds& bounds);
  // Sets the matrix that shows the image's sampled pixels over (0, 0) to their size, which it
  // returns; empty when nothing is to be shown.
  ImageSize PlaceImage(const ImageItem& image, uint32_t bitmap_width, uint32_t bitmap_height);
  // The bitmap's pixels at the size, each the mean of those it covers; nullptr, with a warning,
  // when no surface could be had.
  Surface Sample(const Bitmap& bitmap, ImageSize size);
  // Fills the sampled pixels' rectangle with them under the current matrix.
  void ShowSampled(cairo_surface_t* sampled);
  // The repeating source of an 8 x 8 pattern fill.
  cairo_pattern_t* PatternSource(const Fill& fill);
  // The thinnest visible line in the current units: a device pixel of a PNG; in a PDF, as in
  // SVG, a pixel at 96 per inch of the page at the size it is shown at.
  double Hairline() const;
  void Stroke(const Style& style);
  bool ShapePath(const Shape& s);
  void CircleArcPath(const CircleArc& arc, const VwPen& pen);
  void EllipsePath(double cx, double cy, double rx, double ry, double from, double to);

  const Scene& scene_;
  cairo_t* cr_;
  bool pixels_;
  std::vector<std::string>& warnings_;
  Limits limits_;
  TextSetterSlot& text_;
  int missing_glyphs_ = 0;
  // The last pattern fill's source, kept for the next: shapes in a row mostly share a brush.
  struct CachedPattern {
    PatternCell bits;
    uint32_t colour = 0, back = 0;
    uint8_t opacity = 255, back_opacity = 255;
    PatternPtr pattern;
  };
  CachedPattern last_pattern_;
  std::optional<RowWindow> rows_;
  CutScratch cut_;
};

// Sets up a context to draw in page units at the page's scale, as every output draws.
void PrepareContext(cairo_t* cr, double scale_x, double scale_y);
// The map from a run's own coordinates (its origin at its position, x along its first
// baseline) to page coordinates.
Affine RunSpace(const TextRun& run);

}  // namespace wpgconv

#endif
