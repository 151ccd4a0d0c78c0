// Text Data: one run of a text object, a WordPerfect 6 text stream (wp6_codes.h) decoded into
// characters, character attributes, text attributes and the items of line ends, tabs, advances
// and overstrikes. Such a text spaces its words with a function (0x80), not with byte 32, which
// stands for a character of its own. Functions that change nothing that is drawn are passed over by
// their length. A function is taken whole only when it lies inside the record and its last byte
// repeats its code; otherwise its first byte alone is passed over, and reading goes on after it.
#include <array>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"
#include "wp6_codes.h"

namespace {

using namespace wp6;

constexpr uint8_t kSpaceByte = 0x20;
constexpr uint8_t kHyphenByte = 0x2D;
// Bytes up to this stand for the text's own characters; from it on they are ASCII, up to 126
// (127 stands for no character).
constexpr uint8_t kFirstAscii = 0x21;
constexpr uint8_t kLastCharacter = 0x7E;
constexpr uint32_t kAsciiSet = VW_CHARSET_WP6 + 0;
constexpr uint32_t kNoSet = 0xFFFFFFFF;

// What a single-byte function does.
enum class Single : uint8_t { kNothing, kSpace, kHyphen, kSoftEnd, kHardEnd, kAlignmentEnd };

constexpr std::array<Single, kFirstVariableFunction - kFirstSingleByteFunction> BuildSingles() {
  std::array<Single, kFirstVariableFunction - kFirstSingleByteFunction> t{};
  auto at = [&](uint8_t code) -> Single& { return t[code - kFirstSingleByteFunction]; };
  at(kSoftSpace) = Single::kSpace;
  at(kHardSpace) = Single::kSpace;
  at(kSoftHyphenAtLineEnd) = Single::kHyphen;
  at(kHardHyphen) = Single::kHyphen;
  at(kHardEndOfAlignment) = Single::kAlignmentEnd;
  at(kSoftEndOfAlignment) = Single::kAlignmentEnd;
  at(kDeletableHardReturn) = Single::kHardEnd;
  at(kHardReturn) = Single::kHardEnd;
  at(kDeletableSoftReturn) = Single::kSoftEnd;
  at(kSoftReturn) = Single::kSoftEnd;
  return t;
}
constexpr auto kSingles = BuildSingles();

// The attribute numbers of the attribute on and off functions: 0 extra large to 17 reverse
// video. Numbers past the table switch nothing.
constexpr std::array<uint32_t, 18> kAttributes = {
    VW_CHAR_EXTRA_LARGE, VW_CHAR_VERY_LARGE,  VW_CHAR_LARGE,     VW_CHAR_SMALL,
    VW_CHAR_FINE,        VW_CHAR_SUPERSCRIPT, VW_CHAR_SUBSCRIPT, VW_CHAR_OUTLINE,
    VW_CHAR_ITALIC,      VW_CHAR_SHADOW,      VW_CHAR_REDLINE,   VW_CHAR_DOUBLE_UNDERLINE,
    VW_CHAR_BOLD,        VW_CHAR_STRIKEOUT,   VW_CHAR_UNDERLINE, VW_CHAR_SMALL_CAPS,
    VW_CHAR_BLINK,       VW_CHAR_REVERSE};

// The paragraph justifications as the file numbers them are those of VwTextJustification; a
// number it does not define is left justification.
uint32_t JustificationOf(uint8_t v) {
  return v <= VW_JUSTIFY_FULL_ALL_LINES ? v : uint32_t{VW_JUSTIFY_LEFT};
}

// The platform functions 12 to 26: the WPG 2 pen and brush record whose body each carries, the
// bytes of its fields, and the record's handler.
struct Rendition {
  uint8_t record_type;
  uint8_t least_bytes;
  Wpg2Handler handler;
  bool brush;
};
constexpr std::array<Rendition, kLastRendition - kFirstRendition + 1> kRenditions = {{
    {wpg2_record::kPenForeColour, 4, Wpg2PenColour, false},
    {wpg2_record::kDpPenForeColour, 8, Wpg2PenColour, false},
    {wpg2_record::kPenBackColour, 4, Wpg2PenColour, false},
    {wpg2_record::kDpPenBackColour, 8, Wpg2PenColour, false},
    {wpg2_record::kPenStyle, 2, Wpg2PenStyle, false},
    {wpg2_record::kPenPattern, 2, Wpg2PenPattern, false},
    {wpg2_record::kPenSize, 4, Wpg2PenSize, false},
    {wpg2_record::kDpPenSize, 8, Wpg2PenSize, false},
    {wpg2_record::kBrushGradient, 9, Wpg2BrushGradient, true},
    {wpg2_record::kDpBrushGradient, 9, Wpg2BrushGradient, true},
    {wpg2_record::kBrushForeColour, 5, Wpg2BrushForeColour, true},
    {wpg2_record::kDpBrushForeColour, 9, Wpg2BrushForeColour, true},
    {wpg2_record::kBrushBackColour, 4, Wpg2BrushBackColour, true},
    {wpg2_record::kDpBrushBackColour, 8, Wpg2BrushBackColour, true},
    {wpg2_record::kBrushPattern, 2, Wpg2BrushPattern, true},
}};

// The parts of a variable-length function: its non-deletable data, then the deletable data up
// to its closing bytes.
struct Parts {
  Wpg2Span fixed;
  uint32_t end;  // where the deletable data ends
  // The deletable data; the reader moves to its start.
  Wpg2Span Rest() const {
    WpgSeek(fixed.file, fixed.end, kWpgSeekAbsolute, fixed.proc);
    return Wpg2Span{fixed.file, fixed.proc, end};
  }
};

class TextStream {
 public:
  explicit TextStream(Wpg2Call& call)
      : file_(call.file), proc_(call.proc), end_(call.record.body_start + call.record.length) {}

