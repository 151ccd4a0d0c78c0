/*
 * Builds styled text runs from the text items, attributes and characters of a drawing. A begin
 * item opens an object, fixes its placement and resets the text state; characters then collect
 * into spans of one look within lines, and the end item hands the run to emit_ if it holds any
 * text. Each change of face, size, colour or switch goes through UpdateLook, which works out the
 * look that following characters take. Typeface and size given between objects become the defaults
 * of later ones. Placement and pen, brush and path geometry come from the shared FigureBuilder,
 * whose state must be current when an object begins.
 */
#include "text_objects.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "paint.h"
#include "vs/vs_so.h"
#include "wpgkit/payload.h"

namespace wpgconv {

namespace {

// Text sizes are in 3600ths of an inch, run coordinates in 1200ths.
constexpr double kSizeUnitsPerRunUnit = 3;
// The relative sizes, by their attribute numbers from VW_CHAR_EXTRA_LARGE on.
constexpr double kRelativeSizes[] = {2.0, 1.5, 1.2, 0.8, 0.6};
// The table is indexed by attribute number less VW_CHAR_EXTRA_LARGE, so the attribute numbers must
// stay consecutive and in this order.
static_assert(VW_CHAR_FINE - VW_CHAR_EXTRA_LARGE + 1 == std::size(kRelativeSizes));
// Lower-case letters under small capitals are capitals at this fraction of the size.
constexpr double kSmallCapsScale = 0.8;
// Redlined text is drawn in red.
constexpr uint32_t kRedline = 0x0000FF;
constexpr int kBold = 700;

// A text line's alignment and the heights a line or path stands at, by their values.
constexpr TextAlign kLineAligns[] = {TextAlign::kLeft, TextAlign::kLeft, TextAlign::kCentre,
                                     TextAlign::kRight};
static_assert(VW_JUSTIFY_LEFT == 0 && VW_JUSTIFY_FULL == 1 && VW_JUSTIFY_CENTRE == 2 &&
              VW_JUSTIFY_RIGHT == 3);
constexpr TextAnchor kAnchors[] = {TextAnchor::kTop, TextAnchor::kCapitals,
                                   TextAnchor::kSmallLetters, TextAnchor::kBaseline,
                                   TextAnchor::kBottom};
static_assert(VW_TEXT_TOP == 0 && VW_TEXT_CAP == 1 && VW_TEXT_X_LINE == 2 &&
              VW_TEXT_BASELINE == 3 && VW_TEXT_BOTTOM == 4);

// A value past the end of the table falls back to the baseline.
TextAnchor AnchorOf(uint32_t vertical) {
  return vertical < std::size(kAnchors) ? kAnchors[vertical] : TextAnchor::kBaseline;
}

// The sign is dropped, so a mirroring map gives the same size as its unmirrored twin; callers take
// the square root as a mean scale.
double Determinant(const Affine& t) {
  return std::abs(t.determinant());
}

// The capital of a lower-case letter of ASCII or Latin-1, or the character itself.
char32_t Capital(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  // Latin-1 capitals lie 0x20 below their small letters: 0xE9 becomes 0xC9. 0xF7 is the division
  // sign, not a letter, and 0xFF is left out because its capital lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}

// The one code point of a short UTF-8 string (one of ASCII or Latin-1), or 0.
char32_t SingleLatin(const std::string& utf8) {
  if (utf8.size() == 1) return static_cast<unsigned char>(utf8[0]);
  // Two-byte sequences join five and six bits: C3 A9 gives 0xC0 | 0x29 = 0xE9. Results above 0xFF
  // can come out too, and Capital returns those unchanged.
  if (utf8.size() == 2 && (utf8[0] & 0xE0) == 0xC0) {
    return (char32_t(utf8[0] & 0x1F) << 6) | char32_t(utf8[1] & 0x3F);
  }
  return 0;
}

// The character a WordPerfect 6 word of set 0 stands for, or `otherwise`.
std::string AsciiOf(uint32_t word, char otherwise) {
  // The high part of the word is the character set and the low byte the character; only printable
  // ASCII, 32 to 126, of set 0 is taken.
  const uint32_t c = word & 0xFF;
  return std::string(1, (word >> 8) == 0 && c >= 32 && c < 127 ? static_cast<char>(c) : otherwise);
}

}  // namespace

// Returns whether the item was consumed. Object and path items are taken in any state, since they
// open and close it; the rest count only inside an object, so that plain text outside one is left
// to the caller.
bool TextObjectBuilder::OnItem(uint32_t item, std::span<const uint8_t> payload) {
  switch (item) {
    case VW_ITEM_TEXT_OBJECT_BEGIN:
      BeginObject(wpgkit::CopyPayload<VwTextObject>(payload));
      return true;
    case VW_ITEM_TEXT_OBJECT_END:
      EndObject();
      return true;
    case VW_ITEM_TEXT_PATH_BEGIN:
      BeginPath(wpgkit::CopyPayload<VwTextPath>(payload));
      return true;
    case VW_ITEM_TEXT_PATH_END:
      EndPath();
      return true;
    default:
      break;
  }
  if (!Active()) return false;
  switch (item) {
    case VW_ITEM_TEXT_BEGIN:
    case VW_ITEM_TEXT_END:
      // The runs of an object continue each other.
      return true;
    case VW_ITEM_TEXT_LINE_END:
      // This marks the line now open and opens no new one; OnLineBreak does that. lines.back() is
      // valid because BeginObject starts the first line.
      run_.lines.back().paragraph_end = wpgkit::CopyPayload<uint32_t>(payload) != VW_LINE_END_SOFT;
      return true;
    case VW_ITEM_TEXT_TAB: {
      const auto tab = wpgkit::CopyPayload<VwTextTab>(payload);
      TextStep step;
      step.kind = TextStep::Kind::kTab;
      step.tab = tab.type;
      step.amount = tab.position;
      step.align_on = AsciiOf(tab.align_character, '.');
      Step(step);
      return true;
    }
    case VW_ITEM_TEXT_ALIGN_END: {
      TextStep step;
      step.kind = TextStep::Kind::kAlignEnd;
      Step(step);
      return true;
    }
    case VW_ITEM_TEXT_ADVANCE: {
      const auto a = wpgkit::CopyPayload<VwTextAdvance>(payload);
      TextStep step;
      step.kind = TextStep::Kind::kAdvance;
      step.amount = a.amount;
      step.relative = a.relative != 0;
      step.across = a.axis != 0;
      Step(step);
      return true;
    }
    case VW_ITEM_OVERSTRIKE_BEGIN:
      // Each overstrike gets a fresh number, so that two in a row remain distinct; 0 means none.
      // The split keeps its first character out of the span before it.
      overstrike_ = ++overstrikes_;
      split_ = true;
      UpdateLook();
      return true;
    case VW_ITEM_OVERSTRIKE_END:
      overstrike_ = 0;
      split_ = true;
      UpdateLook();
      return true;
    default:
      return false;
  }
}

// Typeface and size also take effect outside an object, as defaults. Justification and spacing are
// consumed there but change nothing, as there is no line to carry them.
bool TextObjectBuilder::OnAttr(uint32_t item, std::span<const uint8_t> payload) {
  switch (item) {
    case VW_ATTR_TYPEFACE:
      SetFace(wpgkit::CopyPayload<VwTypeface>(payload));
      return true;
    case VW_ATTR_TEXT_SIZE:
      SetSize(wpgkit::CopyPayload<VwTextSize>(payload));
      return true;
    case VW_ATTR_TEXT_JUSTIFICATION:
      if (Active()) {
        justification_ = wpgkit::CopyPayload<uint32_t>(payload);
        // The open line changes at once, and justification_ passes the value to the lines started
        // after it.
        run_.lines.back().justification = justification_;
      }
      return true;
    case VW_ATTR_TEXT_LINE_SPACING:
      if (Active()) {
        const double lines = wpgkit::CopyPayload<int32_t>(payload) / double{VW_FIXED_ONE};
        // Zero or negative spacing counts as single spacing.
        spacing_ = std::isfinite(lines) && lines > 0 ? lines : 1;
        run_.lines.back().spacing = spacing_;
      }
      return true;
    default:
      return false;
  }
}

// Each call makes a new face rather than changing the current one, which finished spans may still
// share.
void TextObjectBuilder::SetFace(const VwTypeface& t) {
  auto face = std::make_shared<NamedFace>();
  // The stated length is held to the name array's size, so a wrong count cannot read past it.
  const uint32_t length = std::min<uint32_t>(t.name_length, VW_TYPEFACE_NAME_MAX);
  for (uint32_t i = 0; i < length; ++i) {
    // A name word splits into set and character: 0x0141 is character 0x41 of set 1.
    names_.Append(VW_CHARSET_WP6 + (t.name[i] >> 8), t.name[i] & 0xFF, face->family);
  }
  face->weight = static_cast<int>(std::clamp<uint32_t>(t.weight, 100, 900));
  face->italic = t.slant != VW_SLANT_UPRIGHT;
  if (!Active()) {
    default_face_ = std::move(face);
    return;
  }
  face_ = std::move(face);
  UpdateLook();
}

void TextObjectBuilder::SetSize(const VwTextSize& size) {
  const VwTextSize s{std::abs(size.width), std::abs(size.height)};
  if (!Active()) {
    default_size_ = s;
    return;
  }
  size_ = s;
  UpdateLook();
}

void TextObjectBuilder::BeginPath(const VwTextPath& p) {
  in_path_ = true;
  path_ = p;
  figures_.BeginTextPath((p.flags & VW_TEXT_PATH_DISPLAY) != 0);
}

// Discards a path that no object claimed. When an object has taken it, in_path_ is already false
// and nothing happens here.
void TextObjectBuilder::EndPath() {
  if (!in_path_) return;
  in_path_ = false;
  figures_.TakeTextPath();
}

void TextObjectBuilder::BeginObject(const VwTextObject& t) {
  // An object still open is finished first, so its text is emitted rather than lost.
  if (Active()) EndObject();
  run_ = TextRun{};
  object_ = std::make_unique<TextObject>();
  object_->paper = paper_;
  const bool on_path = in_path_ && (t.flags & VW_TEXT_IN_PATH) != 0;
  if (on_path) {
    const FigureBuilder::TextPathGeometry path = figures_.TakeTextPath();
    in_path_ = false;
    // A path without points cannot carry letters, so the text is placed as a line or block under
    // the path container's map.
    if (!PlaceOnPath(path)) PlaceLineOrBlock(t, path.container);
  } else {
    PlaceLineOrBlock(t, figures_.TakeObjectMap());
  }
  // The state must be reset before UpdateLook reads it, and UpdateLook must run before StartLine,
  // which copies the look's size. The run's transform is already set by now, as outline widths
  // depend on it.
  face_ = default_face_;
  size_ = default_size_;
  colour_ = figures_.style().brush.colour;
  justification_ = VW_JUSTIFY_LEFT;
  spacing_ = 1;
  on_ = {};
  size_order_ = {};
  underline_spaces_ = true;
  underline_tabs_ = false;
  overstrike_ = 0;
  step_ = {};
  split_ = false;
  UpdateLook();
  StartLine();
}

void TextObjectBuilder::PlaceLineOrBlock(const VwTextObject& t, const Projective& map) {
  TextObject& o = *object_;
  Point2 origin{double(t.x), double(t.y)};
  double angle = 0;
  if (t.record_type == VW_TEXT_OBJECT_BLOCK) {
    o.kind = TextObject::Kind::kBlock;
    // The block starts at its top left corner. With y growing upward that is the smaller x and the
    // larger y, whichever way round the corners were given.
    origin = {double(std::min(t.left, t.right)), double(std::max(t.bottom, t.top))};
    o.width = std::abs(double(t.right) - t.left) * units_x_;
    o.height = std::abs(double(t.top) - t.bottom) * units_y_;
  } else {
    o.kind = TextObject::Kind::kLine;
    // The angle is in fixed-point degrees.
    angle = t.baseline_angle / double{VW_FIXED_ONE} * std::numbers::pi / 180;
    run_.align =
        t.horizontal < std::size(kLineAligns) ? kLineAligns[t.horizontal] : TextAlign::kLeft;
    run_.anchor = AnchorOf(t.vertical);
  }
  o.mirror_along = (t.flags & VW_TEXT_MIRROR_ALONG) != 0;
  o.mirror_over = (t.flags & VW_TEXT_MIRROR_OVER) != 0;
  // Run coordinates run along the baseline and down from it, in 1200ths of an inch; the
  // drawing's y grows upward and a baseline turns counterclockwise.
  const double cs = std::cos(angle), sn = std::sin(angle);
  const Affine placed{cs, sn, -sn, cs, origin.x, origin.y};
  const Affine units{1 / units_x_, 0, 0, -1 / units_y_, 0, 0};
  // A run point is first scaled to drawing units with y flipped, then turned and moved to the
  // origin, and last mapped to the page. At 90 degrees cs is 0 and sn is 1, so the text runs up
  // the drawing.
  run_.transform = map.AffinePart().Then(placed).Then(units);
}

// Returns false before touching the object, so the caller can still place it another way.
bool TextObjectBuilder::PlaceOnPath(const FigureBuilder::TextPathGeometry& path) {
  if (path.points.empty()) return false;
  TextObject& o = *object_;
  o.kind = TextObject::Kind::kPath;
  o.verbs = path.verbs;
  o.points = path.points;
  // The page is the run's frame; the letters stand upright on the path, as large as the
  // container's map makes them.
  const Affine letters =
      path.container.AffinePart().Then(Affine{1 / units_x_, 0, 0, -1 / units_y_, 0, 0});
  // The root of the area factor gives one even scale for the letters: a map stretching 4 by 1
  // gives 2.
  o.letter_scale = std::sqrt(Determinant(letters));
  o.justification = path_.justification;
  // The position becomes a fraction, with 65535 as 1.
  o.position = path_.position / 65535.0;
  o.wrap = (path_.flags & VW_TEXT_PATH_WRAP) != 0;
  o.mirror_along = (path_.flags & VW_TEXT_PATH_MIRROR_ALONG) != 0;
  o.mirror_over = (path_.flags & VW_TEXT_PATH_MIRROR_OVER) != 0;
  run_.anchor = AnchorOf(path_.vertical);
  return true;
}

void TextObjectBuilder::EndObject() {
  if (!Active()) return;
  run_.object = std::move(object_);
  // Spans that only hold a step have no text, so a run made of nothing else is dropped.
  bool any = false;
  for (const TextLine& line : run_.lines) {
    for (const TextSpan& span : line.spans) any = any || !span.utf8.empty();
  }
  if (any) emit_(std::move(run_));
  run_ = TextRun{};
}

// The line records the size in force as it starts, which gives even a line without spans a height.
void TextObjectBuilder::StartLine() {
  TextLine line;
  line.size = look_.size;
  line.justification = justification_;
  line.spacing = spacing_;
  run_.lines.push_back(std::move(line));
}

void TextObjectBuilder::OnLineBreak() {
  if (!Active()) return;
  StartLine();
}

void TextObjectBuilder::OnTextColour(uint32_t colour) {
  if (!Active()) return;
  // The colour is kept even while redlining covers it, and shows again once that is switched off.
  colour_ = colour & VW_COLOUR_MASK;
  UpdateLook();
}

void TextObjectBuilder::OnCharAttr(uint32_t kind, uint32_t a, uint32_t b) {
  if (!Active()) return;
  if (kind == VW_CHAR_ATTR_UNDERLINE_SPACES) {
    underline_spaces_ = a != 0;
  } else if (kind == VW_CHAR_ATTR_UNDERLINE_TABS) {
    // The bound on a keeps unknown switch numbers out of on_; they leave the look as it was.
    underline_tabs_ = a != 0;
  } else if (kind == VW_CHAR_ATTR_SWITCH && a < on_.size()) {
    on_[a] = b != 0;
    // Numbering the switches lets UpdateLook find the latest relative size still on. If 1.5 is
    // switched on, then 0.8, and 0.8 off again, 1.5 applies once more.
    if (a >= VW_CHAR_EXTRA_LARGE && a <= VW_CHAR_FINE)
      size_order_[a - VW_CHAR_EXTRA_LARGE] = ++switches_;
  } else {
    return;
  }
  UpdateLook();
}

// Rebuilds the whole look from the state, so whatever changes that state must call this
// afterwards. Spans already in the run keep the look they were given.
void TextObjectBuilder::UpdateLook() {
  TextSpan& l = look_;
  l = TextSpan{};
  double factor = 1;
  uint64_t latest = 0;
  for (size_t i = 0; i < std::size(kRelativeSizes); ++i) {
    if (on_[VW_CHAR_EXTRA_LARGE + i] && size_order_[i] > latest) {
      latest = size_order_[i];
      factor = kRelativeSizes[i];
    }
  }
  // A height of 600 is 200 run units, or 300 with a factor of 1.5.
  l.size = size_.height / kSizeUnitsPerRunUnit * factor;
  // A width of 300 on a height of 600 gives 0.5; if either is zero the letters keep their natural
  // width.
  l.stretch = size_.height > 0 && size_.width > 0 ? double(size_.width) / size_.height : 1;
  const bool bold = on_[VW_CHAR_BOLD] && face_->weight < kBold;
  const bool italic = on_[VW_CHAR_ITALIC] && !face_->italic;
  if (bold || italic) {
    // The face is copied before it is altered, because default_face_ and earlier spans may point
    // to the same one.
    auto face = std::make_shared<NamedFace>(*face_);
    if (bold) face->weight = kBold;
    face->italic = face->italic || italic;
    l.face = std::move(face);
  } else {
    l.face = face_;
  }
  // Read from the face, so one that is heavy by itself counts as bold without the switch.
  l.bold = l.face->weight >= kBold;
  l.italic = l.face->italic;
  l.colour = on_[VW_CHAR_REDLINE] ? kRedline : colour_;
  l.opacity = figures_.style().brush_opacity;
  l.underline = on_[VW_CHAR_UNDERLINE];
  l.double_underline = on_[VW_CHAR_DOUBLE_UNDERLINE];
  l.subscript = on_[VW_CHAR_SUBSCRIPT];
  l.superscript = on_[VW_CHAR_SUPERSCRIPT];
  l.outline = on_[VW_CHAR_OUTLINE];
  if (l.outline) {
    // The pen's width on the page, in run coordinates; 0 the thinnest visible line.
    const VwPen& pen = figures_.style().pen;
    const double scale = std::sqrt(Determinant(run_.transform));
    l.outline_colour = pen.colour & VW_COLOUR_MASK;
    // Dividing by the run's scale undoes it: a pen 10 wide under a scale of 0.5 is stored as 20. A
    // collapsed transform has scale 0 and is treated as 1.
    l.outline_width = std::max(std::abs(double(pen.width_x)), kThinLine) / (scale > 0 ? scale : 1);
  }
  l.shadow = on_[VW_CHAR_SHADOW];
  l.strikeout = on_[VW_CHAR_STRIKEOUT];
  l.reverse = on_[VW_CHAR_REVERSE];
  l.underline_spaces = underline_spaces_;
  l.underline_tabs = underline_tabs_;
  l.overstrike = overstrike_;
  small_look_ = l;
  small_look_.size = l.size * kSmallCapsScale;
}

void TextObjectBuilder::Step(const TextStep& step) {
  // A step that no text has followed yet keeps its place with a span of no text.
  if (step_.kind != TextStep::Kind::kNone) SpanFor(look_);
  // The step waits here until SpanFor attaches it to the next span; of two tabs in a row, the
  // first thus gets an empty span.
  step_ = step;
}

TextSpan& TextObjectBuilder::SpanFor(const TextSpan& look) {
  std::vector<TextSpan>& spans = run_.lines.back().spans;
  // The exchange comes first so that split_ is cleared on every call, whichever condition opens
  // the span.
  if (std::exchange(split_, false) || step_.kind != TextStep::Kind::kNone || spans.empty() ||
      !SameLook(spans.back(), look)) {
    TextSpan s = look;
    // Taking the step clears it, so only the first span after it carries it.
    s.step = std::exchange(step_, TextStep{});
    spans.push_back(std::move(s));
  }
  return spans.back();
}

void TextObjectBuilder::OnChar(uint32_t charset, uint32_t code) {
  if (!Active()) return;
  std::string utf8;
  mapper_.Append(charset, code, utf8);
  const TextSpan* look = &look_;
  if (on_[VW_CHAR_SMALL_CAPS]) {
    // Only a character with a capital in ASCII or Latin-1 is replaced and made smaller; digits,
    // existing capitals and other scripts stay at full size.
    const char32_t c = SingleLatin(utf8);
    if (c != 0 && Capital(c) != c) {
      utf8.clear();
      AppendUtf8(Capital(c), utf8);
      look = &small_look_;
    }
  }
  SpanFor(*look).utf8 += utf8;
  // Each character of an overstrike has a span of its own.
  if (overstrike_ != 0) split_ = true;
}

}  // namespace wpgconv
