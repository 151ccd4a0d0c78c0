// The host's own look at the records of an input, by their framing alone, for what the filter
// passes over without a report: embedded PostScript and where it stands; the first word of a
// bitmap record, which holds the turn and the mirroring of its image; and what the text records
// say of each run beyond what the filter reports of it.
#ifndef WPGCONV_RECORD_SCAN_H
#define WPGCONV_RECORD_SCAN_H

#include <cstdint>
#include <memory>
#include <vector>

#include "scene.h"
#include "wpgkit/driver.h"

namespace wpgconv {

// A rectangle as a record gives it: two corners in drawing units, y growing upwards.
struct RecordBox {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What the records of a drawing hold that the filter does not report.
struct RecordCensus {
  uint64_t postscript = 0;  // embedded PostScript objects
  // The placements of those that give one (record 27 does, record 17 does not), in order.
  std::vector<RecordBox> postscript_boxes;
};

// Walks the records of a drawing of `file_id` from its first record to the end record or the
// end of the input.
RecordCensus TakeCensus(wpgkit::Source& source, uint16_t file_id);

// How the bitmap record at `offset` asks for its image to be turned: for record 20, its first
// word holds a clockwise angle in whole degrees (the low 12 bits), bit 13 for a flip top to
// bottom and bit 15 for a mirror left to right. Record 11 has no such word.
Orientation OrientationOf(wpgkit::Source& source, uint64_t offset);

// The fields of the text attribute record (13) that the filter passes over or reports only in
// part: the cell's width beside its height, the typeface number, and the two alignment bytes
// (horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 capitals, 2 small letters,
// 3 baseline, 4 bottom).
struct TextAttributes {
  int32_t cell_width = 0, cell_height = 0;
  uint16_t typeface = 0;
  uint8_t horizontal = 0, vertical = 3;  // before any record 13: left, on the baseline
};

// What the records say of one text run (record 12, or record 24 whose leading double word is
// 0): its position and byte count as the filter reports them, the attributes in force (a
// record 24 gives its own cell), and its character stream as far as the record holds it.
struct TextRecord {
  int32_t x = 0, y = 0;
  uint32_t count = 0;
  TextAttributes attributes;
  std::vector<uint8_t> bytes;
};

// The text runs of a drawing in the order of their records, for a reader that meets them in
// that order.
class TextRecords {
 public:
  TextRecords(wpgkit::Source& source, uint16_t file_id);
  ~TextRecords();
  TextRecords(const TextRecords&) = delete;
  TextRecords& operator=(const TextRecords&) = delete;

  // The record of the run the filter reports at (x, y) with `count` bytes: the first run
  // after the last one found that has them, looked for over a few runs; nullptr when none
  // has. The record stays valid until the next call.
  const TextRecord* Find(int32_t x, int32_t y, uint32_t count);

 private:
  struct Walk;
  std::unique_ptr<Walk> walk_;
};

}  // namespace wpgconv

#endif
