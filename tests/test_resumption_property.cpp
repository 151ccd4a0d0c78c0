// Resumable reading over generated inputs. A host that stops after every object of a drawing, or
// pauses after every scanline of a bitmap, and that saves reading points and goes back to random
// earlier ones, gets the output of a host that reads everything in one go.
//
// What a read call of a drawing starts afresh is part of the design, and the comparison of a
// stopped read with an uninterrupted one allows for exactly that and nothing more:
// - Every read call begins with item 263 (value 1); the stopped read has one per call.
// - The break-check flag starts off in every call. Records that leave it as they find it (11, 20,
//   36, 47, a text record of length 0, a text-with-size record passed over) get a break check
//   after them when they follow an object within a call, and none at the start of a call. The
//   generator knows where these records end, and the uninterrupted read's break checks at those
//   positions are taken out before comparing.
// - The transform block starts afresh in every call, so an item 265 of the uninterrupted read may
//   carry fields that a transformation of an earlier call left; its flags say which fields apply.
//   Those fields must be equal; a field that does not apply may differ only by being 0 (fresh) in
//   the stopped read.
// Of the drawing state, only the brush travels in the saved data; the pen, the palette, the text
// state and the gradient stay as the last record left them. Drawings that are read again from a
// restored point are therefore generated so that every call's output depends only on the brush
// and on what the records of that same call set (see DrawingGenerator), and each call after a
// restore must repeat exactly the call read from that point the first time. A bitmap keeps
// everything in its saved data (the buffered line is decoded again when needed), so its
// comparison is exact.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string_view>

#include "bitmap_lines.h"
#include "instance.h"
#include "reader.h"
#include "vs/vs_so.h"

namespace wpgtest {
namespace {

using Rng = std::mt19937;
using Rows = std::vector<std::vector<uint8_t>>;
using wpgkit::Point;

constexpr char kMode[] = "39 263 4 {0:1}";
constexpr char kDrawingEnd[] = "5 2 0";

class ResumptionProperty : public HostTest {};

// --- random choices ---

uint32_t Below(Rng& rng, uint32_t n) {
  return static_cast<uint32_t>(rng() % n);
}
uint32_t Between(Rng& rng, uint32_t lo, uint32_t hi) {
  return lo + Below(rng, hi - lo + 1);
}
bool OneIn(Rng& rng, uint32_t n) {
  return Below(rng, n) == 0;
}
LengthForm AnyLengthForm(Rng& rng) {
  switch (Below(rng, 6)) {
    case 0:
      return LengthForm::kWord;
    case 1:
      return LengthForm::kLong;
    default:
      return LengthForm::kAuto;
  }
}

// --- a host whose pattern handles depend only on the pattern ---

// The recorder's pattern routine hands out 1, 2, 3, ...; a record read again after a restore
// would get a new number. This one records the same line and answers with a handle made from the
// pattern's rows, so the same record always gets the same handle.
int32_t PatternByRows(uint32_t a, uint32_t size, uint32_t b, const void* record, uint32_t* handle,
                      void* user_1, void* user_2) {
  auto* rec = static_cast<wpgkit::Recorder*>(user_1);
  VwPatternRecord pattern;
  std::memcpy(&pattern, record, sizeof pattern);
  rec->BeforeRoutine(user_2);
  if (rec->keep_lines) {
    rec->Add("91 " + std::to_string(a) + " " + std::to_string(size) + " " + std::to_string(b) +
             " " + wpgkit::FormatPayload(record, sizeof pattern));
  }
  uint32_t h = 2166136261u;
  for (uint16_t row : pattern.rows) h = (h ^ row) * 16777619u;
  *handle = h;
  return 0;
}

void UseRowPatterns(Instance& inst) {
  wpgkit::Register(wpgkit::Routine<SO_PATTERN>(PatternByRows), VwSetSoRtn, inst.proc());
}

// --- generated drawings ---

struct GeneratedDrawing {
  std::vector<uint8_t> input;  // of id 5001
  // Input positions where records end that leave the break check as they find it and follow an
  // object directly (or through other such records): an uninterrupted read asks the host to go
  // on there, a read that stopped after the object does not.
  std::set<uint32_t> quiet_after_stop;
  bool restore_safe = false;
};

// What the records of the current read call have set, for drawings read again from restored
// points: only what a call sets itself may decide its output.
struct CallState {
  std::bitset<256> entries;  // palette entries a colour map of this call set
  bool pen = false;          // all pen fields
  bool gradient = false;     // kind, angle and offsets
  bool height = false;       // the text height
  bool size_factor = false;  // the relative text size
};

// Record types the drawing loop does not translate.
constexpr uint8_t kUnhandledTypes[] = {0,  3,  4,  10, 15, 17, 18, 23, 25, 26, 27,  28,
                                       29, 30, 33, 34, 35, 37, 40, 45, 48, 99, 200, 254};

// Writes random drawings as a sequence of call-sized pieces: records that set attributes,
// palette entries, transforms, bitmaps and records passed over, then one object (a shape or a
// text run) or an end-of-drawing record, after which a host that stops at every chance stops.
// A restore-safe drawing keeps to these rules, so that no call depends on what an earlier call
// set, apart from the brush:
// - colour maps write only entries 128 and up, and palette indices are below 128 or name an
//   entry a colour map of the same call set;
// - a record 36 that reports the pen sets all of it, unless a line attribute record or such a
//   record 36 came before in the call, and one that asks for a gradient sets kind, angle and
//   offsets, unless such a record 36 came before;
// - relative text sizes come after a height set in the call (records 13 and 24, font change),
//   font changes after a relative size set in the call, and no character of the double-byte
//   sets is used (the set in force would carry over).
class DrawingGenerator {
 public:
  DrawingGenerator(Rng& rng, bool restore_safe) : rng_(rng), safe_(restore_safe) {
    prefix_ = static_cast<uint32_t>(DrawingInput(WpgBuilder{}).size());
  }

