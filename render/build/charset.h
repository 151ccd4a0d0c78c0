// Character codes of the module's text output to Unicode, by the character set in force (the
// identifiers of SO_CHAR_SET in vs_so.h): plain ASCII, WordPerfect sets 1 to 14 through the
// tables of charset_tables.h (those of 5.x for WPG 1 text, of 6.x and the 6.x text's own bytes
// for WPG 2 text), and the three double-byte sets through iconv. What cannot be
// mapped becomes U+FFFD and is counted. And the reading of a run's own bytes as UTF-8, for
// the writers that put UTF-8 where WordPerfect text belongs.
#ifndef WPGCONV_CHARSET_H
#define WPGCONV_CHARSET_H

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Text read as UTF-8: its lines (bytes 10 and 13 each end one, as in WordPerfect text; other
// control bytes are dropped) and how many characters they hold.
struct Utf8Text {
  std::vector<std::string> lines;
  uint64_t characters = 0;
};
// The text of `bytes` when they are well-formed UTF-8 (shortest forms, no surrogates, nothing
// past U+10FFFF) holding at least one character of more than one byte; nothing otherwise.
std::optional<Utf8Text> ReadMultibyteUtf8(std::span<const uint8_t> bytes);

}  // namespace wpgconv

#endif
