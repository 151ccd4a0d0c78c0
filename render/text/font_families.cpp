#include "text_layout.h"

#include <array>
#include <string_view>

namespace wpgconv {

namespace {

// The languages of the double-byte sets: Japanese (also the default), Korean and traditional
// Chinese, each with its own forms of the shared characters.
constexpr std::string_view kRegions[] = {"ja", "ko", "zh-TW"};

// CJK fonts in TrueType outlines: a PDF embeds the glyphs it uses, read one by one, where
// fonts of compact outlines have their whole table read for each face.
struct GenericFamily {
  std::string_view generic;
  const char* latin;  // Latin, Greek, Cyrillic; DejaVu Sans follows it for what it lacks
  std::array<const char*, std::size(kRegions)> cjk;  // by region
};
constexpr GenericFamily kGenericFamilies[] = {
    {"serif", "DejaVu Serif", {"IPAMincho", "NanumMyeongjo", "AR PL UMing TW"}},
    {"sans-serif", "DejaVu Sans", {"IPAGothic", "NanumGothic", "WenQuanYi Zen Hei"}},
    {"monospace", "DejaVu Sans Mono", {"IPAGothic", "NanumGothicCoding", "WenQuanYi Zen Hei Mono"}},
};

std::string Joined(const std::vector<std::string>& families) {
  std::string out;
  for (const std::string& f : families) out += (out.empty() ? "" : ",") + f;
  return out;
}

}  // namespace

namespace {

FontFamilyList MakeFamilyList(const GenericFamily& family, size_t region) {
  FontFamilyList list;
  list.names = {family.latin};
  if (std::string_view(family.latin) != "DejaVu Sans") list.names.emplace_back("DejaVu Sans");
  list.names.emplace_back(family.cjk[region]);
  list.names.emplace_back(family.generic);
  list.joined = Joined(list.names);
  for (const std::string& f : list.names) {
    if (!list.css.empty()) list.css += ", ";
    list.css += f.find(' ') == std::string::npos ? f : "'" + f + "'";
  }
  return list;
}

// Every list, made once: by generic family, then by region.
using FamilyLists =
    std::array<std::array<FontFamilyList, std::size(kRegions)>, std::size(kGenericFamilies)>;
const FamilyLists& AllFamilyLists() {
  static const FamilyLists lists = [] {
    FamilyLists l;
    for (size_t f = 0; f < std::size(kGenericFamilies); ++f) {
      for (size_t r = 0; r < std::size(kRegions); ++r) {
        l[f][r] = MakeFamilyList(kGenericFamilies[f], r);
      }
    }
    return l;
  }();
  return lists;
}

}  // namespace

const FontFamilyList& FontFamilies(std::string_view generic, std::string_view lang) {
  size_t family = 0, region = 0;
  for (size_t f = 0; f < std::size(kGenericFamilies); ++f) {
    if (kGenericFamilies[f].generic == generic) family = f;
  }
  for (size_t r = 0; r < std::size(kRegions); ++r) {
    if (kRegions[r] == lang) region = r;
  }
  return AllFamilyLists()[family][region];
}

}  // namespace wpgconv
