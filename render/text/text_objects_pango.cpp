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

// Makes the pieces of a run: a span's font, and a piece of its text shaped in it with its
// advance.
class PieceMaker {
 public:
  using Layout = std::function<LayoutPtr(std::string_view, const SpanFont&, const TextSpan&)>;
  using Font = std::function<SpanFont(const TextSpan&)>;
  PieceMaker(Layout layout, Font font, int& missing)
      : layout_(std::move(layout)), font_(std::move(font)), missing_(missing) {}

  SpanFont FontOf(const TextSpan& span) const { return font_(span); }
  LayoutPtr Whole(const TextSpan& span, const SpanFont& font) const {
    return layout_(span.utf8, font, span);
  }
  Piece Make(const TextSpan& span, const SpanFont& font, uint32_t begin, uint32_t length) const {
    Piece p;
    p.span = &span;
    p.begin = begin;
    p.length = length;
    p.font = font;
    const std::string_view text = std::string_view(span.utf8).substr(begin, length);
    p.space = text.find_first_not_of(' ') == std::string_view::npos;
    p.layout = layout_(text, font, span);
    missing_ += pango_layout_get_unknown_glyphs_count(p.layout.get());
    PangoLayoutLine* line = pango_layout_get_line_readonly(p.layout.get(), 0);
    p.width = FromPango(Advance(line), kLayoutEm / font.em) * span.stretch;
    return p;
  }

 private:
  Layout layout_;
  Font font_;
  int& missing_;  // characters no installed font has a glyph for
};

bool Settable(const TextSpan& span) {
  return !span.utf8.empty() && span.size > 0 && std::isfinite(span.size);
}

// What is placed, and the piece each placed span draws.
struct Placing {
  PlacedRun placed;
  std::vector<const Piece*> drawn;
};

// The width of a segment's pieces before the first `mark`, or all of it.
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
// first, kShadowOffset em down and to the right.
void AddPlaced(const Piece& p, const Affine& frame, uint32_t paper, Placing& out) {
  const TextSpan& s = *p.span;
  PlacedSpan placed;
  placed.span = &s;
  placed.families = p.font.face.families;
  placed.em = p.font.em;
  placed.bold = p.font.face.weight >= 700;
  placed.weight = p.font.face.weight;
  placed.italic = p.font.face.italic;
  placed.shaped = true;
  placed.x_known = true;
  placed.framed = true;
  placed.frame = frame.Then(Scale(s.stretch, 1));
  placed.x = placed.frame.e;
  placed.y = placed.frame.f;
  placed.width = p.width;
  placed.begin = p.begin;
  placed.length = p.length;
  placed.fill = s.outline ? s.outline_colour : s.reverse ? paper : s.colour;
  placed.opacity = s.opacity;
  placed.stroked = s.outline;
  const double scale = std::sqrt(std::abs(placed.frame.determinant()));
  placed.stroke_width = scale > 0 ? s.outline_width / scale : s.outline_width;
  if (s.shadow) {
    PlacedSpan shadow = placed;
    const double offset = kShadowOffset * p.font.em;
    shadow.frame = frame.Then(Translate(offset, offset)).Then(Scale(s.stretch, 1));
    shadow.x = shadow.frame.e;
    shadow.y = shadow.frame.f;
    shadow.fill = kShadowColour;
    out.placed.spans.push_back(shadow);
    out.drawn.push_back(&p);
  }
  out.placed.spans.push_back(placed);
  out.drawn.push_back(&p);
}

cairo_matrix_t CairoMatrix(const Affine& f) {
  return {f.a, f.b, f.c, f.d, f.e, f.f};
}

