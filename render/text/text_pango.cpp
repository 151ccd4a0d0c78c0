#include "text_pango.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "pango_setter.h"

namespace wpgconv {

DescriptionPtr Description(const Face& face, double size) {
  DescriptionPtr d(pango_font_description_new());
  pango_font_description_set_family(d.get(), face.families->joined.c_str());
  pango_font_description_set_weight(d.get(), static_cast<PangoWeight>(face.weight));
  pango_font_description_set_style(d.get(), face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d.get(), size * PANGO_SCALE);
  return d;
}

namespace {

// The scale a cell's width gives a run's em is kept within these bounds.
constexpr double kLeastWidthScale = 1.0 / 16, kMostWidthScale = 16;

}  // namespace

PangoFontMap* NewFontMap() {
  FcInit();
  return pango_cairo_font_map_new();
}

const FaceMetrics& PangoTextSetter::Metrics(const Face& face) {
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
  it->second.strikeout_position = pango_font_metrics_get_strikethrough_position(m.get()) / em;
  const int strikeout = pango_font_metrics_get_strikethrough_thickness(m.get());
  if (strikeout > 0) it->second.strikeout_thickness = strikeout / em;
  // The tops of a capital and of a small letter, and the average advance, as laid out.
  const LayoutPtr layout(pango_layout_new(context.get()));
  pango_layout_set_font_description(layout.get(), d.get());
  auto top_of = [&](const char* letter) {
    pango_layout_set_text(layout.get(), letter, -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout.get(), &ink, nullptr);
    return (pango_layout_get_baseline(layout.get()) - ink.y) / em;
  };
  it->second.capitals = top_of("H");
  it->second.small_letters = top_of("x");
  pango_layout_set_text(layout.get(), kAverageText.data(), static_cast<int>(kAverageText.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  if (logical.width > 0) it->second.advance = logical.width / em / double(kAverageText.size());
  return it->second;
}

double PangoTextSetter::EmScale(const TextRun& run) {
  const double shape = run.cell_ratio > 0 ? run.cell_ratio / kUsualCellRatio : 1;
  const Face regular{&FontFamilies(run.family, ""), 400, false};
  const double fit = ClassicAdvance(run.family) / Metrics(regular).advance;
  return (std::isfinite(shape) ? std::clamp(shape, kLeastWidthScale, kMostWidthScale) : 1) * fit;
}

SpanFont PangoTextSetter::FontOf(const TextRun& run, const TextSpan& span, double scale) {
  SpanFont f;
  f.face = {&FontFamilies(run.family, span.lang), span.bold || run.weight >= 600 ? 700 : 400,
            span.italic};
  f.metrics = Metrics(f.face);
  const double size = span.subscript || span.superscript ? span.size * kScriptScale : span.size;
  const double em = span.size * kEmOfCell * scale;  // of the size in force
  f.em = size * kEmOfCell * scale;
  f.rise = span.superscript ? em * kSuperscriptRise : span.subscript ? -em * kSubscriptDrop : 0;
  const double line = size / f.metrics.cell;
  f.ascent = f.metrics.ascent * line + f.rise;
  f.descent = (f.metrics.cell - f.metrics.ascent) * line - f.rise;
  return f;
}

LayoutPtr PangoTextSetter::SpanLayout(const TextSpan& span, const SpanFont& font) {
  return TextLayout(span.utf8, font.face, span.lang);
}

int Advance(PangoLayoutLine* line) {
  int width = 0;
  for (GSList* l = line->runs; l != nullptr; l = l->next) {
    width += pango_glyph_string_get_width(static_cast<const PangoGlyphItem*>(l->data)->glyphs);
  }
  return width;
}

namespace {

// A span of a line as laid out: its layout, and its measures at its own size.
struct SetSpan {
  const TextSpan* span;
  SpanFont font;
  LayoutPtr layout;
  double width = 0;  // advance, when it is shaped
};

// FreeType renders no font above 65535 pixels an em, and cairo then fails the whole page (and
// loses the font it was making). A line drawn larger than this em, in device units, is filled
// as the outlines of its glyphs taken at this size and scaled up to its own.
constexpr double kLargestDrawnEm = 16384;
// Glyphs through a map that stretches them one way some 256 times as much as the other (a
// squashed or skewed text) fail in FreeType, and cairo then fails the whole page. A line drawn
// through a map stretching one way more than kMostShear times the other is filled as the
// outlines of its glyphs taken at an em of kOutlineEm device units, and mapped.
constexpr double kMostShear = 64;
constexpr double kOutlineEm = 1024;

}  // namespace

void LineOutlinePath(cairo_t* cr, PangoLayoutLine* line) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_scale(cr, kOutlineEm / kLayoutEm, kOutlineEm / kLayoutEm);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 0);
  pango_cairo_layout_line_path(cr, line);
  cairo_path_t* outlines = cairo_copy_path(cr);
  cairo_restore(cr);
  cairo_append_path(cr, outlines);
  cairo_path_destroy(outlines);
}

void ShowLine(cairo_t* cr, PangoLayoutLine* line) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // The matrix's Frobenius norm bounds how much it stretches in any direction.
  const double frobenius = std::sqrt(m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy);
  const double em = kLayoutEm * frobenius;
  if (!std::isfinite(em)) return;
  // How much more it stretches in one direction than in another: the norm squared over the
  // area it maps a unit square to is the ratio and its inverse added.
  const double area = std::abs(m.xx * m.yy - m.xy * m.yx);
  if (area == 0) return;
  if (frobenius * frobenius / area > kMostShear) {
    LineOutlinePath(cr, line);
    cairo_fill(cr);
    return;
  }
  if (em <= kLargestDrawnEm) {
    pango_cairo_show_layout_line(cr, line);
    return;
  }
  // Laid out in a space `grow` times smaller, the outlines' coordinates there are those of the
  // line at its own size here.
  const double grow = em / kLargestDrawnEm;
  cairo_save(cr);
  cairo_scale(cr, 1 / grow, 1 / grow);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 0);
  pango_cairo_layout_line_path(cr, line);
  cairo_path_t* outlines = cairo_copy_path(cr);
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, outlines);
  cairo_path_destroy(outlines);
  cairo_fill(cr);
}

