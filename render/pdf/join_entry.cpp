// The join part's one export.
#include "join_part.h"
#include "pdf_join_qpdf.h"

namespace {

// Builds a join and releases it as a raw pointer, reached through one exported constant entry.
wpgconv::PdfJoin* MakeJoin(wpgkit::Output& out) {
  return wpgconv::NewQpdfJoin(out).release();
}

constexpr wpgconv::JoinPart kEntry{{wpgconv::kPartVersion, sizeof(wpgconv::JoinPart)}, &MakeJoin};

}  // namespace

extern "C" __attribute__((visibility("default"))) const wpgconv::PartHeader* wpgconv_qpdf_part() {
  // The header is JoinPart's first member, so its address is also the entry's.
  return &kEntry.header;
}
