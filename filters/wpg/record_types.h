// The WPG record types the filter knows by number: the record loop's dispatch table, the drawing
// section's look-ahead for a background, and the bitmap records of drawings and of bitmap
// streams.
#ifndef WPG_RECORD_TYPES_H
#define WPG_RECORD_TYPES_H

#include <cstdint>

namespace wpg_record {

enum Type : uint8_t {
  kFillAttributes = 1,
  kLineAttributes = 2,
  kLine = 5,
  kPolyline = 6,
  kRectangle = 7,
  kPolygon = 8,
  kEllipse = 9,
  kBitmap = 11,  // covers the whole drawing
  kText = 12,
  kTextAttributes = 13,
  kColourMap = 14,
  kStart = 15,  // the first record of a drawing: its size
  kEnd = 16,    // the end of the drawing, reported to the host
  kCurvedPolyline = 19,
  kPlacedBitmap = 20,  // with word A and a placement rectangle
  kPassedOver21 = 21,
  kPassedOver22 = 22,
  kTextWithSize = 24,
  kBackground = 25,
  kPathKind4 = 31,
  kThreePoint = 32,
  kLookAheadEnd35 = 35,  // not translated; ends the look-ahead for a background
  kExtendedAttributes = 36,
  kTransform = 46,
  kPassedOver47 = 47,
  kEndOfInput = 255,  // the type byte every read past the end of the input delivers
};

}  // namespace wpg_record

#endif
