/*
 * Assembles WPG 2 files in memory, one record per call, by appending to data_. The record methods
 * fill a Bytes body and pass it to Record, which adds the class, type, extension count and length.
 * Start sets precision_, which decides how Position encodes coordinates, so it has to come before
 * records that hold any. Wp6Text builds the coded text that TextData wraps in a record, and
 * EncodeWpg2Rows compresses raster rows into bytes that can be given to BitmapData.
 */
#include "wpgkit/wpg2_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wpgkit {

namespace {

// Record types, as the format numbers them.
enum : uint8_t {
  kStart = 0x01,
  kEnd = 0x02,
  kPenStyleDefinition = 0x08,
  kPatternDefinition = 0x09,
  kColourPalette = 0x0C,
  kDpColourPalette = 0x0D,
  kBitmapData = 0x0E,
  kTextData = 0x0F,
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
  kPenBackColour = 0x27,
  kPenStyle = 0x29,
  kPenPattern = 0x2A,
  kPenSize = 0x2B,
  kDpPenSize = 0x2C,
  kLineCap = 0x2D,
  kLineJoin = 0x2E,
  kBrushGradient = 0x2F,
  kBrushForeColour = 0x31,
  kBrushBackColour = 0x33,
  kBrushPattern = 0x35,
  kEnvelope = 0x3B,
  kTextureDefinition = 0x3C,
  kBrushTexture = 0x3D,
  kPenTexture = 0x3F,
};
// The double-precision form of a colour or size record is the next type.
constexpr uint8_t kDpStep = 1;

// The pen fore colour 0x25, for example, becomes 0x26. This holds for types whose successor is
// their double-precision form; the palettes pick between two named constants instead.
uint8_t TypeOf(uint8_t single, bool dp) {
  return dp ? static_cast<uint8_t>(single + kDpStep) : single;
}

// Converts to 16.16 fixed point in two's complement: 1.5 becomes 0x00018000 and -0.5 becomes
// 0xFFFF8000. The value has to fit a signed 16-bit integer part.
uint32_t Fixed(double v) {
  return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)));
}

}  // namespace

// Writes the fields in the order ReadFileHeader takes them: magic, offset of the first record,
// product type, file type, versions and key. The fixed part is 16 bytes long, and the extended
// fields bring it to 26.
Wpg2Builder& Wpg2Builder::Prefix(uint32_t first_record, uint8_t file_type, uint8_t major,
                                 uint8_t minor, uint16_t key) {
  Bytes b;
  b.u8(0xFF).text("WPC").u32(first_record).u8(1).u8(file_type).u8(major).u8(minor).u16(key);
  b.u16(0);                                                    // start of packet data
  if (first_record >= 26) b.u8(0).u8(0).u16(0).u32(0).u16(0);  // the extended fields
  // Zeros fill the gap up to the first record: for first_record 30, 26 bytes are written and 4 are
  // added. For a value below 16 nothing is cut off, so the next record then starts later than the
  // header says.
  if (b.size() < first_record) b.fill(first_record - b.size(), 0);
  return Raw(b);
}

Wpg2Builder& Wpg2Builder::Record(uint8_t type, const Bytes& body, uint32_t extensions,
                                 uint8_t record_class) {
  return RecordWithLength(type, static_cast<uint32_t>(body.size()), body, extensions, record_class);
}

// The length is written as given and not measured, so a caller can state one that differs from the
// body; Record is the form that passes the real size. The field order matches what FrameAt reads
// for WPG 2.
Wpg2Builder& Wpg2Builder::RecordWithLength(uint8_t type, uint32_t length, const Bytes& body,
                                           uint32_t extensions, uint8_t record_class,
                                           LengthForm form) {
  data_.push_back(record_class);
  data_.push_back(type);
  // Both counts are coded alike; the chosen form applies to both.
  for (uint32_t count : {extensions, length}) {
    const std::vector<uint8_t> field = EncodeLength(count, form);
    data_.insert(data_.end(), field.begin(), field.end());
  }
  data_.insert(data_.end(), body.span().begin(), body.span().end());
  return *this;
}

Wpg2Builder& Wpg2Builder::Raw(const Bytes& bytes) {
  data_.insert(data_.end(), bytes.span().begin(), bytes.span().end());
  return *this;
}

