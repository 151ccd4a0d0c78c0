// The work the WPG 2 module does for an input is bounded by what the input can produce: output
// calls in proportion to the records and scanlines read, the input read once, no host memory
// but the instance block for a drawing whatever it holds, and counts, lengths and nesting of
// any size cost no more than the bytes behind them.
#include <functional>

#include "vs_host_control.h"
#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using namespace wpgkit;  // the builder and its flag names

class Wpg2BoundedWork : public HostTest {};

struct Work {
  uint64_t calls = 0;
  uint64_t host_reads = 0;
  uint64_t allocations = 0;
  int read_calls = 0;
};

// Runs a stream to its end with a host that only counts.
Work Count(const std::vector<uint8_t>& input, uint16_t file_id) {
  const uint64_t allocations = vs_host_memory_stats().allocations;
  Work run;
  {
    Wpg2Instance inst(input);
    inst.rec().keep_lines = false;
    EXPECT_EQ(inst.Open(file_id), 0);
    EXPECT_EQ(inst.Section(), 0);
    run.read_calls =
        file_id == VW_ID_WPG2_BITMAP ? inst.ReadBitmapToEnd(10) : inst.ReadDrawingToEnd(10);
    run.calls = inst.rec().calls();
    run.host_reads = inst.io().reads();
    run.allocations = vs_host_memory_stats().allocations - allocations;
  }
  return run;
}

// The calls of a drawing section: kind, header, frame, pen and brush.
constexpr uint64_t kSectionCalls = 7;

TEST_F(Wpg2BoundedWork, ALongDrawingIsReadOnceWithoutMemoryPerRecord) {
  const Point points[] = {{0, 0}, {10, 10}, {20, 0}};
  const uint32_t palette[] = {0xFF, 0xFF00};
  const std::vector<uint8_t> wpg1 = WpgBuilder{}.FileHeader().Start(9, 9).End().Take();
  const uint8_t formats[] = {1};
  Wpg2Builder b;
  b.Start(kPage);
  constexpr int kGroups = 3000;
  for (int i = 0; i < kGroups; ++i) {
    b.Group({kWpg2FlagLocalState}, kPage, 5).PenForeColour(i).Polyline({kWpg2FlagFrame}, points);
    b.CompoundPolygon({kWpg2FlagFill}, 2).Polyline({}, points).Rectangle({}, {0, 0, 5, 5});
    b.Bitmap({}, {0, 0, 9, 9}, 2).ColourPalette(0, palette);
    b.BitmapData(2, 2, 3, 1, Bytes{0x00, 0x12, 0xFE, 0}.span());
    b.ObjectCapsule({}, kPage, formats, 1).ObjectImage(wpg1);
    b.Record(0x0A, Bytes{}.fill(i % 60, 0));
  }
  const std::vector<uint8_t> input = b.End().Take();
  const Work run = Count(input, VW_ID_WPG2_RECORDS);
  EXPECT_EQ(run.allocations, 1u);  // the instance block
  EXPECT_LE(run.host_reads, input.size() / kWpg2BufferSize + 4);
  // Per group: its begin and end, two pens (set and restored), two brushes, two figures of
  // three calls and a break each plus a third sub-path, two embedded ranges of four calls and
  // a break each, the group's break.
  EXPECT_LE(run.calls, kSectionCalls + kGroups * 40u + 5);
}

