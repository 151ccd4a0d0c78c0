// Writes WPG 2 input: the 26-byte prefix, record headers of class, type, extension count and
// length, and the records of a drawing, each from its fields. Positions are written in the
// precision the Start WPG record chose (16-bit, or 16.16 in 32 bits). A WPG 2 drawing in a
// test reads as a few lines:
//   Wpg2Builder b;
//   b.Prefix().Start({0, 0, 1200, 1200}).PenForeColour(0x0000FF).Polyline({kFrame}, points).End();
#ifndef WPGKIT_WPG2_BUILDER_H
#define WPGKIT_WPG2_BUILDER_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "wpgkit/builder.h"

namespace wpgkit {

// The characterization flags of WPG 2 objects.
enum Wpg2Flag : uint16_t {
  kWpg2FlagTaper = 0x0001,
  kWpg2FlagTranslate = 0x0002,
  kWpg2FlagSkew = 0x0004,
  kWpg2FlagScale = 0x0008,
  kWpg2FlagRotate = 0x0010,
  kWpg2FlagObjectId = 0x0020,
  kWpg2FlagEditLock = 0x0080,
  kWpg2FlagLocalState = 0x0400,
  kWpg2FlagClockwise = 0x0800,
  kWpg2FlagWinding = 0x1000,
  kWpg2FlagFill = 0x2000,
  kWpg2FlagClose = 0x4000,
  kWpg2FlagFrame = 0x8000,
};

// An object's characterization flags and the optional fields they call for: each field is
// written only when its flag is set, in the order the format gives them.
struct Wpg2Object {
  uint16_t flags = 0;
  uint32_t edit_lock = 0;
  uint32_t object_id = 0;  // written as a long id (two words) from 0x8000 on
  double angle = 0;        // degrees
  double sx = 1, sy = 1, kx = 0, ky = 0;
  double tx = 0, ty = 0;
  double px = 0, py = 0;
};

// An object of `flags` turned by `degrees` as the files store a rotation (sx = sy = cos, kx =
// sin, ky = -sin), then moved by (tx, ty).
Wpg2Object Wpg2Turned(double degrees, double tx, double ty, uint16_t flags = 0);

// A rectangle as WPG 2 records give it: lower left, then upper right.
struct Wpg2Rect {
  double left, bottom, right, top;
};

// One node of a polycurve: its initial control point, its anchor and its terminal control
// point.
struct Wpg2Node {
  Point initial, anchor, terminal;
};

// Record classes.
enum Wpg2Class : uint8_t { kWpg2ClassPage = 3, kWpg2ClassClient = 4 };

// The fields of a Text Line after its characterization flags: text flags (bit 14 mirrored along
// the baseline, bit 15 over it), the reference point, the horizontal alignment (0 left, 1
// centre, 2 right), the vertical one (0 top to 4 bottom, 3 the baseline) and the baseline's
// angle in degrees.
struct Wpg2TextLine {
  Point reference;
  uint16_t flags = 0;
  uint8_t horizontal = 0;
  uint8_t vertical = 3;
  double angle = 0;
};

// The strings of a typeface description, written as WordPerfect words of set 0 after a fixed
// part of zeros: the name, the attribute description, an empty extension and group.
Bytes Wp6Typeface(std::string_view name, std::string_view attributes = {});

// The attribute numbers of a WordPerfect 6 text's attribute on and off codes.
enum Wp6Attribute : uint8_t {
  kWp6ExtraLarge = 0,
  kWp6VeryLarge = 1,
  kWp6Large = 2,
  kWp6Small = 3,
  kWp6Fine = 4,
  kWp6Superscript = 5,
  kWp6Subscript = 6,
  kWp6Outline = 7,
  kWp6Italic = 8,
  kWp6Shadow = 9,
  kWp6Redline = 10,
  kWp6DoubleUnderline = 11,
  kWp6Bold = 12,
  kWp6Strikeout = 13,
  kWp6Underline = 14,
  kWp6SmallCaps = 15,
  kWp6Blink = 16,
  kWp6Reverse = 17,
};

// The platform functions of a WordPerfect 6 text that carry a WPG 2 pen or brush record's body.
enum Wp6Rendition : uint8_t {
  kWp6PenForeColour = 12,
  kWp6DpPenForeColour = 13,
  kWp6PenBackColour = 14,
  kWp6DpPenBackColour = 15,
  kWp6PenStyle = 16,
  kWp6PenPattern = 17,
  kWp6PenSize = 18,
  kWp6DpPenSize = 19,
  kWp6BrushGradient = 20,
  kWp6DpBrushGradient = 21,
  kWp6BrushForeColour = 22,
  kWp6DpBrushForeColour = 23,
  kWp6BrushBackColour = 24,
  kWp6DpBrushBackColour = 25,
  kWp6BrushPattern = 26,
};

// A WordPerfect 6 text stream, as Text Data records hold it, written code by code.
class Wp6Text {
 public:
  Wp6Text& Text(std::string_view bytes);  // characters and single-byte functions as they are
  // ASCII text as a WordPerfect 6 text writes it: each space a soft space, each line feed a
  // hard return and each carriage return a soft return.
  Wp6Text& Words(std::string_view text);
  Wp6Text& Byte(uint8_t b);
  Wp6Text& Extended(uint8_t set, uint8_t character);  // F0, character, set, F0
  Wp6Text& AttributeOn(uint8_t attribute);            // F2, attribute, F2
  Wp6Text& AttributeOff(uint8_t attribute);           // F3, attribute, F3
  // A fixed-length function: its code, what it holds, its code again.
  Wp6Text& Fixed(uint8_t code, const Bytes& inner);
  // A variable-length function of group `code`: subfunction, size, flags (bit 7 when prefix ids
  // are given), the prefix ids, the non-deletable data with its size, the deletable data, the
  // size and the code again.
  Wp6Text& Function(uint8_t code, uint8_t sub, const Bytes& fixed, const Bytes& deletable = {},
                    std::span<const uint16_t> prefix_ids = {});
  // Font face change: the size (3600ths) in the non-deletable data, the typeface deletable.
  Wp6Text& FontFace(uint16_t size, std::string_view name, std::string_view attributes = {});
  // Font size change: the size, and when `width` or `height` is not 0 the deletable sizes across
  // and up.
  Wp6Text& FontSize(uint16_t size, uint16_t width = 0, uint16_t height = 0);
  Wp6Text& Justification(uint8_t mode);
  Wp6Text& LineSpacing(double lines);
  // A tab of the given subfunction (type and flags): position, alignment character, leader
  // character, leader spacing, starting position in the deletable data.
  Wp6Text& Tab(uint8_t sub, uint16_t position, uint16_t align = 0, uint16_t leader = 0,
               uint16_t spacing = 0);
  Wp6Text& Advance(bool vertical, bool relative, int16_t amount);
  Wp6Text& UnderlineMode(bool tabs, bool on);
  // A platform function 12 to 26 carrying a pen or brush record's body.
  Wp6Text& Rendition(uint8_t sub, const Bytes& body);
  Wp6Text& Overstrike(const Bytes& characters);

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

class Wpg2Builder {
 public:
  // `precision` is that of the positions written before a Start WPG record chooses one: the
  // records of an object image are written in the precision of the drawing around them.
  explicit Wpg2Builder(uint8_t precision = 0) : precision_(precision) {}
  // The prefix of a stand-alone file: FF 57 50 43, the pointer to the first record, product
  // type 1, the file type, the versions and the key, and from a pointer of 26 on the extended
  // fields (zero); zero bytes up to the pointer.
  Wpg2Builder& Prefix(uint32_t first_record = 26, uint8_t file_type = 22, uint8_t major = 2,
                      uint8_t minor = 0, uint16_t key = 0);
  // A record header and body; the extension count says how many records that follow belong to
  // it (each logical record counted once).
  Wpg2Builder& Record(uint8_t type, const Bytes& body, uint32_t extensions = 0,
                      uint8_t record_class = kWpg2ClassClient);
  // A record whose length field says `length` whatever the body holds, in the chosen forms of
  // the two count fields.
  Wpg2Builder& RecordWithLength(uint8_t type, uint32_t length, const Bytes& body,
                                uint32_t extensions = 0, uint8_t record_class = kWpg2ClassClient,
                                LengthForm form = LengthForm::kAuto);
  Wpg2Builder& Raw(const Bytes& bytes);

