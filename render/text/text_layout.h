// Text runs laid out with Pango: the fonts of every span (a list of families that fontconfig
// falls back through for characters the first one lacks), font sizes from the runs' cell
// heights, where each line's baseline lies and where each span starts, and the bars of the
// underlines. The cairo renderer draws what this lays out and the SVG writer puts each line's
// first span at the same point in the same fonts, the others following it (or each at its
// point, where they are shaped), so PNG, PDF and SVG agree. The setter itself is made by the
// text part, loaded when the first run comes.
//
// A run's cell height is the height of a line of its font: lines of one size follow each other
// one cell height apart, the cell divided into ascent and descent as the span's first font
// divides them, and a line's baseline lies the previous line's descent plus its own ascent
// below the previous baseline, each the largest of its spans' (or, for an empty line, from the
// size in force where it began). The glyphs of a cell are set at an em of kEmOfCell of its
// height, scaled by the shape of the cell (its width over its height against kUsualCellRatio:
// the em follows the width) and by what gives the face the average advance of the classic face
// of its family, so that the text ends where the programs that wrote it ended it.
// Each line is aligned left, centred or right about the run's position, and the run stands
// above or below it by its vertical alignment.
#ifndef WPGCONV_TEXT_LAYOUT_H
#define WPGCONV_TEXT_LAYOUT_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "scene.h"

// What a cairo context is to the text setter: the type alone, so that those who only place
// text need no cairo headers.
typedef struct _cairo cairo_t;

namespace wpgconv {

// The em of a cell's glyphs as a fraction of the cell's height: what Dia sets its labels at, by
// the marks its font-size drawing puts at their ends (in Arial, Times New Roman and Courier
// New alike) and by the bounds it keeps of them.
inline constexpr double kEmOfCell = 0.73;
// The width of a cell of the usual shape over its height, what Dia writes for every label: the
// glyphs of a cell wider or narrower than this are set at a larger or smaller em.
inline constexpr double kUsualCellRatio = 0.6;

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
// A list of the given names, first choice first; a name that CSS would not read bare is
// quoted.
FontFamilyList FamilyListOf(std::vector<std::string> names);
// The average advance, per em, of the small letters and the space (kAverageText) in the face
// that the drawing programs of WPG's time set the generic family in.
double ClassicAdvance(std::string_view generic);
inline constexpr std::string_view kAverageText = "abcdefghijklmnopqrstuvwxyz ";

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
  // A piece of a WPG 2 text object's span: bytes [begin, begin + length) of its text, drawn in
  // its own frame (the start of its baseline at the frame's origin, in run coordinates), filled
  // or, for an outline, stroked.
  bool framed = false;
  Affine frame;
  uint32_t begin = 0, length = 0;
  int weight = 400;
  bool italic = false;
  uint32_t fill = 0;
  uint8_t opacity = 255;
  bool stroked = false;  // the letters' outlines in `fill`, `stroke_width` wide in the frame
  double stroke_width = 0;
  std::string_view text() const { return std::string_view(span->utf8).substr(begin, length); }
};

// A bar of an underline, run coordinates; of a WPG 2 text object, in its own frame, and
// drawn behind the text when it is the ground of reverse video.
struct TextBar {
  double x = 0, y = 0, width = 0, height = 0;
  uint32_t colour = 0;
  bool framed = false;
  Affine frame;
  uint8_t opacity = 255;
  bool behind = false;
};

struct PlacedRun {
  std::vector<PlacedSpan> spans;  // the spans that have text and a size, line by line
  std::vector<TextBar> bars;
  int missing_glyphs = 0;  // characters that no installed font has a glyph for
};

// A box of ink in run coordinates: where a span's or a run's glyphs and bars are drawn, with a
// twentieth of the em to spare for what rasterising adds to the outlines; empty for none.
struct InkBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  bool Meets(const InkBox& other) const {
    return !empty() && !other.empty() && x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 &&
           other.y0 <= y1;
  }
  // The box widened to hold `other` too.
  InkBox With(const InkBox& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
            std::max(y1, other.y1)};
  }
};

// The map from a run's own coordinates to the device, as a context holds it: x' = xx x + xy y +
// x0, y' = yx x + yy y + y0.
struct DeviceMatrix {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};

// A run laid out once, to be drawn as often as asked: into each band of a page it reaches.
class LaidText {
 public:
  virtual ~LaidText() = default;
  // Draws the run with its origin at the user-space origin of `cr`: every span, or with `seen`
  // (run coordinates) and the ink measured, the spans whose ink meets it; and every bar.
  // Drawing uses the text setter, and takes its turn with it, unless the run is detached.
  virtual void Draw(cairo_t* cr, const InkBox* seen = nullptr) const = 0;
  // Measures, once, where the ink of each span and bar goes; returns the box of all of it.
  virtual const InkBox& MeasureInk() = 0;
  // Keeps only what cairo needs to draw the run through `device`, the matrix of every context it
  // is to be drawn into: the glyphs of each font and where they go. A detached run is drawn
  // and destroyed on any thread, away from the setter, and draws what the setter would. False,
  // keeping the run as it is, when some of it needs the setter: a character no font has, a
  // colour glyph, or a size beyond what FreeType renders. The ink is measured first. `width`
  // and `height` are the device's pixels, the page the contexts clip to their parts of.
  virtual bool Detach(const DeviceMatrix& device, double width, double height) = 0;
  bool detached() const { return detached_; }
  const PlacedRun& placed() const { return placed_; }

 protected:
  PlacedRun placed_;
  InkBox ink_;
  bool measured_ = false;  // ink_, and the ink of each span
  bool detached_ = false;
};

// Lays out text runs, and draws them into a cairo context. Made by the text part, which
// brings in Pango and fontconfig only for drawings that have text.
class TextSetter {
 public:
  virtual ~TextSetter() = default;
  virtual PlacedRun Place(const TextRun& run) = 0;
  // Lays the run out for drawing, every span shaped.
  virtual std::unique_ptr<LaidText> Lay(const TextRun& run) = 0;
  // Draws the run with its origin at the user-space origin of `cr`, and says how: by default,
  // laid out and drawn at once.
  virtual PlacedRun Draw(cairo_t* cr, const TextRun& run) {
    const std::unique_ptr<LaidText> laid = Lay(run);
    laid->Draw(cr);
    return laid->placed();
  }
  // Finds the fonts of a run without setting it, as setting it would find them.
  virtual void FindFonts(const TextRun&) {}
  // A line for each font family the runs so far named that the machine lacks, with the
  // generic family their text is set in instead.
  virtual std::vector<std::string> FontWarnings() const { return {}; }
};

// The text part: a new text setter, or nullptr with the reason in `error` when the part cannot
// be had.
std::unique_ptr<TextSetter> NewTextSetter(std::string& error);
// Reads the font configuration once, for text set later, also in processes forked from this
// one.
void PrepareFonts();

// One text setter for everything a writer sets, made when the first run comes, so that its
// fonts are found once. Get may be called from several threads.
class TextSetterSlot {
 public:
  // The setter; nullptr when the text part cannot be had, the reason then in error().
  TextSetter* Get();
  const std::string& error() const { return error_; }
  // What the setter says of the fonts it has set text in, once the text is set; nothing when
  // no text came.
  std::vector<std::string> FontWarnings() const {
    return setter_ ? setter_->FontWarnings() : std::vector<std::string>{};
  }

 private:
  std::once_flag made_;
  std::unique_ptr<TextSetter> setter_;
  std::string error_;
};

}  // namespace wpgconv

#endif
