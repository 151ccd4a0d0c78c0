// The drawing primitives: every kind of item drawn into a cairo context in page units, with
// the fills, pens and bitmaps of the scene, and the context they draw in.
#ifndef WPGCONV_RENDERER_H
#define WPGCONV_RENDERER_H

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap.h"
#include "cairo_handles.h"
#include "paint.h"
#include "scene.h"
#include "text_layout.h"

namespace wpgconv {

inline constexpr double kPointsPerInch = 72;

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
  int missing_glyphs() const { return missing_glyphs_; }
  // A bitmap that is the whole page, one unit per pixel.
  void PageBitmap(const Bitmap& bitmap);
  void DrawShape(const Shape& s) { DrawShape(s, s.filled ? FillOf(scene_, s.style) : Fill{}); }
  // The shape with the fill its brush asked for when it came.
  void DrawShape(const Shape& s, const Fill& fill);
  void DrawText(const TextRun& run);
  void DrawImage(const Bitmap& bitmap, const ImageItem& image);

 private:
  void SourceForFill(const Fill& fill, const Bounds& bounds);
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
};

// Sets up a context to draw in page units at the page's scale, as every output draws.
void PrepareContext(cairo_t* cr, double scale_x, double scale_y);

}  // namespace wpgconv

#endif
