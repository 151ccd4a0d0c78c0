/*
 * Builds WPG data as bytes in memory, from single fields up to whole records. Bytes appends fields
 * low byte first, and WpgBuilder puts a type byte and a length field before each body. Its calls
 * return the builder, so a stream comes out in the order of the calls, and nothing here adds a
 * missing start or end record. EncodeRows is separate: it turns decoded rows into the run-length
 * form that Bitmap11 and Bitmap20 take as data and copy unchanged.
 */
#include "wpgkit/builder.h"

#include <cmath>

namespace wpgkit {

Bytes& Bytes::u8(uint32_t v) {
  data_.push_back(static_cast<uint8_t>(v));
  return *this;
}

// Low byte first: 0x1234 is stored as 34 12. Bits above the sixteenth are dropped, so a count
// passed in from a larger type must already fit.
Bytes& Bytes::u16(uint32_t v) {
  return u8(v & 0xFF).u8((v >> 8) & 0xFF);
}

Bytes& Bytes::u32(uint32_t v) {
  return u16(v & 0xFFFF).u16(v >> 16);
}

// Writes 16.16 fixed point, the fraction word before the whole word. Rounding down with floor
// keeps the fraction positive for negative values: -1.25 becomes whole -2 and fraction 0.75,
// stored as 0xC000.
Bytes& Bytes::fixed(double v) {
  const double whole = std::floor(v);
  const auto fraction = static_cast<uint32_t>(std::lround((v - whole) * 65536.0)) & 0xFFFF;
  return u16(fraction).i16(static_cast<int32_t>(whole));
}

Bytes& Bytes::raw(std::span<const uint8_t> bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}

Bytes& Bytes::text(std::string_view s) {
  for (char c : s) u8(static_cast<uint8_t>(c));
  return *this;
}

Bytes& Bytes::fill(size_t n, uint8_t v) {
  data_.insert(data_.end(), n, v);
  return *this;
}

// A length takes one, three or five bytes. A first byte of 0xFF announces a word, and that word's
// top bit announces a second one, so 254 is FE and 255 already needs FF FF 00. A form given by the
// caller is used even where a shorter one would do.
std::vector<uint8_t> EncodeLength(uint32_t length, LengthForm form) {
  if (form == LengthForm::kAuto) {
    form = length < 0xFF      ? LengthForm::kByte
           : length <= 0x7FFF ? LengthForm::kWord
                              : LengthForm::kLong;
  }
  Bytes b;
  switch (form) {
    case LengthForm::kByte:
      b.u8(length);
      break;
    case LengthForm::kWord:
      b.u8(0xFF).u16(length & 0x7FFF);
      break;
    default:
      // The high half goes first, although each word is itself low byte first: 0x12345 gives FF,
      // then 0x8001 as 01 80, then 0x2345 as 45 23.
      b.u8(0xFF).u16(0x8000 | ((length >> 16) & 0x7FFF)).u16(length & 0xFFFF);
      break;
  }
  return b.data();
}

WpgBuilder& WpgBuilder::FileHeader(uint32_t data_start, uint8_t file_type, uint16_t key,
                                   uint8_t major, uint8_t minor) {
  Bytes b;
  // Sixteen bytes in all. The major version lands at index 10, where ChooseModule looks for it.
  // data_start is only recorded: no padding is added to reach it.
  b.u8(0xFF).text("WPC").u32(data_start).u8(1).u8(file_type).u8(major).u8(minor).u16(key).u16(0);
  return Raw(b);
}

WpgBuilder& WpgBuilder::Record(uint8_t type, const Bytes& body, LengthForm form) {
  return RecordWithLength(type, static_cast<uint32_t>(body.size()), body, form);
}

// The length field holds `length`, not the body's size, so a record can declare more or fewer
// bytes than follow it. Record passes the true size.
WpgBuilder& WpgBuilder::RecordWithLength(uint8_t type, uint32_t length, const Bytes& body,
                                         LengthForm form) {
  data_.push_back(type);
  const std::vector<uint8_t> field = EncodeLength(length, form);
  data_.insert(data_.end(), field.begin(), field.end());
  data_.insert(data_.end(), body.span().begin(), body.span().end());
  return *this;
}

WpgBuilder& WpgBuilder::Raw(const Bytes& bytes) {
  data_.insert(data_.end(), bytes.span().begin(), bytes.span().end());
  return *this;
}

WpgBuilder& WpgBuilder::Start(uint16_t width, uint16_t height) {
  return Record(15, Bytes{}.u8(1).u8(0).u16(width).u16(height));
}

WpgBuilder& WpgBuilder::End() {
  return Record(16, Bytes{});
}

WpgBuilder& WpgBuilder::FillAttributes(uint8_t style, uint8_t colour) {
  return Record(1, Bytes{}.u8(style).u8(colour));
}

WpgBuilder& WpgBuilder::LineAttributes(uint8_t style, uint8_t colour, int16_t width) {
  return Record(2, Bytes{}.u8(style).u8(colour).i16(width));
}

// The entry count is written as a word and derived from `entries`; three bytes per entry follow in
// array order.
WpgBuilder& WpgBuilder::ColourMap(uint16_t first, std::span<const std::array<uint8_t, 3>> entries) {
  Bytes b;
  b.u16(first).u16(static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) b.u8(e[0]).u8(e[1]).u8(e[2]);
  return Record(14, b);
}

WpgBuilder& WpgBuilder::Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return Record(5, Bytes{}.i16(x1).i16(y1).i16(x2).i16(y2));
}