  GeneratedDrawing Make() {
    GeneratedDrawing d;
    d.restore_safe = safe_;
    const uint32_t calls = Between(rng_, 1, 30);
    bool after_object = false;
    for (uint32_t i = 0; i < calls; ++i) after_object = Call(after_object, d);
    // An explicit end byte, or an input that just ends; now and then a whole number of buffer
    // stretches, so that the read past the end delivers nothing.
    const bool end_byte = OneIn(rng_, 2);
    if (OneIn(rng_, 6)) PadToBufferMultiple(end_byte ? 1 : 0);
    if (end_byte) b_.Raw(Bytes{0xFF});
    d.input = DrawingInput(b_);
    return d;
  }

 private:
  uint32_t End() const { return prefix_ + static_cast<uint32_t>(b_.size()); }

  // One call's records; returns whether it ended with an object.
  bool Call(bool after_object, GeneratedDrawing& d) {
    call_ = CallState{};
    bool leading = after_object;  // still among the records that follow the object directly
    bool last_was_bitmap = false;
    const uint32_t records = Below(rng_, 7);
    for (uint32_t i = 0; i < records; ++i) {
      const bool keeps_flag = Prelude(last_was_bitmap);
      if (leading && keeps_flag) d.quiet_after_stop.insert(End());
      leading = leading && keeps_flag;
    }
    if (OneIn(rng_, 10)) {
      b_.Record(16, Bytes{}.fill(Below(rng_, 3) * 2, 0x16), AnyLengthForm(rng_));
      return false;
    }
    Object();
    return true;
  }

  // A record that is not an object; returns whether it leaves the break check as it finds it.
  bool Prelude(bool& last_was_bitmap) {
    for (;;) {
      const uint32_t kind = Below(rng_, 14);
      // A colour map right after a bitmap record belongs to the bitmap.
      if (kind == 2 && last_was_bitmap) continue;
      last_was_bitmap = kind == 9;
      switch (kind) {
        case 0:
          b_.FillAttributes(static_cast<uint8_t>(Below(rng_, 256)), PaletteIndex());
          return false;
        case 1:
          b_.LineAttributes(static_cast<uint8_t>(Below(rng_, 20)), PaletteIndex(),
                            static_cast<int16_t>(Below(rng_, 65536)));
          call_.pen = true;
          return false;
        case 2:
          ColourMap();
          return false;
        case 3:
          b_.TextAttributes(static_cast<int16_t>(Below(rng_, 400)),
                            static_cast<int16_t>(Below(rng_, 400)), Typeface(), PaletteIndex(),
                            static_cast<int16_t>(Between(rng_, 0, 720)) - 360);
          call_.height = true;
          return false;
        case 4:
          Transform();
          return false;
        case 5:
          b_.Record(47, Bytes{}.fill(Below(rng_, 12), 0x47), AnyLengthForm(rng_));
          return true;
        case 6:
          ExtendedAttributes();
          return true;
        case 7: {
          // Records 21 and 22 are passed over by moving 12 bytes: empty or at least 12 long.
          const uint32_t length = OneIn(rng_, 3) ? 0 : Between(rng_, 12, 40);
          b_.Record(static_cast<uint8_t>(Between(rng_, 21, 22)), Bytes{}.fill(length, 0x21),
                    AnyLengthForm(rng_));
          return false;
        }
        case 8:
          Unhandled();
          return false;
        case 9:
          Bitmap();
          return true;
        case 10:
          b_.Record(12, Bytes{}, AnyLengthForm(rng_));  // length 0: nothing is read
          return true;
        case 11:
          b_.Record(24, Bytes{}.u32(Between(rng_, 1, 0xFFFFFFFEu)).fill(Below(rng_, 30), 0x24),
                    AnyLengthForm(rng_));  // a leading value that is not 0: passed over
          return true;
        default:
          Unhandled();
          return false;
      }
    }
  }

  uint8_t PaletteIndex() {
    if (!safe_) return static_cast<uint8_t>(Below(rng_, 256));
    if (call_.entries.any() && OneIn(rng_, 2)) {
      for (;;) {
        const uint32_t i = Between(rng_, 128, 255);
        if (call_.entries.test(i)) return static_cast<uint8_t>(i);
      }
    }
    return static_cast<uint8_t>(Below(rng_, 128));
  }

  uint16_t Typeface() {
    constexpr uint16_t kFaces[] = {3408, 6480, 0, 17};
    return kFaces[Below(rng_, 4)];
  }

  void ColourMap() {
    uint32_t first = safe_ ? Between(rng_, 128, 300) : Below(rng_, 300);
    if (!safe_ && OneIn(rng_, 8)) first = 65530;  // the end index wraps: no entry is read
    const uint32_t count = OneIn(rng_, 10) ? Between(rng_, 100, 300) : Between(rng_, 0, 12);
    std::vector<std::array<uint8_t, 3>> entries(count);
    for (auto& e : entries) {
      e = {static_cast<uint8_t>(rng_()), static_cast<uint8_t>(rng_()),
           static_cast<uint8_t>(rng_())};
    }
    const uint32_t end = (first + count) % 65536;
    for (uint32_t i = first; i < end && i < 256; ++i) call_.entries.set(i);
    b_.ColourMap(static_cast<uint16_t>(first), entries);
  }