// Precision 0 gives a rounded 16-bit integer, any other value a 32-bit fixed-point number: 2.6 is
// written as 3 or as 170394. The setting comes from the latest Start, so the same call can add two
// or four bytes.
Bytes& Wpg2Builder::Position(Bytes& b, double v) const {
  if (precision_ == 0) return b.i16(static_cast<int32_t>(std::lround(v)));
  return b.u32(Fixed(v));
}

Bytes& Wpg2Builder::Rect(Bytes& b, const Wpg2Rect& r) const {
  // The order on file is left, bottom, right, top.
  for (double v : {r.left, r.bottom, r.right, r.top}) Position(b, v);
  return b;
}

// Writes the flags word and then just the fields its bits announce, in this fixed order. A reader
// finds each field by counting those before it, so a changed order or condition shifts everything
// that follows.
Bytes& Wpg2Builder::Object(Bytes& b, const Wpg2Object& o) const {
  b.u16(o.flags);
  if (o.flags & kWpg2FlagEditLock) b.u32(o.edit_lock);
  if (o.flags & kWpg2FlagObjectId) {
    // Ids from 0x8000 up need the high bit as a marker for a second word, much like the long
    // counts that CountAt reads: 0x12345 becomes 0x8001, 0x2345.
    if (o.object_id >= 0x8000) {
      b.u16(0x8000 | (o.object_id >> 16)).u16(o.object_id & 0xFFFF);
    } else {
      b.u16(o.object_id);
    }
  }
  if (o.flags & kWpg2FlagRotate) b.u32(Fixed(o.angle));
  // Rotation brings the scale and skew fields with it even when their own bits are clear, so an
  // object with just the rotate bit carries five 32-bit values after its flags.
  if (o.flags & (kWpg2FlagRotate | kWpg2FlagScale)) b.u32(Fixed(o.sx)).u32(Fixed(o.sy));
  if (o.flags & (kWpg2FlagRotate | kWpg2FlagSkew)) b.u32(Fixed(o.kx)).u32(Fixed(o.ky));
  if (o.flags & kWpg2FlagTranslate) {
    // Each translation as the real files store it: the fraction word, then the 32-bit integer.
    for (double t : {o.tx, o.ty}) {
      // Rounding down keeps the fraction from going negative: -1.25 is stored as -2 plus 0.75,
      // which is the fraction word 49152.
      const double whole = std::floor(t);
      const auto fraction = static_cast<uint32_t>(std::lround((t - whole) * 65536.0));
      // A fraction just below 1 can round to 65536, which does not fit the word, so it is held at
      // 65535.
      b.u16(std::min<uint32_t>(fraction, 0xFFFF)).u32(static_cast<uint32_t>(int64_t(whole)));
    }
  }
  if (o.flags & kWpg2FlagTaper) b.u32(Fixed(o.px)).u32(Fixed(o.py));
  return b;
}

Bytes& Wpg2Builder::Colour(Bytes& b, uint32_t rgbt, bool dp) const {
  if (!dp) return b.u32(rgbt);
  // Multiplying by 257 repeats the byte in both halves of the word, so 0x80 becomes 0x8080 and
  // 0xFF reaches the full 0xFFFF. Channels go out from the lowest byte of rgbt upward.
  for (int channel = 0; channel < 4; ++channel) b.u16(((rgbt >> (8 * channel)) & 0xFF) * 257);
  return b;
}

Wpg2Builder& Wpg2Builder::Start(const Wpg2Rect& extent, uint32_t extensions, uint16_t units,
                                uint8_t precision) {
  return Start(extent, extent, extensions, units, precision);
}

Wpg2Builder& Wpg2Builder::Start(const Wpg2Rect& extent, const Wpg2Rect& viewport,
                                uint32_t extensions, uint16_t units, uint8_t precision) {
  // This must be set before the rectangles below are written, as they already use the new
  // precision; it then stays in force for later records.
  precision_ = precision;
  Bytes b;
  b.u16(units).u16(units).u8(precision);
  // The viewport goes first on file, although the parameters name the extent first.
  Rect(b, viewport);
  Rect(b, extent);
  // Written through Position, so it is two bytes wide at precision 0 and four otherwise.
  Position(b, 0);  // the next object id
  return Record(kStart, b, extensions);
}

Wpg2Builder& Wpg2Builder::End() {
  return Record(kEnd, Bytes{});
}

