// The work the filter does for an input is bounded by what the input can produce: the known worst
// cases finish within a budget of output calls proportional to their output, and reading never
// goes back over the input more than a constant number of times.
#include <cstring>

#include "instance.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

using wpgkit::Point;

class BoundedWork : public HostTest {};

struct Work {
  uint64_t calls = 0;
  uint64_t host_reads = 0;
  int read_calls = 0;
};

// Runs a stream to its end (a drawing to -1, a bitmap to its section-end report) with a host
// that only counts.
Work Count(const std::vector<uint8_t>& input, uint16_t file_id) {
  Instance inst(input);
  inst.rec().keep_lines = false;
  EXPECT_EQ(inst.Open(file_id), 0);
  EXPECT_EQ(inst.Section(), 0);
  Work run;
  run.read_calls =
      file_id == VW_ID_WPG_BITMAP ? inst.ReadBitmapToEnd(10) : inst.ReadDrawingToEnd(10);
  run.calls = inst.rec().calls();
  run.host_reads = inst.io().reads();
  return run;
}

Work CountDrawing(const std::vector<uint8_t>& input) {
  return Count(input, VW_ID_WPG_RECORDS);
}
Work CountBitmap(const std::vector<uint8_t>& input) {
  return Count(input, VW_ID_WPG_BITMAP);
}

// The calls of a drawing section: kind, colour, mode, header, palette (258).
constexpr uint64_t kSectionCalls = 262;

TEST_F(BoundedWork, TextCountsWithBit15SetAreEmptyRuns) {
  WpgBuilder records;
  records.RecordWithLength(12, 6, Bytes{}.u16(0x8000).i16(0).i16(0));
  records.RecordWithLength(24, 21, Bytes{}.u32(0).u16(0).u16(0xFFFF).fill(13, 0));
  const Work run = CountDrawing(DrawingInput(records));
  EXPECT_EQ(run.read_calls, 1);
  EXPECT_LE(run.calls, kSectionCalls + 20);
}

TEST_F(BoundedWork, TheLargestPointCountsSendOnePathEach) {
  // Three paths of 32767 points whose points lie beyond the end of the input.
  WpgBuilder records;
  records.Record(6, Bytes{}.u16(32767)).Record(8, Bytes{}.u16(32767));
  records.Record(19, Bytes{}.u32(0).u16(32767));
  const Work run = CountDrawing(DrawingInput(records));
  // The first path reads the rest of the input as points; one path of 256 batches at most
  // follows for each record read, then the end.
  EXPECT_LE(run.calls, kSectionCalls + 3 * (2 + 256 + 1) + 10);
}

TEST_F(BoundedWork, ColourMapsOfAllEntriesCopyThePaletteOncePerEntryRead) {
  for (uint16_t first : {uint16_t{0}, uint16_t{300}}) {
    WpgBuilder records;
    records.Record(14, Bytes{}.u16(first).u16(65535));  // entries beyond the input's end
    const uint64_t entries = vs_host_critical_section_entries();
    const Work run = CountDrawing(DrawingInput(records));
    EXPECT_LE(vs_host_critical_section_entries() - entries, 65535u + 2);
    EXPECT_LE(run.calls, kSectionCalls + 3);
  }
}

TEST_F(BoundedWork, RecordLengthsNear2To31AreSkippedWithoutReading) {
  WpgBuilder records;
  records.RecordWithLength(3, 0x7FFFFFFF, Bytes{}.fill(10, 0));
  records.RecordWithLength(5, 0x7FFFFFF0, Bytes{}.fill(8, 1));
  const std::vector<uint8_t> input = DrawingInput(records);
  const Work run = CountDrawing(input);
  EXPECT_LE(run.calls, kSectionCalls + 5);
  EXPECT_LE(run.host_reads, 4u);
}

TEST_F(BoundedWork, ReadingALongDrawingReadsItsInputOnce) {
  // Bitmap references peek at the record after them and colour maps follow them: none of it
  // may send the reader back over earlier stretches of the input.
  const std::array<uint8_t, 3> colours[] = {{1, 2, 3}};
  const std::vector<uint8_t> pixels =
      wpgkit::EncodeRows(std::vector<std::vector<uint8_t>>{{0x55, 0x55}}, 8);
  WpgBuilder records;
  const Point points[] = {{0, 0}, {10, 10}, {20, 0}};
  for (int i = 0; i < 4000; ++i) {
    records.Line(1, 2, 3, 4).Path(6, points).Bitmap20(0, 0, 10, 10, 2, 1, 8, pixels);
    if (i % 2 == 0) records.ColourMap(0, colours);
    records.Record(3, Bytes{}.fill(i % 50, 0));
  }
  const std::vector<uint8_t> input = DrawingInput(records);
  const uint64_t allocations = vs_host_memory_stats().allocations;
  const Work run = CountDrawing(input);
  // The instance block is the only host memory: no record takes any.
  EXPECT_EQ(vs_host_memory_stats().allocations - allocations, 1u);
  EXPECT_LE(run.host_reads, input.size() / 4096 + 4);
  // Linear in the records: per record group, a line, a path, a bitmap's four calls and breaks.
  EXPECT_LE(run.calls, kSectionCalls + 4000u * 12 + 10);
}

// The calls of a bitmap section at depth 8: kind, header, palette (258).
constexpr uint64_t kBitmapSectionCalls = 260;

// A bitmap record 11 of `width` x `height` at depth 8 whose length field claims `length`.
std::vector<uint8_t> Bitmap(uint16_t width, uint16_t height, uint32_t length, const Bytes& data) {
  WpgBuilder b;
  b.RecordWithLength(11, length, Bytes{}.u16(width).u16(height).u16(8).u16(75).u16(75).raw(data),
                     LengthForm::kLong);
  return b.Take();
}

TEST_F(BoundedWork, RepeatCodesOfTheLargestBitmapCostOneCallPerScanline) {
  // Every line is one run-length coded line of 65535 bytes followed by a repeat of 255.
  Bytes line;
  for (int n = 0; n < 65535 / 127; ++n) line.u8(0xFF).u8(n);
  line.u8(0x80 + 65535 % 127).u8(1);
  Bytes data;
  for (int i = 0; i < 257; ++i) data.raw(line).u8(0x00).u8(0xFF);
  const Work run = CountBitmap(Bitmap(65535, 65535, 0x7FFFFFFF, data));
  EXPECT_LE(run.calls, kBitmapSectionCalls + 2u * 65535 + 5);
  EXPECT_GE(run.calls, 2u * 65535);  // every line was passed on
}

TEST_F(BoundedWork, ABitmapBeyondItsInputEndsWithItsHeight) {
  // A header of 65535 x 64 with almost nothing behind it: the lines decode from the end of the
  // input, as runs of 0xFF, until the height is reached.
  const Work run = CountBitmap(Bitmap(65535, 64, 0x7FFFFFFF, Bytes{}));
  EXPECT_LE(run.calls, kBitmapSectionCalls + 2u * 64 + 5);
}

TEST_F(BoundedWork, ABitmapWhoseLengthRunsOutEndsThere) {
  const Work run = CountBitmap(Bitmap(65535, 65535, 40, Bytes{}.u8(0x90).u8(1)));
  EXPECT_LE(run.calls, kBitmapSectionCalls + 5);
}

}  // namespace
}  // namespace wpgtest