// Text objects whose runs hold functions of every length, in records of many sizes so that
// functions fall across every boundary of the input buffer. A function that a buffer boundary
// cuts is checked by reading its last byte from the next stretch and coming back, so the input
// is read at most three times over.
TEST_F(Wpg2BoundedWork, TextIsReadWithoutMemoryPerRecord) {
  Wpg2Builder b;
  b.Start(kPage);
  constexpr int kTexts = 2000;
  for (int i = 0; i < kTexts; ++i) {
    Wp6Text t;
    t.Text(std::string(static_cast<size_t>(i % 37), 'a')).FontFace(600, "Helvetica", "Bold");
    t.AttributeOn(12).Extended(1, 23).Rendition(22, Bytes{}.u8(0).u32(i)).Text("b\xcc");
    b.TextBlock({}, kPage).TextData(t);
  }
  const std::vector<uint8_t> input = b.End().Take();
  const Work run = Count(input, VW_ID_WPG2_RECORDS);
  EXPECT_EQ(run.allocations, 1u);
  EXPECT_LE(run.host_reads, 3 * (input.size() / kWpg2BufferSize) + 4);
  // Per text: its begin and end, the run's begin, colour and end items and its end, the
  // typeface and size, the attribute, two sets, 36 characters at most, the brush change (two
  // items and the colour), the line end and break, the brush restored, the object's break.
  EXPECT_LE(run.calls, kSectionCalls + kTexts * 60u + 5);
}

// Nested groups far past the depth limit, each holding the next: those within the limit open
// levels, the rest is passed over by counting, once.
TEST_F(Wpg2BoundedWork, DeepNestingIsCountedNotRecursed) {
  constexpr uint32_t kDepth = 200000;
  Wpg2Builder b;
  b.Start(kPage);
  for (uint32_t d = 0; d < kDepth; ++d) b.Group({}, kPage, 1);
  const std::vector<uint8_t> input = b.End().Take();
  const Work run = Count(input, VW_ID_WPG2_RECORDS);
  EXPECT_LE(run.calls, kSectionCalls + 2 * kWpg2MaxDepth + 4);
  EXPECT_LE(run.host_reads, input.size() / kWpg2BufferSize + 4);
}

TEST_F(Wpg2BoundedWork, CountsAndLengthsNear2To31CostNothing) {
  Wpg2Builder b;
  b.Start(kPage);
  b.RecordWithLength(0x15, 12, Bytes{}.u16(kWpg2FlagFrame).u16(0xFFFF).fill(8, 1), 0x7FFFFFFF);
  b.RecordWithLength(0x0A, 0x7FFFFFF0, Bytes{}.fill(10, 0));
  b.Record(0x31, Bytes{}.u8(1).u16(0xFFFF).u32(1));                   // a gradient of 65535 colours
  b.Record(0x08, Bytes{}.u16(3).u16(0xFFFF).u32(1));                  // a pen style of 65535 pairs
  b.Record(0x21, Bytes{}.u16(0).fill(8, 0).u16(0xFFFF), 0x7FFFFFFF);  // a capsule of them all
  const std::vector<uint8_t> input = b.Take();
  const Work run = Count(input, VW_ID_WPG2_RECORDS);
  EXPECT_LE(run.calls, kSectionCalls + 20);
  EXPECT_LE(run.host_reads, 6u);
}

// A Bitmap Data record of the largest size coded as one raster and raster repeats: a call per
// scanline and a break after it, the raster decoded once.
TEST_F(Wpg2BoundedWork, RasterRepeatsOfTheLargestBitmapCostOneCallPerScanline) {
  Bytes codes;
  codes.u8(0x7D).u8(8);
  for (int i = 0; i < 65535 / 125; ++i) codes.u8(0xFC).fill(8, uint8_t(i));
  codes.u8(0x80 + 65535 % 125 - 1).fill(8, 1);
  for (int i = 0; i < 65535 / 256 + 1; ++i) codes.u8(0xFE).u8(255);
  Wpg2Builder b;
  b.Bitmap({}, {0, 0, 1, 1}, 1).BitmapData(65535, 65535, 11, 1, codes.span());
  const Work run = Count(b.Take(), VW_ID_WPG2_BITMAP);
  EXPECT_GE(run.calls, 2u * 65535);
  EXPECT_LE(run.calls, 2u * 65535 + 5);
}

}  // namespace
}  // namespace wpgtest