  // Reads the stream up to the end of the record; with `characters_only` (the characters of an
  // overstrike), every function but the extended character is passed over.
  void Read(bool characters_only = false);

 private:
  using Handler = void (TextStream::*)(const Parts& parts, uint8_t sub);
  struct Function {
    uint8_t group;
    uint8_t first;
    uint8_t last;
    Handler handler;
  };
  static const Function kFunctions[];

  void Character(uint32_t set, uint8_t code);
  void SingleByte(uint8_t code);
  void LineEnd(uint32_t kind);
  void Fixed(uint8_t code, uint32_t at, bool characters_only);
  void Variable(uint8_t code, uint32_t at, bool characters_only);
  // The byte at `at`, at or after the reader's position, which stays where it is: from the
  // buffer when it holds it, so that a function is checked without reading the input again.
  uint8_t ByteAhead(uint32_t at);
  // Passes over the first byte of a function that is not whole.
  void NotWhole(uint32_t at) { WpgSeek(file_, int64_t{at} + 1, kWpgSeekAbsolute, proc_); }

  void LineSpacing(const Parts& parts, uint8_t sub);
  void Justification(const Parts& parts, uint8_t sub);
  void UnderlineMode(const Parts& parts, uint8_t sub);
  void Advance(const Parts& parts, uint8_t sub);
  void FontFace(const Parts& parts, uint8_t sub);
  void FontSize(const Parts& parts, uint8_t sub);
  void Overstrike(const Parts& parts, uint8_t sub);
  void Tab(const Parts& parts, uint8_t sub);
  void RenditionCode(const Parts& parts, uint8_t sub);

