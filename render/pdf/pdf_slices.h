// A PDF page drawn in slices. cairo keeps a whole page's drawing in memory until the page ends,
// so a long drawing is drawn into one-page documents of about a fixed recorded size each, which
// PdfJoin makes into one page as each slice ends. A page of one slice is that slice's document.
#ifndef WPGCONV_PDF_SLICES_H
#define WPGCONV_PDF_SLICES_H

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "cairo_handles.h"
#include "pdf_join.h"
#include "scene.h"
#include "wpgkit/output.h"

namespace wpgconv {

// What cairo holds of an item until the page ends, about: the recording of its drawing
// operations, with the path's points, the glyphs of a text and the pixels of a sampled image.
uint64_t RecordedBytes(const Shape& shape);
uint64_t RecordedBytes(const TextRun& run);
uint64_t RecordedBytes(const Bitmap& bitmap);

class PdfSlices {
 public:
  // A page of `width` x `height` points whose slices end once they hold `slice_bytes` (0 for
  // the default); the first slice is opened at once.
  PdfSlices(wpgkit::Output& out, double width, double height, uint64_t slice_bytes);
  ~PdfSlices();
  PdfSlices(const PdfSlices&) = delete;
  PdfSlices& operator=(const PdfSlices&) = delete;

  // The surface of the slice being drawn; a new one after each Next.
  cairo_surface_t* surface() const { return surface_.get(); }
  // Counts what the item just drawn holds; true when the slice is full. The caller then lets go
  // of its context on the surface and calls Next.
  bool Full(uint64_t bytes);
  // Ends the slice and starts the next one. False, with `error`, on a failure.
  bool Next(std::string& error);
  // Ends the last slice and writes the page and the end of the document.
  bool Finish(std::string& error);

 private:
  void Open();
  // Finishes the slice's document and adds it to the join.
  bool End(std::string& error);

  wpgkit::Output& out_;
  double width_, height_;
  uint64_t slice_bytes_;
  // The slice's bytes come before its surface, so that a PDF surface given up after a failure
  // still has them to write into.
  std::vector<uint8_t> slice_;
  std::unique_ptr<wpgkit::MemoryOutput> slice_out_;
  uint64_t recorded_ = 0;
  std::unique_ptr<PdfJoin> join_;  // none while the page is its first slice
  Surface surface_;
};

}  // namespace wpgconv

#endif