void DrawBar(cairo_t* cr, const TextBar& bar) {
  cairo_save(cr);
  if (bar.framed) {
    const cairo_matrix_t m = CairoMatrix(bar.frame);
    cairo_transform(cr, &m);
  }
  SetColour(cr, bar.colour, bar.opacity);
  cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawPiece(cairo_t* cr, const PlacedSpan& s, const Piece& piece) {
  PangoLayoutLine* line = pango_layout_get_line_readonly(piece.layout.get(), 0);
  cairo_save(cr);
  const cairo_matrix_t m = CairoMatrix(s.frame);
  cairo_transform(cr, &m);
  SetColour(cr, s.fill, s.opacity);
  if (s.stroked) {
    // The outlines at the em, stroked in the frame.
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

// Draws what was placed: the grounds of reverse video, the pieces, then the other bars.
void DrawPlaced(cairo_t* cr, const Placing& p) {
  for (const TextBar& bar : p.placed.bars) {
    if (bar.behind) DrawBar(cr, bar);
  }
  for (size_t k = 0; k < p.placed.spans.size(); ++k) DrawPiece(cr, p.placed.spans[k], *p.drawn[k]);
  for (const TextBar& bar : p.placed.bars) {
    if (!bar.behind) DrawBar(cr, bar);
  }
}

// --- Along a path ---

// Every character of the run a piece of its own, the lines one after the other.
std::vector<Piece> Characters(const TextRun& run, const PieceMaker& maker) {
  std::vector<Piece> pieces;
  for (const TextLine& line : run.lines) {
    for (const TextSpan& span : line.spans) {
      if (!Settable(span)) continue;
      const SpanFont font = maker.FontOf(span);
      const LayoutPtr whole = maker.Whole(span, font);
      int attrs = 0;
      const PangoLogAttr* log = pango_layout_get_log_attrs_readonly(whole.get(), &attrs);
      const char* text = span.utf8.c_str();
      int character = 0;
      uint32_t start = 0;
      for (const char* c = text; *c != '\0'; c = g_utf8_next_char(c)) {
        ++character;
        const auto end = static_cast<uint32_t>(g_utf8_next_char(c) - text);
        if (character < attrs && !log[character].is_cursor_position) continue;
        pieces.push_back(maker.Make(span, font, start, end - start));
        start = end;
      }
    }
  }
  return pieces;
}

// Where the baseline of a letter lies below the path, for the height of the letters that
// stands on it.
double BelowPath(TextAnchor anchor, const SpanFont& font) {
  const FaceMetrics& m = font.metrics;
  switch (anchor) {
    case TextAnchor::kTop:
      return m.ascent * font.em;
    case TextAnchor::kCapitals:
      return m.capitals * font.em;
    case TextAnchor::kSmallLetters:
      return m.small_letters * font.em;
    case TextAnchor::kBottom:
      return -(m.cell - m.ascent) * font.em;
    case TextAnchor::kBaseline:
      break;
  }
  return 0;
}

// Where the text starts along the path, and what lies between two letters, for its
// justification: `total` is the letters' length along the path, `n` their number.
struct Spread {
  double start = 0, gap = 0;
};
Spread SpreadOnPath(const TextObject& object, const PathWalk& walk, double total, size_t n) {
  const double length = walk.length();
  const double at = object.position * length;
  switch (object.justification) {
    case VW_JUSTIFY_CENTRE:
      return {at - total / 2, 0};
    case VW_JUSTIFY_RIGHT:
      return {at - total, 0};
    case VW_JUSTIFY_FULL:
      // Over the whole path, from its start, or, round a closed one, from the point.
      if (walk.closed()) return {at, n > 0 ? std::max(0.0, length - total) / double(n) : 0};
      return {0, n > 1 ? std::max(0.0, length - total) / double(n - 1) : 0};
    default:
      return {at, 0};
  }
}

void PlaceAlongPath(const TextRun& run, const std::vector<Piece>& letters, Placing& out) {
  const TextObject& object = *run.object;
  const PathWalk walk(object.verbs, object.points);
  const double scale = object.letter_scale > 0 ? object.letter_scale : 1;
  double total = 0;
  for (const Piece& p : letters) total += p.width * scale;
  const Spread spread = SpreadOnPath(object, walk, total, letters.size());
  const double length = total + spread.gap * double(letters.empty() ? 0 : letters.size() - 1);
  double along = spread.start;
  for (const Piece& p : letters) {
    const double w = p.width * scale;
    double centre = along + w / 2;
    along += w + spread.gap;
    if (object.mirror_along) centre = 2 * spread.start + length - centre;
    // The letter stands at the middle of its advance along the path, its baseline along the
    // chord across the advance.
    const PathWalk::Place place = walk.At(centre, object.wrap);
    const Point2 from = walk.At(centre - w / 2, object.wrap).point;
    const Point2 to = walk.At(centre + w / 2, object.wrap).point;
    const double angle =
        from.x == to.x && from.y == to.y ? place.angle : std::atan2(to.y - from.y, to.x - from.x);
    const Affine glyph =
        Translate(place.point.x, place.point.y)
            .Then(Rotate(angle))
            .Then(Scale(scale, scale))
            .Then(Scale(object.mirror_along ? -1 : 1, object.mirror_over ? -1 : 1))
            .Then(Translate(-p.width / 2, BelowPath(run.anchor, p.font) - p.font.rise));
    AddPlaced(p, glyph, object.paper, out);
    AddBars(p, 0, 0, p.width, glyph, out.placed.bars);
  }
}

// --- Lines and blocks ---

// The pieces between two steps of a line.
struct Segment {
  TextStep step;
  size_t first = 0, last = 0;
};

// A line as laid out: its pieces and segments, how high and deep it is, and its baseline.
struct SetLine {
  std::vector<Piece> pieces;
  std::vector<Segment> segments{{}};
  double ascent = 0, descent = 0, largest = 0;
  double baseline = 0;
  std::vector<TextBar> gaps;  // the underlines of the gaps tabs leave
};

// A line's pieces, segment by segment: a span cut into its words and spaces where the line is
// fully justified or its underline passes over spaces.
SetLine LinePieces(const TextLine& line, bool justified, const PieceMaker& maker) {
  SetLine set;
  for (const TextSpan& span : line.spans) {
    if (span.step.kind != TextStep::Kind::kNone) {
      set.segments.back().last = set.pieces.size();
      set.segments.push_back({span.step, set.pieces.size(), 0});
    }
    if (!Settable(span)) continue;
    const SpanFont font = maker.FontOf(span);
    const bool cut =
        justified || ((span.underline || span.double_underline) && !span.underline_spaces);
    if (cut) {
      for (const auto& [begin, length] : Words(span.utf8)) {
        set.pieces.push_back(maker.Make(span, font, begin, length));
      }
    } else {
      set.pieces.push_back(maker.Make(span, font, 0, uint32_t(span.utf8.size())));
    }
    set.largest = std::max(set.largest, span.size);
  }
  set.segments.back().last = set.pieces.size();
  return set;
}

// Whether piece k of a segment shares the place of the one before it (an overstrike).
bool SharesPlace(const SetLine& set, const Segment& seg, size_t k) {
  const int group = set.pieces[k].span->overstrike;
  return group != 0 && k > seg.first && set.pieces[k - 1].span->overstrike == group;
}
// The end of the pieces from k on that share its place.
size_t PlaceEnd(const SetLine& set, const Segment& seg, size_t k) {
  size_t q = k + 1;
  const int group = set.pieces[k].span->overstrike;
  while (group != 0 && q < seg.last && set.pieces[q].span->overstrike == group) ++q;
  return q;
}

// How wide a segment is: an overstrike as wide as its widest character.
double SegmentWidth(const SetLine& set, const Segment& seg) {
  double width = 0;
  for (size_t k = seg.first; k < seg.last; ++k) {
    if (SharesPlace(set, seg, k)) continue;
    double w = 0;
    for (size_t q = k; q < PlaceEnd(set, seg, k); ++q) w = std::max(w, set.pieces[q].width);
    width += w;
  }
  return width;
}

// The indents of a paragraph's lines after its first.
struct Indents {
  double left = 0, right = 0;
};

// The underline of the gap a tab leaves, from `from` to `to`, when the text before it is
// underlined and the mode says so.
void GapBar(SetLine& set, const Segment& seg, double from, double to) {
  const Piece* before = seg.first > 0 ? &set.pieces[seg.first - 1] : nullptr;
  if (before == nullptr || !before->span->underline || !before->span->underline_tabs ||
      to <= from) {
    return;
  }
  const FaceMetrics& m = before->font.metrics;
  TextBar gap;
  gap.x = from;
  gap.y = -m.underline_position * before->font.em;
  gap.width = to - from;
  gap.height = m.underline_thickness * before->font.em;
  gap.colour = before->span->colour;
  set.gaps.push_back(gap);
}

// Places the segments of a line along it from `start`, each as its step says, between the
// region's edges (a block's; a text line has none); returns where the line ends.
double PlaceSegments(SetLine& set, double start, double region_right, bool block,
                     Indents& indents) {
  double cursor = start, dy = 0, y_from_first = 0;
  bool y_set = false;
  for (size_t g = 0; g < set.segments.size(); ++g) {
    const Segment& seg = set.segments[g];
    const TextStep& step = seg.step;
    const double width = SegmentWidth(set, seg);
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
        indents.left = step.amount;
      }
      if (step.tab == VW_TAB_LEFT_RIGHT_INDENT) indents.right = step.amount;
      GapBar(set, seg, cursor, x);
    }
    double at = x;
    for (size_t k = seg.first; k < seg.last; ++k) {
      Piece& p = set.pieces[k];
      p.segment = static_cast<int>(g);
      p.dy = dy;
      p.y_set = y_set;
      p.y_from_first = y_from_first;
      if (SharesPlace(set, seg, k)) continue;
      const size_t end = PlaceEnd(set, seg, k);
      double w = 0;
      for (size_t q = k; q < end; ++q) w = std::max(w, set.pieces[q].width);
      for (size_t q = k; q < end; ++q) set.pieces[q].x = at + (w - set.pieces[q].width) / 2;
      at += w;
    }
    cursor = at;
  }
  return cursor;
}

// Stretches the spaces after a line's last tab so that it reaches `right` from its end.
void Stretch(SetLine& set, double end, double right) {
  const double room = right - end;
  if (!(room > 0)) return;
  const int last = int(set.segments.size()) - 1;
  int spaces = 0;
  for (const Piece& p : set.pieces) spaces += p.space && p.segment == last;
  if (spaces == 0) return;
  double added = 0;
  for (Piece& p : set.pieces) {
    p.x += added;
    if (p.space && p.segment == last) {
      p.extra = room / spaces;
      added += p.extra;
    }
  }
}

// Moves a line along to stand as its alignment says: a text line about its reference point,
// a block's line between the box's edges (a fully justified one stretched to them).
void Align(SetLine& set, const TextLine& line, const TextRun& run, bool block, double end,
           double right) {
  double shift = 0;
  if (!block) {
    shift = LineStart(run.align, end);
  } else if (FullyJustified(line)) {
    Stretch(set, end, right);
  } else if (line.justification == VW_JUSTIFY_CENTRE) {
    shift = (right - end) / 2;
  } else if (line.justification == VW_JUSTIFY_RIGHT) {
    shift = right - end;
  }
  for (Piece& p : set.pieces) p.x += shift;
  for (TextBar& gap : set.gaps) gap.x += shift;
}

// A line's height and depth from its pieces; an empty line's from the size in force where it
// began, in the face of the text before it.
void Measure(SetLine& set, const TextLine& line, const SpanFont& before) {
  for (const Piece& p : set.pieces) {
    set.ascent = std::max(set.ascent, p.font.ascent);
    set.descent = std::max(set.descent, p.font.descent);
  }
  if (!set.pieces.empty()) return;
  set.ascent = before.metrics.ascent * line.size;
  set.descent = (before.metrics.cell - before.metrics.ascent) * line.size;
  set.largest = line.size;
}

// The mirrors of a text line, once it stands where it is aligned.
Affine Mirror(const TextObject& object, const std::vector<SetLine>& lines) {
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
  return mirror;
}

// Places the pieces and bars of the lines, each baseline moved down by `shift`.
void PlaceLines(const TextObject& object, const std::vector<SetLine>& lines, double shift,
                Placing& out) {
  const Affine mirror = Mirror(object, lines);
  const double first_baseline = lines.front().baseline + shift;
  for (const SetLine& l : lines) {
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
        out.placed.bars.push_back(ground);
      }
      AddPlaced(p, mirror.Then(Translate(p.x, y)), object.paper, out);
      AddBars(p, p.x, y, p.width + (p.space ? p.extra : 0), mirror, out.placed.bars);
    }
    for (TextBar gap : l.gaps) {
      gap.y += baseline;
      gap.framed = !mirror.identity();
      gap.frame = mirror;
      out.placed.bars.push_back(gap);
    }
  }
}