namespace {

using ScaledFontPtr = Handle<cairo_scaled_font_t, cairo_scaled_font_destroy>;

// A glyph where Pango places it in its line, in Pango units from the start of the line's
// baseline.
struct PlacedGlyph {
  unsigned long index = 0;
  int x = 0, y = 0;
};

// A glyph's box in device pixels from its origin.
struct GlyphBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The glyphs a line draws in one font, as Pango's cairo renderer hands them to cairo.
//
// cairo composites the glyphs of one call through a mask of them all when the box of a glyph
// meets the boxes of those before it, and each glyph straight onto the target otherwise; the
// two round some pixels by a level apart. It judges among the glyphs it keeps, and it drops a
// glyph whose origin lies more than ten ems outside the clip. A band, clipped to its rows, can
// so judge a long run (a turned line across many bands) otherwise than the whole page does. A
// run the page composites through a mask takes two spare copies of one of its glyphs in a band,
// outside the band's rows: they meet each other, so cairo takes the mask there too, and they
// draw nothing.
struct GlyphRun {
  ScaledFontPtr font;
  std::vector<PlacedGlyph> glyphs;
  bool spares = false;  // whether a clipped context draws the run with spares
  PlacedGlyph spare;    // the glyph the spares copy, with ink
  GlyphBox spare_box;
  double keep = 0;  // how far outside the clip cairo keeps a glyph, in device pixels
};

// The glyph runs of a laid out line; false when cairo alone cannot draw it as Pango would: a
// glyph for a character no font has (Pango draws a box), a colour glyph, or a run shifted by
// attributes.
bool GlyphRuns(PangoLayoutLine* line, std::vector<GlyphRun>& runs) {
  int line_x = 0;
  for (GSList* l = line->runs; l != nullptr; l = l->next) {
    const auto* item = static_cast<const PangoGlyphItem*>(l->data);
    if (item->y_offset != 0 || item->start_x_offset != 0 || item->end_x_offset != 0) return false;
    if (!PANGO_IS_CAIRO_FONT(item->item->analysis.font)) return false;
    cairo_scaled_font_t* font =
        pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->item->analysis.font));
    if (font == nullptr || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
    GlyphRun run;
    run.font.reset(cairo_scaled_font_reference(font));
    int x = 0;
    for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& g = item->glyphs->glyphs[i];
      if (g.glyph != PANGO_GLYPH_EMPTY) {
        if ((g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) {
          if (g.glyph != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) return false;  // a space: a gap
        } else {
          if (g.attr.is_color) return false;
          run.glyphs.push_back({g.glyph, line_x + x + g.geometry.x_offset, g.geometry.y_offset});
        }
      }
      x += g.geometry.width;
    }
    line_x += pango_glyph_string_get_width(item->glyphs);
    runs.push_back(std::move(run));
  }
  return true;
}