Wpg2Builder& Wpg2Builder::PenForeColour(uint32_t rgbt, bool dp) {
  Bytes b;
  return Record(TypeOf(kPenForeColour, dp), Colour(b, rgbt, dp));
}

Wpg2Builder& Wpg2Builder::PenBackColour(uint32_t rgbt, bool dp) {
  Bytes b;
  return Record(TypeOf(kPenBackColour, dp), Colour(b, rgbt, dp));
}

Wpg2Builder& Wpg2Builder::PenStyle(uint16_t style) {
  return Record(kPenStyle, Bytes{}.u16(style));
}

Wpg2Builder& Wpg2Builder::PenPattern(uint16_t pattern) {
  return Record(kPenPattern, Bytes{}.u16(pattern));
}

Wpg2Builder& Wpg2Builder::PenSize(int16_t width, int16_t height) {
  return Record(kPenSize, Bytes{}.i16(width).i16(height));
}

// Always fixed point, whatever precision_ says; the record type alone tells the two pen sizes
// apart.
Wpg2Builder& Wpg2Builder::DpPenSize(double width, double height) {
  return Record(kDpPenSize, Bytes{}.u32(Fixed(width)).u32(Fixed(height)));
}

Wpg2Builder& Wpg2Builder::LineCap(uint8_t initial, uint8_t terminal) {
  return Record(kLineCap, Bytes{}.u8(initial).u8(terminal));
}

Wpg2Builder& Wpg2Builder::LineJoin(uint8_t join) {
  return Record(kLineJoin, Bytes{}.u8(join));
}

// The lengths come in pairs and the count is of pairs: four values are announced as 2.
Wpg2Builder& Wpg2Builder::PenStyleDefinition(uint16_t style, std::span<const double> lengths) {
  Bytes b;
  b.u16(style).u16(static_cast<uint32_t>(lengths.size() / 2));
  for (double v : lengths) Position(b, v);
  return Record(kPenStyleDefinition, b);
}

Wpg2Builder& Wpg2Builder::BrushForeColour(uint32_t rgbt, bool dp, uint8_t record_class) {
  Bytes b;
  // This zero stands where BrushGradientColours puts its kind; here one colour follows directly,
  // without a count.
  b.u8(0);
  return Record(TypeOf(kBrushForeColour, dp), Colour(b, rgbt, dp), 0, record_class);
}

// The count covers the colours. The positions follow without a count of their own, so a reader has
// to work out their number from the colours or the record length.
Wpg2Builder& Wpg2Builder::BrushGradientColours(uint8_t kind, std::span<const uint32_t> colours,
                                               std::span<const uint16_t> positions, bool dp) {
  Bytes b;
  b.u8(kind).u16(static_cast<uint32_t>(colours.size()));
  for (uint32_t c : colours) Colour(b, c, dp);
  for (uint16_t p : positions) b.u16(p);
  return Record(TypeOf(kBrushForeColour, dp), b);
}

Wpg2Builder& Wpg2Builder::BrushBackColour(uint32_t rgbt, bool dp) {
  Bytes b;
  return Record(TypeOf(kBrushBackColour, dp), Colour(b, rgbt, dp));
}

Wpg2Builder& Wpg2Builder::BrushPattern(uint16_t pattern) {
  return Record(kBrushPattern, Bytes{}.u16(pattern));
}

Wpg2Builder& Wpg2Builder::BrushGradient(double angle, uint16_t reference_x, uint16_t reference_y,
                                        uint8_t flags, const Wpg2Rect& extent, bool dp) {
  Bytes b;
  b.u32(Fixed(angle)).u16(reference_x).u16(reference_y).u8(flags);
  // The extent is present just when this bit is set. Its width follows dp and not precision_,
  // which is why Rect is not used here.
  if (flags & 0x80) {
    for (double v : {extent.left, extent.bottom, extent.right, extent.top}) {
      if (dp) {
        b.u32(Fixed(v));
      } else {
        b.i16(static_cast<int32_t>(std::lround(v)));
      }
    }
  }
  return Record(TypeOf(kBrushGradient, dp), b);
}

Wpg2Builder& Wpg2Builder::BrushTexture(uint16_t index) {
  return Record(kBrushTexture, Bytes{}.u16(index).u8(0).u16(0).u16(0));
}

Wpg2Builder& Wpg2Builder::PenTexture(uint16_t index) {
  return Record(kPenTexture, Bytes{}.u16(index));
}

