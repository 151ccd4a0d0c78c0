// Writes a drawing as SVG while its items come: one element per shape, text as spans placed
// where the text layout puts them, each fill's definition in a <defs> of its own where it is
// first used, bitmaps as embedded PNG images in their place, and the frame of what it leaves
// out with a title that says what.
#ifndef WPGCONV_SVG_WRITER_H
#define WPGCONV_SVG_WRITER_H

#include <map>
#include <memory>
#include <string>

#include "page.h"
#include "paint.h"
#include "scene.h"
#include "scene_sink.h"
#include "text_layout.h"
#include "wpgkit/output.h"

namespace wpgconv {

// The page's size is the drawing's stretched by the options' zoom, width or height, and the
// page is transparent when they say so; their resolution is a PNG's.
class SvgWriter : public PageWriter {
 public:
  SvgWriter(wpgkit::Output& out, const RenderOptions& options);
  ~SvgWriter() override;

  // A drawing's page: the header and the background.
  void BeginPage(const Scene& scene) override;
  void OnShape(const Shape& shape) override;
  void OnText(const TextRun& run) override;
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;
  // A page that is one bitmap: the header and the bitmap.
  void BitmapPage(const Scene& scene, const Bitmap& bitmap) override;
  // The end of the document.
  void Finish();
  // Why text could not be set or a bitmap encoded, or empty.
  const std::string& failure() const {
    return !text_.error().empty() ? text_.error() : image_error_;
  }

 private:
  void Header(const std::string& size_attributes, double width, double height);
  std::string FillAttribute(const Fill& f, const Bounds& bounds);
  std::string StrokeAttributes(const Style& style, const Affine& transform);
  std::string PaintAttributes(const Shape& s);
  void WriteShape(const Shape& s);
  void WriteText(const TextRun& run);
  void WriteImage(const ImageItem& image, const Bitmap& bitmap);
  std::string ImageData(const Bitmap& bitmap, uint32_t repeat_x = 1, uint32_t repeat_y = 1);
  // Writes out what the item functions put in body_.
  void FlushBody();

  wpgkit::Output& out_;
  RenderOptions options_;
  PageStretch stretch_;
  const Scene* scene_ = nullptr;
  std::string body_;
  std::map<std::string, std::string> fill_ids_;  // definition to id, of the recent ones
  size_t fill_count_ = 0;                        // definitions written
  TextSetterSlot text_;                          // made for the first text run
  std::string image_error_;                      // the first bitmap that could not be encoded
};

// The SVG of a collected scene.
std::string WriteSvg(const Scene& scene, const RenderOptions& options);

}  // namespace wpgconv

#endif
