#include "record_scan.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "wpgkit/records.h"

namespace wpgconv {

namespace {

constexpr uint8_t kTextRecord = 12;
using wpgkit::kWpg1TextAttributes;
constexpr uint8_t kBitmapRecord = 20;
constexpr uint8_t kSizedTextRecord = 24;

constexpr uint16_t kAngleBits = 0x0FFF;
constexpr uint16_t kFlipBit = 0x2000;
constexpr uint16_t kMirrorBit = 0x8000;

// Where the fields lie in the bodies of the text records. Record 13: width, height, five
// words, the typeface, a byte, the two alignment bytes, the colour, the rotation. Record 12:
// count, x, y, then the stream. Record 24: a double word, a word, count, x, y (unsigned), two
// words, width, height, a byte, then the stream.
using wpgkit::kWpg1TypefaceAt;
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

using wpgkit::RecordFormat;
using wpgkit::RecordFrame;
using Reader = wpgkit::SourceReader;

// The records of a WPG 1 drawing of `file_id`; none for a WPG 2 input, whose records hold
// nothing of what this scan looks for.
wpgkit::RecordWalk DrawingRecords(Reader& r, uint16_t file_id) {
  const bool wpg1 = wpgkit::RecordFormatOf(file_id) == RecordFormat::kWpg1;
  return wpgkit::RecordWalk(r, RecordFormat::kWpg1,
                            wpg1 ? wpgkit::FirstRecordOffset(r, file_id) : r.size());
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
  wpgkit::RecordWalk walk = DrawingRecords(r, file_id);
  while (const std::optional<RecordFrame> f = walk.Next()) {
    if (!wpgkit::IsWpg1PostScript(f->type)) continue;
    ++census.postscript;
    if (f->type != wpgkit::kWpg1PlacedPostScript || f->length < kPostScriptBox + kBoxLength) {
      continue;
    }
    if (const std::optional<RecordBox> box = BoxAt(r, f->body + kPostScriptBox)) {
      census.postscript_boxes.push_back(*box);
    }
  }
  return census;
}

Orientation OrientationOf(wpgkit::Source& source, uint64_t offset) {
  Reader r(source, 16);
  Orientation o;
  const std::optional<RecordFrame> f = wpgkit::FrameAt(r, offset, RecordFormat::kWpg1);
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
      : reader(source, size_t{1} << 16), records(DrawingRecords(reader, file_id)) {}

  Reader reader;
  wpgkit::RecordWalk records;
  TextAttributes attributes;
  TextRecord run;  // the last run read

  // A record 13 that the input cuts short leaves the attributes as they were.
  void ReadAttributes(const RecordFrame& f) {
    TextAttributes a;
    if (f.length >= kAttributesLength && reader.SignedWord(f.body, a.cell_width) &&
        reader.SignedWord(f.body + 2, a.cell_height) &&
        reader.Word(f.body + kWpg1TypefaceAt, a.typeface) &&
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
    if (f->type == kWpg1TextAttributes) w.ReadAttributes(*f);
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