  // Start WPG: units per inch (both axes), the precision of the positions that follow (0: 16
  // bits, 1: 16.16), the image extent and the viewport (the extent when left out).
  Wpg2Builder& Start(const Wpg2Rect& extent, uint32_t extensions = 0, uint16_t units = 1200,
                     uint8_t precision = 0);
  Wpg2Builder& Start(const Wpg2Rect& extent, const Wpg2Rect& viewport, uint32_t extensions,
                     uint16_t units, uint8_t precision);
  Wpg2Builder& End();

  // Colours are RGBT values: red in the low byte, the transparency in the top byte. `dp`
  // writes the double-precision record (each channel as a word).
  Wpg2Builder& PenForeColour(uint32_t rgbt, bool dp = false);
  Wpg2Builder& PenBackColour(uint32_t rgbt, bool dp = false);
  Wpg2Builder& PenStyle(uint16_t style);
  Wpg2Builder& PenPattern(uint16_t pattern);
  Wpg2Builder& PenSize(int16_t width, int16_t height);  // 16-bit words in either precision
  Wpg2Builder& DpPenSize(double width, double height);  // 16.16
  Wpg2Builder& LineCap(uint8_t initial, uint8_t terminal);
  Wpg2Builder& LineJoin(uint8_t join);
  // Pen Style Definition: on and off lengths, in pairs, in the drawing's precision.
  Wpg2Builder& PenStyleDefinition(uint16_t style, std::span<const double> lengths);
  Wpg2Builder& BrushForeColour(uint32_t rgbt, bool dp = false,
                               uint8_t record_class = kWpg2ClassClient);
  // A gradient Brush Fore Color: its kind (1 to 10), colours and positions (one fewer).
  Wpg2Builder& BrushGradientColours(uint8_t kind, std::span<const uint32_t> colours,
                                    std::span<const uint16_t> positions, bool dp = false);
  Wpg2Builder& BrushBackColour(uint32_t rgbt, bool dp = false);
  Wpg2Builder& BrushPattern(uint16_t pattern);
  // Brush Gradient: angle in degrees, reference point in 65535ths, flags (0x40 smooth, 0x80
  // anchored: the extent follows, in 16-bit words, or in 16.16 with `dp`).
  Wpg2Builder& BrushGradient(double angle, uint16_t reference_x, uint16_t reference_y,
                             uint8_t flags, const Wpg2Rect& extent = {}, bool dp = false);
  Wpg2Builder& BrushTexture(uint16_t index);
  Wpg2Builder& PenTexture(uint16_t index);
  // Texture Definition with its dominant colour (red, green, blue); its Bitmap Data follows
  // as an extension.
  Wpg2Builder& TextureDefinition(uint16_t index, uint32_t rgb, uint32_t extensions = 1);
  // Pattern Definition; its Bitmap Data records follow as extensions.
  Wpg2Builder& PatternDefinition(uint16_t index, uint32_t extensions = 1);
  Wpg2Builder& ColourPalette(uint16_t first, std::span<const uint32_t> rgbt, bool dp = false);

