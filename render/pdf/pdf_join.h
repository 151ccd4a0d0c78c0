// One PDF page from several. cairo keeps a whole page's drawing in memory until the page ends,
// so a long drawing is drawn in slices, each a one-page PDF document of its own, and joined:
// every slice's page becomes a form XObject (its content stream and resources, read with
// qpdf), written out as soon as the slice ends, and the joined page paints them in order. The
// join is a part of its own (libwpgconv_qpdf.so), so that a page of one slice needs no qpdf.
#ifndef WPGCONV_PDF_JOIN_H
#define WPGCONV_PDF_JOIN_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wpgkit/output.h"

namespace wpgconv {

class PdfJoin {
 public:
  virtual ~PdfJoin() = default;
  // Adds the page of a one-page PDF document as the next slice. False, with `error`, when the
  // document cannot be read.
  virtual bool Add(const std::vector<uint8_t>& slice, std::string& error) = 0;
  // Writes the joined page and the end of the document.
  virtual bool Finish(std::string& error) = 0;
};

// A join that writes to `out`; nullptr, with the reason in `error`, when the join part (qpdf,
// loaded only for a page of more than one slice) cannot be had.
std::unique_ptr<PdfJoin> NewPdfJoin(wpgkit::Output& out, std::string& error);

}  // namespace wpgconv

#endif