WpgBuilder& WpgBuilder::Rectangle(int16_t x, int16_t y, int16_t width, int16_t height) {
  return Record(7, Bytes{}.i16(x).i16(y).i16(width).i16(height));
}

// The caller picks the record type, since the body has one layout for all of them: a point count,
// then x and y as words.
WpgBuilder& WpgBuilder::Path(uint8_t type, std::span<const Point> points) {
  Bytes b;
  b.u16(static_cast<uint32_t>(points.size()));
  for (const Point& p : points) b.i16(p.x).i16(p.y);
  return Record(type, b);
}

WpgBuilder& WpgBuilder::CurvedPolyline(std::span<const Point> points) {
  Bytes b;
  // Unlike in Path, a 32-bit zero comes before the point count.
  b.u32(0).u16(static_cast<uint32_t>(points.size()));
  for (const Point& p : points) b.i16(p.x).i16(p.y);
  return Record(19, b);
}

WpgBuilder& WpgBuilder::Ellipse(uint16_t cx, uint16_t cy, uint16_t rx, uint16_t ry,
                                int16_t rotation, int16_t start, int16_t end, uint16_t flags) {
  return Record(
      9, Bytes{}.u16(cx).u16(cy).u16(rx).u16(ry).i16(rotation).i16(start).i16(end).u16(flags));
}

WpgBuilder& WpgBuilder::ThreePoint(Point a, Point b, Point c) {
  // A 32-bit zero follows the first and the second point but not the last, which makes a body of
  // 20 bytes.
  return Record(32, Bytes{}.i16(a.x).i16(a.y).u32(0).i16(b.x).i16(b.y).u32(0).i16(c.x).i16(c.y));
}

WpgBuilder& WpgBuilder::Text(int16_t x, int16_t y, std::span<const uint8_t> stream) {
  return Record(12, Bytes{}.u16(static_cast<uint32_t>(stream.size())).i16(x).i16(y).raw(stream));
}

WpgBuilder& WpgBuilder::TextAttributes(int16_t width, int16_t height, uint16_t typeface,
                                       uint8_t colour, int16_t rotation, TextAlignment alignment) {
  Bytes b;
  // Ten zero bytes hold the place between the height and the typeface; without them every later
  // field would move. The body is 22 bytes long.
  b.i16(width).i16(height).fill(10, 0).u16(typeface).u8(0);
  b.u8(alignment.horizontal).u8(alignment.vertical).u8(colour).i16(rotation);
  return Record(13, b);
}

WpgBuilder& WpgBuilder::Bitmap11(uint16_t width, uint16_t height, uint16_t depth,
                                 std::span<const uint8_t> data, uint16_t xres, uint16_t yres) {
  return Record(11, Bytes{}.u16(width).u16(height).u16(depth).u16(xres).u16(yres).raw(data));
}

WpgBuilder& WpgBuilder::Bitmap20(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t width,
                                 uint16_t height, uint16_t depth, std::span<const uint8_t> data,
                                 uint16_t word_a, uint16_t xres, uint16_t yres) {
  Bytes b;
  // The word and the four corner values take ten bytes; from there on the layout is that of
  // Bitmap11.
  b.u16(word_a).i16(x1).i16(y1).i16(x2).i16(y2);
  b.u16(width).u16(height).u16(depth).u16(xres).u16(yres).raw(data);
  return Record(20, b);
}

