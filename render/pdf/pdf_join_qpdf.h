// The join part's own side: the join written with qpdf.
#ifndef WPGCONV_PDF_JOIN_QPDF_H
#define WPGCONV_PDF_JOIN_QPDF_H

#include <memory>

#include "pdf_join.h"

namespace wpgconv {

std::unique_ptr<PdfJoin> NewQpdfJoin(wpgkit::Output& out);

}  // namespace wpgconv

#endif
