// The codes of a WordPerfect 6 text stream, which the Text Data records of WPG 2 hold: bytes 1 to
// 127 are characters, 128 to 207 functions of one byte, 208 to 239 functions of a length their
// own header gives, 240 to 255 functions of a length the code fixes.
//
// A function of variable length: its code, a subfunction byte, a 16-bit size (of the whole
// function), a flags byte, when bit 7 of the flags is set a count of prefix ids and as many
// 16-bit ids, a 16-bit size of the non-deletable data and that data, then the deletable data up
// to the function's last three bytes: the size again and the code again. A function of fixed
// length ends with its code again as well.
#ifndef WPG2_WP6_CODES_H
#define WPG2_WP6_CODES_H

#include <array>
#include <cstdint>

namespace wp6 {

inline constexpr uint8_t kFirstSingleByteFunction = 0x80;
inline constexpr uint8_t kFirstVariableFunction = 0xD0;
inline constexpr uint8_t kFirstFixedFunction = 0xF0;

// Single-byte functions that change what is drawn; the others are passed over.
enum SingleByteFunction : uint8_t {
  kSoftSpace = 0x80,
  kHardSpace = 0x81,
  kSoftHyphenAtLineEnd = 0x83,
  kHardHyphen = 0x84,
  kHardEndOfAlignment = 0x88,
  kSoftEndOfAlignment = 0x89,
  kDeletableHardReturn = 0xB9,
  kDeletableSoftReturn = 0xBC,
  kHardReturn = 0xCC,
  kSoftReturn = 0xCF,
};

// Groups of variable-length functions, and the subfunctions of each that are read.
enum Group : uint8_t {
  kParagraphGroup = 0xD3,
  kCharacterGroup = 0xD4,
  kTabGroup = 0xE0,
  kPlatformGroup = 0xE1,
};
enum ParagraphFunction : uint8_t { kLineSpacing = 0x01, kJustification = 0x05 };
enum CharacterFunction : uint8_t {
  kUnderlineSpaces = 0x02,
  kUnderlineTabs = 0x03,
  kHorizontalAdvance = 0x04,
  kVerticalAdvance = 0x05,
  kFontFace = 0x1A,
  kFontSize = 0x1B,
  kOverstrike = 0x29,
};
// Platform functions 12 to 26 carry the body of a WPG 2 pen or brush record (VwRendition of
// text_data.cpp names which).
inline constexpr uint8_t kFirstRendition = 12;
inline constexpr uint8_t kLastRendition = 26;
// The tab group's subfunction is the tab's type; its low bits are flags.
inline constexpr uint8_t kTabTypeMask = 0xF8;

inline constexpr uint8_t kHasPrefixIds = 0x80;  // in the flags byte of a variable function
// The shortest variable function: code, subfunction, size, flags, size, code.
inline constexpr uint32_t kShortestVariable = 7;
inline constexpr uint32_t kVariableTail = 3;  // the closing size and code

// Fixed-length functions that are read.
enum FixedFunction : uint8_t {
  kExtendedCharacter = 0xF0,  // F0, character, set, F0
  kAttributeOn = 0xF2,        // F2, attribute, F2
  kAttributeOff = 0xF3,       // F3, attribute, F3
};
// The lengths of the fixed functions 0xF0 to 0xFF; 1 for 0xFF, which has none.
inline constexpr std::array<uint8_t, 16> kFixedLength = {4, 5, 3, 3, 3, 3, 4, 4,
                                                         4, 5, 5, 6, 6, 8, 8, 1};
inline constexpr uint8_t kLongestFixed = 8;

}  // namespace wp6

#endif
