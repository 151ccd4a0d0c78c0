#include "record_scan.h"

#include <optional>
#include <vector>

namespace wpgconv {

namespace {

constexpr uint8_t kBitmapRecord = 20;
constexpr uint8_t kEndRecord = 16;
constexpr uint8_t kEndOfInput = 0xFF;
// The records that carry PostScript for a printer, which a drawing cannot show.
constexpr uint8_t kPostScriptRecords[] = {17, 27};
// Where a file's header keeps the offset of its first record.
constexpr uint64_t kFileHeaderDataStart = 4;

constexpr uint16_t kAngleBits = 0x0FFF;
constexpr uint16_t kFlipBit = 0x2000;
constexpr uint16_t kMirrorBit = 0x8000;

// A record's type, where its body starts and how long the body is.
struct RecordFrame {
  uint8_t type = 0;
  uint64_t body = 0;
  uint32_t length = 0;
};

// Little-endian words and double words of the input through a window of it.
class Reader {
 public:
  Reader(wpgkit::Source& source, size_t window) : source_(source), window_(window) {}

  bool Byte(uint64_t at, uint8_t& out) {
    if (at < base_ || at >= base_ + size_) {
      base_ = at;
      size_ = source_.Peek(at, window_);
      if (size_ == 0) return false;
    }
    out = window_[at - base_];
    return true;
  }
  bool Word(uint64_t at, uint16_t& out) {
    uint8_t lo, hi;
    if (!Byte(at, lo) || !Byte(at + 1, hi)) return false;
    out = static_cast<uint16_t>(lo | hi << 8);
    return true;
  }
  bool Dword(uint64_t at, uint32_t& out) {
    uint16_t lo, hi;
    if (!Word(at, lo) || !Word(at + 2, hi)) return false;
    out = lo | uint32_t{hi} << 16;
    return true;
  }

 private:
  wpgkit::Source& source_;
  std::vector<uint8_t> window_;
  uint64_t base_ = 0;
  size_t size_ = 0;
};

// A length field: one byte below 255; else 255 and a word; a word with its top bit set is
// the high half of a 31-bit length whose low half follows.
std::optional<RecordFrame> Frame(Reader& r, uint64_t offset) {
  RecordFrame f;
  uint8_t first;
  if (!r.Byte(offset, f.type) || !r.Byte(offset + 1, first)) return std::nullopt;
  if (first != 0xFF) {
    f.length = first;
    f.body = offset + 2;
    return f;
  }
  uint16_t word;
  if (!r.Word(offset + 2, word)) return std::nullopt;
  if ((word & 0x8000) == 0) {
    f.length = word;
    f.body = offset + 4;
    return f;
  }
  uint16_t low;
  if (!r.Word(offset + 4, low)) return std::nullopt;
  f.length = uint32_t{word & 0x7FFFu} << 16 | low;
  f.body = offset + 6;
  return f;
}

bool IsPostScript(uint8_t type) {
  for (uint8_t t : kPostScriptRecords) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

RecordCensus TakeCensus(wpgkit::Source& source, uint16_t file_id) {
  RecordCensus census;
  Reader r(source, size_t{1} << 16);
  uint64_t at = 0;
  if (file_id == VW_ID_WPG_FILE) {
    uint32_t start;
    if (!r.Dword(kFileHeaderDataStart, start)) return census;
    at = start;
  } else if (file_id != VW_ID_WPG_RECORDS) {
    return census;
  }
  while (at < source.size()) {
    const std::optional<RecordFrame> f = Frame(r, at);
    if (!f || f->type == kEndRecord || f->type == kEndOfInput) break;
    if (IsPostScript(f->type)) ++census.postscript;
    at = f->body + f->length;
  }
  return census;
}

Orientation OrientationOf(wpgkit::Source& source, uint64_t offset) {
  Reader r(source, 16);
  Orientation o;
  const std::optional<RecordFrame> f = Frame(r, offset);
  uint16_t word;
  if (!f || f->type != kBitmapRecord || f->length < 2 || !r.Word(f->body, word)) return o;
  o.mirror = (word & kMirrorBit) != 0;
  o.flip = (word & kFlipBit) != 0;
  o.degrees = (word & kAngleBits) % 360;
  return o;
}

}  // namespace wpgconv