// The user-space place of a glyph that Pango puts at `g` from (x0, y0).
cairo_glyph_t PlaceOf(const PlacedGlyph& g, double x0, double y0) {
  return {g.index, x0 + double(g.x) / PANGO_SCALE, g.y == 0 ? y0 : y0 + double(g.y) / PANGO_SCALE};
}

// A box in the 256ths of a pixel cairo keeps glyph boxes in.
struct FixedBox {
  int64_t x0 = std::numeric_limits<int64_t>::max(), y0 = std::numeric_limits<int64_t>::max();
  int64_t x1 = std::numeric_limits<int64_t>::min(), y1 = std::numeric_limits<int64_t>::min();
};

int64_t Fixed(double v) {
  return std::llrint(v * 256);
}

// Whether cairo, drawing `run` through `m` (user space to device) on a target of `width` by
// `height` pixels with no clip, composites it through one mask, and so whether a band must
// take spares to do the same; sets what the spares need. Only a run whose glyphs stand more
// than a few ems apart down the page can be judged otherwise in a band.
void JudgeMask(GlyphRun& run, const cairo_matrix_t& m, double width, double height) {
  cairo_matrix_t scale;
  cairo_scaled_font_get_font_matrix(run.font.get(), &scale);
  cairo_matrix_multiply(&scale, &scale, &m);
  scale.x0 = scale.y0 = 0;
  const double em =
      std::max(std::abs(scale.xx) + std::abs(scale.xy), std::abs(scale.yx) + std::abs(scale.yy));
  run.keep = 10 * em;
  std::vector<cairo_glyph_t> device;
  double top = std::numeric_limits<double>::infinity(), bottom = -top;
  for (const PlacedGlyph& g : run.glyphs) {
    cairo_glyph_t d = PlaceOf(g, 0, 0);
    cairo_matrix_transform_point(&m, &d.x, &d.y);
    if (d.x < -run.keep || d.x > width + run.keep || d.y < -run.keep || d.y > height + run.keep) {
      continue;  // dropped on the page too
    }
    top = std::min(top, d.y);
    bottom = std::max(bottom, d.y);
    device.push_back(d);
  }
  if (!(bottom - top > 8 * em)) return;
  // The glyphs' boxes as cairo finds them: through a font whose matrix is the whole map from
  // font space to the device, its extents are the device boxes.
  const FontOptionsPtr options(cairo_font_options_create());
  const Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  cairo_surface_get_font_options(target.get(), options.get());
  const FontOptionsPtr own(cairo_font_options_create());
  cairo_scaled_font_get_font_options(run.font.get(), own.get());
  cairo_font_options_merge(options.get(), own.get());
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  const ScaledFontPtr font(cairo_scaled_font_create(cairo_scaled_font_get_font_face(run.font.get()),
                                                    &scale, &identity, options.get()));
  if (cairo_scaled_font_status(font.get()) != CAIRO_STATUS_SUCCESS) return;
  FixedBox all;
  bool overlap = false, inked = false;
  for (size_t i = 0; i < device.size(); ++i) {
    cairo_glyph_t at_origin = {device[i].index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font.get(), &at_origin, 1, &e);
    const GlyphBox box{e.x_bearing, e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height};
    const int64_t x = int64_t(std::floor(device[i].x + 0.5)) * 256;
    const int64_t y = int64_t(std::floor(device[i].y + 0.5)) * 256;
    const FixedBox b{x + Fixed(box.x0), y + Fixed(box.y0), x + Fixed(box.x1), y + Fixed(box.y1)};
    const bool empty = b.x0 == b.x1 || b.y0 == b.y1;
    if (!empty && !inked) {
      run.spare = {device[i].index, 0, 0};
      run.spare_box = box;
      inked = true;
    }
    overlap =
        overlap || (!empty && b.x1 > all.x0 && b.x0 < all.x1 && b.y1 > all.y0 && b.y0 < all.y1);
    all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
           std::max(all.y1, b.y1)};
  }
  run.spares = overlap && inked;
}

