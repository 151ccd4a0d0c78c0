#include "charset.h"

namespace wpgconv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The iconv names of the double-byte sets A, B and C.
constexpr const char* kDoubleByteEncodings[3] = {"SHIFT_JIS", "EUC-KR", "BIG5"};

int DoubleByteSet(uint32_t charset) {
  switch (charset) {
    case kCharsetDoubleA:
      return 0;
    case kCharsetDoubleB:
      return 1;
    case kCharsetDoubleC:
      return 2;
    default:
      return -1;
  }
}

bool IsPrintableAscii(uint32_t code) {
  return code >= 32 && code <= 126;
}

}  // namespace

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
      (charset == kCharsetStart || charset == kCharsetWordPerfect || set >= 0)) {
    out.push_back(static_cast<char>(code));
    return;
  }
  // WordPerfect sets 1 to 14 have no mapping here that could be established reliably, so
  // their characters are counted as unmapped.
  if (set >= 0 && code > 0xFF && AppendDoubleByte(set, code, out)) return;
  ++unmapped_;
  AppendUtf8(kReplacement, out);
}

bool CharsetMapper::AppendDoubleByte(int set, uint32_t code, std::string& out) {
  if (code > 0xFFFF) return false;
  if (!tried_[set]) {
    tried_[set] = true;
    converters_[set] = iconv_open("UTF-8", kDoubleByteEncodings[set]);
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

}  // namespace wpgconv
