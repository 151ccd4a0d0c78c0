// The text part linked into the program, for the tests and the fuzz targets.
#include "text_pango.h"

namespace wpgconv {

std::unique_ptr<TextSetter> NewTextSetter(std::string&) {
  return NewPangoTextSetter();
}

void PrepareFonts() {
  PrepareFontConfig();
}

}  // namespace wpgconv