// Adds the spares of `run` to `glyphs` when `cr` clips the rows of its target: two copies of
// its inked glyph just above the clip, or just below it, within the reach where cairo keeps
// them.
void AddSpares(cairo_t* cr, const GlyphRun& run, std::vector<cairo_glyph_t>& glyphs) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  cairo_restore(cr);
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      (y0 <= 0 && y1 >= cairo_image_surface_get_height(target))) {
    return;
  }
  double y = std::floor(y0 - run.spare_box.y1) - 2;
  if (y0 - y > run.keep) {
    y = std::ceil(y1 - run.spare_box.y0) + 2;
    if (y - y1 > run.keep) return;
  }
  double x = std::floor((x0 + x1) / 2);
  cairo_device_to_user(cr, &x, &y);
  glyphs.push_back({run.spare.index, x, y});
  glyphs.push_back({run.spare.index, x, y});
}

// Draws glyph runs from the current point of `cr`, each glyph where Pango's cairo renderer puts
// it: the current point as cairo gives it back, then the glyph's place in Pango units.
void ShowGlyphRuns(cairo_t* cr, const std::vector<GlyphRun>& runs) {
  double x0 = 0, y0 = 0;
  cairo_get_current_point(cr, &x0, &y0);
  std::vector<cairo_glyph_t> glyphs;
  for (const GlyphRun& run : runs) {
    glyphs.clear();
    for (const PlacedGlyph& g : run.glyphs) glyphs.push_back(PlaceOf(g, x0, y0));
    if (run.spares) AddSpares(cr, run, glyphs);
    cairo_save(cr);
    cairo_set_scaled_font(cr, run.font.get());
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
  }
}

// A span shaped to be drawn: its line in its font at kLayoutEm, scaled to its em at the start
// of its baseline; once detached, its glyph runs in place of the line.
struct DrawnSpan {
  LayoutPtr layout;
  double x = 0, y = 0, scale = 1;
  uint32_t colour = 0;
  InkBox ink;
  std::vector<GlyphRun> runs;
};

}  // namespace

class PangoLaidText : public LaidText {
 public:
  void Draw(cairo_t* cr, const InkBox* seen) const override {
    for (const DrawnSpan& s : spans_) {
      if (seen != nullptr && measured_ && !s.ink.Meets(*seen)) continue;
      cairo_save(cr);
      cairo_translate(cr, s.x, s.y);
      cairo_scale(cr, s.scale, s.scale);
      cairo_move_to(cr, 0, 0);
      SetColour(cr, s.colour);
      if (detached_) {
        ShowGlyphRuns(cr, s.runs);
      } else {
        ShowLine(cr, pango_layout_get_line_readonly(s.layout.get(), 0));
      }
      cairo_restore(cr);
    }
    for (const TextBar& bar : placed_.bars) {
      SetColour(cr, bar.colour);
      cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
      cairo_fill(cr);
    }
  }

  void Add(DrawnSpan span) { spans_.push_back(std::move(span)); }

  const InkBox& MeasureInk() override {
    if (measured_) return ink_;
    for (DrawnSpan& span : spans_) {
      PangoRectangle ink;
      pango_layout_line_get_extents(pango_layout_get_line_readonly(span.layout.get(), 0), &ink,
                                    nullptr);
      const double scale = span.scale / PANGO_SCALE, spare = span.scale * kLayoutEm / 20;
      if (ink.width > 0 && ink.height > 0) {
        span.ink = {span.x + ink.x * scale - spare, span.y + ink.y * scale - spare,
                    span.x + (ink.x + ink.width) * scale + spare,
                    span.y + (ink.y + ink.height) * scale + spare};
      }
      ink_ = ink_.With(span.ink);
    }
    for (const TextBar& bar : placed_.bars) {
      ink_ = ink_.With({bar.x, bar.y, bar.x + bar.width, bar.y + bar.height});
    }
    measured_ = true;
    return ink_;
  }

