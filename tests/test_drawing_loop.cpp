// The drawing record loop: framing, skipping, break checks, end of drawing and of input.
#include "instance.h"

namespace wpgtest {
namespace {

class DrawingLoop : public HostTest {};

TEST_F(DrawingLoop, EndOfInputRightAway) {
  EXPECT_EQ(DrawingLines(WpgBuilder{}), (Lines{"39 263 4 {0:1}", "5 2 0"}));
}

TEST_F(DrawingLoop, RecordsNotHandledAreSkippedWhole) {
  WpgBuilder records;
  records.Record(3, Bytes{}.fill(10, 5)).Record(3, Bytes{}).Record(200, Bytes{}.fill(300, 0));
  EXPECT_EQ(DrawingLines(records), (Lines{"39 263 4 {0:1}", "5 2 0"}));
}

TEST_F(DrawingLoop, EndOfDrawingAnsweredZeroGoesOnInTheSameCall) {
  WpgBuilder records;
  records.Record(16, Bytes{}.u32(0xFFFFFFFF)).Record(16, Bytes{});
  EXPECT_EQ(DrawingLines(records),
            (Lines{"39 263 4 {0:1}", "5 2 0", "5 2 0", "5 2 0"}));
}

TEST_F(DrawingLoop, EndOfDrawingAnsweredNonZeroStopsAfterItsBody) {
  WpgBuilder records;
  records.Record(16, Bytes{}.u32(0xFFFFFFFF)).Record(16, Bytes{});
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.Section();
  inst.rec().Clear();
  inst.rec().on_break = [](uint32_t) { return 1; };
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{"39 263 4 {0:1}", "5 2 0"}));
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{"39 263 4 {0:1}", "5 2 0"}));
  EXPECT_EQ(inst.Read(), -1);
  EXPECT_EQ(inst.Read(), -1);  // at the end every call reports the end again
}

}  // namespace
}  // namespace wpgtest