// How far a text line's baselines move down so that it stands at its vertical alignment.
double LineAnchorShift(const TextRun& run, const std::vector<SetLine>& lines,
                       const SpanFont& fallback) {
  RunExtent extent;
  extent.first_ascent = lines.front().ascent;
  extent.first_face = fallback.metrics;
  extent.first_em = run.lines.front().size;
  if (!lines.front().pieces.empty()) {
    extent.first_face = lines.front().pieces.front().font.metrics;
    extent.first_em = lines.front().pieces.front().font.em;
  }
  extent.last_bottom = lines.back().baseline + lines.back().descent;
  return AnchorShift(run.anchor, extent);
}

}  // namespace

PlacedRun PangoTextSetter::LayObject(const TextRun& run, cairo_t* cr) {
  const TextObject& object = *run.object;
  Placing out;
  const PieceMaker maker(
      [this](std::string_view text, const SpanFont& font, const TextSpan& span) {
        return TextLayout(text, font.face, span.lang);
      },
      [this](const TextSpan& span) { return ObjectFontOf(span); }, out.placed.missing_glyphs);
  if (object.kind == TextObject::Kind::kPath) {
    const std::vector<Piece> letters = Characters(run, maker);
    PlaceAlongPath(run, letters, out);
    if (cr != nullptr) DrawPlaced(cr, out);
    return out.placed;
  }
  const bool block = object.kind == TextObject::Kind::kBlock;
  const double region_right = block ? object.width : 0;
  const SpanFont fallback = ObjectFontOf(TextSpan{});
  std::vector<SetLine> lines;
  Indents indents;
  bool paragraph_start = true;
  const SpanFont* last_font = &fallback;
  for (const TextLine& line : run.lines) {
    if (paragraph_start) indents = {};
    const double start = indents.left, right = region_right - indents.right;
    SetLine set = LinePieces(line, block && FullyJustified(line), maker);
    const double end = PlaceSegments(set, start, region_right, block, indents);
    Align(set, line, run, block, end, right);
    Measure(set, line, *last_font);
    if (!set.pieces.empty()) last_font = &set.pieces.back().font;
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
  if (lines.empty()) return out.placed;
  PlaceLines(object, lines, block ? 0 : LineAnchorShift(run, lines, fallback), out);
  if (cr != nullptr) DrawPlaced(cr, out);
  return out.placed;
}

}  // namespace wpgconv
