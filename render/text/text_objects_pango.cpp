// WPG 2 text objects set with Pango. A span's size is its em, its face the family it names
// (found through fontconfig, or the generic family nearest it) in its weight and slant, its
// letters stretched across by its width over its height. Lines and blocks are set line by line:
// each span cut into pieces where its line needs them (words and spaces, for justification and
// for underlines that pass over spaces), the pieces between two tabs or advances a segment
// placed as its step says, the line then aligned (a text line about its reference point, a
// block's line between the box's edges, justified lines stretched at their spaces), and the
// lines one below the other, a leading of 1/16 of the largest size of the line above between
// them. A path's text is cut into its characters, each standing on the path at its own place
// and turned to the path's direction there. Every piece is drawn in a frame of its own.
#include <algorithm>
#include <cmath>
#include <functional>

#include "pango_setter.h"
#include "path_walk.h"

namespace wpgconv {

namespace {

// Between lines of a text, a leading of this fraction of the largest size of the line above.
constexpr double kLeading = 1.0 / 16;
// A shadow lies this fraction of the em down and to the right of its letters, in mid grey.
constexpr double kShadowOffset = 0.06;
constexpr uint32_t kShadowColour = 0x808080;

Affine Translate(double x, double y) {
  return {1, 0, 0, 1, x, y};
}
Affine Scale(double x, double y) {
  return {x, 0, 0, y, 0, 0};
}
Affine Rotate(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// A piece of a span as laid out: bytes of its text in its font, and where it goes.
struct Piece {
  const TextSpan* span = nullptr;
  uint32_t begin = 0, length = 0;
  SpanFont font;
  LayoutPtr layout;
  double width = 0;    // its advance, run coordinates, stretched
  bool space = false;  // spaces only: what justification stretches
  double x = 0;        // along the line
  double extra = 0;    // what justification adds after it
  double dy = 0;       // below the line's baseline, from advances across it
  bool y_set = false;  // an advance across put it `y_from_first` below the first baseline
  double y_from_first = 0;
  int segment = 0;
};

// A line as laid out: its pieces, how high and deep it is, and its baseline.
struct SetLine {
  std::vector<Piece> pieces;
  double ascent = 0, descent = 0, largest = 0;
  double baseline = 0;
  std::vector<TextBar> gaps;  // the underlines of the gaps tabs leave
};

// Where a text's spaces are: the pieces a span's text is cut into, spaces apart from words.
std::vector<std::pair<uint32_t, uint32_t>> Words(std::string_view text) {
  std::vector<std::pair<uint32_t, uint32_t>> words;
  size_t i = 0;
  while (i < text.size()) {
    const bool space = text[i] == ' ';
    size_t j = i;
    while (j < text.size() && (text[j] == ' ') == space) ++j;
    words.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(j - i));
    i = j;
  }
  return words;
}

bool FullyJustified(const TextLine& line) {
  return line.justification == VW_JUSTIFY_FULL_ALL_LINES ||
         (line.justification == VW_JUSTIFY_FULL && !line.paragraph_end);
}

// A segment's start: where its step puts the text that follows it, `width` wide, from
// `cursor`, between the region's edges `left` and `right` (a text line has none: its edges are
// where it stands).
double SegmentStart(const TextStep& step, double width, double before_align, double cursor,
                    double left, double right, bool region) {
  switch (step.kind) {
    case TextStep::Kind::kNone:
    case TextStep::Kind::kAlignEnd:
      return cursor;
    case TextStep::Kind::kAdvance:
      if (step.across) return cursor;
      return step.relative ? cursor + step.amount : step.amount;
    case TextStep::Kind::kTab:
      break;
  }
  switch (step.tab) {
    case VW_TAB_CENTRE:
      return step.amount - width / 2;
    case VW_TAB_RIGHT:
      return step.amount - width;
    case VW_TAB_DECIMAL:
      return step.amount - before_align;
    case VW_TAB_CENTRE_ON_POSITION:
      return cursor - width / 2;
    case VW_TAB_CENTRE_ON_REGION:
      return region ? (left + right - width) / 2 : cursor;
    case VW_TAB_FLUSH_RIGHT:
      return region ? right - width : cursor;
    default:
      return step.amount;
  }
}

}  // namespace

const NamedFamily& PangoTextSetter::FamilyOf(const NamedFace& face, const std::string& lang) {
  std::unique_ptr<NamedFamily>& family = named[{face.family, lang}];
  if (family == nullptr) {
    family = std::make_unique<NamedFamily>(FindNamedFamily(face.family, lang));
    const std::string& name = family->name;
    const bool said = std::any_of(missing.begin(), missing.end(),
                                  [&](const NamedFamily* f) { return f->name == name; });
    if (!family->installed && !said) missing.push_back(family.get());
  }
  return *family;
}

void PangoTextSetter::FindFonts(const TextRun& run) {
  for (const TextLine& line : run.lines) {
    for (const TextSpan& span : line.spans) {
      if (span.face) FamilyOf(*span.face, span.lang);
    }
  }
}

std::vector<std::string> PangoTextSetter::FontWarnings() const {
  std::vector<std::string> lines;
  for (const NamedFamily* f : missing) {
    lines.push_back("the font family " + f->name + " is not installed; its text is drawn in " +
                    f->generic);
  }
  return lines;
}

SpanFont PangoTextSetter::ObjectFontOf(const TextSpan& span) {
  static const NamedFace kNone;
  const NamedFace& named_face = span.face ? *span.face : kNone;
  SpanFont f;
  f.face = {&FamilyOf(named_face, span.lang).list, named_face.weight, named_face.italic};
  f.metrics = Metrics(f.face);
  const bool script = span.subscript || span.superscript;
  f.em = script ? span.size * kScriptScale : span.size;
  f.rise = span.superscript ? span.size * kSuperscriptRise
           : span.subscript ? -span.size * kSubscriptDrop
                            : 0;
  f.ascent = f.metrics.ascent * f.em + f.rise;
  f.descent = (f.metrics.cell - f.metrics.ascent) * f.em - f.rise;
  return f;
}

LayoutPtr PangoTextSetter::TextLayout(std::string_view text, const Face& face,
                                      const std::string& lang) {
  LayoutPtr layout(pango_layout_new(context.get()));
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_auto_dir(layout.get(), FALSE);
  const DescriptionPtr d = Description(face, kLayoutEm);
  pango_layout_set_font_description(layout.get(), d.get());
  if (!lang.empty()) {
    AttrListPtr attributes(pango_attr_list_new());
    pango_attr_list_insert(attributes.get(),
                           pango_attr_language_new(pango_language_from_string(lang.c_str())));
    pango_layout_set_attributes(layout.get(), attributes.get());
  }
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

namespace {

// The pieces of a run as a setter makes them: shaped, each with its advance.
class PieceMaker {
 public:
  using Shape = std::function<LayoutPtr(std::string_view, const SpanFont&, const TextSpan&)>;
  using Font = std::function<SpanFont(const TextSpan&)>;
  PieceMaker(Shape shape, Font font) : shape_(std::move(shape)), font_(std::move(font)) {}

  Piece Make(const TextSpan& span, const SpanFont& font, uint32_t begin, uint32_t length,
             int& missing) const {
    Piece p;
    p.span = &span;
    p.begin = begin;
    p.length = length;
    p.font = font;
    const std::string_view text = std::string_view(span.utf8).substr(begin, length);
    p.space = text.find_first_not_of(' ') == std::string_view::npos;
    p.layout = shape_(text, font, span);
    missing += pango_layout_get_unknown_glyphs_count(p.layout.get());
    PangoLayoutLine* line = pango_layout_get_line_readonly(p.layout.get(), 0);
    p.width = FromPango(Advance(line), kLayoutEm / font.em) * span.stretch;
    return p;
  }
  SpanFont FontOf(const TextSpan& span) const { return font_(span); }

 private:
  Shape shape_;
  Font font_;
};

// The width of a segment's pieces before the first `on` character, or all of it.
double WidthBefore(const std::vector<Piece>& pieces, size_t first, size_t last,
                   const std::string& mark) {
  double width = 0;
  for (size_t k = first; k < last; ++k) {
    const Piece& p = pieces[k];
    const std::string_view text = std::string_view(p.span->utf8).substr(p.begin, p.length);
    const size_t at = text.find(mark);
    if (at == std::string_view::npos) {
      width += p.width;
      continue;
    }
    PangoRectangle pos;
    pango_layout_index_to_pos(p.layout.get(), static_cast<int>(at), &pos);
    return width + FromPango(pos.x, kLayoutEm / p.font.em) * p.span->stretch;
  }
  return width;
}

// The bars of a piece: its underlines and strikeout over its advance, in `frame`.
void AddBars(const Piece& p, double x, double y, double width, const Affine& frame,
             std::vector<TextBar>& bars) {
  const TextSpan& s = *p.span;
  const FaceMetrics& m = p.font.metrics;
  const double em = p.font.em;
  auto bar = [&](double top, double height) {
    TextBar b;
    b.x = x;
    b.y = top;
    b.width = width;
    b.height = height;
    b.colour = s.colour;
    b.opacity = s.opacity;
    b.framed = !frame.identity();
    b.frame = frame;
    bars.push_back(b);
  };
  const bool under = (s.underline || s.double_underline) && (!p.space || s.underline_spaces);
  if (under) {
    const double thickness = m.underline_thickness * em;
    const double top = y - m.underline_position * em;
    for (int k = 0; k < (s.double_underline ? 2 : 1); ++k) bar(top + k * 2 * thickness, thickness);
  }
  if (s.strikeout && !p.space) {
    bar(y - m.strikeout_position * em, m.strikeout_thickness * em);
  }
}

// A piece as placed: its span, font and paint, in `frame`; the shadow of a shadowed span
// first, `shadow` em down and to the right.
void AddPlaced(const Piece& p, const Affine& frame, uint32_t paper, PlacedRun& placed) {
  const TextSpan& s = *p.span;
  PlacedSpan out;
  out.span = &s;
  out.families = p.font.face.families;
  out.em = p.font.em;
  out.bold = p.font.face.weight >= 700;
  out.weight = p.font.face.weight;
  out.italic = p.font.face.italic;
  out.shaped = true;
  out.x_known = true;
  out.framed = true;
  out.frame = frame.Then(Scale(s.stretch, 1));
  out.x = out.frame.e;
  out.y = out.frame.f;
  out.width = p.width;
  out.begin = p.begin;
  out.length = p.length;
  out.fill = s.outline ? s.outline_colour : s.reverse ? paper : s.colour;
  out.opacity = s.opacity;
  out.stroked = s.outline;
  const double scale = std::sqrt(std::abs(out.frame.determinant()));
  out.stroke_width = scale > 0 ? s.outline_width / scale : s.outline_width;
  if (s.shadow) {
    PlacedSpan shadow = out;
    const double offset = kShadowOffset * p.font.em;
    shadow.frame = frame.Then(Translate(offset, offset)).Then(Scale(s.stretch, 1));
    shadow.x = shadow.frame.e;
    shadow.y = shadow.frame.f;
    shadow.fill = kShadowColour;
    placed.spans.push_back(shadow);
  }
  placed.spans.push_back(out);
}

// Draws what was placed: the grounds of reverse video, the pieces, then the other bars.
void DrawPlaced(cairo_t* cr, const PlacedRun& placed, const std::vector<const Piece*>& pieces) {
  auto draw_bar = [&](const TextBar& bar) {
    cairo_save(cr);
    if (bar.framed) {
      const cairo_matrix_t m{bar.frame.a, bar.frame.b, bar.frame.c,
                             bar.frame.d, bar.frame.e, bar.frame.f};
      cairo_transform(cr, &m);
    }
    SetColour(cr, bar.colour, bar.opacity);
    cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
    cairo_fill(cr);
    cairo_restore(cr);
  };
  for (const TextBar& bar : placed.bars) {
    if (bar.behind) draw_bar(bar);
  }
  for (size_t k = 0; k < placed.spans.size(); ++k) {
    const PlacedSpan& s = placed.spans[k];
    PangoLayoutLine* line = pango_layout_get_line_readonly(pieces[k]->layout.get(), 0);
    cairo_save(cr);
    const cairo_matrix_t m{s.frame.a, s.frame.b, s.frame.c, s.frame.d, s.frame.e, s.frame.f};
    cairo_transform(cr, &m);
    SetColour(cr, s.fill, s.opacity);
    if (s.stroked) {
      cairo_save(cr);
      cairo_scale(cr, s.em / kLayoutEm, s.em / kLayoutEm);
      LineOutlinePath(cr, line);
      cairo_restore(cr);
      cairo_set_line_width(cr, s.stroke_width);
      cairo_stroke(cr);
    } else {
      cairo_scale(cr, s.em / kLayoutEm, s.em / kLayoutEm);
      cairo_move_to(cr, 0, 0);
      ShowLine(cr, line);
    }
    cairo_restore(cr);
  }
  for (const TextBar& bar : placed.bars) {
    if (!bar.behind) draw_bar(bar);
  }
}

}  // namespace

PlacedRun PangoTextSetter::LayObject(const TextRun& run, cairo_t* cr) {
  const TextObject& object = *run.object;
  PlacedRun placed;
  const PieceMaker maker(
      [this](std::string_view text, const SpanFont& font, const TextSpan& span) {
        return TextLayout(text, font.face, span.lang);
      },
      [this](const TextSpan& span) { return ObjectFontOf(span); });
  std::vector<SetLine> lines;
  std::vector<const Piece*> drawn;  // the piece each placed span draws

  if (object.kind == TextObject::Kind::kPath) {
    // Every character a piece of its own, the lines one after the other.
    SetLine all;
    for (const TextLine& line : run.lines) {
      for (const TextSpan& span : line.spans) {
        if (span.utf8.empty() || !(span.size > 0) || !std::isfinite(span.size)) continue;
        const SpanFont font = maker.FontOf(span);
        const LayoutPtr whole = TextLayout(span.utf8, font.face, span.lang);
        int attrs = 0;
        const PangoLogAttr* log = pango_layout_get_log_attrs_readonly(whole.get(), &attrs);
        const char* text = span.utf8.c_str();
        int character = 0;
        uint32_t start = 0;
        for (const char* c = text; *c != '\0'; c = g_utf8_next_char(c)) {
          ++character;
          const auto end = static_cast<uint32_t>(g_utf8_next_char(c) - text);
          if (character < attrs && !log[character].is_cursor_position) continue;
          all.pieces.push_back(maker.Make(span, font, start, end - start, placed.missing_glyphs));
          start = end;
        }
      }
    }
    const PathWalk walk(object.verbs, object.points);
    const double scale = object.letter_scale > 0 ? object.letter_scale : 1;
    double total = 0;
    for (const Piece& p : all.pieces) total += p.width * scale;
    const double length = walk.length();
    const double at = object.position * length;
    const size_t n = all.pieces.size();
    double start = at, gap = 0;
    switch (object.justification) {
      case VW_JUSTIFY_CENTRE:
        start = at - total / 2;
        break;
      case VW_JUSTIFY_RIGHT:
        start = at - total;
        break;
      case VW_JUSTIFY_FULL:
        // Spread over the whole path, from its start, or, round a closed one, from the point.
        if (walk.closed()) {
          gap = n > 0 ? std::max(0.0, length - total) / double(n) : 0;
        } else {
          start = 0;
          gap = n > 1 ? std::max(0.0, length - total) / double(n - 1) : 0;
        }
        break;
      default:
        break;
    }
    const double spread = total + gap * double(n > 0 ? n - 1 : 0);
    const bool wrap = object.wrap;
    double along = start;
    for (const Piece& p : all.pieces) {
      const double w = p.width * scale;
      double centre = along + w / 2;
      along += w + gap;
      if (object.mirror_along) centre = 2 * start + spread - centre;
      // The letter stands at the middle of its advance along the path, its baseline along the
      // chord across the advance.
      const PathWalk::Place place = walk.At(centre, wrap);
      const Point2 from = walk.At(centre - w / 2, wrap).point,
                   to = walk.At(centre + w / 2, wrap).point;
      const double angle =
          from.x == to.x && from.y == to.y ? place.angle : std::atan2(to.y - from.y, to.x - from.x);
      // Where the baseline lies below the path, for the height of the letters that stands on
      // it.
      const FaceMetrics& m = p.font.metrics;
      const double em = p.font.em;
      double below = 0;
      switch (run.anchor) {
        case TextAnchor::kTop:
          below = m.ascent * em;
          break;
        case TextAnchor::kCapitals:
          below = m.capitals * em;
          break;
        case TextAnchor::kSmallLetters:
          below = m.small_letters * em;
          break;
        case TextAnchor::kBottom:
          below = -(m.cell - m.ascent) * em;
          break;
        case TextAnchor::kBaseline:
          break;
      }
      const Affine glyph =
          Translate(place.point.x, place.point.y)
              .Then(Rotate(angle))
              .Then(Scale(scale, scale))
              .Then(Scale(object.mirror_along ? -1 : 1, object.mirror_over ? -1 : 1))
              .Then(Translate(-p.width / 2, below - p.font.rise));
      AddPlaced(p, glyph, object.paper, placed);
      drawn.resize(placed.spans.size(), &p);
      AddBars(p, 0, 0, p.width, glyph, placed.bars);
    }
    if (cr != nullptr) DrawPlaced(cr, placed, drawn);
    return placed;
  }

  // Lines and blocks.
  const bool block = object.kind == TextObject::Kind::kBlock;
  const double region_right = block ? object.width : 0;
  double indent_left = 0, indent_right = 0;  // of the paragraph's following lines
  bool paragraph_start = true;
  const SpanFont* last_font = nullptr;
  SpanFont fallback = ObjectFontOf(TextSpan{});
  for (const TextLine& line : run.lines) {
    SetLine set;
    if (paragraph_start) indent_left = indent_right = 0;
    const double line_left = indent_left;
    const double right = region_right - indent_right;
    // The pieces, segment by segment.
    const bool full = block && FullyJustified(line);
    struct Segment {
      TextStep step;
      size_t first = 0, last = 0;
    };
    std::vector<Segment> segments{{}};
    for (const TextSpan& span : line.spans) {
      if (span.step.kind != TextStep::Kind::kNone) {
        segments.back().last = set.pieces.size();
        segments.push_back({span.step, set.pieces.size(), 0});
      }
      if (span.utf8.empty() || !(span.size > 0) || !std::isfinite(span.size)) continue;
      const SpanFont font = maker.FontOf(span);
      const bool cut =
          full || ((span.underline || span.double_underline) && !span.underline_spaces);
      if (cut) {
        for (const auto& [begin, length] : Words(span.utf8)) {
          set.pieces.push_back(maker.Make(span, font, begin, length, placed.missing_glyphs));
        }
      } else {
        set.pieces.push_back(
            maker.Make(span, font, 0, uint32_t(span.utf8.size()), placed.missing_glyphs));
      }
      set.largest = std::max(set.largest, span.size);
    }
    segments.back().last = set.pieces.size();

    // Along the line.
    double cursor = line_left, dy = 0;
    bool y_set = false;
    double y_from_first = 0;
    for (size_t g = 0; g < segments.size(); ++g) {
      const Segment& seg = segments[g];
      double width = 0;
      for (size_t k = seg.first; k < seg.last; ++k) {
        // The characters of an overstrike share the place of the widest.
        const Piece& p = set.pieces[k];
        if (p.span->overstrike != 0 && k > seg.first &&
            set.pieces[k - 1].span->overstrike == p.span->overstrike) {
          continue;
        }
        double w = p.width;
        for (size_t q = k + 1; q < seg.last && p.span->overstrike != 0 &&
                               set.pieces[q].span->overstrike == p.span->overstrike;
             ++q) {
          w = std::max(w, set.pieces[q].width);
        }
        width += w;
      }
      const TextStep& step = seg.step;
      if (step.kind == TextStep::Kind::kAdvance && step.across) {
        if (step.relative) {
          dy += step.amount;
        } else {
          y_set = true;
          y_from_first = step.amount;
          dy = 0;
        }
      }
      const double before = step.kind == TextStep::Kind::kTab && step.tab == VW_TAB_DECIMAL
                                ? WidthBefore(set.pieces, seg.first, seg.last, step.align_on)
                                : width;
      const double x = SegmentStart(step, width, before, cursor, 0, region_right, block);
      if (step.kind == TextStep::Kind::kTab) {
        if (step.tab == VW_TAB_LEFT_INDENT || step.tab == VW_TAB_LEFT_RIGHT_INDENT) {
          indent_left = step.amount;
        }
        if (step.tab == VW_TAB_LEFT_RIGHT_INDENT) indent_right = step.amount;
        // The gap the tab leaves, underlined when the text before it is and the mode says so.
        const Piece* previous = seg.first > 0 ? &set.pieces[seg.first - 1] : nullptr;
        if (previous != nullptr && previous->span->underline && previous->span->underline_tabs &&
            x > cursor) {
          const FaceMetrics& m = previous->font.metrics;
          TextBar gap;
          gap.x = cursor;
          gap.y = -m.underline_position * previous->font.em;
          gap.width = x - cursor;
          gap.height = m.underline_thickness * previous->font.em;
          gap.colour = previous->span->colour;
          set.gaps.push_back(gap);
        }
      }
      double at = x;
      for (size_t k = seg.first; k < seg.last; ++k) {
        Piece& p = set.pieces[k];
        p.segment = static_cast<int>(g);
        p.dy = dy;
        p.y_set = y_set;
        p.y_from_first = y_from_first;
        const bool shares = p.span->overstrike != 0 && k > seg.first &&
                            set.pieces[k - 1].span->overstrike == p.span->overstrike;
        if (shares) continue;
        double w = p.width;
        size_t q = k + 1;
        for (; q < seg.last && p.span->overstrike != 0 &&
               set.pieces[q].span->overstrike == p.span->overstrike;
             ++q) {
          w = std::max(w, set.pieces[q].width);
        }
        for (size_t r = k; r < q; ++r) set.pieces[r].x = at + (w - set.pieces[r].width) / 2;
        at += w;
      }
      cursor = at;
    }

    // Between the edges.
    double shift = 0;
    if (block) {
      const double room = right - cursor;
      if (full && room > 0) {
        // The spaces after the last tab take the room.
        const int last_segment = segments.empty() ? 0 : int(segments.size()) - 1;
        int spaces = 0;
        for (const Piece& p : set.pieces) spaces += p.space && p.segment == last_segment;
        if (spaces > 0) {
          double added = 0;
          for (Piece& p : set.pieces) {
            p.x += added;
            if (p.space && p.segment == last_segment) {
              p.extra = room / spaces;
              added += p.extra;
            }
          }
        }
      } else if (line.justification == VW_JUSTIFY_CENTRE) {
        shift = (right - cursor) / 2;
      } else if (line.justification == VW_JUSTIFY_RIGHT) {
        shift = right - cursor;
      }
    } else {
      shift = LineStart(run.align, cursor);
    }
    for (Piece& p : set.pieces) p.x += shift;
    for (TextBar& gap : set.gaps) gap.x += shift;

    // Across it.
    for (const Piece& p : set.pieces) {
      set.ascent = std::max(set.ascent, p.font.ascent);
      set.descent = std::max(set.descent, p.font.descent);
      last_font = &p.font;
    }
    if (set.pieces.empty()) {
      // An empty line is as high as the size in force where it began.
      const SpanFont& f = last_font != nullptr ? *last_font : fallback;
      set.ascent = f.metrics.ascent * line.size;
      set.descent = (f.metrics.cell - f.metrics.ascent) * line.size;
      set.largest = line.size;
    }
    if (lines.empty()) {
      set.baseline = block ? set.ascent : 0;
    } else {
      const SetLine& above = lines.back();
      set.baseline =
          above.baseline + line.spacing * (above.descent + above.largest * kLeading + set.ascent);
    }
    paragraph_start = line.paragraph_end;
    lines.push_back(std::move(set));
  }
  if (lines.empty()) return placed;

  // A text line stands about its reference point as its anchor says.
  double shift = 0;
  if (!block) {
    RunExtent extent;
    extent.first_ascent = lines.front().ascent;
    extent.first_face = fallback.metrics;
    extent.first_em = run.lines.front().size;
    if (!lines.front().pieces.empty()) {
      extent.first_face = lines.front().pieces.front().font.metrics;
      extent.first_em = lines.front().pieces.front().font.em;
    }
    extent.last_bottom = lines.back().baseline + lines.back().descent;
    shift = AnchorShift(run.anchor, extent);
  }
  const double first_baseline = lines.front().baseline + shift;

  // The mirrors, once the text stands where it is aligned.
  double left = INFINITY, right = -INFINITY;
  for (const SetLine& l : lines) {
    for (const Piece& p : l.pieces) {
      left = std::min(left, p.x);
      right = std::max(right, p.x + p.width + p.extra);
    }
  }
  Affine mirror;
  if (object.mirror_along && left <= right) mirror = Affine{-1, 0, 0, 1, left + right, 0};
  if (object.mirror_over) mirror = Affine{1, 0, 0, -1, 0, 0}.Then(mirror);

  for (SetLine& l : lines) {
    const double baseline = l.baseline + shift;
    for (const Piece& p : l.pieces) {
      const double y = (p.y_set ? first_baseline + p.y_from_first : baseline) + p.dy - p.font.rise;
      if (p.span->reverse) {
        TextBar ground;
        ground.x = p.x;
        ground.y = baseline - l.ascent;
        ground.width = p.width + p.extra;
        ground.height = l.ascent + l.descent;
        ground.colour = p.span->colour;
        ground.opacity = p.span->opacity;
        ground.behind = true;
        ground.framed = !mirror.identity();
        ground.frame = mirror;
        placed.bars.push_back(ground);
      }
      AddPlaced(p, mirror.Then(Translate(p.x, y)), object.paper, placed);
      drawn.resize(placed.spans.size(), &p);
      AddBars(p, p.x, y, p.width + (p.space ? p.extra : 0), mirror, placed.bars);
    }
    for (TextBar gap : l.gaps) {
      gap.y += baseline;
      gap.framed = !mirror.identity();
      gap.frame = mirror;
      placed.bars.push_back(gap);
    }
  }
  if (cr != nullptr) DrawPlaced(cr, placed, drawn);
  return placed;
}

}  // namespace wpgconv