  bool Detach(const DeviceMatrix& device, double width, double height) override {
    if (detached_) return true;
    MeasureInk();
    // Well within the size ShowLine fills as outlines, an em is drawn as glyphs.
    const double stretch = std::sqrt(device.xx * device.xx + device.xy * device.xy +
                                     device.yx * device.yx + device.yy * device.yy);
    std::vector<std::vector<GlyphRun>> runs(spans_.size());
    for (size_t i = 0; i < spans_.size(); ++i) {
      const double em = kLayoutEm * spans_[i].scale * stretch;
      if (!(em < kLargestDrawnEm / 2)) return false;
      if (!GlyphRuns(pango_layout_get_line_readonly(spans_[i].layout.get(), 0), runs[i])) {
        return false;
      }
    }
    const cairo_matrix_t page{device.xx, device.yx, device.xy, device.yy, device.x0, device.y0};
    for (size_t i = 0; i < spans_.size(); ++i) {
      // The map of the span's glyphs as Draw makes it.
      cairo_matrix_t m = page;
      cairo_matrix_translate(&m, spans_[i].x, spans_[i].y);
      cairo_matrix_scale(&m, spans_[i].scale, spans_[i].scale);
      for (GlyphRun& run : runs[i]) JudgeMask(run, m, width, height);
      spans_[i].runs = std::move(runs[i]);
      spans_[i].layout.reset();
    }
    detached_ = true;
    return true;
  }

  void Finish(PlacedRun placed) { placed_ = std::move(placed); }

 private:
  std::vector<DrawnSpan> spans_;
};

namespace {

bool HasDoubleUnderline(const TextLine& line) {
  return std::any_of(line.spans.begin(), line.spans.end(),
                     [](const TextSpan& s) { return s.double_underline; });
}

}  // namespace

double LineStart(TextAlign align, double width) {
  switch (align) {
    case TextAlign::kCentre:
      return -width / 2;
    case TextAlign::kRight:
      return -width;
    case TextAlign::kLeft:
      break;
  }
  return 0;
}

double AnchorShift(TextAnchor anchor, const RunExtent& e) {
  switch (anchor) {
    case TextAnchor::kTop:
      return e.first_ascent;
    case TextAnchor::kCapitals:
      return e.first_face.capitals * e.first_em;
    case TextAnchor::kSmallLetters:
      return e.first_face.small_letters * e.first_em;
    case TextAnchor::kBottom:
      return -e.last_bottom;
    case TextAnchor::kBaseline:
      break;
  }
  return 0;
}

// A WPG 2 text object as the bands draw it: its pieces each stand in a frame of their own, so
// the setter sets it again wherever it is drawn, in its turn, and its ink may reach any row.
class ObjectLaidText : public LaidText {
 public:
  ObjectLaidText(PangoTextSetter& setter, const TextRun& run) : setter_(setter), run_(run) {
    placed_ = setter_.LayObject(run_, nullptr);
  }
  void Draw(cairo_t* cr, const InkBox*) const override { setter_.LayObject(run_, cr); }
  const InkBox& MeasureInk() override {
    constexpr double kAll = std::numeric_limits<double>::infinity();
    ink_ = {-kAll, -kAll, kAll, kAll};
    measured_ = true;
    return ink_;
  }
  bool Detach(const DeviceMatrix&, double, double) override { return false; }

 private:
  PangoTextSetter& setter_;
  const TextRun run_;
};

std::unique_ptr<LaidText> PangoTextSetter::Lay(const TextRun& run) {
  if (run.object) return std::make_unique<ObjectLaidText>(*this, run);
  auto laid = std::make_unique<PangoLaidText>();
  laid->Finish(Lay(run, laid.get()));
  return laid;
}

