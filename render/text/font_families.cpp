#include "text_layout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace wpgconv {

namespace {

// The languages of the double-byte sets: Japanese (also the default), Korean and traditional
// Chinese, each with its own forms of the shared characters.
constexpr std::string_view kRegions[] = {"ja", "ko", "zh-TW"};

// CJK fonts in TrueType outlines: a PDF embeds the glyphs it uses, read one by one, where
// fonts of compact outlines have their whole table read for each face. The classic faces are
// Times Roman, Helvetica and Courier, whose advances of kAverageText, in thousandths of an em,
// sum to 12193, 13004 and 16200 (27 x 600).
struct GenericFamily {
  std::string_view generic;
  const char* latin;  // Latin, Greek, Cyrillic; DejaVu Sans follows it for what it lacks
  std::array<const char*, std::size(kRegions)> cjk;  // by region
  double classic_advance;
};
constexpr GenericFamily kGenericFamilies[] = {
    {"serif",
     "DejaVu Serif",
     {"IPAMincho", "NanumMyeongjo", "AR PL UMing TW"},
     12193 / (27 * 1000.0)},
    {"sans-serif",
     "DejaVu Sans",
     {"IPAGothic", "NanumGothic", "WenQuanYi Zen Hei"},
     13004 / (27 * 1000.0)},
    {"monospace",
     "DejaVu Sans Mono",
     {"IPAGothic", "NanumGothicCoding", "WenQuanYi Zen Hei Mono"},
     16200 / (27 * 1000.0)},
};
static_assert(kAverageText.size() == 27);

std::string Joined(const std::vector<std::string>& families) {
  std::string out;
  for (const std::string& f : families) out += (out.empty() ? "" : ",") + f;
  return out;
}

}  // namespace

FontFamilyList FamilyListOf(std::vector<std::string> names) {
  FontFamilyList list;
  list.names = std::move(names);
  list.joined = Joined(list.names);
  for (const std::string& f : list.names) {
    if (!list.css.empty()) list.css += ", ";
    const bool plain = std::all_of(f.begin(), f.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '-' || c == '_';
    });
    list.css += plain ? f : "'" + f + "'";
  }
  return list;
}

namespace {

FontFamilyList MakeFamilyList(const GenericFamily& family, size_t region) {
  std::vector<std::string> names = {family.latin};
  if (std::string_view(family.latin) != "DejaVu Sans") names.emplace_back("DejaVu Sans");
  names.emplace_back(family.cjk[region]);
  names.emplace_back(family.generic);
  return FamilyListOf(std::move(names));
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

namespace {

// The generic family by its name; serif for a name it does not know.
size_t FamilyIndex(std::string_view generic) {
  size_t family = 0;
  for (size_t f = 0; f < std::size(kGenericFamilies); ++f) {
    if (kGenericFamilies[f].generic == generic) family = f;
  }
  return family;
}

}  // namespace

double ClassicAdvance(std::string_view generic) {
  return kGenericFamilies[FamilyIndex(generic)].classic_advance;
}

const FontFamilyList& FontFamilies(std::string_view generic, std::string_view lang) {
  const size_t family = FamilyIndex(generic);
  size_t region = 0;
  for (size_t r = 0; r < std::size(kRegions); ++r) {
    if (kRegions[r] == lang) region = r;
  }
  return AllFamilyLists()[family][region];
}

}  // namespace wpgconv
