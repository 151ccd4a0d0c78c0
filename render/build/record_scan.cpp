#include "record_scan.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace wpgconv {

namespace {

constexpr uint8_t kTextRecord = 12;
constexpr uint8_t kTextAttributesRecord = 13;
constexpr uint8_t kEndRecord = 16;
constexpr uint8_t kBitmapRecord = 20;
constexpr uint8_t kSizedTextRecord = 24;
constexpr uint8_t kPlacedPostScriptRecord = 27;
constexpr uint8_t kEndOfInput = 0xFF;
// The records that carry PostScript for a printer, which a drawing cannot show.
constexpr uint8_t kPostScriptRecords[] = {17, kPlacedPostScriptRecord};
// Where a file's header keeps the offset of its first record.
constexpr uint64_t kFileHeaderDataStart = 4;

constexpr uint16_t kAngleBits = 0x0FFF;
constexpr uint16_t kFlipBit = 0x2000;
constexpr uint16_t kMirrorBit = 0x8000;

// Where the fields lie in the bodies of the text records. Record 13: width, height, five
// words, the typeface, a byte, the two alignment bytes, the colour, the rotation. Record 12:
// count, x, y, then the stream. Record 24: a double word, a word, count, x, y (unsigned), two
// words, width, height, a byte, then the stream.
constexpr uint64_t kAttributesTypeface = 14;
constexpr uint64_t kAttributesAlignment = 17;
constexpr uint32_t kAttributesLength = 22;
constexpr uint64_t kTextStream = 6;
constexpr uint64_t kSizedCount = 6;
constexpr uint64_t kSizedCell = 16;
constexpr uint64_t kSizedStream = 21;
// Record 27: a word and a double word, then the corners of its placement.
constexpr uint64_t kPostScriptBox = 6;
constexpr uint32_t kBoxLength = 8;

// How many runs past the last one found a run's record is looked for: the filter and this
// walk frame records alike, so a run is its record's next but for damage in between.
constexpr int kRunsAhead = 16;

// A record's type, where its body starts and how long the body is.
struct RecordFrame {
  uint8_t type = 0;
  uint64_t body = 0;
  uint32_t length = 0;
  uint64_t end() const { return body + length; }
};

// Little-endian words and double words of the input through a window of it.
class Reader {
 public:
  Reader(wpgkit::Source& source, size_t window) : source_(source), window_(window) {}

