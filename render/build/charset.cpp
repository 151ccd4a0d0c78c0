#include "charset.h"

#include <iterator>

#include "charset_tables.h"

namespace wpgconv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The double-byte sets A, B and C: the iconv name of their byte layout and the language they
// are written in.
struct DoubleByteSetInfo {
  uint32_t charset;
  const char* encoding;
  const char* language;
};
constexpr DoubleByteSetInfo kDoubleByteSets[3] = {
    {VW_CHARSET_DOUBLE_A, "SHIFT_JIS", "ja"},
    {VW_CHARSET_DOUBLE_B, "EUC-KR", "ko"},
    {VW_CHARSET_DOUBLE_C, "BIG5", "zh-TW"},
};

int DoubleByteSet(uint32_t charset) {
  for (size_t i = 0; i < std::size(kDoubleByteSets); ++i) {
    if (kDoubleByteSets[i].charset == charset) return static_cast<int>(i);
  }
  return -1;
}

bool IsPrintableAscii(uint32_t code) {
  return code >= 32 && code <= 126;
}

// The character a WordPerfect set gives a code, or null for a code without one.
const wp::Character* WordPerfectCharacter(uint32_t charset, uint32_t code) {
  if (charset < VW_CHARSET_WORDPERFECT || charset - VW_CHARSET_WORDPERFECT >= wp::kSets.size()) {
    return nullptr;
  }
  const std::span<const wp::Character> set = wp::kSets[charset - VW_CHARSET_WORDPERFECT];
  if (code >= set.size() || set[code].code_points[0] == 0) return nullptr;
  return &set[code];
}

// The character a WordPerfect 6 set gives a code (VW_CHARSET_WP6 + set), or one of the bytes 1
// to 32 a 6.x text stands for characters of its own (VW_CHARSET_WP6_TEXT); null for a code
// without one. Set 0 is ASCII.
const wp::Character* WordPerfect6Character(uint32_t charset, uint32_t code) {
  if (charset == VW_CHARSET_WP6_TEXT) {
    return code >= 1 && code <= std::size(wp::kTextBytes6) ? &wp::kTextBytes6[code - 1] : nullptr;
  }
  if (charset <= VW_CHARSET_WP6 || charset - VW_CHARSET_WP6 >= wp::kSets6.size()) return nullptr;
  const std::span<const wp::Character> set = wp::kSets6[charset - VW_CHARSET_WP6];
  if (code >= set.size() || set[code].code_points[0] == 0) return nullptr;
  return &set[code];
}

}  // namespace

const char* LanguageOfCharset(uint32_t charset) {
  const int set = DoubleByteSet(charset);
  return set >= 0 ? kDoubleByteSets[set].language : "";
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

CharsetMapper::~CharsetMapper() {
  for (iconv_t& c : converters_) {
    if (c != reinterpret_cast<iconv_t>(-1)) iconv_close(c);
  }
}

void CharsetMapper::Append(uint32_t charset, uint32_t code, std::string& out) {
  const int set = DoubleByteSet(charset);
  // Plain bytes come in whatever set is in force; they are ASCII in every one of them.
  if (IsPrintableAscii(code) &&
      (charset == VW_CHARSET_INITIAL || charset == VW_CHARSET_WORDPERFECT ||
       charset == VW_CHARSET_WP6 || set >= 0)) {
    out.push_back(static_cast<char>(code));
    return;
  }
  const wp::Character* c = WordPerfectCharacter(charset, code);
  if (c == nullptr) c = WordPerfect6Character(charset, code);
  if (c != nullptr) {
    for (char32_t p : c->code_points) {
      if (p != 0) AppendUtf8(p, out);
    }
    return;
  }
  if (set >= 0 && code > 0xFF && AppendDoubleByte(set, code, out)) return;
  ++unmapped_;
  AppendUtf8(kReplacement, out);
}

bool CharsetMapper::AppendDoubleByte(int set, uint32_t code, std::string& out) {
  if (code > 0xFFFF) return false;
  if (!tried_[set]) {
    tried_[set] = true;
    converters_[set] = iconv_open("UTF-8", kDoubleByteSets[set].encoding);
  }
  iconv_t c = converters_[set];
  if (c == reinterpret_cast<iconv_t>(-1)) return false;
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  char converted[8];
  char* in_p = in;
  size_t in_left = sizeof in;
  char* out_p = converted;
  size_t out_left = sizeof converted;
  iconv(c, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every character
  const size_t r = iconv(c, &in_p, &in_left, &out_p, &out_left);
  if (r == static_cast<size_t>(-1) || in_left != 0 || out_p == converted) return false;
  out.append(converted, static_cast<size_t>(out_p - converted));
  return true;
}

namespace {

// The lead bytes of UTF-8 sequences by their length, with the range their second byte must
// fall in, which rules out overlong forms, surrogates and code points past U+10FFFF; any
// further byte is 0x80 to 0xBF.
struct Utf8Lead {
  uint8_t first, last;  // lead bytes
  int length;
  uint8_t second_min, second_max;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the well-formed sequence that `bytes` start with, or 0.
int SequenceLength(std::span<const uint8_t> bytes) {
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (bytes[0] < lead.first || bytes[0] > lead.last) continue;
    if (bytes.size() < size_t(lead.length)) return 0;
    if (bytes[1] < lead.second_min || bytes[1] > lead.second_max) return 0;
    for (int i = 2; i < lead.length; ++i) {
      if ((bytes[size_t(i)] & 0xC0) != 0x80) return 0;
    }
    return lead.length;
  }
  return 0;
}

}  // namespace

std::optional<Utf8Text> ReadMultibyteUtf8(std::span<const uint8_t> bytes) {
  Utf8Text text;
  text.lines.emplace_back();
  bool multibyte = false;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      if (b == 10 || b == 13) {
        text.lines.emplace_back();
      } else if (b >= 0x20 && b != 0x7F) {
        text.lines.back().push_back(char(b));
        ++text.characters;
      }
      ++i;
      continue;
    }
    const int length = SequenceLength(bytes.subspan(i));
    if (length == 0) return std::nullopt;
    text.lines.back().append(reinterpret_cast<const char*>(&bytes[i]), size_t(length));
    ++text.characters;
    multibyte = true;
    i += size_t(length);
  }
  if (!multibyte) return std::nullopt;
  return text;
}

}  // namespace wpgconv
