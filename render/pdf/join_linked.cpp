// The join part linked into the program, for the tests and the fuzz targets.
#include "pdf_join_qpdf.h"

namespace wpgconv {

std::unique_ptr<PdfJoin> NewPdfJoin(wpgkit::Output& out, std::string&) {
  return NewQpdfJoin(out);
}

}  // namespace wpgconv
