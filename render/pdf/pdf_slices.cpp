/*
 * Draws a page as a run of one-page cairo PDF documents held in memory, so cairo lets go of its
 * recording at each slice's end. The caller draws on the surface, passes each item's RecordedBytes
 * to Full and, on true, calls Next, which hands the slice to the join and opens another. The join
 * is made when a first slice fills; without one, Finish writes cairo's own document straight out.
 */
#include "pdf_slices.h"

#include <cairo-pdf.h>

namespace wpgconv {

namespace {

// A PDF slice ends once its recording holds about this much.
constexpr uint64_t kSliceBytes = uint64_t{8} << 20;

}  // namespace

uint64_t RecordedBytes(const Shape& shape) {
  return 512 + 48 * uint64_t{shape.points.size()};
}

uint64_t RecordedBytes(const TextRun& run) {
  uint64_t bytes = 512;
  for (const TextLine& line : run.lines) {
    for (const TextSpan& span : line.spans) bytes += 256 + 64 * uint64_t{span.utf8.size()};
  }
  return bytes;
}

uint64_t RecordedBytes(const Bitmap& bitmap) {
  // Counts four bytes a pixel whatever the bitmap's depth. At the default limit, a 1000 x 1000
  // bitmap counts 4,000,512 bytes, so the third one fills a slice.
  return 512 + 4 * uint64_t{bitmap.width} * bitmap.height;
}

PdfSlices::PdfSlices(wpgkit::Output& out, double width, double height, uint64_t slice_bytes)
    : out_(out),
      width_(width),
      height_(height),
      slice_bytes_(slice_bytes > 0 ? slice_bytes : kSliceBytes) {
  Open();
}

PdfSlices::~PdfSlices() = default;

void PdfSlices::Open() {
  slice_.clear();
  slice_out_ = std::make_unique<wpgkit::MemoryOutput>(slice_);
  surface_.reset(
      cairo_pdf_surface_create_for_stream(WriteToOutput, slice_out_.get(), width_, height_));
  // A fixed creation date, so that the same input always gives the same bytes.
  cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                 "2000-01-01T00:00:00Z");
  cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "wpgconv");
  recorded_ = 0;
}

bool PdfSlices::Full(uint64_t bytes) {
  recorded_ += bytes;
  return recorded_ >= slice_bytes_;
}

bool PdfSlices::End(std::string& error) {
  // Finishing makes cairo write the rest of the document into slice_, so the status is read after
  // it and the bytes are joined only then. On failure no surface is left to draw on.
  cairo_surface_finish(surface_.get());
  const cairo_status_t status = cairo_surface_status(surface_.get());
  surface_.reset();
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot write the PDF: ") + cairo_status_to_string(status);
    return false;
  }
  if (join_ == nullptr) {
    join_ = NewPdfJoin(out_, error);
    if (join_ == nullptr) {
      error = "cannot load the PDF join: " + error;
      return false;
    }
  }
  return join_->Add(slice_, error);
}

bool PdfSlices::Next(std::string& error) {
  if (!End(error)) return false;
  Open();
  return true;
}

bool PdfSlices::Finish(std::string& error) {
  // Once a join exists, the last slice has to go through it too, even when nothing was drawn since
  // Next.
  if (join_ != nullptr) return End(error) && join_->Finish(error);
  // One slice: cairo's document is the output.
  cairo_surface_finish(surface_.get());
  if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
    error = "cannot write the PDF";
    return false;
  }
  surface_.reset();
  out_.Write(slice_.data(), slice_.size());
  return true;
}

}  // namespace wpgconv