Wpg2Builder& Wpg2Builder::TextureDefinition(uint16_t index, uint32_t rgb, uint32_t extensions) {
  Bytes b;
  // The three colour bytes go out lowest first, and the top byte of rgb is dropped.
  b.u16(index).u8(rgb & 0xFF).u8((rgb >> 8) & 0xFF).u8((rgb >> 16) & 0xFF).u8(1);
  return Record(kTextureDefinition, b, extensions);
}

Wpg2Builder& Wpg2Builder::PatternDefinition(uint16_t index, uint32_t extensions) {
  Bytes b;
  // One extension more than there are thresholds: 3 extensions give the count 2 and the thresholds
  // 300 and 600. The test keeps 0 extensions from wrapping around.
  b.u16(index).u16(extensions > 0 ? extensions - 1 : 0);
  for (uint32_t i = 1; i < extensions; ++i) b.u16(300 * i);  // resolution thresholds
  return Record(kPatternDefinition, b, extensions);
}

Wpg2Builder& Wpg2Builder::ColourPalette(uint16_t first, std::span<const uint32_t> rgbt, bool dp) {
  Bytes b;
  b.u16(first).u16(static_cast<uint32_t>(rgbt.size()));
  for (uint32_t c : rgbt) Colour(b, c, dp);
  return Record(dp ? kDpColourPalette : kColourPalette, b);
}

// Shared by Polyline and Polyspline, whose bodies differ in nothing but the record type. The count
// is a 16-bit field, so it can state at most 65535 points.
Wpg2Builder& Wpg2Builder::Points(uint8_t type, const Wpg2Object& o, std::span<const Point> points) {
  Bytes b;
  Object(b, o).u16(static_cast<uint32_t>(points.size()));
  for (const Point& p : points) Position(Position(b, p.x), p.y);
  return Record(type, b);
}

Wpg2Builder& Wpg2Builder::Polyline(const Wpg2Object& o, std::span<const Point> points) {
  return Points(kPolyline, o, points);
}

Wpg2Builder& Wpg2Builder::Polyspline(const Wpg2Object& o, std::span<const Point> points) {
  return Points(kPolyspline, o, points);
}

Wpg2Builder& Wpg2Builder::Polycurve(const Wpg2Object& o, std::span<const Wpg2Node> nodes) {
  Bytes b;
  // This counts nodes, not points. Two nodes are announced as 2 and followed by six points, which
  // take 24 bytes at precision 0.
  Object(b, o).u16(static_cast<uint32_t>(nodes.size()));
  for (const Wpg2Node& n : nodes) {
    for (const Point& p : {n.initial, n.anchor, n.terminal}) Position(Position(b, p.x), p.y);
  }
  return Record(kPolycurve, b);
}

Wpg2Builder& Wpg2Builder::Rectangle(const Wpg2Object& o, const Wpg2Rect& r, double radius_x,
                                    double radius_y) {
  Bytes b;
  Rect(Object(b, o), r);
  Position(Position(b, radius_x), radius_y);
  return Record(kRectangle, b);
}

Wpg2Builder& Wpg2Builder::Arc(const Wpg2Object& o, Point centre, Point radii, Point start,
                              Point end, uint16_t arc_flags) {
  Bytes b;
  Object(b, o);
  for (const Point& p : {centre, radii, start, end}) Position(Position(b, p.x), p.y);
  return Record(kArc, b.u16(arc_flags));
}

// The extension count is written as given. The builder does not compare it with the records
// appended afterwards, so the caller keeps the two in step; the same goes for the other methods
// that take one.
Wpg2Builder& Wpg2Builder::CompoundPolygon(const Wpg2Object& o, uint32_t extensions) {
  Bytes b;
  return Record(kCompoundPolygon, Object(b, o), extensions);
}

Wpg2Builder& Wpg2Builder::Group(const Wpg2Object& o, const Wpg2Rect& extent, uint32_t extensions) {
  Bytes b;
  return Record(kGroup, Rect(Object(b, o), extent), extensions);
}

Wpg2Builder& Wpg2Builder::Chart(const Wpg2Object& o, const Wpg2Rect& extent, uint32_t extensions) {
  Bytes b;
  Rect(Object(b, o), extent).u8(0).u8(0).u8(0);  // a data chart of bars, no flags
  return Record(kChart, b, extensions);
}