PlacedRun PangoTextSetter::Lay(const TextRun& run, PangoLaidText* drawn) {
  PlacedRun placed;
  const double scale = EmScale(run);
  const FaceMetrics run_face = Metrics(RunFace(run));
  RunExtent extent{0, run_face, 0, 0};
  double baseline = 0, previous_descent = 0;
  // Every span of the run, kept until the run is placed, then kept in `drawn` when given.
  std::vector<SetSpan> set;
  for (size_t i = 0; i < run.lines.size(); ++i) {
    const TextLine& line = run.lines[i];
    // Spans are shaped to be drawn, to know where the bars of a double underline go (a single
    // one is a decoration of the text where it is not drawn here), or to align their line;
    // placed only, the spans of a left-aligned line follow each other by their own advances.
    const bool shape =
        drawn != nullptr || HasDoubleUnderline(line) || run.align != TextAlign::kLeft;
    const size_t first = set.size();
    double ascent = 0, descent = 0, width = 0;
    for (const TextSpan& span : line.spans) {
      if (span.utf8.empty() || !(span.size > 0) || !std::isfinite(span.size)) continue;
      SetSpan s{&span, FontOf(run, span, scale), nullptr};
      if (shape) {
        s.layout = SpanLayout(span, s.font);
        placed.missing_glyphs += pango_layout_get_unknown_glyphs_count(s.layout.get());
        PangoLayoutLine* shaped = pango_layout_get_line_readonly(s.layout.get(), 0);
        s.width = FromPango(Advance(shaped), kLayoutEm / s.font.em);
      }
      ascent = std::max(ascent, s.font.ascent);
      descent = std::max(descent, s.font.descent);
      width += s.width;
      set.push_back(std::move(s));
    }
    if (set.size() == first) {
      // An empty line is as high as the size in force where it began.
      const double unit = line.size / run_face.cell;
      ascent = run_face.ascent * unit;
      descent = (run_face.cell - run_face.ascent) * unit;
    }
    if (i > 0) baseline += previous_descent + ascent;
    previous_descent = descent;
    if (i == 0) {
      extent.first_ascent = ascent;
      extent.first_em = line.size * kEmOfCell * scale;
      if (set.size() > first) {
        extent.first_face = set[first].font.metrics;
        extent.first_em = set[first].font.em;
      }
    }
    extent.last_bottom = baseline + descent;

    double x = LineStart(run.align, width);
    for (size_t k = first; k < set.size(); ++k) {
      const SetSpan& s = set[k];
      PlacedSpan p;
      p.span = s.span;
      p.families = s.font.face.families;
      p.em = s.font.em;
      p.bold = s.font.face.weight >= 700;
      p.shaped = shape;
      p.x_known = shape || k == first;
      p.x = x;
      p.y = baseline - s.font.rise;
      p.width = s.width;
      x += s.width;
      if (shape && (s.span->underline || s.span->double_underline)) {
        const double thickness = s.font.metrics.underline_thickness * s.font.em;
        const double top = p.y - s.font.metrics.underline_position * s.font.em;
        for (int bar = 0; bar < (s.span->double_underline ? 2 : 1); ++bar) {
          TextBar b;
          b.x = p.x;
          b.y = top + bar * 2 * thickness;
          b.width = p.width;
          b.height = thickness;
          b.colour = s.span->colour;
          placed.bars.push_back(b);
        }
      }
      placed.spans.push_back(std::move(p));
    }
  }
  const double shift = AnchorShift(run.anchor, extent);
  for (PlacedSpan& p : placed.spans) p.y += shift;
  for (TextBar& bar : placed.bars) bar.y += shift;
  if (drawn != nullptr) {
    for (size_t k = 0; k < set.size(); ++k) {
      SetSpan& s = set[k];
      const PlacedSpan& p = placed.spans[k];
      drawn->Add({std::move(s.layout), p.x, p.y, s.font.em / kLayoutEm, s.span->colour, {}, {}});
    }
  }
  return placed;
}

std::unique_ptr<TextSetter> NewPangoTextSetter() {
  return std::make_unique<PangoTextSetter>();
}

void PrepareFontConfig() {
  // Only fontconfig's reading of its configuration and caches: the font map's matching runs
  // on threads of its own, and a process that forks must have none.
  FcInit();
}

}  // namespace wpgconv
