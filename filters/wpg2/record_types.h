// The WPG 2 record types and classes the module knows by number.
#ifndef WPG2_RECORD_TYPES_H
#define WPG2_RECORD_TYPES_H

#include <cstdint>

namespace wpg2_record {

enum Type : uint8_t {
  kStart = 0x01,
  kEnd = 0x02,
  kFormSettings = 0x03,
  kRulerSettings = 0x04,
  kGridSettings = 0x05,
  kLayer = 0x06,
  kObjectLink = 0x07,
  kPenStyleDefinition = 0x08,
  kPatternDefinition = 0x09,
  kComment = 0x0A,
  kColourTransfer = 0x0B,
  kColourPalette = 0x0C,
  kDpColourPalette = 0x0D,
  kBitmapData = 0x0E,
  kTextData = 0x0F,
  kChartStyle = 0x10,
  kChartData = 0x11,
  kObjectImage = 0x12,
  kPolyline = 0x15,
  kPolyspline = 0x16,
  kPolycurve = 0x17,
  kRectangle = 0x18,
  kArc = 0x19,
  kCompoundPolygon = 0x1A,
  kBitmap = 0x1B,
  kTextLine = 0x1C,
  kTextBlock = 0x1D,
  kTextPath = 0x1E,
  kChart = 0x1F,
  kGroup = 0x20,
  kObjectCapsule = 0x21,
  kFontSettings = 0x22,
  kPenForeColour = 0x25,
  kDpPenForeColour = 0x26,
  kPenBackColour = 0x27,
  kDpPenBackColour = 0x28,
  kPenStyle = 0x29,
  kPenPattern = 0x2A,
  kPenSize = 0x2B,
  kDpPenSize = 0x2C,
  kLineCap = 0x2D,
  kLineJoin = 0x2E,
  kBrushGradient = 0x2F,
  kDpBrushGradient = 0x30,
  kBrushForeColour = 0x31,
  kDpBrushForeColour = 0x32,
  kBrushBackColour = 0x33,
  kDpBrushBackColour = 0x34,
  kBrushPattern = 0x35,
  kHorizontalLine = 0x36,
  kVerticalLine = 0x37,
  kPosterSettings = 0x38,
  kImageState = 0x39,
  kEnvelopeDefinition = 0x3A,
  kEnvelope = 0x3B,
  kTextureDefinition = 0x3C,
  kBrushTexture = 0x3D,
  kTextureAlignment = 0x3E,
  kPenTexture = 0x3F,
};

// The record class that marks attributes of the page rather than of objects, and that of the
// objects and their attributes.
inline constexpr uint8_t kPageClass = 3;
inline constexpr uint8_t kClientClass = 4;

// Formats of an object capsule's images.
enum ObjectFormat : uint8_t { kFormatWpg1 = 1, kFormatWpg2 = 2 };

}  // namespace wpg2_record

#endif