  Bytes& Fixed(Bytes& b, double usual) {
    if (OneIn(rng_, 3)) return b.fixed(usual);
    return b.fixed((static_cast<int32_t>(Below(rng_, 8000)) - 4000) / 16.0);
  }

  void Transform() {
    uint32_t flags = Below(rng_, 32);
    if (OneIn(rng_, 5)) flags |= Below(rng_, 2048) << 5;
    Bytes b;
    b.u16(flags);
    if (flags & 0x10) b.i16(static_cast<int32_t>(Below(rng_, 720)) - 360);
    if (flags & 0x18) Fixed(Fixed(b, 1.0), 1.0);
    if (flags & 0x14) Fixed(Fixed(b, 0.0), 0.0);
    if (flags & 0x02) {
      for (int group = 0; group < 2; ++group) {
        b.u16(rng_()).i16(OneIn(rng_, 3) ? 0 : static_cast<int32_t>(Below(rng_, 4000)) - 2000);
        b.u16(rng_());
      }
    }
    if (flags & 0x01) b.fill(8, 0x46);
    b.fill(OneIn(rng_, 4) ? Below(rng_, 6) : 0, 0x2E);  // more than the flags ask for is skipped
    b_.Record(46, b, AnyLengthForm(rng_));
  }

  void Colour(Bytes& b) { b.u8(rng_()).u8(rng_()).u8(rng_()).u8(rng_()); }

  void ExtendedAttributes() {
    uint32_t flags = 0;
    for (uint32_t bit : {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}) {
      if (OneIn(rng_, 4)) flags |= 1u << bit;
    }
    if (safe_) {
      if ((flags & 0x5800) != 0 && !call_.pen) flags |= 0x5800;
      if ((flags & 0x70) != 0 && !call_.gradient) flags |= 0x70;
      if ((flags & 0x5800) == 0x5800) call_.pen = true;
      if ((flags & 0x70) == 0x70) call_.gradient = true;
    }
    Bytes b;
    b.u16(flags);
    if (flags & 0x8000) b.u16(rng_());
    if (flags & 0x4000) b.u16(OneIn(rng_, 5) ? rng_() : Below(rng_, 17));
    if (flags & 0x2000) b.u16(rng_());
    if (flags & 0x1000) b.u16(Below(rng_, 200)).u16(OneIn(rng_, 8) ? 0xFFFF : Below(rng_, 200));
    if (flags & 0x0800) Colour(b);
    if (flags & 0x0400) b.u32(rng_());
    if (flags & 0x0080) b.u16(OneIn(rng_, 6) ? rng_() : Below(rng_, 40));
    if (flags & 0x0040) b.u8(Below(rng_, 12)).u8(rng_());
    if (flags & 0x0020) b.u16(rng_()).u16(Below(rng_, 400));
    if (flags & 0x0010) b.u16(rng_()).u16(rng_());
    if (flags & 0x0008) {
      constexpr uint16_t kCounts[] = {0, 1, 2, 3, 5, 0x8000, 0xFFFF};
      const uint16_t n = kCounts[Below(rng_, 7)];
      b.u16(n);
      Colour(b);
      if (n >= 2 && n < 0x8000) {
        for (uint16_t i = 1; i < n; ++i) Colour(b);
      }
      if (n >= 2) b.u16(rng_());
    }
    if (flags & 0x0004) Colour(b);
    b_.Record(36, b, AnyLengthForm(rng_));
  }

  void Unhandled() {
    const uint8_t type = kUnhandledTypes[Below(rng_, sizeof kUnhandledTypes)];
    const uint32_t length = OneIn(rng_, 8) ? Between(rng_, 3000, 9000) : Below(rng_, 40);
    b_.Record(type, Bytes{}.fill(length, static_cast<uint8_t>(rng_())), AnyLengthForm(rng_));
  }

  void Bitmap() {
    const uint16_t depth = static_cast<uint16_t>(1u << Below(rng_, 4));
    const uint16_t width = static_cast<uint16_t>(Between(rng_, 1, 40));
    const uint16_t height = static_cast<uint16_t>(Between(rng_, 1, 4));
    Rows rows(height, std::vector<uint8_t>(wpgkit::DecodedLineBytes(width, depth)));
    for (auto& row : rows) {
      for (uint8_t& v : row) v = static_cast<uint8_t>(rng_() & (depth == 2 ? 0x33 : 0xFF));
    }
    const std::vector<uint8_t> data = wpgkit::EncodeRows(rows, depth);
    if (OneIn(rng_, 2)) {
      b_.Bitmap11(width, height, depth, data);
    } else {
      const auto corner = [&] { return static_cast<int16_t>(Below(rng_, 4000)); };
      b_.Bitmap20(corner(), corner(), corner(), corner(), width, height, depth, data);
    }
    if (OneIn(rng_, 3)) {
      const std::array<uint8_t, 3> entries[] = {{1, 2, 3}, {4, 5, 6}};
      b_.ColourMap(static_cast<uint16_t>(Below(rng_, 256)), entries);
    }
  }

  std::vector<Point> Points(uint32_t n) {
    std::vector<Point> points(n);
    for (Point& p : points) {
      p = {static_cast<int32_t>(static_cast<int16_t>(rng_())),
           static_cast<int32_t>(static_cast<int16_t>(rng_()))};
    }
    return points;
  }