  uint64_t size() const { return source_.size(); }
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
  bool SignedWord(uint64_t at, int32_t& out) {
    uint16_t word;
    if (!Word(at, word)) return false;
    out = static_cast<int16_t>(word);
    return true;
  }
  bool Dword(uint64_t at, uint32_t& out) {
    uint16_t lo, hi;
    if (!Word(at, lo) || !Word(at + 2, hi)) return false;
    out = lo | uint32_t{hi} << 16;
    return true;
  }
  // The bytes from `at` up to `end`, as far as the input has them.
  void Bytes(uint64_t at, uint64_t end, std::vector<uint8_t>& out) {
    out.clear();
    uint8_t b;
    for (; at < end && Byte(at, b); ++at) out.push_back(b);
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

// The records of a drawing one after the other, from its first record up to its end record
// or the end of the input.
class RecordWalk {
 public:
  RecordWalk(Reader& r, uint16_t file_id) : r_(r), at_(r.size()) {
    uint32_t start;
    if (file_id == VW_ID_WPG_RECORDS) {
      at_ = 0;
    } else if (file_id == VW_ID_WPG_FILE && r.Dword(kFileHeaderDataStart, start)) {
      at_ = start;
    }
  }
  std::optional<RecordFrame> Next() {
    if (at_ >= r_.size()) return std::nullopt;
    const std::optional<RecordFrame> f = Frame(r_, at_);
    if (!f || f->type == kEndRecord || f->type == kEndOfInput) {
      at_ = r_.size();
      return std::nullopt;
    }
    at_ = f->end();
    return f;
  }
  uint64_t at() const { return at_; }
  void Seek(uint64_t at) { at_ = at; }

 private:
  Reader& r_;
  uint64_t at_;
};

bool IsPostScript(uint8_t type) {
  return std::find(std::begin(kPostScriptRecords), std::end(kPostScriptRecords), type) !=
         std::end(kPostScriptRecords);
}

std::optional<RecordBox> BoxAt(Reader& r, uint64_t at) {
  RecordBox b;
  if (!r.SignedWord(at, b.x1) || !r.SignedWord(at + 2, b.y1) || !r.SignedWord(at + 4, b.x2) ||
      !r.SignedWord(at + 6, b.y2)) {
    return std::nullopt;
  }
  return b;
}

}  // namespace

RecordCensus TakeCensus(wpgkit::Source& source, uint16_t file_id) {
  RecordCensus census;
  Reader r(source, size_t{1} << 16);
  RecordWalk walk(r, file_id);
  while (const std::optional<RecordFrame> f = walk.Next()) {
    if (!IsPostScript(f->type)) continue;
    ++census.postscript;
    if (f->type != kPlacedPostScriptRecord || f->length < kPostScriptBox + kBoxLength) continue;
    if (const std::optional<RecordBox> box = BoxAt(r, f->body + kPostScriptBox)) {
      census.postscript_boxes.push_back(*box);
    }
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

// The walk over the text records, with the attributes of the last record 13 it has passed.
struct TextRecords::Walk {
  Walk(wpgkit::Source& source, uint16_t file_id)
      : reader(source, size_t{1} << 16), records(reader, file_id) {}

  Reader reader;
  RecordWalk records;
  TextAttributes attributes;
  TextRecord run;  // the last run read

  // A record 13 that the input cuts short leaves the attributes as they were.
  void ReadAttributes(const RecordFrame& f) {
    TextAttributes a;
    if (f.length >= kAttributesLength && reader.SignedWord(f.body, a.cell_width) &&
        reader.SignedWord(f.body + 2, a.cell_height) &&
        reader.Word(f.body + kAttributesTypeface, a.typeface) &&
        reader.Byte(f.body + kAttributesAlignment, a.horizontal) &&
        reader.Byte(f.body + kAttributesAlignment + 1, a.vertical)) {
      attributes = a;
    }
  }

  // Reads the run of a record 12 or 24 into `run`; false for a record that the filter passes
  // over (a record 12 of length 0, a record 24 whose leading double word is not 0) or that the
  // input cuts short.
  bool ReadRun(const RecordFrame& f) {
    run.attributes = attributes;
    int32_t count;
    uint64_t stream;
    if (f.type == kTextRecord) {
      if (f.length == 0 || !reader.SignedWord(f.body, count) ||
          !reader.SignedWord(f.body + 2, run.x) || !reader.SignedWord(f.body + 4, run.y)) {
        return false;
      }
      stream = f.body + kTextStream;
    } else {
      uint32_t leading;
      uint16_t y;
      if (!reader.Dword(f.body, leading) || leading != 0 ||
          !reader.SignedWord(f.body + kSizedCount, count) ||
          !reader.SignedWord(f.body + kSizedCount + 2, run.x) ||
          !reader.Word(f.body + kSizedCount + 4, y) ||
          !reader.SignedWord(f.body + kSizedCell, run.attributes.cell_width) ||
          !reader.SignedWord(f.body + kSizedCell + 2, run.attributes.cell_height)) {
        return false;
      }
      run.y = y;
      stream = f.body + kSizedStream;
    }
    // A count with its top bit set makes an empty run, as the filter takes it.
    run.count = count < 0 ? 0 : static_cast<uint32_t>(count);
    reader.Bytes(stream, std::min<uint64_t>(stream + run.count, f.end()), run.bytes);
    return true;
  }
};

TextRecords::TextRecords(wpgkit::Source& source, uint16_t file_id)
    : walk_(std::make_unique<Walk>(source, file_id)) {}
TextRecords::~TextRecords() = default;

const TextRecord* TextRecords::Find(int32_t x, int32_t y, uint32_t count) {
  Walk& w = *walk_;
  const uint64_t from = w.records.at();
  const TextAttributes attributes = w.attributes;
  for (int runs = 0; runs < kRunsAhead;) {
    const std::optional<RecordFrame> f = w.records.Next();
    if (!f) break;
    if (f->type == kTextAttributesRecord) w.ReadAttributes(*f);
    if ((f->type != kTextRecord && f->type != kSizedTextRecord) || !w.ReadRun(*f)) continue;
    ++runs;
    if (w.run.x == x && w.run.y == y && w.run.count == count) return &w.run;
  }
  // No run ahead is this one: the walk goes back, for the runs after it.
  w.records.Seek(from);
  w.attributes = attributes;
  return nullptr;
}

}  // namespace wpgconv
