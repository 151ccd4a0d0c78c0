// Typeface descriptions of Font Settings records and font changes: the typeface's name, and its
// weight and slant from the words that name them in its attribute description (such as "Bold
// Italic") or, where that names none, in its name (such as "Helvetica Bold").
#include <algorithm>
#include <array>
#include <string_view>

#include "records.h"

namespace {

// The fixed part of the descriptor serves best-fit matching of a face by its metrics; the face
// is named by its strings. The real files hold 22 bytes of it, as the Font Settings record's
// layout has it.
constexpr uint32_t kDescriptorFixedBytes = 22;
constexpr uint32_t kStrings = 4;  // name, attribute description, extension, group
constexpr uint32_t kLongestStyleWord = 12;

constexpr int kNone = -1;

struct StyleWord {
  std::string_view word;
  int weight;  // kNone: says nothing of the weight
  int slant;   // kNone: says nothing of the slant
};
constexpr StyleWord kStyleWords[] = {
    {"thin", 100, kNone},
    {"hairline", 100, kNone},
    {"extralight", 200, kNone},
    {"ultralight", 200, kNone},
    {"light", 300, kNone},
    {"regular", 400, kNone},
    {"normal", 400, kNone},
    {"book", 400, kNone},
    {"medium", 500, kNone},
    {"semibold", 600, kNone},
    {"demibold", 600, kNone},
    {"demi", 600, kNone},
    {"bold", 700, kNone},
    {"extrabold", 800, kNone},
    {"ultrabold", 800, kNone},
    {"heavy", 900, kNone},
    {"black", 900, kNone},
    {"italic", kNone, VW_SLANT_ITALIC},
    {"oblique", kNone, VW_SLANT_OBLIQUE},
};
static_assert(std::ranges::all_of(kStyleWords,
                                  [](const StyleWord& s) {
                                    return s.word.size() <= kLongestStyleWord;
                                  }),
              "every style word fits the word buffer");

constexpr int kDefaultWeight = 400;

// Collects the style words of a string of WordPerfect words: runs of ASCII letters (set 0),
// compared without regard to case.
class StyleWords {
 public:
  void Add(uint16_t wp_word) {
    const bool letter = (wp_word >> 8) == 0 && IsAsciiLetter(static_cast<char>(wp_word));
    if (!letter) {
      EndWord();
      return;
    }
    if (length_ < kLongestStyleWord) word_[length_] = Lower(static_cast<char>(wp_word));
    ++length_;
  }
  void EndWord() {
    if (length_ > 0 && length_ <= kLongestStyleWord) Match(std::string_view(word_, length_));
    length_ = 0;
  }
  int weight = kNone;
  int slant = kNone;

 private:
  static bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  void Match(std::string_view w) {
    for (const StyleWord& s : kStyleWords) {
      if (s.word != w) continue;
      if (s.weight != kNone) weight = s.weight;
      if (s.slant != kNone) slant = s.slant;
    }
  }
  char word_[kLongestStyleWord] = {};
  uint32_t length_ = 0;
};

// Reads one null-terminated string of words, giving each to `take`; stops at the end of `in`.
template <class Take>
void ReadString(Wpg2Span& in, Take take) {
  while (in.Left() >= 2) {
    const uint16_t w = in.Word();
    if (w == 0) return;
    take(w);
  }
  in.Skip(in.Left());
}

}  // namespace

VwTypeface Wpg2ReadTypeface(Wpg2Span& in) {
  VwTypeface face{};
  in.Skip(kDescriptorFixedBytes);
  Wpg2Span strings = in.Take(in.Word());
  StyleWords from_name;
  StyleWords from_attributes;
  ReadString(strings, [&](uint16_t w) {
    if (face.name_length < VW_TYPEFACE_NAME_MAX) face.name[face.name_length++] = w;
    from_name.Add(w);
  });
  ReadString(strings, [&](uint16_t w) { from_attributes.Add(w); });
  for (uint32_t s = 2; s < kStrings; ++s) ReadString(strings, [](uint16_t) {});
  from_name.EndWord();
  from_attributes.EndWord();
  const int weight = from_attributes.weight != kNone ? from_attributes.weight : from_name.weight;
  const int slant = from_attributes.slant != kNone ? from_attributes.slant : from_name.slant;
  face.weight = static_cast<uint32_t>(weight != kNone ? weight : kDefaultWeight);
  face.slant = static_cast<uint32_t>(slant != kNone ? slant : VW_SLANT_UPRIGHT);
  in.Skip(strings.Left());
  return face;
}