  uint32_t PointCount() {
    switch (Below(rng_, 8)) {
      case 0:
        return 0;
      case 1:
        return Between(rng_, 120, 300);
      case 2:
        return OneIn(rng_, 4) ? Between(rng_, 1000, 2500) : Between(rng_, 1, 8);
      default:
        return Between(rng_, 1, 8);
    }
  }

  // Words of a shape record, with now and then bytes after them that the loop skips.
  void Shape(uint8_t type, const Bytes& words) {
    Bytes body = words;
    if (OneIn(rng_, 4)) body.fill(Between(rng_, 1, 9), 0x5A);
    b_.Record(type, body, AnyLengthForm(rng_));
  }

  void Object() {
    const auto word = [&] { return static_cast<uint32_t>(rng_() & 0xFFFF); };
    switch (Below(rng_, 12)) {
      case 0:
        return Shape(5, Bytes{}.u16(word()).u16(word()).u16(word()).u16(word()));
      case 1:
        return Shape(7, Bytes{}.u16(word()).u16(word()).u16(word()).u16(word()));
      case 2:
      case 3: {
        const uint8_t types[] = {6, 8, 19};
        const uint8_t type = types[Below(rng_, 3)];
        const std::vector<Point> points = Points(PointCount());
        Bytes b;
        if (type == 19) b.u32(rng_());
        b.u16(static_cast<uint32_t>(points.size()));
        for (const Point& p : points) b.i16(p.x).i16(p.y);
        return Shape(type, b);
      }
      case 4:
        // Record 31 is framed exactly: it counts more than it reads.
        b_.Path(31, Points(PointCount()));
        return;
      case 5: {
        const int16_t rotation =
            OneIn(rng_, 2) ? 0 : static_cast<int16_t>(static_cast<int32_t>(Below(rng_, 720)) - 360);
        const bool whole = OneIn(rng_, 2);
        const uint32_t start = whole ? 0 : word();
        const uint32_t end = whole ? 360 : word();
        return Shape(9, Bytes{}
                            .u16(word())
                            .u16(word())
                            .u16(Below(rng_, 3000))
                            .u16(Below(rng_, 3000))
                            .i16(rotation)
                            .u16(start)
                            .u16(end)
                            .u16(Below(rng_, 8)));
      }
      case 6:
        return Shape(32, Bytes{}
                             .u16(word())
                             .u16(word())
                             .u32(rng_())
                             .u16(word())
                             .u16(word())
                             .u32(rng_())
                             .u16(word())
                             .u16(word()));
      case 7:
      case 8:
        return Text12();
      case 11:
        return Overrun();
      default:
        return Text24();
    }
  }

  // An object whose handler reads past its record; the next record still starts where this one
  // ends. What is read past the end stays free of what an earlier call set: the last code of a
  // text run that is cut off is skipped whole, and points only carry coordinates.
  void Overrun() {
    const auto word = [&] { return static_cast<uint32_t>(rng_() & 0xFFFF); };
    switch (Below(rng_, 3)) {
      case 0: {
        std::vector<uint8_t> stream = TextStream();
        stream.push_back(OneIn(rng_, 2) ? 0xC1 : 0xC2);  // its other 8 or 10 bytes lie beyond
        Bytes b;
        b.u16(static_cast<uint32_t>(stream.size())).u16(word()).u16(word()).raw(stream);
        b_.Record(12, b, AnyLengthForm(rng_));
        return;
      }
      case 1: {
        const uint8_t types[] = {6, 8, 19, 31};
        const uint8_t type = types[Below(rng_, 4)];
        Bytes b;
        if (type == 19) b.u32(rng_());
        b.u16(Between(rng_, 0x8000, 0xFFFF));  // a negative count
        for (const Point& p : Points(Below(rng_, 4))) b.i16(p.x).i16(p.y);
        b_.Record(type, b, AnyLengthForm(rng_));
        return;
      }
      default: {
        const uint8_t types[] = {6, 8, 19};
        const uint8_t type = types[Below(rng_, 3)];
        const std::vector<Point> points = Points(Below(rng_, 4));
        Bytes b;
        if (type == 19) b.u32(rng_());
        b.u16(static_cast<uint32_t>(points.size()) + Between(rng_, 1, 12));  // beyond the body
        for (const Point& p : points) b.i16(p.x).i16(p.y);
        b_.Record(type, b, AnyLengthForm(rng_));
      }
    }
  }

