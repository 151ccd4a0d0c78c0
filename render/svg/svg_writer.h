// Writes a drawing as SVG while its items come: one element per shape, text as spans placed
// where the text layout puts them, each fill's definition in a <defs> of its own where it is
// first used, bitmaps as embedded PNG images in their place, and the frame of what it leaves
// out with a title that says what. The PNGs of bitmaps are encoded on threads of their own
// while the writer goes on, a few at a time, and written in their place in the order they
// came, so the output is the same as if each had been encoded where it came.
#ifndef WPGCONV_SVG_WRITER_H
#define WPGCONV_SVG_WRITER_H

#include <deque>
#include <future>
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

// Appends a number as printf's %.9g writes it: nine significant digits, no trailing zeros.
void AppendNum(std::string& out, double v);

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
  // Writes out the bitmaps still being encoded, and what came after them.
  void WaitForImages();
  // The end of the document, after the bitmaps still being encoded.
  void Finish();
  // What the text setter says of the fonts, once the drawing is written.
  std::vector<std::string> FontWarnings() const { return text_.FontWarnings(); }
  // Why text could not be set or a bitmap encoded (of the bitmaps written out so far), or
  // empty.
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
  void WriteTextObject(const TextRun& run, const PlacedRun& placed);
  void WriteImage(const ImageItem& image, const Bitmap& bitmap);
  std::string ImageData(const Bitmap& bitmap, uint32_t repeat_x = 1, uint32_t repeat_y = 1);
  // Writes `text` out, or, behind a bitmap still being encoded, keeps it to follow it.
  void Emit(std::string_view text);
  // Writes out what the item functions put in body_.
  void FlushBody();
  // Writes out the bitmaps whose encoding has ended, from the first, each with what follows
  // it; waits for the first while the pending ones hold more than the writer lets them, and
  // for all with `all`.
  void WritePending(bool all);

  // A bitmap's element whose PNG is being encoded, and what was written after it.
  struct Encoded {
    std::string data;  // the image's data URI, or empty
    std::string error;
  };
  static Encoded EncodeImage(const Bitmap& bitmap, uint32_t repeat_x, uint32_t repeat_y);
  struct PendingImage {
    std::string element;  // the element up to its data
    std::future<Encoded> data;
    size_t bytes;       // of the bitmap the encoding holds
    std::string after;  // what follows the element, up to the next pending image
  };

  wpgkit::Output& out_;
  RenderOptions options_;
  PageStretch stretch_;
  const Scene* scene_ = nullptr;
  std::string body_;
  std::map<std::string, std::string> fill_ids_;  // definition to id, of the recent ones
  size_t fill_count_ = 0;                        // definitions written
  TextSetterSlot text_;                          // made for the first text run
  std::string image_error_;                      // the first bitmap that could not be encoded
  std::deque<PendingImage> pending_;             // in the order of the output
  size_t pending_bytes_ = 0;                     // of the bitmaps being encoded
  size_t pending_text_ = 0;                      // bytes kept to follow them
};

// The SVG of a collected scene.
std::string WriteSvg(const Scene& scene, const RenderOptions& options);

}  // namespace wpgconv

#endif
