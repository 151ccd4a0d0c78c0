// The join part, loaded beside the module that asks for it when a PDF page has a second slice.
#include "join_part.h"

namespace wpgconv {

std::unique_ptr<PdfJoin> NewPdfJoin(wpgkit::Output& out, std::string& error) {
  const auto* part = LoadPartEntry<JoinPart>(kJoinPartFile, kJoinPartSymbol, error);
  if (part == nullptr) return nullptr;
  return std::unique_ptr<PdfJoin>(part->make(out));
}

}  // namespace wpgconv