  std::vector<uint8_t> TextStream() {
    std::vector<uint8_t> s;
    const uint32_t codes = Below(rng_, 14);
    const auto byte = [&] { return static_cast<uint8_t>(rng_()); };
    const auto fill = [&](size_t n) {
      for (size_t i = 0; i < n; ++i) s.push_back(byte());
    };
    for (uint32_t c = 0; c < codes; ++c) {
      switch (Below(rng_, 13)) {
        case 0:
          s.push_back(static_cast<uint8_t>(std::array{10, 13, 144}[Below(rng_, 3)]));
          break;
        case 1:
          s.push_back(131);
          break;
        case 2: {
          constexpr uint8_t kIgnored[] = {0, 7, 11, 12, 20, 127, 130, 140, 150, 191, 197, 205};
          s.push_back(kIgnored[Below(rng_, sizeof kIgnored)]);
          break;
        }
        case 3: {
          // Sets 0 to 14 are sent for one character; 15 to 35 give nothing; the double-byte sets
          // change the set in force.
          const uint32_t set = safe_ ? Below(rng_, 36) : Below(rng_, 256);
          s.insert(s.end(), {0xC0, byte(), static_cast<uint8_t>(set), 0xC0});
          break;
        }
        case 4:
          s.push_back(0xC1);
          fill(8);
          break;
        case 5:
          s.push_back(0xC2);
          fill(10);
          break;
        case 6: {
          const bool sized = !safe_ || call_.height;
          const uint8_t a =
              static_cast<uint8_t>(sized && OneIn(rng_, 2) ? Below(rng_, 5) : Between(rng_, 5, 20));
          const uint8_t code = OneIn(rng_, 2) ? 0xC3 : 0xC4;
          s.insert(s.end(), {code, a, code});
          if (a <= 4) call_.size_factor = true;
          break;
        }
        case 7:
          s.push_back(0xC6);
          fill(5);
          break;
        case 8:
          if (safe_ && !call_.size_factor) {
            s.push_back('f');
            break;
          }
          s.insert(s.end(), {0xD1, 0x01});
          fill(30);
          s.push_back(byte());  // the height word: 2 w / 5
          s.push_back(static_cast<uint8_t>(Below(rng_, 8)));
          fill(5);
          call_.height = true;
          break;
        case 9:
          s.insert(s.end(), {0xD1, 0x02});
          fill(3);
          s.push_back(PaletteIndex());
          fill(4);
          break;
        case 10: {
          constexpr uint8_t kLong[] = {0xD1, 0xD1, 0xD0, 0xD2, 0xE7, 0xFF};
          const uint8_t first = kLong[Below(rng_, sizeof kLong)];
          const uint8_t sub = first == 0xD1 ? static_cast<uint8_t>(Between(rng_, 3, 255)) : byte();
          const uint32_t n = Below(rng_, 12);
          s.insert(s.end(), {first, sub, static_cast<uint8_t>(n), 0});
          fill(n);
          break;
        }
        default: {
          const uint32_t n = Between(rng_, 1, 6);
          for (uint32_t i = 0; i < n; ++i)
            s.push_back(static_cast<uint8_t>(Between(rng_, 32, 126)));
        }
      }
    }
    return s;
  }

  void Text12() {
    const std::vector<uint8_t> stream = TextStream();
    Bytes b;
    b.u16(static_cast<uint32_t>(stream.size())).u16(rng_()).u16(rng_()).raw(stream);
    if (OneIn(rng_, 5)) b.fill(Between(rng_, 1, 5), 0x12);
    b_.Record(12, b, AnyLengthForm(rng_));
  }

  void Text24() {
    call_.height = true;  // the record sets it before its run
    const std::vector<uint8_t> stream = TextStream();
    Bytes b;
    b.u32(0).u16(rng_()).u16(static_cast<uint32_t>(stream.size())).u16(rng_()).u16(rng_());
    b.u32(rng_()).u16(rng_()).u16(Below(rng_, 600)).u8(rng_()).raw(stream);
    b_.Record(24, b, AnyLengthForm(rng_));
  }

  // A record passed over that brings the input, with `after` more bytes, to a whole number of
  // buffer stretches.
  void PadToBufferMultiple(uint32_t after) {
    uint32_t total = (kWpgBufferSize - (End() + after) % kWpgBufferSize) % kWpgBufferSize;
    if (total < 4) total += kWpgBufferSize;
    b_.Record(99, Bytes{}.fill(total - 4, 0x63), LengthForm::kWord);
  }