  WpgFile* file_;
  Wpg2Proc* proc_;
  uint32_t end_;
  uint32_t set_ = kNoSet;  // the character set the host was last told of in this run
};

const TextStream::Function TextStream::kFunctions[] = {
    {kParagraphGroup, kLineSpacing, kLineSpacing, &TextStream::LineSpacing},
    {kParagraphGroup, kJustification, kJustification, &TextStream::Justification},
    {kCharacterGroup, kUnderlineSpaces, kUnderlineTabs, &TextStream::UnderlineMode},
    {kCharacterGroup, kHorizontalAdvance, kVerticalAdvance, &TextStream::Advance},
    {kCharacterGroup, kFontFace, kFontFace, &TextStream::FontFace},
    {kCharacterGroup, kFontSize, kFontSize, &TextStream::FontSize},
    {kCharacterGroup, kOverstrike, kOverstrike, &TextStream::Overstrike},
    {kTabGroup, 0x00, 0xFF, &TextStream::Tab},
    {kPlatformGroup, kFirstRendition, kLastRendition, &TextStream::RenditionCode},
};

void TextStream::Read(bool characters_only) {
  // Past the end of the input nothing more is text: the stream ends with it.
  while (WpgPosition(proc_) < end_ && !WpgPastEnd(proc_)) {
    const uint32_t at = WpgPosition(proc_);
    const uint8_t code = WpgReadByte(file_, proc_);
    if (code < kFirstSingleByteFunction) {
      if (code >= kFirstAscii && code <= kLastCharacter) {
        Character(kAsciiSet, code);
      } else if (code != 0 && code < kFirstAscii) {
        Character(VW_CHARSET_WP6_TEXT, code);
      }
    } else if (code < kFirstVariableFunction) {
      if (!characters_only) SingleByte(code);
    } else if (code < kFirstFixedFunction) {
      Variable(code, at, characters_only);
    } else {
      Fixed(code, at, characters_only);
    }
  }
}

void TextStream::Character(uint32_t set, uint8_t code) {
  if (set != set_) {
    Wpg2SendCharSet(proc_, set);
    set_ = set;
  }
  Wpg2SendChar(proc_, code);
}

void TextStream::SingleByte(uint8_t code) {
  switch (kSingles[code - kFirstSingleByteFunction]) {
    case Single::kNothing:
      break;
    case Single::kSpace:
      Character(kAsciiSet, kSpaceByte);
      break;
    case Single::kHyphen:
      Character(kAsciiSet, kHyphenByte);
      break;
    case Single::kSoftEnd:
      LineEnd(VW_LINE_END_SOFT);
      break;
    case Single::kHardEnd:
      LineEnd(VW_LINE_END_HARD);
      break;
    case Single::kAlignmentEnd:
      Wpg2SendItem(proc_, VW_ITEM_TEXT_ALIGN_END, 0, nullptr);
      break;
  }
}

void TextStream::LineEnd(uint32_t kind) {
  Wpg2SendItemBlock(proc_, VW_ITEM_TEXT_LINE_END, kind);
  Wpg2SendBreak(proc_, VW_BREAK_LINE);  // the answer counts only after objects
}

void TextStream::Fixed(uint8_t code, uint32_t at, bool characters_only) {
  const uint32_t length = kFixedLength[code - kFirstFixedFunction];
  if (length < 2 || uint64_t{at} + length > end_) return;
  uint8_t bytes[kLongestFixed] = {code};
  for (uint32_t i = 1; i < length; ++i) bytes[i] = WpgReadByte(file_, proc_);
  if (bytes[length - 1] != code) {
    NotWhole(at);
    return;
  }
  if (code == kExtendedCharacter) {
    Character(VW_CHARSET_WP6 + bytes[2], bytes[1]);
  } else if ((code == kAttributeOn || code == kAttributeOff) && !characters_only &&
             bytes[1] < kAttributes.size()) {
    Wpg2SendCharAttr(proc_, VW_CHAR_ATTR_SWITCH, kAttributes[bytes[1]], code == kAttributeOn);
  }
}

void TextStream::Variable(uint8_t code, uint32_t at, bool characters_only) {
  const uint8_t sub = WpgReadByte(file_, proc_);
  const uint16_t size = WpgReadWord(file_, proc_);
  const uint64_t function_end = uint64_t{at} + size;
  if (size < kShortestVariable || function_end > end_) {
    NotWhole(at);
    return;
  }
  if (ByteAhead(static_cast<uint32_t>(function_end) - 1) != code) {
    NotWhole(at);
    return;
  }
  const Function* function = nullptr;
  for (const Function& f : kFunctions) {
    if (f.group == code && f.first <= sub && sub <= f.last) function = &f;
  }
  if (function != nullptr && !characters_only) {
    const uint32_t data_end = static_cast<uint32_t>(function_end) - kVariableTail;
    Wpg2Span header{file_, proc_, data_end};
    if (header.Byte() & kHasPrefixIds) header.Skip(2u * header.Byte());
    const uint16_t fixed_size = header.Word();
    (this->*function->handler)(Parts{header.Take(fixed_size), data_end}, sub);
  }
  WpgSeek(file_, int64_t(function_end), kWpgSeekAbsolute, proc_);
}

uint8_t TextStream::ByteAhead(uint32_t at) {
  const uint32_t here = WpgPosition(proc_);
  const std::span<const uint8_t> buffered = WpgBuffered(proc_);
  if (at - here < buffered.size()) return buffered[at - here];
  WpgSeek(file_, at, kWpgSeekAbsolute, proc_);
  const uint8_t byte = WpgReadByte(file_, proc_);
  WpgSeek(file_, here, kWpgSeekAbsolute, proc_);
  return byte;
}

void TextStream::LineSpacing(const Parts& parts, uint8_t) {
  Wpg2Span in = parts.fixed;
  if (in.Left() < 4) return;
  Wpg2SendAttrBlock(proc_, VW_ATTR_TEXT_LINE_SPACING, static_cast<int32_t>(in.Dword()));
}

void TextStream::Justification(const Parts& parts, uint8_t) {
  Wpg2Span in = parts.fixed;
  if (in.Left() < 1) return;
  Wpg2SendAttrBlock(proc_, VW_ATTR_TEXT_JUSTIFICATION, JustificationOf(in.Byte()));
}

void TextStream::UnderlineMode(const Parts& parts, uint8_t sub) {
  Wpg2Span in = parts.fixed;
  if (in.Left() < 1) return;
  const uint32_t kind =
      sub == kUnderlineSpaces ? VW_CHAR_ATTR_UNDERLINE_SPACES : VW_CHAR_ATTR_UNDERLINE_TABS;
  Wpg2SendCharAttr(proc_, kind, in.Byte() != 0 ? 1u : 0u, 0);
}

// The flags byte (bit 0: relative to where the text stands), then the amount in 1200ths.
void TextStream::Advance(const Parts& parts, uint8_t sub) {
  Wpg2Span in = parts.fixed;
  if (in.Left() < 3) return;
  VwTextAdvance a{};
  a.axis = sub == kVerticalAdvance ? 1 : 0;
  a.relative = in.Byte() & 1;
  a.amount = in.SignedWord();
  Wpg2SendItemBlock(proc_, VW_ITEM_TEXT_ADVANCE, a);
}

// The non-deletable data opens with the size the face is set in; the typeface description
// opens the deletable data.
void TextStream::FontFace(const Parts& parts, uint8_t) {
  Wpg2Span in = parts.fixed;
  const int32_t size = in.Word();
  Wpg2Span rest = parts.Rest();
  Wpg2SendAttrBlock(proc_, VW_ATTR_TYPEFACE, Wpg2ReadTypeface(rest));
  Wpg2SendTextSize(proc_, size, size);
}

// The non-deletable data opens with the size; the deletable data, where it holds them, with the
// sizes across and up, which count.
void TextStream::FontSize(const Parts& parts, uint8_t) {
  Wpg2Span in = parts.fixed;
  int32_t width = in.Word();
  int32_t height = width;
  Wpg2Span rest = parts.Rest();
  if (rest.Left() >= 4) {
    width = rest.Word();
    height = rest.Word();
  }
  Wpg2SendTextSize(proc_, width, height);
}

// The characters drawn over each other are those of the non-deletable data.
void TextStream::Overstrike(const Parts& parts, uint8_t) {
  Wpg2SendItem(proc_, VW_ITEM_OVERSTRIKE_BEGIN, 0, nullptr);
  const uint32_t end = end_;
  end_ = parts.fixed.end;
  Read(true);
  end_ = end;
  Wpg2SendItem(proc_, VW_ITEM_OVERSTRIKE_END, 0, nullptr);
}

// The deletable data opens with the position, the alignment character, the leader character
// and the spaces between leader characters.
void TextStream::Tab(const Parts& parts, uint8_t sub) {
  Wpg2Span in = parts.Rest();
  VwTextTab t{};
  t.type = sub & kTabTypeMask;
  t.flags = sub & ~kTabTypeMask & 0xFF;
  t.position = in.Word();
  t.align_character = in.Word();
  t.leader_character = in.Word();
  t.leader_spacing = in.Word();
  Wpg2SendItemBlock(proc_, VW_ITEM_TEXT_TAB, t);
}

// The record's handler reads the non-deletable data as the record's body; one too short for
// the record's fields is passed over. What it changes lasts to the end of the text object.
void TextStream::RenditionCode(const Parts& parts, uint8_t sub) {
  const Rendition& r = kRenditions[sub - kFirstRendition];
  const uint32_t length = parts.fixed.Left();
  if (length < r.least_bytes) return;
  const uint32_t body = WpgPosition(proc_);
  Wpg2Call call{file_, proc_,
                Wpg2Header{wpg2_record::kClientClass, r.record_type, 0, length, body, body}};
  Wpg2RestoreRenditionAtEnd(proc_);
  r.handler(call);
  if (r.brush) Wpg2SendTextColour(proc_, Wpg2BrushColour(proc_->resume.brush) & VW_COLOUR_MASK);
}

}  // namespace

void Wpg2TextData(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  if (!Wpg2InText(proc)) return;
  call.object = true;
  Wpg2SendItem(proc, VW_ITEM_TEXT_BEGIN, 0, nullptr);
  Wpg2SendTextColour(proc, Wpg2BrushColour(proc->resume.brush) & VW_COLOUR_MASK);
  TextStream(call).Read();
  Wpg2SendItem(proc, VW_ITEM_TEXT_END, 0, nullptr);
  Wpg2SendSpecial(proc, VW_SPECIAL_RUN_END);
}
