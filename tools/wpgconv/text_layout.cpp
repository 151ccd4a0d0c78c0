#include "text_layout.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>

namespace wpgconv {

namespace {

// A run is laid out at a scale that makes its largest em this many layout units, so that a
// line of the longest run (32767 bytes) stays within Pango's 32-bit positions whatever the
// drawing's sizes.
constexpr double kLayoutEm = 32;

struct GenericFamily {
  std::string_view generic;
  const char* latin;  // Latin, Greek, Cyrillic; DejaVu Sans follows it for what it lacks
  const char* cjk;    // followed by the region
};
constexpr GenericFamily kGenericFamilies[] = {
    {"serif", "DejaVu Serif", "Noto Serif CJK"},
    {"sans-serif", "DejaVu Sans", "Noto Sans CJK"},
    {"monospace", "DejaVu Sans Mono", "Noto Sans Mono CJK"},
};

struct Region {
  std::string_view lang;
  const char* suffix;
};
constexpr Region kRegions[] = {{"ja", "JP"}, {"ko", "KR"}, {"zh-TW", "TC"}};

struct GObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct DescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct AttrListDeleter {
  void operator()(PangoAttrList* a) const { pango_attr_list_unref(a); }
};
struct MetricsDeleter {
  void operator()(PangoFontMetrics* m) const { pango_font_metrics_unref(m); }
};
struct FontOptionsDeleter {
  void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};
using ContextPtr = std::unique_ptr<PangoContext, GObjectDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;
using FontPtr = std::unique_ptr<PangoFont, GObjectDeleter>;
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListDeleter>;
using MetricsPtr = std::unique_ptr<PangoFontMetrics, MetricsDeleter>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, FontOptionsDeleter>;

std::string Joined(const std::vector<std::string>& families) {
  std::string out;
  for (const std::string& f : families) out += (out.empty() ? "" : ",") + f;
  return out;
}

// What a face measures, per em.
struct FaceMetrics {
  double ascent = 0.9;
  double cell = 1.15;                // ascent + descent
  double underline_position = -0.1;  // top of the underline above the baseline
  double underline_thickness = 0.05;
};

// The font of a span: its families, weight and slant.
struct Face {
  std::vector<std::string> families;
  bool bold = false;
  bool italic = false;
  auto key() const { return std::make_tuple(Joined(families), bold, italic); }
};

DescriptionPtr Description(const Face& face, double size) {
  DescriptionPtr d(pango_font_description_new());
  pango_font_description_set_family(d.get(), Joined(face.families).c_str());
  pango_font_description_set_weight(d.get(), face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d.get(), face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d.get(), size * PANGO_SCALE);
  return d;
}

// A span's font and where it sits, in drawing units before the run's scale.
struct SpanFont {
  Face face;
  FaceMetrics metrics;
  double em = 0;
  double rise = 0;  // baseline shift upwards
};

double FromPango(int value, double scale) {
  return value / double(PANGO_SCALE) / scale;
}

}  // namespace

std::vector<std::string> FontFamilies(const std::string& generic, const std::string& lang) {
  const GenericFamily* family = &kGenericFamilies[0];
  for (const GenericFamily& f : kGenericFamilies) {
    if (f.generic == generic) family = &f;
  }
  const char* region = kRegions[0].suffix;
  for (const Region& r : kRegions) {
    if (r.lang == lang) region = r.suffix;
  }
  std::vector<std::string> families = {family->latin};
  if (std::string_view(family->latin) != "DejaVu Sans") families.emplace_back("DejaVu Sans");
  families.push_back(std::string(family->cjk) + " " + region);
  families.emplace_back(family->generic);
  return families;
}

// Reads the font configuration on the calling thread, before a font map would have a thread
// of its own read it.
PangoFontMap* NewFontMap() {
  FcInit();
  return pango_cairo_font_map_new();
}

struct TextSetter::Impl {
  // A font map of its own, whose font sets go with it.
  std::unique_ptr<PangoFontMap, GObjectDeleter> font_map;
  explicit Impl(PangoFontMap* map) : font_map(map) { Init(); }
  ContextPtr context;
  std::map<std::tuple<std::string, bool, bool>, FaceMetrics> metrics;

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
  SpanFont FontOf(const TextRun& run, const TextSpan& span);
  static Face RunFace(const TextRun& run) {
    return {FontFamilies(run.family, ""), run.weight >= 600, false};
  }
  // The em of the size in force where a line began, in the run's own face.
  double LineEm(const TextRun& run, const TextLine& line) {
    return line.size / Metrics(RunFace(run)).cell;
  }

