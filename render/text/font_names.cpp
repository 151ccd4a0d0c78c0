#include "font_names.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace wpgconv {

namespace {

constexpr std::string_view kSerif = "serif", kSans = "sans-serif", kMonospace = "monospace";
constexpr std::array<std::string_view, 3> kGenerics = {kSerif, kSans, kMonospace};

// Words in the names of the faces of WordPerfect's time that say their generic family, first
// match first: fontconfig knows the faces of today by name, not the names those programs gave
// their own faces or the foundries' names for the classic ones (Dutch and Swiss, Roman-WP).
struct GenericHint {
  std::string_view word;  // lower case
  std::string_view generic;
};
constexpr GenericHint kGenericHints[] = {
    {"mono", kMonospace},
    {"courier", kMonospace},
    {"typewriter", kMonospace},
    {"letter gothic", kMonospace},
    {"prestige", kMonospace},
    {"pica", kMonospace},
    {"sans", kSans},
    {"helv", kSans},
    {"arial", kSans},
    {"swiss", kSans},
    {"univers", kSans},
    {"gothic", kSans},
    {"futura", kSans},
    {"gill", kSans},
    {"verdana", kSans},
    {"serif", kSerif},
    {"roman", kSerif},
    {"times", kSerif},
    {"dutch", kSerif},
    {"garamond", kSerif},
    {"bodoni", kSerif},
    {"century", kSerif},
    {"schoolbook", kSerif},
    {"palatino", kSerif},
    {"bookman", kSerif},
    {"baskerville", kSerif},
    {"caslon", kSerif},
    {"georgia", kSerif},
};

using FcPatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
using FontSetPtr = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)>;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return out;
}

FcPatternPtr FamilyPattern(std::string_view name) {
  FcPatternPtr p(FcPatternCreate(), FcPatternDestroy);
  const std::string family(name);
  FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  return p;
}

// The families of a pattern after fontconfig's substitutions, and how each is bound: the name
// itself and those fontconfig holds to be the same come first, bound strongly.
struct Families {
  std::vector<std::string> same;  // bound strongly: the name and its equals
  std::vector<std::string> all;
};
Families SubstitutedFamilies(std::string_view name) {
  FcPatternPtr p = FamilyPattern(name);
  FcConfigSubstitute(nullptr, p.get(), FcMatchPattern);
  Families f;
  bool strong = true;
  FcValue v;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(p.get(), FC_FAMILY, i, &v, &binding) == FcResultMatch;
       ++i) {
    if (v.type != FcTypeString) continue;
    const std::string family(reinterpret_cast<const char*>(v.u.s));
    strong = strong && binding != FcValueBindingWeak;
    if (strong) f.same.push_back(family);
    f.all.push_back(family);
  }
  return f;
}

// Whether some installed font is of the family.
bool HasFamily(const std::string& family) {
  FcPatternPtr p = FamilyPattern(family);
  ObjectSetPtr os(FcObjectSetBuild(FC_FAMILY, nullptr), FcObjectSetDestroy);
  FontSetPtr fonts(FcFontList(nullptr, p.get(), os.get()), FcFontSetDestroy);
  return fonts != nullptr && fonts->nfont > 0;
}

std::string_view GenericOf(std::string_view name, const Families& families) {
  const std::string lower = Lower(name);
  for (const GenericHint& h : kGenericHints) {
    if (lower.find(h.word) != std::string::npos) return h.generic;
  }
  for (const std::string& f : families.all) {
    for (std::string_view g : kGenerics) {
      if (f == g) return g;
    }
  }
  return kSans;
}

// A name as a list of families takes it: without the commas that would divide it.
std::string ListName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != ',' && c != '\'' && c != '"') out.push_back(c);
  }
  return out;
}

}  // namespace

NamedFamily FindNamedFamily(std::string_view name, std::string_view lang) {
  NamedFamily n;
  n.name = ListName(name);
  if (n.name.empty()) {
    n.generic = kSerif;
    n.installed = true;
    n.list = FontFamilies(kSerif, lang);
    return n;
  }
  FcInit();
  const Families families = SubstitutedFamilies(n.name);
  n.installed = std::any_of(families.same.begin(), families.same.end(), HasFamily);
  n.generic = GenericOf(n.name, families);
  std::vector<std::string> names = {n.name};
  const FontFamilyList& generic = FontFamilies(n.generic, lang);
  names.insert(names.end(), generic.names.begin(), generic.names.end());
  n.list = FamilyListOf(std::move(names));
  return n;
}

}  // namespace wpgconv
