// The Pango text setter's own parts, shared by the setting of WPG 1 runs (text_pango.cpp) and of
// WPG 2 text objects (text_objects_pango.cpp): the em everything is laid out at, what a face
// measures, the setter itself with its context, faces and families, and the drawing of a laid
// out line.
#ifndef WPGCONV_PANGO_SETTER_H
#define WPGCONV_PANGO_SETTER_H

#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "cairo_handles.h"
#include "font_names.h"
#include "text_layout.h"

namespace wpgconv {

// Every span is laid out at this em, in layout units, and scaled to its own size when it is
// placed and drawn. Advances are unhinted, so they scale exactly; and one size for all text
// keeps the fonts Pango has to find to one set per face and language, however many sizes a
// drawing uses. A line of the longest run (32767 bytes) stays within Pango's 32-bit positions.
inline constexpr double kLayoutEm = 32;

using ContextPtr = Handle<PangoContext, g_object_unref>;
using LayoutPtr = Handle<PangoLayout, g_object_unref>;
using FontPtr = Handle<PangoFont, g_object_unref>;
using FontMapPtr = Handle<PangoFontMap, g_object_unref>;
using DescriptionPtr = Handle<PangoFontDescription, pango_font_description_free>;
using AttrListPtr = Handle<PangoAttrList, pango_attr_list_unref>;
using MetricsPtr = Handle<PangoFontMetrics, pango_font_metrics_unref>;

// What a face measures, per em.
struct FaceMetrics {
  double ascent = 0.9;
  double cell = 1.15;                // ascent + descent
  double underline_position = -0.1;  // top of the underline above the baseline
  double underline_thickness = 0.05;
  double strikeout_position = 0.3;  // top of the line through the letters above the baseline
  double strikeout_thickness = 0.05;
  double capitals = 0.73;       // the top of an H above the baseline
  double small_letters = 0.53;  // the top of an x
  double advance = 0.5;         // the average advance of kAverageText
};

// The font of a span: its families, weight and slant.
struct Face {
  const FontFamilyList* families = nullptr;
  int weight = 400;
  bool italic = false;
  auto key() const { return std::make_tuple(families, weight, italic); }
};

DescriptionPtr Description(const Face& face, double size);

inline double FromPango(int value, double scale) {
  return value / double(PANGO_SCALE) / scale;
}

// The advance of a laid out line, in Pango units: the widths of its glyphs, none of them
// measured.
int Advance(PangoLayoutLine* line);
// Draws a laid out line at the current point, as its outlines where it is drawn larger than
// FreeType renders a font or through a map FreeType cannot take.
void ShowLine(cairo_t* cr, PangoLayoutLine* line);
// Makes the path the outlines of a laid out line's glyphs at the user space's origin: taken at
// a plain size, whatever the matrix in force, and mapped by it.
void LineOutlinePath(cairo_t* cr, PangoLayoutLine* line);

// Where a line of `width` starts about the run's position.
double LineStart(TextAlign align, double width);

// What the vertical alignment needs of the lines once they are placed: the first line's
// ascent, the first span's face and em (or the run's, for an empty first line), and where
// the last line's cell ends below the first baseline.
struct RunExtent {
  double first_ascent = 0;
  FaceMetrics first_face;
  double first_em = 0;
  double last_bottom = 0;
};
// How far every baseline moves down so that the run's position is where its anchor says.
double AnchorShift(TextAnchor anchor, const RunExtent& e);

// A span's font and where it sits, in drawing units.
struct SpanFont {
  Face face;
  FaceMetrics metrics;
  double em = 0;       // of its glyphs
  double ascent = 0;   // of its line above the baseline, its rise included
  double descent = 0;  // below it
  double rise = 0;     // baseline shift upwards
};

// Reads the font configuration on the calling thread, before a font map would have a thread
// of its own read it.
PangoFontMap* NewFontMap();

class PangoLaidText;

// Text laid out and drawn with Pango, on a font map of its own, whose font sets go with it.
class PangoTextSetter : public TextSetter {
 public:
  PangoTextSetter() : font_map(NewFontMap()) { Init(); }
  PlacedRun Place(const TextRun& run) override {
    return run.object ? LayObject(run, nullptr) : Lay(run, nullptr);
  }
  std::unique_ptr<LaidText> Lay(const TextRun& run) override;
  PlacedRun Draw(cairo_t* cr, const TextRun& run) override {
    return run.object ? LayObject(run, cr) : TextSetter::Draw(cr, run);
  }
  void FindFonts(const TextRun& run) override;
  std::vector<std::string> FontWarnings() const override;

 private:
  friend class ObjectLaidText;

  FontMapPtr font_map;
  ContextPtr context;
  std::map<std::tuple<const FontFamilyList*, int, bool>, FaceMetrics> metrics;
  // The families WPG 2 texts name, by name and language; and those the machine lacks, in the
  // order they came.
  std::map<std::pair<std::string, std::string>, std::unique_ptr<NamedFamily>> named;
  std::vector<const NamedFamily*> missing;

  void Init() {
    context.reset(pango_font_map_create_context(font_map.get()));
    // Positions and advances unhinted and unrounded, so that the layout is the same at every
    // resolution and in every output.
    FontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context.get(), options.get());
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    pango_context_set_language(context.get(), pango_language_from_string("en"));
    pango_context_set_base_dir(context.get(), PANGO_DIRECTION_LTR);
  }

  const FaceMetrics& Metrics(const Face& face);
  // A span's font, its em `scale` times kEmOfCell of its size.
  SpanFont FontOf(const TextRun& run, const TextSpan& span, double scale);
  static Face RunFace(const TextRun& run) {
    return {&FontFamilies(run.family, ""), run.weight >= 600 ? 700 : 400, false};
  }
  // What kEmOfCell of a run's sizes is multiplied by for the em of its glyphs: the shape of
  // its cells, their width over their height against kUsualCellRatio, and what gives its face
  // the average advance of the classic face of its family.
  double EmScale(const TextRun& run);

  // Lays out a run; with `drawn`, every span is shaped and kept there, in its place, to be
  // drawn.
  PlacedRun Lay(const TextRun& run, PangoLaidText* drawn);
  // One span's text in its font at kLayoutEm.
  LayoutPtr SpanLayout(const TextSpan& span, const SpanFont& font);

  // WPG 2 text objects (text_objects_pango.cpp).
  PlacedRun LayObject(const TextRun& run, cairo_t* cr);
  // The families of a WPG 2 span's face, found once per name and language.
  const NamedFamily& FamilyOf(const NamedFace& face, const std::string& lang);
  // A span's font as WPG 2 text sets it: its em is its size.
  SpanFont ObjectFontOf(const TextSpan& span);
  // Text in a font at kLayoutEm.
  LayoutPtr TextLayout(std::string_view text, const Face& face, const std::string& lang);
};

}  // namespace wpgconv

#endif
