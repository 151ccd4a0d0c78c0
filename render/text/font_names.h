// Font families by the names WPG 2 texts give them: whether the machine has the family (or one
// fontconfig holds to be the same, such as a face of the same metrics), and the generic family
// (serif, sans-serif or monospace) nearest it, in which its text is set where it does not.
#ifndef WPGCONV_FONT_NAMES_H
#define WPGCONV_FONT_NAMES_H

#include <string>
#include <string_view>

#include "text_layout.h"

namespace wpgconv {

struct NamedFamily {
  std::string name;     // the family as the text names it
  std::string generic;  // the generic family nearest it
  bool installed = false;
  // The fonts its text is set in: the name, then the list of its generic family for what the
  // named face lacks (or, for a family the machine lacks, what takes its place).
  FontFamilyList list;
};

// The family of `name` for text in `lang`, found through fontconfig; a text that names no
// family is set in serif.
NamedFamily FindNamedFamily(std::string_view name, std::string_view lang);

}  // namespace wpgconv

#endif