  Rng& rng_;
  const bool safe_;
  uint32_t prefix_ = 0;
  WpgBuilder b_;
  CallState call_;
};

// --- reading drawings ---

struct Call {
  Lines lines;
  int32_t result;
};

void OpenDrawing(Instance& inst) {
  std::memcpy(WpgConst, InitialPalette(), sizeof WpgConst);
  UseRowPatterns(inst);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.rec().Clear();
}

// Read calls of a host that stops at every chance, up to the end of the input.
std::vector<Call> StoppedCalls(const GeneratedDrawing& d) {
  Instance inst(d.input);
  OpenDrawing(inst);
  inst.rec().on_break = [](uint32_t) { return 1; };
  std::vector<Call> calls;
  do {
    const int32_t result = inst.Read();
    calls.push_back({inst.TakeLines(), result});
  } while (calls.back().result != -1 && calls.size() < 10000);
  return calls;
}

// One read call of a host that never stops, without its break checks after the records of
// `quiet_after_stop`; `quiet_found` counts them.
Lines UninterruptedLines(const GeneratedDrawing& d, size_t& quiet_found) {
  Instance inst(d.input);
  OpenDrawing(inst);
  std::vector<size_t> quiet;
  inst.rec().on_break = [&](uint32_t code) {
    if (code == VW_BREAK_OBJECT && d.quiet_after_stop.count(WpgPosition(inst.proc())) != 0) {
      quiet.push_back(inst.rec().lines().size() - 1);
    }
    return 0;
  };
  EXPECT_EQ(inst.Read(), -1);
  Lines lines = inst.TakeLines();
  for (auto it = quiet.rbegin(); it != quiet.rend(); ++it) lines.erase(lines.begin() + *it);
  quiet_found = quiet.size();
  return lines;
}

// The payload words of a transform item, or nothing for another line.
std::optional<std::array<int64_t, 11>> TransformWords(const std::string& line) {
  constexpr std::string_view kPrefix = "39 265 44 {";
  if (line.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  std::array<int64_t, 11> words{};
  std::istringstream in(line.substr(kPrefix.size()));
  size_t index;
  char colon, separator;
  int64_t value;
  while (in >> index >> colon >> value >> separator && index < words.size()) {
    words[index] = value;
    if (separator == '}') break;
  }
  return words;
}

// Whether a field of the transform block applies under the flags of the item.
bool FieldApplies(int64_t flags, size_t field) {
  if (flags == 1) return false;  // the restore item ends a transformation: no field applies
  switch (field) {
    case 2:
    case 3:
    case 10:
      return (flags & 0x02) != 0;
    default:
      return (flags & (int64_t{1} << (field - 2))) != 0;  // fields 4 to 9: flags 0x04 to 0x80
  }
}

// The same line, or the same transform item apart from fields that do not apply under its
// flags and that only the uninterrupted read filled, from a transformation of an earlier call.
bool SameApartFromLeftovers(const std::string& stopped, const std::string& whole, int& leftovers) {
  if (stopped == whole) return true;
  const auto a = TransformWords(stopped);
  const auto b = TransformWords(whole);
  if (!a || !b || (*a)[0] != (*b)[0] || (*a)[1] != (*b)[1]) return false;
  for (size_t field = 2; field < 11; ++field) {
    if ((*a)[field] == (*b)[field]) continue;
    if ((*a)[field] != 0 || FieldApplies((*a)[1], field)) return false;
  }
  ++leftovers;
  return true;
}

std::string Around(const Lines& lines, size_t at) {
  std::string s;
  for (size_t i = at >= 3 ? at - 3 : 0; i < std::min(lines.size(), at + 4); ++i) {
    s += (i == at ? "  > " : "    ") + lines[i] + "\n";
  }
  return s;
}

// Joins the stopped calls, each without its leading item 263, and compares them with the
// uninterrupted read.
void ExpectSameAsUninterrupted(const GeneratedDrawing& d, const std::vector<Call>& calls,
                               int& leftovers) {
  Lines joined{kMode};
  for (size_t i = 0; i < calls.size(); ++i) {
    ASSERT_FALSE(calls[i].lines.empty()) << "call " << i;
    ASSERT_EQ(calls[i].lines.front(), kMode) << "call " << i;
    joined.insert(joined.end(), calls[i].lines.begin() + 1, calls[i].lines.end());
  }
  ASSERT_EQ(calls.back().result, -1);
  size_t quiet_found = 0;
  const Lines whole = UninterruptedLines(d, quiet_found);
  EXPECT_EQ(quiet_found, d.quiet_after_stop.size());
  for (size_t i = 0; i < std::max(joined.size(), whole.size()); ++i) {
    if (i >= joined.size() || i >= whole.size() ||
        !SameApartFromLeftovers(joined[i], whole[i], leftovers)) {
      ADD_FAILURE() << "line " << i << " differs; stopped read:\n"
                    << Around(joined, i) << "uninterrupted read:\n"
                    << Around(whole, i);
      return;
    }
  }
}

struct WalkStats {
  int restores = 0;
  int restores_outside_buffer = 0;
  int restores_after_end = 0;
  int reads_after_end = 0;
};

// A host that stops at every chance, saves the reading point before a call now and then and
// restores a random saved point now and then: every call must repeat the call that the first
// read made from the same point, and a call after the end reports the end again.
void WalkWithRestores(const GeneratedDrawing& d, const std::vector<Call>& calls, Rng& rng,
                      WalkStats& stats) {
  Instance inst(d.input);
  OpenDrawing(inst);
  inst.rec().on_break = [](uint32_t) { return 1; };
  std::vector<std::pair<size_t, SavedPoint>> saved;
  size_t next = 0;  // the call of the first read that comes next
  const size_t steps = 3 * calls.size() + 4;
  for (size_t step = 0; step < steps; ++step) {
    if (OneIn(rng, 2)) saved.emplace_back(next, inst.Save());
    if (!saved.empty() && (next == calls.size() || OneIn(rng, 3))) {
      const auto& [call, point] = saved[Below(rng, static_cast<uint32_t>(saved.size()))];
      const WpgProc* p = inst.proc();
      const int64_t stretch = int64_t{p->buffer_end} - kWpgBufferSize;
      stats.restores_outside_buffer +=
          point.position < stretch || point.position >= stretch + p->buffer_count;
      stats.restores_after_end += next == calls.size();
      ++stats.restores;
      inst.Restore(point);
      next = call;
    }
    const int32_t result = inst.Read();
    const Lines lines = inst.TakeLines();
    if (next == calls.size()) {
      ++stats.reads_after_end;
      ASSERT_EQ(lines, (Lines{kMode, kDrawingEnd})) << "a read after the end";
      ASSERT_EQ(result, -1);
      continue;
    }
    ASSERT_EQ(lines, calls[next].lines) << "call " << next << " of " << calls.size();
    ASSERT_EQ(result, calls[next].result) << "call " << next;
    ++next;
  }
}

TEST_F(ResumptionProperty, DrawingsReadAsIfNeverStopped) {
  constexpr int kDrawings = 300;
  int leftovers = 0;
  size_t quiet = 0;
  size_t calls_read = 0;
  size_t long_inputs = 0;
  WalkStats stats;
  for (int i = 0; i < kDrawings; ++i) {
    const uint32_t seed = 1000 + static_cast<uint32_t>(i);
    SCOPED_TRACE(testing::Message() << "drawing seed " << seed);
    Rng rng(seed);
    const GeneratedDrawing d = DrawingGenerator(rng, i % 2 == 0).Make();
    quiet += d.quiet_after_stop.size();
    long_inputs += d.input.size() > 2 * kWpgBufferSize;
    const std::vector<Call> calls = StoppedCalls(d);
    calls_read += calls.size();
    ExpectSameAsUninterrupted(d, calls, leftovers);
    if (d.restore_safe) WalkWithRestores(d, calls, rng, stats);
    if (HasFailure()) return;
  }
  // The generated drawings met what they are there for.
  EXPECT_GT(quiet, 50u);
  EXPECT_GT(leftovers, 20);
  EXPECT_GT(long_inputs, 20u);
  EXPECT_GT(stats.restores, 500);
  EXPECT_GT(stats.restores_outside_buffer, 20);
  EXPECT_GT(stats.restores_after_end, 20);
  EXPECT_GT(stats.reads_after_end, 0);
  RecordProperty("calls", static_cast<int>(calls_read));
  RecordProperty("quiet_break_checks", static_cast<int>(quiet));
  RecordProperty("leftover_transform_fields", leftovers);
  RecordProperty("restores", stats.restores);
  RecordProperty("restores_outside_buffer", stats.restores_outside_buffer);
  RecordProperty("restores_after_end", stats.restores_after_end);
}

// --- generated bitmaps ---

struct GeneratedBitmap {
  std::vector<uint8_t> input;  // the bitmap record: a stream of id 5010
  uint16_t depth = 0;
  Rows rows;  // the scanlines its codes give
};

// Writes random bitmap records: lines of runs, runs of 0xFF and literal stretches (now and then
// one that goes past the end of the line), lines started again by a repeat code with r = 0, and
// repeat codes, one or two in a row, after a whole line. The rows are worked out as the codes
// are written. Repeat codes with r > 0 come only after a whole line: one in the middle of a line,
// or before the first line, repeats a buffer that no single encoded line gives, which the saved
// data cannot bring back (the buffered line is rebuilt from the start of one encoded line).
class BitmapGenerator {
 public:
  explicit BitmapGenerator(Rng& rng) : rng_(rng) {}

  GeneratedBitmap Make(uint16_t depth) {
    GeneratedBitmap g;
    g.depth = depth;
    two_bit_ = depth == 2;
    const uint16_t width = static_cast<uint16_t>(
        OneIn(rng_, 5) ? Between(rng_, 200, depth == 8 ? 700 : 1400) : Between(rng_, 1, 90));
    const uint16_t height = static_cast<uint16_t>(Between(rng_, 1, 40));
    line_bytes_ = wpgkit::DecodedLineBytes(width, depth);
    data_.clear();
    while (g.rows.size() < height) {
      if (!g.rows.empty() && OneIn(rng_, 3)) {
        for (uint32_t codes = Between(rng_, 1, 2); codes > 0; --codes) {
          const uint32_t r = OneIn(rng_, 10) ? Between(rng_, 100, 255) : Between(rng_, 1, 5);
          data_.insert(data_.end(), {0x00, static_cast<uint8_t>(r)});
          const std::vector<uint8_t> last = g.rows.back();
          g.rows.insert(g.rows.end(), r, last);
        }
        continue;
      }
      if (OneIn(rng_, 8)) {
        Codes(Below(rng_, line_bytes_), false);  // part of a line, then started again
        data_.insert(data_.end(), {0x00, 0x00});
      }
      g.rows.push_back(Codes(line_bytes_, true));
    }
    g.rows.resize(height);  // the section ends at the height, inside a repeat or not
    Bytes body;
    const bool record_20 = OneIn(rng_, 2);
    if (record_20) body.u16(OneIn(rng_, 2) ? 0x8000 : 0).u16(1).u16(2).u16(3).u16(4);
    body.u16(width).u16(height).u16(depth).u16(75).u16(75).raw(data_);
    WpgBuilder b;
    b.Record(record_20 ? 20 : 11, body, AnyLengthForm(rng_));
    g.input = b.Take();
    return g;
  }

 private:
  // Codes that write `target` bytes of a line or more, as far past the line's end as they like
  // (`past_end`), or else at most `target` bytes; returns the line buffer as they leave it, cut
  // at the line's end.
  std::vector<uint8_t> Codes(uint32_t target, bool past_end) {
    const uint32_t per_byte = two_bit_ ? 2 : 1;  // bytes written per data byte
    std::vector<uint8_t> written;
    while (written.size() < target) {
      const uint32_t left = target - static_cast<uint32_t>(written.size());
      if (!past_end && left < per_byte) break;
      uint32_t most = past_end ? (left + per_byte - 1) / per_byte : left / per_byte;
      if (past_end && OneIn(rng_, 6)) most += 20;
      switch (Below(rng_, 3)) {
        case 0: {
          const uint32_t k = Below(rng_, std::min(most, 255u) + 1);  // k = 0 writes nothing
          data_.insert(data_.end(), {0x80, static_cast<uint8_t>(k)});
          written.insert(written.end(), per_byte * k, 0xFF);
          break;
        }
        case 1: {
          const uint32_t n = Between(rng_, 1, std::min(most, 127u));
          const uint8_t v = static_cast<uint8_t>(rng_());
          data_.insert(data_.end(), {static_cast<uint8_t>(0x80 + n), v});
          for (uint32_t i = 0; i < n; ++i) Write(v, written);
          break;
        }
        default: {
          const uint32_t n = Between(rng_, 1, std::min(most, 127u));
          data_.push_back(static_cast<uint8_t>(n));
          for (uint32_t i = 0; i < n; ++i) {
            const uint8_t v = static_cast<uint8_t>(rng_());
            data_.push_back(v);
            Write(v, written);
          }
        }
      }
    }
    written.resize(line_bytes_);
    return written;
  }

  // A data byte as the line buffer receives it: at depth 2, four 2-bit pixels as two bytes.
  void Write(uint8_t v, std::vector<uint8_t>& out) const {
    if (!two_bit_) {
      out.push_back(v);
      return;
    }
    out.push_back(static_cast<uint8_t>(((v >> 6) << 4) | ((v >> 4) & 3)));
    out.push_back(static_cast<uint8_t>((((v >> 2) & 3) << 4) | (v & 3)));
  }

  Rng& rng_;
  bool two_bit_ = false;
  uint32_t line_bytes_ = 0;
  std::vector<uint8_t> data_;
};

void OpenBitmap(Instance& inst) {
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.TakeLines();
}

struct BitmapStats {
  int restores = 0;
  int rebuilds_for_owed_copies = 0;  // restored inside a repeat, the buffer holding another line
  int rebuilds_at_repeat_code = 0;   // restored before a repeat code, the same
};

// A host that pauses after every scanline (or at random ones), saves the reading point before
// a call now and then and restores a random saved point now and then: every call must pass on
// the scanlines the uninterrupted read passed on from that point, up to the pause it asked for.
void WalkScanlines(const GeneratedBitmap& g, const Lines& whole, bool pause_always, Rng& rng,
                   BitmapStats& stats) {
  Instance inst(g.input);
  OpenBitmap(inst);
  std::vector<int32_t> answers;
  inst.rec().on_break = [&](uint32_t code) {
    if (code != VW_BREAK_SCANLINE) return 0;
    answers.push_back(pause_always || OneIn(rng, 3) ? 1 : 0);
    return answers.back();
  };
  const size_t height = g.rows.size();
  std::vector<std::pair<size_t, SavedPoint>> saved;
  size_t next = 0;  // scanlines passed on, as the uninterrupted read counts them
  for (size_t step = 0; step < 4 * height + 4; ++step) {
    if (next < height && OneIn(rng, 2)) saved.emplace_back(next, inst.Save());
    if (!saved.empty() && (next == height || OneIn(rng, 3))) {
      const auto& [line, point] = saved[Below(rng, static_cast<uint32_t>(saved.size()))];
      const bool other_line = point.data.saved_line_start != inst.proc()->buffered_line_start;
      const size_t at = point.position;
      stats.rebuilds_for_owed_copies += point.data.pending_repeats > 0 && other_line;
      stats.rebuilds_at_repeat_code += point.data.pending_repeats == 0 && other_line &&
                                       at + 1 < g.input.size() && g.input[at] == 0x00 &&
                                       g.input[at + 1] != 0x00;
      ++stats.restores;
      inst.Restore(point);
      next = line;
    }
    if (next == height) break;  // ended, and nothing saved to go back to
    answers.clear();
    ASSERT_EQ(inst.Read(), 0);
    const Lines got = inst.TakeLines();
    ASSERT_TRUE(!got.empty() && got.size() % 2 == 0) << "scanline " << next;
    ASSERT_LE(2 * next + got.size(), whole.size()) << "scanline " << next;
    ASSERT_EQ(got, Lines(whole.begin() + 2 * next, whole.begin() + 2 * next + got.size()))
        << "from scanline " << next;
    next += got.size() / 2;
    // The call went on until the host asked for a pause, or to the end.
    const bool ended = next == height;
    ASSERT_EQ(answers.size(), got.size() / 2 - (ended ? 1 : 0));
    for (size_t i = 0; i < answers.size(); ++i) {
      ASSERT_EQ(answers[i] != 0, !ended && i + 1 == answers.size()) << "pause " << i;
    }
  }
}

TEST_F(ResumptionProperty, BitmapsReadAsIfNeverPaused) {
  constexpr int kBitmapsPerDepth = 50;
  for (uint16_t depth : {1, 2, 4, 8}) {
    BitmapStats stats;
    for (int i = 0; i < kBitmapsPerDepth; ++i) {
      const uint32_t seed = 5000 + 100u * depth + static_cast<uint32_t>(i);
      SCOPED_TRACE(testing::Message() << "bitmap seed " << seed << ", depth " << depth);
      Rng rng(seed);
      const GeneratedBitmap g = BitmapGenerator(rng).Make(depth);
      Lines whole;
      {
        Instance inst(g.input);
        OpenBitmap(inst);
        whole = ReadToSectionEnd(inst, 1);
      }
      ASSERT_EQ(whole, SectionLines(g.rows));
      for (bool pause_always : {true, false}) WalkScanlines(g, whole, pause_always, rng, stats);
      if (HasFailure()) return;
    }
    const std::string d = "_depth_" + std::to_string(depth);
    RecordProperty("restores" + d, stats.restores);
    RecordProperty("rebuilds_for_owed_copies" + d, stats.rebuilds_for_owed_copies);
    RecordProperty("rebuilds_at_repeat_code" + d, stats.rebuilds_at_repeat_code);
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    EXPECT_GT(stats.restores, 300);
    EXPECT_GT(stats.rebuilds_for_owed_copies, 10);
    EXPECT_GT(stats.rebuilds_at_repeat_code, 10);
  }
}

}  // namespace
}  // namespace wpgtest