  using SpanFonts = std::vector<std::pair<const TextSpan*, SpanFont>>;
  // Lays out a run, drawing each line into `cr` as it goes when `cr` is given.
  PlacedRun Lay(const TextRun& run, cairo_t* cr);
  LayoutPtr LineLayout(const TextRun& run, const TextLine& line, const SpanFonts& fonts,
                       double scale, std::vector<std::pair<int, int>>& ranges);
  static void PlaceSpans(PangoLayoutLine* line, const SpanFonts& fonts,
                         const std::vector<std::pair<int, int>>& ranges, double baseline,
                         double scale, PlacedRun& placed);
};

const FaceMetrics& TextSetter::Impl::Metrics(const Face& face) {
  auto [it, added] = metrics.try_emplace(face.key());
  if (!added) return it->second;
  const DescriptionPtr d = Description(face, kLayoutEm);
  const FontPtr font(pango_context_load_font(context.get(), d.get()));
  if (font == nullptr) return it->second;
  const MetricsPtr m(pango_font_get_metrics(font.get(), nullptr));
  const double em = kLayoutEm * PANGO_SCALE;
  const int ascent = pango_font_metrics_get_ascent(m.get());
  const int descent = pango_font_metrics_get_descent(m.get());
  if (ascent > 0 && descent >= 0) {
    it->second.ascent = ascent / em;
    it->second.cell = (ascent + descent) / em;
  }
  it->second.underline_position = pango_font_metrics_get_underline_position(m.get()) / em;
  const int thickness = pango_font_metrics_get_underline_thickness(m.get());
  if (thickness > 0) it->second.underline_thickness = thickness / em;
  return it->second;
}

SpanFont TextSetter::Impl::FontOf(const TextRun& run, const TextSpan& span) {
  SpanFont f;
  f.face = {FontFamilies(run.family, span.lang), span.bold || run.weight >= 600, span.italic};
  f.metrics = Metrics(f.face);
  const double em = span.size / f.metrics.cell;
  f.em = span.subscript || span.superscript ? em * kScriptScale : em;
  f.rise = span.superscript ? em * kSuperscriptRise : span.subscript ? -em * kSubscriptDrop : 0;
  return f;
}

LayoutPtr TextSetter::Impl::LineLayout(const TextRun& run, const TextLine& line,
                                       const SpanFonts& fonts, double scale,
                                       std::vector<std::pair<int, int>>& ranges) {
  std::string text;
  AttrListPtr attributes(pango_attr_list_new());
  for (const auto& [span, font] : fonts) {
    const auto start = static_cast<guint>(text.size());
    text += span->utf8;
    const auto end = static_cast<guint>(text.size());
    ranges.emplace_back(start, end);
    auto add = [&](PangoAttribute* a) {
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(attributes.get(), a);
    };
    const DescriptionPtr d = Description(font.face, font.em * scale);
    add(pango_attr_font_desc_new(d.get()));
    add(pango_attr_rise_new(static_cast<int>(std::lround(font.rise * scale * PANGO_SCALE))));
    const uint32_t c = span->colour;
    add(pango_attr_foreground_new(static_cast<guint16>((c & 0xFF) * 257),
                                  static_cast<guint16>(((c >> 8) & 0xFF) * 257),
                                  static_cast<guint16>(((c >> 16) & 0xFF) * 257)));
    if (!span->lang.empty()) {
      add(pango_attr_language_new(pango_language_from_string(span->lang.c_str())));
    }
  }
  LayoutPtr layout(pango_layout_new(context.get()));
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_auto_dir(layout.get(), FALSE);
  const DescriptionPtr line_font = Description(RunFace(run), LineEm(run, line) * scale);
  pango_layout_set_font_description(layout.get(), line_font.get());
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout.get(), attributes.get());
  return layout;
}