  Wpg2Builder& Polyline(const Wpg2Object& o, std::span<const Point> points);
  Wpg2Builder& Polyspline(const Wpg2Object& o, std::span<const Point> points);
  Wpg2Builder& Polycurve(const Wpg2Object& o, std::span<const Wpg2Node> nodes);
  Wpg2Builder& Rectangle(const Wpg2Object& o, const Wpg2Rect& r, double radius_x = 0,
                         double radius_y = 0);
  // Arc: centre, radii, the offsets of its two ends from the centre, the arc flags (bit 0:
  // chord rather than wedge).
  Wpg2Builder& Arc(const Wpg2Object& o, Point centre, Point radii, Point start, Point end,
                   uint16_t arc_flags = 0);
  Wpg2Builder& CompoundPolygon(const Wpg2Object& o, uint32_t extensions);
  Wpg2Builder& Group(const Wpg2Object& o, const Wpg2Rect& extent, uint32_t extensions);
  Wpg2Builder& Chart(const Wpg2Object& o, const Wpg2Rect& extent, uint32_t extensions);
  Wpg2Builder& Envelope(uint16_t index, const Wpg2Rect& extent, uint32_t extensions);
  // Bitmap: placement and source resolutions; its palette and Bitmap Data follow.
  Wpg2Builder& Bitmap(const Wpg2Object& o, const Wpg2Rect& extent, uint32_t extensions = 1,
                      uint16_t x_resolution = 75, uint16_t y_resolution = 75);
  // Bitmap Data: dimensions, colour format (1 to 12), compression (0 or 1) and the coded data.
  Wpg2Builder& BitmapData(uint16_t width, uint16_t height, uint8_t colour_format,
                          uint8_t compression, std::span<const uint8_t> data);
  // Object Capsule with one description per format; its Object Image records follow.
  Wpg2Builder& ObjectCapsule(const Wpg2Object& o, const Wpg2Rect& extent,
                             std::span<const uint8_t> formats, uint32_t extensions);
  Wpg2Builder& ObjectImage(std::span<const uint8_t> data, std::span<const uint8_t> accessory = {});
  // Text Line (by default left aligned on the baseline), its Text Data following as an
  // extension.
  Wpg2Builder& TextLine(const Wpg2Object& o, const Wpg2TextLine& line, uint32_t extensions = 1);
  Wpg2Builder& TextBlock(const Wpg2Object& o, const Wpg2Rect& box, uint32_t extensions = 1);
  // Text Path: its text flags and the path justification position; its shapes, attributes and
  // text container follow as extensions.
  Wpg2Builder& TextPath(const Wpg2Object& o, uint16_t flags, uint16_t position,
                        uint32_t extensions);
  Wpg2Builder& TextData(const Wp6Text& text);
  // Font Settings: the sizes across and up in 3600ths of an inch and the typeface.
  Wpg2Builder& FontSettings(uint16_t width, uint16_t height, std::string_view name,
                            std::string_view attributes = {},
                            uint8_t record_class = kWpg2ClassClient);

  size_t size() const { return data_.size(); }
  const std::vector<uint8_t>& bytes() const { return data_; }
  std::vector<uint8_t> Take() { return std::move(data_); }

 private:
  Bytes& Position(Bytes& b, double v) const;
  Bytes& Rect(Bytes& b, const Wpg2Rect& r) const;
  Bytes& Object(Bytes& b, const Wpg2Object& o) const;
  Bytes& Colour(Bytes& b, uint32_t rgbt, bool dp) const;
  Wpg2Builder& Points(uint8_t type, const Wpg2Object& o, std::span<const Point> points);

  std::vector<uint8_t> data_;
  uint8_t precision_;
};

// Run-length codes rasters of the same size for WPG 2 Bitmap Data (compression 1): runs of a
// repeated byte, literal stretches, and raster repeats for identical rasters.
std::vector<uint8_t> EncodeWpg2Rows(std::span<const std::vector<uint8_t>> rows);

}  // namespace wpgkit

#endif
