// Character codes of the module's text output to Unicode, by the character set in force (the
// identifiers of SO_CHAR_SET in vs_so.h): plain ASCII, WordPerfect sets 1 to 14 through the
// tables of charset_tables.h, and the three double-byte sets through iconv. What cannot be
// mapped becomes U+FFFD and is counted.
#ifndef WPGCONV_CHARSET_H
#define WPGCONV_CHARSET_H

#include <iconv.h>

#include <cstdint>
#include <string>

#include "vs/vs_so.h"

namespace wpgconv {

class CharsetMapper {
 public:
  CharsetMapper() = default;
  ~CharsetMapper();
  CharsetMapper(const CharsetMapper&) = delete;
  CharsetMapper& operator=(const CharsetMapper&) = delete;

  // Appends the UTF-8 form of `code` in `charset` to `out`.
  void Append(uint32_t charset, uint32_t code, std::string& out);
  uint64_t unmapped() const { return unmapped_; }

 private:
  bool AppendDoubleByte(int set, uint32_t code, std::string& out);

  iconv_t converters_[3] = {reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1),
                            reinterpret_cast<iconv_t>(-1)};
  bool tried_[3] = {false, false, false};
  uint64_t unmapped_ = 0;
};

// The BCP 47 tag of the language a double-byte set is written in (Japanese, Korean,
// traditional Chinese), which picks the regional forms of its ideographs; empty for the others.
const char* LanguageOfCharset(uint32_t charset);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace wpgconv

#endif
