// Resumable reading of a drawing: a host that stops after every object gets the same output as
// one that never stops, and a saved reading position replays the same records.
#include <vector>

#include "instance.h"

namespace wpgtest {
namespace {

using wpgkit::Point;

class Resumption : public HostTest {};

constexpr char kMode[] = "39 263 4 {0:1}";

std::vector<Point> Points(int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) points.push_back({i * 20 - 12000, 3000 - i});
  return points;
}

// Segments of attributes, transforms and records passed over, each ending in an object. The
// long path makes the input span two buffer stretches. Every segment sets what its output
// depends on, except the brush, which travels with the saved data. What a read call starts
// afresh (the break-check flag, the transform block) is not looked at across segments: records
// that leave the flag as they find it come after one that switches it off, and only one segment
// writes the transform block.
WpgBuilder MixedDrawing() {
  const std::array<uint8_t, 3> colours[] = {{10, 20, 30}, {40, 50, 60}};
  const std::vector<uint8_t> pixels =
      wpgkit::EncodeRows(std::vector<std::vector<uint8_t>>{{0xAA}}, 1);
  WpgBuilder b;
  b.ColourMap(0, colours).FillAttributes(5, 1).LineAttributes(1, 0, 10).Line(1, 2, 3, 4);
  b.Rectangle(10, 20, 30, 40);
  b.Path(6, Points(1200));
  b.Record(46, Bytes{}.u16(0x02).i16(0).i16(100).i16(0).i16(0).i16(-50).i16(0));
  b.Ellipse(500, 600, 50, 60, 30);
  b.FillAttributes(0, 1).LineAttributes(2, 1, 5).Record(36, Bytes{}.u16(0x4000).u16(7));
  b.Path(8, Points(5));
  b.End().Record(47, Bytes{}.fill(6, 0)).CurvedPolyline(Points(3));
  b.LineAttributes(1, 1, 1).Bitmap20(0, 0, 100, 100, 8, 1, 1, pixels);
  b.ThreePoint({1, 2}, {3, 4}, {5, 6});
  b.Path(31, Points(130)).Record(3, Bytes{}.fill(20, 0xFF));
  b.FillAttributes(8, 0).Ellipse(300, 300, 100, 100, 0, -90, 90, 2);
  return b;
}

class SteppedRead {
 public:
  explicit SteppedRead(const std::vector<uint8_t>& input) : inst_(input) {
    EXPECT_EQ(inst_.Open(VW_ID_WPG_RECORDS), 0);
    EXPECT_EQ(inst_.Section(), 0);
    inst_.rec().Clear();
    inst_.rec().on_break = [](uint32_t code) { return code == VW_BREAK_OBJECT ? 1 : 0; };
  }

  SavedPoint Save() { return inst_.Save(); }
  void Restore(const SavedPoint& p) { inst_.Restore(p); }

  // One read call and its lines.
  Lines ReadOnce(int32_t& result) {
    result = inst_.Read();
    return inst_.TakeLines();
  }

 private:
  Instance inst_;
};

Lines Uninterrupted(const std::vector<uint8_t>& input) {
  Instance inst(input);
  EXPECT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  EXPECT_EQ(inst.Section(), 0);
  inst.rec().Clear();
  EXPECT_EQ(inst.Read(), -1);
  return inst.TakeLines();
}

TEST_F(Resumption, StoppingAfterEveryObjectChangesNothingButTheCallStarts) {
  const std::vector<uint8_t> input = DrawingInput(MixedDrawing());
  ASSERT_GT(input.size(), 4096u);
  const Lines whole = Uninterrupted(input);
  ASSERT_EQ(whole.front(), kMode);

  SteppedRead stepped(input);
  Lines joined{kMode};
  int32_t result = 0;
  int calls = 0;
  while (result != -1 && calls < 100) {
    ++calls;
    Lines lines = stepped.ReadOnce(result);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kMode) << "call " << calls;
    joined.insert(joined.end(), lines.begin() + 1, lines.end());
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(calls, 10);  // nine objects, then the call that meets the end of the input
  EXPECT_EQ(joined, whole);
}

TEST_F(Resumption, EachCallStartsWithTheBreakCheckOffAndAFreshTransformBlock) {
  // Where a drawing looks across a stop, the two runs differ as the call-local state says: a
  // record 47 after a line asks the host again only within the same call, and the rotation of
  // an ellipse carries the translation of an earlier record 46 only within the same call.
  WpgBuilder records;
  records.Record(46, Bytes{}.u16(0x02).i16(0).i16(100).i16(0).i16(0).i16(0).i16(0));
  records.Line(1, 2, 3, 4).Record(47, Bytes{}).Ellipse(50, 60, 10, 20, 30);
  const std::vector<uint8_t> input = DrawingInput(records);
  const std::string ellipse = "38 771 16 {0:40,1:40,2:60,3:80}";
  EXPECT_EQ(Uninterrupted(input),
            (Lines{kMode, "39 265 44 {0:1,1:4,4:100}", "38 773 16 {0:1,1:2,2:3,3:4}",
                   "39 265 44 {0:1,1:1,4:100}", "5 10 0", "5 10 0",
                   "39 265 44 {0:1,1:2,2:50,3:60,4:100,10:300}", ellipse,
                   "39 265 44 {0:1,1:1,2:50,3:60,4:100,10:300}", "5 10 0", "5 2 0"}));
  SteppedRead stepped(input);
  int32_t result = 0;
  EXPECT_EQ(stepped.ReadOnce(result),
            (Lines{kMode, "39 265 44 {0:1,1:4,4:100}", "38 773 16 {0:1,1:2,2:3,3:4}",
                   "39 265 44 {0:1,1:1,4:100}", "5 10 0"}));
  EXPECT_EQ(stepped.ReadOnce(result), (Lines{kMode, "39 265 44 {0:1,1:2,2:50,3:60,10:300}", ellipse,
                                             "39 265 44 {0:1,1:1,2:50,3:60,10:300}", "5 10 0"}));
  EXPECT_EQ(stepped.ReadOnce(result), (Lines{kMode, "5 2 0"}));
  EXPECT_EQ(result, -1);
}

TEST_F(Resumption, SavedPointsReplayTheSameRecords) {
  const std::vector<uint8_t> input = DrawingInput(MixedDrawing());
  SteppedRead stepped(input);
  std::vector<SavedPoint> points;
  std::vector<Lines> calls;
  int32_t result = 0;
  while (result != -1 && calls.size() < 100) {
    points.push_back(stepped.Save());
    calls.push_back(stepped.ReadOnce(result));
  }
  ASSERT_EQ(calls.size(), 10u);
  for (size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].position, points[i - 1].position);

  // From the end, back to every saved point in turn, latest first, then in reading order.
  std::vector<size_t> order;
  for (size_t i = points.size(); i-- > 0;) order.push_back(i);
  for (size_t i = 0; i < points.size(); ++i) order.push_back(i);
  for (size_t k : order) {
    SCOPED_TRACE(k);
    stepped.Restore(points[k]);
    EXPECT_EQ(stepped.ReadOnce(result), calls[k]);
    EXPECT_EQ(result, k + 1 == calls.size() ? -1 : 0);
    // The call after the replayed one goes on as the first run did.
    if (k + 1 < calls.size()) {
      EXPECT_EQ(stepped.ReadOnce(result), calls[k + 1]);
    }
  }
}

}  // namespace
}  // namespace wpgtest
