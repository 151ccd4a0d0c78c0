// Writes a drawing as SVG while its items come: one element per shape, text as spans placed
// where the text layout puts them, each fill's definition in a <defs> of its own where it is
// first used, bitmaps as embedded PNG images in their place.
#ifndef WPGCONV_SVG_WRITER_H
#define WPGCONV_SVG_WRITER_H

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "paint.h"
#include "scene.h"
#include "scene_sink.h"
#include "text_layout.h"
#include "wpgkit/output.h"

namespace wpgconv {

struct SvgOptions {
  bool transparent = false;  // no page background
  // The page's stretch, asked once its size is known; none for its own size.
  std::function<PageStretch(const Scene& scene)> stretch;
};

class SvgWriter : public SceneSink {
 public:
  SvgWriter(wpgkit::Output& out, const SvgOptions& options);
  ~SvgWriter() override;

  // A drawing's page: the header and the background.
  void BeginPage(const Scene& scene) override;
  void OnShape(const Shape& shape) override;
  void OnText(const TextRun& run) override;
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;
  // A bitmap stream's page: the header and the bitmap.
  void BitmapPage(const Scene& scene);
  // The end of the document.
  void Finish();
  // Why text could not be set or a bitmap encoded, or empty.
  const std::string& failure() const {
    return !text_.error().empty() ? text_.error() : image_error_;
  }

 private:
  void Header(const std::string& size_attributes, double width, double height);
  std::string FillAttribute(const Fill& f, const Bounds& bounds);
  std::string StrokeAttributes(const Style& style);
  std::string PaintAttributes(const Shape& s);
  void WriteShape(const Shape& s);
  void WriteText(const TextRun& run);
  void WriteImage(const ImageItem& image, const Bitmap& bitmap);
  std::string ImageData(const Bitmap& bitmap, uint32_t repeat_x = 1, uint32_t repeat_y = 1);
  // Writes out what the item functions put in body_.
  void FlushBody();

  wpgkit::Output& out_;
  SvgOptions options_;
  PageStretch stretch_;
  const Scene* scene_ = nullptr;
  std::string body_;
  std::map<std::string, std::string> fill_ids_;  // definition to id, of the recent ones
  size_t fill_count_ = 0;                        // definitions written
  TextSetterSlot text_;                          // made for the first text run
  std::string image_error_;                      // the first bitmap that could not be encoded
};

// The SVG of a collected scene.
std::string WriteSvg(const Scene& scene, const SvgOptions& options);

}  // namespace wpgconv

#endif
