// The join part's entry, as the shared object libwpgconv_qpdf.so exports it.
#ifndef WPGCONV_JOIN_PART_H
#define WPGCONV_JOIN_PART_H

#include "part_loader.h"
#include "pdf_join.h"

namespace wpgconv {

struct JoinPart {
  PartHeader header;
  PdfJoin* (*make)(wpgkit::Output& out);  // owned by the caller
};

inline constexpr const char* kJoinPartFile = "libwpgconv_qpdf.so";
inline constexpr const char* kJoinPartSymbol = "wpgconv_qpdf_part";

}  // namespace wpgconv

#endif
