// The WordPerfect character stream of a text run: printable bytes and function codes of one or
// more bytes, turned into characters, character set changes, line breaks, character attributes,
// sizes and colours. Extended characters of the sets above 14 become two-byte codes of three
// double-byte character sets. Codes that are not translated are skipped by their length, so the
// stream stays in step.
#include <array>

#include "palette.h"
#include "reader.h"
#include "records.h"
#include "so_call.h"

namespace {

constexpr uint16_t kPlainSizeFactor = 10;  // tenths: the size of text_font.height itself

// --- first bytes ---

enum class CodeClass : uint8_t {
  kIgnored,       // one byte, nothing sent
  kCharacter,     // 32..126: sent as it is
  kLineBreak,     // 10, 13, 144
  kCode131,       // SO routine 141 kind VW_CHAR_ATTR_CODE_131
  kExtended,      // 0xC0 e g 0xC0
  kFunctionC1,    // SO routine 2 code 1, then 8 bytes skipped
  kFixedSkip,     // 0xC2 and 0xC6: skipped by their fixed length
  kAttributeOn,   // 0xC3 a 0xC3
  kAttributeOff,  // 0xC4 a 0xC4
  kFunctionD1,    // length by sub-function
  kVariable,      // sub-function, word n, n bytes
};

struct CodeKind {
  CodeClass code_class;
  uint8_t length;  // bytes of the whole code; 0 where the code says its own length
};

constexpr std::array<CodeKind, 256> BuildCodeKinds() {
  using enum CodeClass;
  std::array<CodeKind, 256> kinds{};
  for (CodeKind& kind : kinds) kind = {kIgnored, 1};
  for (int c = 32; c <= 126; ++c) kinds[static_cast<size_t>(c)] = {kCharacter, 1};
  kinds[10] = kinds[13] = kinds[144] = {kLineBreak, 1};
  kinds[131] = {kCode131, 1};
  kinds[0xC0] = {kExtended, 4};
  kinds[0xC1] = {kFunctionC1, 9};
  kinds[0xC2] = {kFixedSkip, 11};
  kinds[0xC3] = {kAttributeOn, 3};
  kinds[0xC4] = {kAttributeOff, 3};
  kinds[0xC6] = {kFixedSkip, 6};
  kinds[0xD0] = {kVariable, 0};
  kinds[0xD1] = {kFunctionD1, 0};
  for (int c = 0xD2; c <= 0xFF; ++c) kinds[static_cast<size_t>(c)] = {kVariable, 0};
  return kinds;
}
constexpr std::array<CodeKind, 256> kCodeKinds = BuildCodeKinds();

static_assert(kCodeKinds[0x7F].code_class == CodeClass::kIgnored, "127 is ignored");
static_assert(kCodeKinds[0xC5].code_class == CodeClass::kIgnored, "0xC5 is one ignored byte");
static_assert(kCodeKinds[0xCF].code_class == CodeClass::kIgnored, "0xCF is one ignored byte");

// --- attribute codes 0xC3 (on) and 0xC4 (off) ---

enum class AttributeKind : uint8_t { kNone, kSize, kAttribute };

struct AttributeCode {
  AttributeKind kind;
  uint8_t value;  // size factor in tenths, or the host's attribute number
};

constexpr std::array<AttributeCode, 256> BuildAttributeCodes() {
  using enum AttributeKind;
  std::array<AttributeCode, 256> codes{};
  codes[0] = {kSize, 20};
  codes[1] = {kSize, 15};
  codes[2] = {kSize, 12};
  codes[3] = {kSize, 8};
  codes[4] = {kSize, 6};
  codes[5] = {kAttribute, VW_CHAR_SUPERSCRIPT};
  codes[6] = {kAttribute, VW_CHAR_SUBSCRIPT};
  codes[8] = {kAttribute, VW_CHAR_ITALIC};
  codes[11] = {kAttribute, VW_CHAR_DOUBLE_UNDERLINE};
  codes[12] = {kAttribute, VW_CHAR_BOLD};
  codes[14] = {kAttribute, VW_CHAR_UNDERLINE};
  return codes;
}
constexpr std::array<AttributeCode, 256> kAttributeCodes = BuildAttributeCodes();

// --- conversion of extended characters of the sets 15 and above ---

struct Conversion {
  uint32_t charset;  // 0: the pair has no target set
  uint32_t code;     // 0: the set is selected but no character is sent
};

constexpr uint32_t Pair(uint32_t lead, uint32_t trail) {
  return lead * 256 + trail;
}

// Trail bytes that skip 0x7F, counted from 0x40 (set A) or with a second range from 0xA1
// (set C).
constexpr uint32_t TrailA(uint32_t r) {
  return r <= 62 ? r + 64 : r + 65;
}
constexpr uint32_t TrailC(uint32_t r) {
  return r <= 62 ? r + 64 : r + 98;
}

constexpr uint32_t CodeA1(uint32_t e, uint32_t g) {
  return Pair(g <= 66 ? g + 93 : g + 157, TrailA(e));
}
constexpr uint32_t CodeA2(uint32_t e, uint32_t g) {
  const uint32_t k = (e - 188) + 64 * (g - 43);
  return Pair(240 + k / 188, TrailA(k % 188));
}
constexpr uint32_t CodeA3(uint32_t e, uint32_t g) {
  return Pair(g, e);
}
constexpr uint32_t CodeB1(uint32_t e, uint32_t g) {
  return Pair(161 + 2 * (g - 83), 161 + e);
}
constexpr uint32_t CodeB2(uint32_t e, uint32_t g) {
  return Pair(162 + 2 * (g - 83), 161 + (e - 94));
}
constexpr uint32_t CodeB3(uint32_t, uint32_t) {
  return 0;
}
constexpr uint32_t CodeB4(uint32_t e, uint32_t g) {
  const uint32_t k = 255 * (g - 130) + e;
  return Pair(161 + k / 94, 161 + k % 94);
}
constexpr uint32_t CodeC1(uint32_t e, uint32_t g) {
  const uint32_t k = 255 * (g - 165) + e;
  return Pair(161 + k / 157, TrailC(k % 157));
}

// One conversion rule: the pairs with g and e in the ranges (and g * 256 + e at most
// max_pair) go to `charset` with the code `code` computes.
struct ConversionRule {
  uint8_t g_first, g_last, e_first, e_last;
  uint32_t max_pair;
  uint32_t charset;
  uint32_t (*code)(uint32_t e, uint32_t g);
};

// Tested in this order; the first rule that holds decides. Pairs that no rule takes send nothing.
constexpr ConversionRule kConversionRules[] = {
    {36, 82, 0, 187, 0xFFFF, VW_CHARSET_DOUBLE_A, CodeA1},     // A1
    {43, 81, 188, 255, 0xFFFF, VW_CHARSET_DOUBLE_A, CodeA2},   // A2
    {36, 42, 188, 255, 0xFFFF, VW_CHARSET_DOUBLE_A, CodeA3},   // A3, the pair itself
    {82, 82, 188, 255, 0xFFFF, VW_CHARSET_DOUBLE_A, CodeA3},   // A3
    {83, 129, 0, 93, 0xFFFF, VW_CHARSET_DOUBLE_B, CodeB1},     // B1
    {83, 129, 94, 187, 0xFFFF, VW_CHARSET_DOUBLE_B, CodeB2},   // B2
    {83, 129, 188, 255, 0xFFFF, VW_CHARSET_DOUBLE_B, CodeB3},  // B3: the set alone
    {130, 164, 0, 254, 0xFFFF, VW_CHARSET_DOUBLE_B, CodeB4},   // B4
    {165, 255, 0, 254, 0xDEDE, VW_CHARSET_DOUBLE_C, CodeC1},   // C1
};

constexpr Conversion ConvertPair(uint8_t e, uint8_t g) {
  for (const ConversionRule& rule : kConversionRules) {
    if (g < rule.g_first || g > rule.g_last || e < rule.e_first || e > rule.e_last) continue;
    if (Pair(g, e) > rule.max_pair) continue;
    return {rule.charset, rule.code(e, g)};
  }
  return {0, 0};
}

static_assert(ConvertPair(0, 36).code == 0x8140 && ConvertPair(255, 81).code == 0xFD77,
              "set A runs from 0x8140 to 0xFD77");
static_assert(ConvertPair(222, 222).code == 0xFEFE && ConvertPair(223, 222).charset == 0,
              "set C ends at the pair 0xDEDE");

// --- the codes ---

void SendSize(WpgProc* proc, uint32_t size) {
  WpgSendCharAttr(proc, VW_CHAR_ATTR_SIZE, size & 0xFFFF, 0, 0);
}

void ExtendedCharacter(WpgFile* file, WpgProc* proc) {
  const uint8_t e = WpgReadByte(file, proc);
  const uint8_t g = WpgReadByte(file, proc);
  WpgReadByte(file, proc);  // closing byte
  if (g <= VW_CHARSET_WORDPERFECT_LAST) {
    // One character in its own set; the set in force is selected again right after it.
    WpgSendCharSet(proc, VW_CHARSET_WORDPERFECT + g);
    WpgSendChar(proc, e);
    WpgSendCharSet(proc, proc->current_charset);
    return;
  }
  const Conversion converted = ConvertPair(e, g);
  if (converted.charset == 0) return;
  if (proc->current_charset != converted.charset) {
    proc->current_charset = converted.charset;
    WpgSendCharSet(proc, converted.charset);
  }
  if (converted.code != 0) WpgSendChar(proc, converted.code);
}

void Attribute(WpgFile* file, WpgProc* proc, bool on) {
  const AttributeCode code = kAttributeCodes[WpgReadByte(file, proc)];
  WpgReadByte(file, proc);  // closing byte
  const int32_t height = proc->text_font.height;
  switch (code.kind) {
    case AttributeKind::kNone:
      return;
    case AttributeKind::kAttribute:
      WpgSendCharAttr(proc, VW_CHAR_ATTR_SWITCH, code.value, on ? 1 : 0, 0);
      return;
    case AttributeKind::kSize:
      if (on) {
        proc->size_factor = code.value;
        // The product wraps as a 32-bit signed value; int64 keeps the wrap well defined.
        const auto product = static_cast<int32_t>(int64_t{height} * code.value);
        SendSize(proc, static_cast<uint32_t>(product / 10));
      } else {
        proc->size_factor = kPlainSizeFactor;
        SendSize(proc, static_cast<uint32_t>(height));
      }
      return;
  }
}

// 0xD1 1: a new height from the font's point size, sent scaled by the size in force.
void FontChange(WpgFile* file, WpgProc* proc) {
  WpgSkipBytes(file, proc, 2 + 1 + 27);
  const uint32_t w = WpgReadWord(file, proc);
  WpgSkipBytes(file, proc, 1 + 2 + 1 + 1);
  const uint32_t height = 2 * w / 5;
  proc->text_font.height = static_cast<int32_t>(height);
  SendSize(proc, proc->size_factor * height / 10);
}

// 0xD1 2: the text colour from the palette as it stands.
void ColourChange(WpgFile* file, WpgProc* proc) {
  WpgSkipBytes(file, proc, 2 + 1);
  const uint8_t index = WpgReadByte(file, proc);
  WpgSkipBytes(file, proc, 4);
  WpgSendTextColour(proc, WpgPaletteColour(proc, index));
}

// Sub-function byte already read: word n, then n bytes. Returns the code's length.
uint32_t SkipSized(WpgFile* file, WpgProc* proc) {
  const uint32_t n = WpgReadWord(file, proc);
  WpgSkipBytes(file, proc, n);
  return 4 + n;
}

constexpr uint8_t kFontChange = 1;
constexpr uint8_t kColourChange = 2;
constexpr uint32_t kFontChangeLength = 39;
constexpr uint32_t kColourChangeLength = 10;

uint32_t FunctionD1(WpgFile* file, WpgProc* proc) {
  switch (WpgReadByte(file, proc)) {
    case kFontChange:
      FontChange(file, proc);
      return kFontChangeLength;
    case kColourChange:
      ColourChange(file, proc);
      return kColourChangeLength;
    default:
      return SkipSized(file, proc);
  }
}

// Handles a code other than a printable byte whose first byte is `c`; returns its length.
uint32_t FunctionCode(uint8_t c, WpgFile* file, WpgProc* proc) {
  const CodeKind kind = kCodeKinds[c];
  switch (kind.code_class) {
    case CodeClass::kIgnored:
    case CodeClass::kCharacter:
      break;
    case CodeClass::kLineBreak:
      WpgSendBreak(proc, VW_BREAK_LINE);
      break;
    case CodeClass::kCode131:
      WpgSendCharAttr(proc, VW_CHAR_ATTR_CODE_131, 1, 0, 0);
      break;
    case CodeClass::kExtended:
      ExtendedCharacter(file, proc);
      break;
    case CodeClass::kFunctionC1:
      WpgSendSpecial(proc, VW_SPECIAL_FUNCTION_C1);
      WpgSkipBytes(file, proc, kind.length - 1u);
      break;
    case CodeClass::kFixedSkip:
      WpgSkipBytes(file, proc, kind.length - 1u);
      break;
    case CodeClass::kAttributeOn:
      Attribute(file, proc, true);
      break;
    case CodeClass::kAttributeOff:
      Attribute(file, proc, false);
      break;
    case CodeClass::kFunctionD1:
      return FunctionD1(file, proc);
    case CodeClass::kVariable:
      WpgReadByte(file, proc);
      return SkipSized(file, proc);
  }
  return kind.length;
}

// Sends the printable bytes that stand next in the buffer, at most `limit` of them, and takes
// them from the buffer in one step; returns how many were sent. No routine looks at the reader
// during a character call, since the host drives an instance one call at a time.
uint32_t SendPrintableStretch(WpgProc* proc, uint64_t limit) {
  const std::span<const uint8_t> buffered = WpgBuffered(proc);
  const size_t n = limit < buffered.size() ? static_cast<size_t>(limit) : buffered.size();
  size_t i = 0;
  while (i < n && kCodeKinds[buffered[i]].code_class == CodeClass::kCharacter) {
    WpgSendChar(proc, buffered[i++]);
  }
  if (i != 0) WpgConsume(proc, i);
  return static_cast<uint32_t>(i);
}

}  // namespace

void WpgPutText(uint32_t count, WpgFile* file, WpgProc* proc) {
  // 64 bits: a last code that reaches past a count near 2^32 ends the loop instead of wrapping.
  uint64_t done = 0;
  while (done < count) {
    done += SendPrintableStretch(proc, count - done);
    if (done >= count) break;
    const uint8_t c = WpgReadByte(file, proc);
    if (kCodeKinds[c].code_class == CodeClass::kCharacter) {
      WpgSendChar(proc, c);
      ++done;
      continue;
    }
    done += FunctionCode(c, file, proc);
  }
  if (proc->resume.brush.style == VW_BRUSH_PATTERN) {
    WpgSendTextColour(proc, proc->resume.brush.colour);
  }
}

void WpgResetTextSize(WpgProc* proc) {
  proc->size_factor = kPlainSizeFactor;
}
void WpgResetTextCharset(WpgProc* proc) {
  proc->current_charset = VW_CHARSET_INITIAL;
}