// Unlike the drawn objects, this body starts with an index and has no Object part. The offsets and
// the control point change width with precision_.
Wpg2Builder& Wpg2Builder::Envelope(uint16_t index, const Wpg2Rect& extent, uint32_t extensions) {
  Bytes b;
  Rect(b.u16(index), extent).u32(0);  // no shadow colour
  Position(Position(b, 0), 0);        // shadow offsets
  Position(Position(b, 0), 0);        // the control point of row 1, column 2
  return Record(kEnvelope, b.u8(0), extensions);
}

Wpg2Builder& Wpg2Builder::Bitmap(const Wpg2Object& o, const Wpg2Rect& extent, uint32_t extensions,
                                 uint16_t x_resolution, uint16_t y_resolution) {
  Bytes b;
  Rect(Object(b, o), extent).u16(x_resolution).u16(y_resolution);
  return Record(kBitmap, b, extensions);
}

Wpg2Builder& Wpg2Builder::BitmapData(uint16_t width, uint16_t height, uint8_t colour_format,
                                     uint8_t compression, std::span<const uint8_t> data) {
  return Record(kBitmapData,
                Bytes{}.u16(width).u16(height).u8(colour_format).u8(compression).raw(data));
}

Wpg2Builder& Wpg2Builder::ObjectCapsule(const Wpg2Object& o, const Wpg2Rect& extent,
                                        std::span<const uint8_t> formats, uint32_t extensions) {
  Bytes b;
  Rect(Object(b, o), extent).u16(static_cast<uint32_t>(formats.size()));
  // Each format adds an eight-byte entry: four single bytes and two words.
  for (uint8_t format : formats) b.u8(format).u8(0).u8(0x80).u8(0).u16(300).u16(300);
  return Record(kObjectCapsule, b, extensions);
}

Wpg2Builder& Wpg2Builder::ObjectImage(std::span<const uint8_t> data,
                                      std::span<const uint8_t> accessory) {
  // Just the accessory data has a size field; the image data is whatever remains of the record.
  // With no accessory data the body is a zero word and then the image.
  return Record(kObjectImage,
                Bytes{}.u16(static_cast<uint32_t>(accessory.size())).raw(accessory).raw(data));
}

Wpg2Builder& Wpg2Builder::TextLine(const Wpg2Object& o, const Wpg2TextLine& line,
                                   uint32_t extensions) {
  Bytes b;
  Object(b, o).u16(line.flags);
  Position(Position(b, line.reference.x), line.reference.y);
  // The angle is fixed point at either precision, while the reference point above follows
  // precision_.
  b.u8(line.horizontal).u8(line.vertical).u32(Fixed(line.angle));
  return Record(kTextLine, b, extensions);
}

Wpg2Builder& Wpg2Builder::TextBlock(const Wpg2Object& o, const Wpg2Rect& box, uint32_t extensions) {
  Bytes b;
  Object(b, o);
  return Record(kTextBlock, Rect(b, box), extensions);
}

Wpg2Builder& Wpg2Builder::TextPath(const Wpg2Object& o, uint16_t flags, uint16_t position,
                                   uint32_t extensions) {
  Bytes b;
  Object(b, o).u16(flags).u16(position);
  return Record(kTextPath, b, extensions);
}

Wpg2Builder& Wpg2Builder::TextData(const Wp6Text& text) {
  return Record(kTextData, text.bytes());
}

Wpg2Builder& Wpg2Builder::FontSettings(uint16_t width, uint16_t height, std::string_view name,
                                       std::string_view attributes, uint8_t record_class) {
  Bytes b;
  b.u16(width).u16(height).raw(Wp6Typeface(name, attributes));
  return Record(kFontSettings, b, 0, record_class);
}

namespace {

constexpr size_t kTypefaceFixedPart = 22;
constexpr uint8_t kCharacterGroup = 0xD4;
constexpr uint8_t kParagraphGroup = 0xD3;
constexpr uint8_t kTabGroup = 0xE0;
constexpr uint8_t kPlatformGroup = 0xE1;

// A string as null-terminated words of set 0.
Bytes& Words(Bytes& b, std::string_view s) {
  // The cast to an unsigned byte stops sign extension: the character 0xE9 must become 0x00E9, not
  // 0xFFE9.
  for (char c : s) b.u16(static_cast<uint8_t>(c));
  return b.u16(0);
}

}  // namespace