// Bytes of one decoded row, rounded up. Depth 2 counts four bits a pixel, because decoded rows
// hold such a pixel in a half byte: width 5 gives (20 + 7) / 8 = 3. Depths above 8 also count as
// four bits, and depth 0 gives 0.
uint32_t DecodedLineBytes(uint32_t width, uint32_t depth) {
  const uint32_t bits = depth == 2 || depth == 0 || depth > 8 ? (depth == 0 ? 0 : 4) : depth;
  return (width * bits + 7) / 8;
}

namespace {

// A run's count shares its byte with the top bit that marks a run, which leaves seven bits. The
// other two limits have a whole count byte.
constexpr size_t kMaxRun = 127;
constexpr size_t kMaxFfRun = 255;
constexpr size_t kMaxRepeat = 255;

// Packs a decoded depth-2 row (a pixel per half byte) into four pixels per byte.
std::vector<uint8_t> PackTwoBit(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> packed((row.size() + 1) / 2);
  for (size_t i = 0; i < row.size(); ++i) {
    const uint8_t d = row[i];
    // Keeps the low two bits of each half byte: row bytes 12 30 become the halves 6 and C, packed
    // as 6C. An odd last byte leaves the low half of the final packed byte zero.
    const uint8_t half = static_cast<uint8_t>((((d >> 4) & 3) << 2) | (d & 3));
    packed[i / 2] = static_cast<uint8_t>(packed[i / 2] | (i % 2 == 0 ? half << 4 : half));
  }
  return packed;
}

// Counts equal bytes from `at`, which must lie inside the unit. The answer is at least 1 and stops
// at `limit`.
size_t RunLength(const std::vector<uint8_t>& unit, size_t at, size_t limit) {
  size_t n = 1;
  while (at + n < unit.size() && n < limit && unit[at + n] == unit[at]) ++n;
  return n;
}

// Appends one row as three kinds of code: 80 n for n bytes of FF, 80+n and a value for a run of 3
// to 127, and n followed by n literal bytes. For example, 05 05 05 01 02 becomes 83 05 02 01 02.
void EncodeLine(const std::vector<uint8_t>& unit, bool ff_runs, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < unit.size()) {
    // Two FF bytes are enough here, as the code is no longer than the pair. With `ff_runs` off, FF
    // is coded like other values.
    if (ff_runs && unit[i] == 0xFF && RunLength(unit, i, kMaxFfRun) >= 2) {
      const size_t n = RunLength(unit, i, kMaxFfRun);
      out.push_back(0x80);
      out.push_back(static_cast<uint8_t>(n));
      i += n;
      continue;
    }
    const size_t run = RunLength(unit, i, kMaxRun);
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(0x80 + run));
      out.push_back(unit[i]);
      i += run;
      continue;
    }
    // A literal until the next run of three or the literal's limit.
    size_t n = 0;
    while (i + n < unit.size() && n < kMaxRun && RunLength(unit, i + n, 3) < 3) ++n;
    if (n == 0) n = std::min(kMaxRun, unit.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), unit.begin() + static_cast<ptrdiff_t>(i),
               unit.begin() + static_cast<ptrdiff_t>(i + n));
    i += n;
  }
}

}  // namespace

std::vector<uint8_t> EncodeRows(std::span<const std::vector<uint8_t>> rows, uint32_t depth) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < rows.size()) {
    // Each row is coded by itself, so no run crosses a row's end. Depth 2 is packed first and goes
    // without the FF form.
    const std::vector<uint8_t> unit = depth == 2 ? PackTwoBit(rows[i]) : rows[i];
    EncodeLine(unit, depth != 2, out);
    size_t same = 0;
    // Rows equal to the one just coded become 00 and a count of up to 255. Of 300 equal rows, the
    // first code and its repeats cover 256; the next row is coded afresh with 43 repeats.
    while (i + 1 + same < rows.size() && same < kMaxRepeat && rows[i + 1 + same] == rows[i]) {
      ++same;
    }
    if (same > 0) {
      out.push_back(0x00);
      out.push_back(static_cast<uint8_t>(same));
    }
    i += 1 + same;
  }
  return out;
}

}  // namespace wpgkit
