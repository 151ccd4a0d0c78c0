// Writes WPG input: record framing in its three length forms, the 16-byte file header, the
// records of a drawing, bitmap records and their run-length encoded pixels. Tests state their
// inputs with it in a few lines; tools use it for showcase, seed and benchmark files.
#ifndef WPGKIT_BUILDER_H
#define WPGKIT_BUILDER_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace wpgkit {

// Little-endian bytes of a record body.
class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}
  Bytes& u8(uint32_t v);
  Bytes& u16(uint32_t v);
  Bytes& i16(int32_t v) { return u16(static_cast<uint32_t>(v)); }
  Bytes& u32(uint32_t v);
  // A 16.16 fixed-point value as WPG stores it: the fraction word, then the integer word.
  Bytes& fixed(double v);
  Bytes& raw(std::span<const uint8_t> bytes);
  Bytes& raw(const Bytes& bytes) { return raw(bytes.span()); }
  Bytes& text(std::string_view s);
  Bytes& fill(size_t n, uint8_t v);
  std::span<const uint8_t> span() const { return data_; }
  const std::vector<uint8_t>& data() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

// How a record's length field is written: the shortest form, or a chosen one.
enum class LengthForm { kAuto, kByte, kWord, kLong };

// The length field alone: 1 byte below 255, 0xFF + word up to 32767, else 0xFF + two words.
std::vector<uint8_t> EncodeLength(uint32_t length, LengthForm form = LengthForm::kAuto);

struct Point {
  int32_t x;
  int32_t y;
};

// Record 13's alignment bytes: along the baseline (0 left, 1 centre, 2 right) and across it
// (0 top, 1 capitals, 2 small letters, 3 baseline, 4 bottom).
struct TextAlignment {
  uint8_t horizontal = 0;
  uint8_t vertical = 3;
};

class WpgBuilder {
 public:
  // The 16-byte header of a stand-alone file.
  WpgBuilder& FileHeader(uint32_t data_start = 16, uint8_t file_type = 0x16, uint16_t key = 0,
                         uint8_t major = 1, uint8_t minor = 0);
  WpgBuilder& Record(uint8_t type, const Bytes& body, LengthForm form = LengthForm::kAuto);
  // A record whose length field says `length` whatever the body holds.
  WpgBuilder& RecordWithLength(uint8_t type, uint32_t length, const Bytes& body,
                               LengthForm form = LengthForm::kAuto);
  WpgBuilder& Raw(const Bytes& bytes);

  // Drawing records.
  WpgBuilder& Start(uint16_t width, uint16_t height);  // record 15
  WpgBuilder& End();                                   // record 16
  WpgBuilder& FillAttributes(uint8_t style, uint8_t colour);
  WpgBuilder& LineAttributes(uint8_t style, uint8_t colour, int16_t width);
  WpgBuilder& ColourMap(uint16_t first, std::span<const std::array<uint8_t, 3>> entries);
  WpgBuilder& Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  WpgBuilder& Rectangle(int16_t x, int16_t y, int16_t width, int16_t height);
  WpgBuilder& Path(uint8_t type, std::span<const Point> points);  // records 6, 8, 31
  WpgBuilder& CurvedPolyline(std::span<const Point> points);      // record 19
  WpgBuilder& Ellipse(uint16_t cx, uint16_t cy, uint16_t rx, uint16_t ry, int16_t rotation = 0,
                      int16_t start = 0, int16_t end = 360, uint16_t flags = 0);
  WpgBuilder& ThreePoint(Point a, Point b, Point c);                        // record 32
  WpgBuilder& Text(int16_t x, int16_t y, std::span<const uint8_t> stream);  // record 12
  // Record 13, with its alignment bytes.
  WpgBuilder& TextAttributes(int16_t width, int16_t height, uint16_t typeface, uint8_t colour,
                             int16_t rotation, TextAlignment alignment = {});
  // Record 11 or 20 with its header and already encoded pixel data.
  WpgBuilder& Bitmap11(uint16_t width, uint16_t height, uint16_t depth,
                       std::span<const uint8_t> data, uint16_t xres = 75, uint16_t yres = 75);
  WpgBuilder& Bitmap20(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t width,
                       uint16_t height, uint16_t depth, std::span<const uint8_t> data,
                       uint16_t word_a = 0, uint16_t xres = 75, uint16_t yres = 75);

  size_t size() const { return data_.size(); }
  const std::vector<uint8_t>& bytes() const { return data_; }
  std::vector<uint8_t> Take() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
};

// Bytes of one decoded scanline: ceil(width * bits / 8), bits being 4 for a stored depth of 2.
uint32_t DecodedLineBytes(uint32_t width, uint32_t depth);

// Run-length encodes decoded scanlines of `line_bytes` bytes each into WPG pixel data, using
// runs, literals, runs of 0xFF and repeat codes for identical lines. For depth 2 the rows are
// given decoded (one 2-bit pixel per half byte) and are packed again.
std::vector<uint8_t> EncodeRows(std::span<const std::vector<uint8_t>> rows, uint32_t depth);

}  // namespace wpgkit

#endif