// The size word counts the bytes of all four strings with their terminators. The name "Ab" with no
// attributes gives 6 + 2 + 2 + 2 = 12, so the whole comes to 22 + 2 + 12 = 36 bytes. The innermost
// Words call runs first, which puts the name in front.
Bytes Wp6Typeface(std::string_view name, std::string_view attributes) {
  Bytes strings;
  Words(Words(Words(Words(strings, name), attributes), {}), {});
  Bytes b;
  b.fill(kTypefaceFixedPart, 0).u16(static_cast<uint32_t>(strings.size())).raw(strings);
  return b;
}

Wp6Text& Wp6Text::Text(std::string_view bytes) {
  bytes_.text(bytes);
  return *this;
}

// Fills in scale and skew as well as the angle, because Object writes all of them once the rotate
// bit is set. At 90 degrees sx and sy are about 0, kx is 1 and ky is -1. The rotate and translate
// bits are added to whatever flags the caller passes.
Wpg2Object Wpg2Turned(double degrees, double tx, double ty, uint16_t flags) {
  Wpg2Object o{static_cast<uint16_t>(flags | kWpg2FlagRotate | kWpg2FlagTranslate)};
  const double radians = degrees * std::numbers::pi / 180;
  o.angle = degrees;
  o.sx = o.sy = std::cos(radians);
  o.kx = std::sin(radians);
  o.ky = -o.kx;
  o.tx = tx;
  o.ty = ty;
  return o;
}

// Replaces spaces, line feeds and carriage returns by their one-byte codes and passes other
// characters through. Text, in contrast, appends its bytes without this mapping.
Wp6Text& Wp6Text::Words(std::string_view text) {
  constexpr uint8_t kSoftSpace = 0x80, kHardReturn = 0xCC, kSoftReturn = 0xCF;
  for (char c : text) {
    bytes_.u8(c == ' '    ? kSoftSpace
              : c == '\n' ? kHardReturn
              : c == '\r' ? kSoftReturn
                          : static_cast<uint8_t>(c));
  }
  return *this;
}

Wp6Text& Wp6Text::Byte(uint8_t b) {
  bytes_.u8(b);
  return *this;
}

Wp6Text& Wp6Text::Extended(uint8_t set, uint8_t character) {
  // The character goes before its set in the code, the reverse of the parameter order.
  return Fixed(0xF0, Bytes{character, set});
}

Wp6Text& Wp6Text::AttributeOn(uint8_t attribute) {
  return Fixed(0xF2, Bytes{attribute});
}

Wp6Text& Wp6Text::AttributeOff(uint8_t attribute) {
  return Fixed(0xF3, Bytes{attribute});
}

// The same code byte opens and closes the sequence, so AttributeOn(5) yields F2 05 F2.
Wp6Text& Wp6Text::Fixed(uint8_t code, const Bytes& inner) {
  bytes_.u8(code).raw(inner).u8(code);
  return *this;
}

// Builds a variable-length function. The fixed part has a size word, while the deletable part has
// none and runs to the closing size. The prefix count and ids are there just when the flag byte is
// 0x80, and the count is a single byte.
Wp6Text& Wp6Text::Function(uint8_t code, uint8_t sub, const Bytes& fixed, const Bytes& deletable,
                           std::span<const uint16_t> prefix_ids) {
  Bytes inner;
  inner.u8(prefix_ids.empty() ? 0 : 0x80);
  if (!prefix_ids.empty()) {
    inner.u8(static_cast<uint32_t>(prefix_ids.size()));
    for (uint16_t id : prefix_ids) inner.u16(id);
  }
  inner.u16(static_cast<uint32_t>(fixed.size())).raw(fixed).raw(deletable);
  // The 7 covers the code and the size at both ends and the sub code. The size is therefore that
  // of the whole function, and Justification(2), with 4 inner bytes, states 11. Writing it at both
  // ends lets a reader step over the function in either direction.
  const uint32_t size = static_cast<uint32_t>(inner.size()) + 7;
  bytes_.u8(code).u8(sub).u16(size).raw(inner).u16(size).u8(code);
  return *this;
}

Wp6Text& Wp6Text::FontFace(uint16_t size, std::string_view name, std::string_view attributes) {
  return Function(kCharacterGroup, 0x1A, Bytes{}.u16(size).u16(0).u16(0).u16(size),
                  Wp6Typeface(name, attributes));
}

