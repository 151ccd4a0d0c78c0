// The text part's entry, as the shared object libwpgconv_text.so exports it.
#ifndef WPGCONV_TEXT_PART_H
#define WPGCONV_TEXT_PART_H

#include "part_loader.h"
#include "text_layout.h"

namespace wpgconv {

struct TextPart {
  PartHeader header;
  TextSetter* (*make)();  // owned by the caller
  void (*prepare_fonts)();
};

inline constexpr const char* kTextPartFile = "libwpgconv_text.so";
inline constexpr const char* kTextPartSymbol = "wpgconv_text_part";

}  // namespace wpgconv

#endif
