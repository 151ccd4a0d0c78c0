// Text runs laid out with Pango: the fonts of every span (a list of families that fontconfig
// falls back through for characters the first one lacks), font sizes from the runs' cell
// heights, where each line's baseline lies and where each span starts, and the bars of the
// underlines. The cairo renderer draws what this lays out and the SVG writer puts each line's
// first span at the same point in the same fonts, the others following it, so PNG, PDF and
// SVG agree.
//
// A run's cell height is the height of a line of its font, ascent plus descent: the font size
// (em) of a span is its cell height divided by the ascent plus descent of its first font at
// one em. Lines of one size follow each other one cell height apart; a line's baseline lies the
// previous line's descent plus its own ascent below the previous baseline, each the largest of
// its spans' first fonts (or, for an empty line, from the size in force where it began).
#ifndef WPGCONV_TEXT_LAYOUT_H
#define WPGCONV_TEXT_LAYOUT_H

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene.h"

namespace wpgconv {

// Sub- and superscripts are set at this fraction of the size in force, their baseline moved
// down or up by these fractions of the em of the size in force.
inline constexpr double kScriptScale = 0.65;
inline constexpr double kSubscriptDrop = 0.15;
inline constexpr double kSuperscriptRise = 0.4;

// The font families for text of a generic family (serif, sans-serif, monospace) in a language,
// first choice first and the generic family last: DejaVu for Latin, Greek, Cyrillic, Hebrew,
// Arabic and symbols, then a CJK font in the regional forms of `lang` (Japanese by default).
struct FontFamilyList {
  std::vector<std::string> names;
  std::string joined;  // as Pango takes it: the names separated by commas
  std::string css;     // as CSS takes it: names with spaces quoted
};
// The same list for the same family and language, made once.
const FontFamilyList& FontFamilies(std::string_view generic, std::string_view lang);

// A span as laid out, in run coordinates: the origin is the run's position, x runs along its
// first baseline and y downwards; the run's rotation and transform come on top.
struct PlacedSpan {
  const TextSpan* span = nullptr;
  const FontFamilyList* families = nullptr;
  double em = 0;  // font size, drawing units
  bool bold = false;
  bool shaped = false;   // its advance is known, and its underline bars are in the run's bars
  bool x_known = false;  // shaped, or the first of its line: otherwise it follows the span before
  double x = 0, y = 0;   // the start of its baseline
  double width = 0;      // its advance, when shaped
};

// A bar of an underline, run coordinates.
struct TextBar {
  double x = 0, y = 0, width = 0, height = 0;
  uint32_t colour = 0;
};

struct PlacedRun {
  std::vector<PlacedSpan> spans;  // the spans that have text and a size, line by line
  std::vector<TextBar> bars;
  int missing_glyphs = 0;  // characters that no installed font has a glyph for
};

// Reads the font configuration once, for text set later, also in processes forked from this
// one.
void PrepareFonts();

class TextSetter {
 public:
  TextSetter();
  ~TextSetter();
  TextSetter(const TextSetter&) = delete;
  TextSetter& operator=(const TextSetter&) = delete;

  PlacedRun Place(const TextRun& run);
  // Draws the run with its origin at the user-space origin of `cr`, and says how.
  PlacedRun Draw(cairo_t* cr, const TextRun& run);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wpgconv

#endif