Wp6Text& Wp6Text::FontSize(uint16_t size, uint16_t width, uint16_t height) {
  Bytes deletable;
  // With both values 0 the deletable part stays empty instead of holding two zero words.
  if (width != 0 || height != 0) deletable.u16(width).u16(height);
  return Function(kCharacterGroup, 0x1B, Bytes{}.u16(size).u16(0).u16(0).u16(size), deletable);
}

Wp6Text& Wp6Text::Justification(uint8_t mode) {
  return Function(kParagraphGroup, 0x05, Bytes{mode});
}

Wp6Text& Wp6Text::LineSpacing(double lines) {
  // The qualified name is needed because plain Fixed would find the member function here.
  return Function(kParagraphGroup, 0x01, Bytes{}.u32(wpgkit::Fixed(lines)));
}

Wp6Text& Wp6Text::Tab(uint8_t sub, uint16_t position, uint16_t align, uint16_t leader,
                      uint16_t spacing) {
  // All the values go into the deletable part, so the fixed size is written as 0.
  return Function(kTabGroup, sub, Bytes{},
                  Bytes{}.u16(position).u16(align).u16(leader).u16(spacing).u16(0));
}

Wp6Text& Wp6Text::Advance(bool vertical, bool relative, int16_t amount) {
  return Function(kCharacterGroup, vertical ? 0x05 : 0x04,
                  Bytes{}.u8(relative ? 1 : 0).i16(amount));
}

Wp6Text& Wp6Text::UnderlineMode(bool tabs, bool on) {
  return Function(kCharacterGroup, tabs ? 0x03 : 0x02, Bytes{}.u8(on ? 1 : 0));
}

Wp6Text& Wp6Text::Rendition(uint8_t sub, const Bytes& body) {
  return Function(kPlatformGroup, sub, body);
}

Wp6Text& Wp6Text::Overstrike(const Bytes& characters) {
  return Function(kCharacterGroup, 0x29, characters);
}

namespace {

constexpr size_t kMostPerCode = 125;  // counts 0 to 124 of the literal and run codes
constexpr size_t kMostRepeats = 256;  // raster repeats of one code
// The largest run code is 0x80 + 124 = 0xFC, so a run cannot be mistaken for kRepeatRaster.
constexpr uint8_t kRunCode = 0x80;
constexpr uint8_t kRepeatRaster = 0xFE;

// Returns the length of the run starting at `at`, from 1 to kMostPerCode. `at` must lie inside the
// row.
size_t SameBytes(const std::vector<uint8_t>& row, size_t at) {
  size_t n = 1;
  while (at + n < row.size() && n < kMostPerCode && row[at + n] == row[at]) ++n;
  return n;
}

// Mixes run codes and literal stretches, each storing its count less one. The row 1 2 7 7 7
// becomes 01 01 02 for the two literals and 82 07 for the run.
void EncodeRaster(const std::vector<uint8_t>& row, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < row.size()) {
    const size_t run = SameBytes(row, i);
    // A run of two would take two bytes as a code as well, so it stays in the literal stretch and
    // saves the extra count byte.
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(kRunCode + run - 1));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // The run at i is shorter than 3 here, so the loop takes at least one byte; n - 1 cannot wrap
    // and i always advances.
    size_t n = 0;
    while (i + n < row.size() && n < kMostPerCode && SameBytes(row, i + n) < 3) ++n;
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), row.begin() + static_cast<ptrdiff_t>(i),
               row.begin() + static_cast<ptrdiff_t>(i + n));
    i += n;
  }
}

}  // namespace

// Codes a row once and then counts the equal rows after it. Of 300 equal rows the first code and
// its repeat cover 257; the row is then coded again with a repeat of 42 for the rest.
std::vector<uint8_t> EncodeWpg2Rows(std::span<const std::vector<uint8_t>> rows) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < rows.size()) {
    EncodeRaster(rows[i], out);
    size_t same = 0;
    while (i + 1 + same < rows.size() && same < kMostRepeats && rows[i + 1 + same] == rows[i]) {
      ++same;
    }
    if (same > 0) {
      out.push_back(kRepeatRaster);
      // Storing the count less one lets 256 repeats fit in a byte.
      out.push_back(static_cast<uint8_t>(same - 1));
    }
    i += 1 + same;
  }
  return out;
}

}  // namespace wpgkit