void TextSetter::Impl::PlaceSpans(PangoLayoutLine* line, const SpanFonts& fonts,
                                  const std::vector<std::pair<int, int>>& ranges, double baseline,
                                  double scale, PlacedRun& placed) {
  for (size_t k = 0; k < fonts.size(); ++k) {
    const auto& [span, font] = fonts[k];
    // The span's extent on the line, whichever way its characters run.
    int* x_ranges = nullptr;
    int n = 0;
    pango_layout_line_get_x_ranges(line, ranges[k].first, ranges[k].second, &x_ranges, &n);
    int left = 0, right = 0;
    for (int r = 0; r < n; ++r) {
      left = r == 0 ? x_ranges[0] : std::min(left, x_ranges[2 * r]);
      right = r == 0 ? x_ranges[1] : std::max(right, x_ranges[2 * r + 1]);
    }
    g_free(x_ranges);
    PlacedSpan p;
    p.span = span;
    p.families = font.face.families;
    p.em = font.em;
    p.bold = font.face.bold;
    p.x = FromPango(left, scale);
    p.y = baseline - font.rise;
    p.width = FromPango(right - left, scale);
    if (span->underline || span->double_underline) {
      const double thickness = font.metrics.underline_thickness * font.em;
      const double top = p.y - font.metrics.underline_position * font.em;
      for (int bar = 0; bar < (span->double_underline ? 2 : 1); ++bar) {
        placed.bars.push_back({p.x, top + bar * 2 * thickness, p.width, thickness, span->colour});
      }
    }
    placed.spans.push_back(std::move(p));
  }
}

PlacedRun TextSetter::Impl::Lay(const TextRun& run, cairo_t* cr) {
  PlacedRun placed;
  // The fonts of the spans that are drawn, line by line, and the scale that makes the largest
  // of them kLayoutEm.
  std::vector<SpanFonts> fonts(run.lines.size());
  double largest = 0;
  for (size_t i = 0; i < run.lines.size(); ++i) {
    largest = std::max(largest, LineEm(run, run.lines[i]));
    for (const TextSpan& span : run.lines[i].spans) {
      if (span.utf8.empty() || !(span.size > 0)) continue;
      fonts[i].emplace_back(&span, FontOf(run, span));
      largest = std::max(largest, fonts[i].back().second.em);
    }
  }
  if (!(largest > 0) || !std::isfinite(largest)) return placed;
  const double scale = kLayoutEm / largest;

  double baseline = 0, previous_descent = 0;
  for (size_t i = 0; i < run.lines.size(); ++i) {
    double ascent = 0, descent = 0;
    if (fonts[i].empty()) {
      // An empty line is as high as the size in force where it began.
      const FaceMetrics& m = Metrics(RunFace(run));
      const double em = LineEm(run, run.lines[i]);
      ascent = m.ascent * em;
      descent = (m.cell - m.ascent) * em;
    }
    LayoutPtr layout;
    PangoLayoutLine* line = nullptr;
    std::vector<std::pair<int, int>> ranges;  // byte range of each span in the line's text
    if (!fonts[i].empty()) {
      layout = LineLayout(run, run.lines[i], fonts[i], scale, ranges);
      placed.missing_glyphs += pango_layout_get_unknown_glyphs_count(layout.get());
      line = pango_layout_get_line_readonly(layout.get(), 0);
      PangoRectangle logical{};
      pango_layout_line_get_extents(line, nullptr, &logical);
      ascent = FromPango(-logical.y, scale);
      descent = FromPango(logical.y + logical.height, scale);
    }
    if (i > 0) baseline += previous_descent + ascent;
    previous_descent = descent;
    if (line == nullptr) continue;
    PlaceSpans(line, fonts[i], ranges, baseline, scale, placed);
    if (cr != nullptr) {
      cairo_save(cr);
      cairo_scale(cr, 1 / scale, 1 / scale);
      cairo_move_to(cr, 0, baseline * scale);
      pango_cairo_show_layout_line(cr, line);
      cairo_restore(cr);
    }
  }
  if (cr != nullptr) {
    for (const TextBar& bar : placed.bars) {
      const uint32_t c = bar.colour;
      cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                           ((c >> 16) & 0xFF) / 255.0);
      cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
      cairo_fill(cr);
    }
  }
  return placed;
}

TextSetter::TextSetter() : impl_(std::make_unique<Impl>(NewFontMap())) {}
TextSetter::~TextSetter() = default;

void PrepareFonts() {
  // Only fontconfig's reading of its configuration and caches: the font map's matching runs
  // on threads of its own, and a process that forks must have none.
  FcInit();
}

TextSetter::Impl& TextSetter::Fresh() {
  // A font map keeps every font set and font pattern it was asked for, and a long drawing of
  // ever new sizes makes ever more of them, each later lookup slower: after this many runs it
  // is replaced by a new one, which lays out the same.
  constexpr uint64_t kRunsPerFontMap = 1024;
  if (++runs_ % kRunsPerFontMap == 0) impl_ = std::make_unique<Impl>(NewFontMap());
  return *impl_;
}

PlacedRun TextSetter::Place(const TextRun& run) {
  return Fresh().Lay(run, nullptr);
}

PlacedRun TextSetter::Draw(cairo_t* cr, const TextRun& run) {
  return Fresh().Lay(run, cr);
}

}  // namespace wpgconv
