// One PDF page from several. cairo keeps a whole page's drawing in memory until the page ends,
// so a long drawing is drawn in slices, each a one-page PDF document of its own, and joined:
// every slice's page becomes a form XObject (its content stream and resources, read with
// qpdf), written out as soon as the slice ends, and the joined page paints them in order.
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
  explicit PdfJoin(wpgkit::Output& out);
  ~PdfJoin();
  PdfJoin(const PdfJoin&) = delete;
  PdfJoin& operator=(const PdfJoin&) = delete;

  // Adds the page of a one-page PDF document as the next slice. False, with `error`, when the
  // document cannot be read.
  bool Add(const std::vector<uint8_t>& slice, std::string& error);
  // Writes the joined page and the end of the document.
  bool Finish(std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wpgconv

#endif
