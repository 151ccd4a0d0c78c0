// The drawing record loop: framing, skipping, break checks, end of drawing and of input.
#include <algorithm>
#include <string>

#include "instance.h"

namespace wpgtest {
namespace {

class DrawingLoop : public HostTest {};

constexpr char kMode[] = "39 263 4 {0:1}";
constexpr char kBreak[] = "5 10 0";
constexpr char kEnd[] = "5 2 0";
constexpr char kLine[] = "38 773 16 {0:1,1:2,2:3,3:4}";

// An instance over a drawing (id 5001) after its section call, with the recorder cleared.
struct Drawing {
  explicit Drawing(const WpgBuilder& records) : input(DrawingInput(records)), inst(input) {
    EXPECT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
    EXPECT_EQ(inst.Section(), 0);
    inst.rec().Clear();
  }
  std::vector<uint8_t> input;
  Instance inst;
};

size_t BreakChecks(const Lines& lines) {
  return std::count(lines.begin(), lines.end(), kBreak);
}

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
  EXPECT_EQ(DrawingLines(records), (Lines{"39 263 4 {0:1}", "5 2 0", "5 2 0", "5 2 0"}));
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

TEST_F(DrawingLoop, EveryReadCallStartsWithItem263) {
  WpgBuilder records;
  records.Line(1, 2, 3, 4).FillAttributes(1, 0).Line(1, 2, 3, 4).Line(1, 2, 3, 4);
  Drawing d(records);
  d.inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_OBJECT ? 1 : 0; };
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    EXPECT_EQ(d.inst.Read(), 0);
    const Lines lines = d.inst.TakeLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), kMode);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kMode), 1);
    EXPECT_EQ(lines[lines.size() - 2], kLine);
    EXPECT_EQ(lines.back(), kBreak);
  }
  EXPECT_EQ(d.inst.Read(), -1);
  EXPECT_EQ(d.inst.TakeLines(), (Lines{kMode, kEnd}));
}

// Bodies that each record's handler reads whole; the types are grouped by what their handler
// does with the break-check flag.
struct Sample {
  std::string name;
  WpgBuilder record;
};

std::vector<Sample> BreakOnSamples() {
  const wpgkit::Point two[] = {{1, 2}, {3, 4}};
  std::vector<Sample> s;
  s.push_back({"5 line", WpgBuilder{}.Line(1, 2, 3, 4)});
  s.push_back({"6 polyline", WpgBuilder{}.Path(6, two)});
  s.push_back({"7 rectangle", WpgBuilder{}.Rectangle(1, 2, 3, 4)});
  s.push_back({"8 polygon", WpgBuilder{}.Path(8, two)});
  s.push_back({"9 ellipse", WpgBuilder{}.Ellipse(10, 10, 5, 5)});
  s.push_back({"19 curved polyline", WpgBuilder{}.CurvedPolyline(two)});
  s.push_back({"31 path of kind 4", WpgBuilder{}.Path(31, two)});
  s.push_back({"32 three-point item", WpgBuilder{}.ThreePoint({1, 2}, {3, 4}, {5, 6})});
  s.push_back({"12 text", WpgBuilder{}.Text(10, 20, {})});
  s.push_back({"24 text with size", WpgBuilder{}.Record(24, Bytes{}.u32(0).fill(17, 0))});
  return s;
}

std::vector<Sample> BreakOffSamples() {
  const std::array<uint8_t, 3> entry[] = {{0, 0, 0}};
  std::vector<Sample> s;
  s.push_back({"1 fill attributes", WpgBuilder{}.FillAttributes(1, 0)});
  s.push_back({"2 line attributes", WpgBuilder{}.LineAttributes(1, 0, 10)});
  s.push_back({"13 text attributes", WpgBuilder{}.TextAttributes(10, 20, 0, 0, 0)});
  s.push_back({"14 colour map", WpgBuilder{}.ColourMap(0, entry)});
  s.push_back({"16 end of drawing", WpgBuilder{}.End()});
  s.push_back({"21 passed over", WpgBuilder{}.Record(21, Bytes{}.fill(12, 0))});
  s.push_back({"22 passed over", WpgBuilder{}.Record(22, Bytes{}.fill(12, 0))});
  s.push_back({"46 transform", WpgBuilder{}.Record(46, Bytes{}.u16(0))});
  // The types not handled at the edges of the handled ones, and the highest below the end of
  // the input; 15 and 25 are read by the section header alone.
  for (uint8_t type : {0, 3, 4, 10, 15, 17, 18, 23, 25, 30, 33, 35, 37, 45, 48, 254}) {
    s.push_back(
        {"not handled: " + std::to_string(type), WpgBuilder{}.Record(type, Bytes{}.fill(3, 7))});
  }
  return s;
}

std::vector<Sample> BreakUnchangedSamples() {
  const std::vector<uint8_t> pixels =
      wpgkit::EncodeRows(std::vector<std::vector<uint8_t>>{{0x80}}, 1);
  std::vector<Sample> s;
  s.push_back({"11 bitmap", WpgBuilder{}.Bitmap11(1, 1, 1, pixels)});
  s.push_back({"20 bitmap", WpgBuilder{}.Bitmap20(0, 0, 10, 10, 1, 1, 1, pixels)});
  s.push_back({"36 extended attributes", WpgBuilder{}.Record(36, Bytes{}.u16(0))});
  s.push_back({"47 passed over", WpgBuilder{}.Record(47, Bytes{}.fill(4, 0))});
  return s;
}

// Text records that their handler passes over leave the flag alone as well.
std::vector<Sample> PassedOverTextSamples() {
  std::vector<Sample> s;
  s.push_back({"12 text of length 0", WpgBuilder{}.Record(12, Bytes{})});
  s.push_back({"24 text not translated", WpgBuilder{}.Record(24, Bytes{}.u32(1).fill(17, 0))});
  return s;
}

// Break checks in a read of the record alone, and of a line followed by the record: on gives
// (1, 2), off (0, 1), unchanged (0, 2), since a read call starts with the flag off.
void ExpectBreakChecks(const std::vector<Sample>& samples, size_t alone, size_t after_line) {
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    EXPECT_EQ(BreakChecks(DrawingLines(sample.record)), alone);
    WpgBuilder records;
    records.Line(1, 2, 3, 4).Raw(Bytes{}.raw(std::span(sample.record.bytes())));
    EXPECT_EQ(BreakChecks(DrawingLines(records)), after_line);
  }
}

TEST_F(DrawingLoop, ObjectsSwitchTheBreakCheckOn) {
  ExpectBreakChecks(BreakOnSamples(), 1, 2);
}

TEST_F(DrawingLoop, AttributesAndRecordsNotHandledSwitchItOff) {
  ExpectBreakChecks(BreakOffSamples(), 0, 1);
}

TEST_F(DrawingLoop, SomeRecordsLeaveTheBreakCheckAsTheyFindIt) {
  ExpectBreakChecks(BreakUnchangedSamples(), 0, 2);
  WpgBuilder records;
  records.Line(1, 2, 3, 4).Record(36, Bytes{}.u16(0)).Record(47, Bytes{});
  EXPECT_EQ(DrawingLines(records), (Lines{kMode, kLine, kBreak, kBreak, kBreak, kEnd}));
}

TEST_F(DrawingLoop, TextPassedOverLeavesTheBreakCheckAsItFindsIt) {
  ExpectBreakChecks(PassedOverTextSamples(), 0, 2);
}

TEST_F(DrawingLoop, BreakAnswerCountsByItsLow16BitsSigned) {
  struct Case {
    int32_t answer;
    bool stops;
  };
  const Case cases[] = {{0, false},     {0x10000, false}, {static_cast<int32_t>(0xFFFF0000), false},
                        {1, true},      {-1, true},       {0x8000, true},
                        {0x20001, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // At the break check after an object.
    {
      WpgBuilder records;
      records.Line(1, 2, 3, 4).Line(1, 2, 3, 4);
      Drawing d(records);
      d.inst.rec().on_break = [&](uint32_t code) { return code == VW_BREAK_OBJECT ? c.answer : 0; };
      if (c.stops) {
        EXPECT_EQ(d.inst.Read(), 0);
        EXPECT_EQ(d.inst.TakeLines(), (Lines{kMode, kLine, kBreak}));
      } else {
        EXPECT_EQ(d.inst.Read(), -1);
        EXPECT_EQ(d.inst.TakeLines(), (Lines{kMode, kLine, kBreak, kLine, kBreak, kEnd}));
      }
    }
    // At the end-of-drawing record.
    {
      WpgBuilder records;
      records.End().Line(1, 2, 3, 4);
      Drawing d(records);
      d.inst.rec().on_break = [&](uint32_t code) {
        return code == VW_BREAK_SECTION_END ? c.answer : 0;
      };
      if (c.stops) {
        EXPECT_EQ(d.inst.Read(), 0);
        EXPECT_EQ(d.inst.TakeLines(), (Lines{kMode, kEnd}));
      } else {
        EXPECT_EQ(d.inst.Read(), -1);
        EXPECT_EQ(d.inst.TakeLines(), (Lines{kMode, kEnd, kLine, kBreak, kEnd}));
      }
    }
  }
}

TEST_F(DrawingLoop, EndOfInputIgnoresTheBreakAnswer) {
  Drawing d(WpgBuilder{}.Line(1, 2, 3, 4));
  d.inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_SECTION_END ? 1 : 0; };
  EXPECT_EQ(d.inst.Read(), -1);
  EXPECT_EQ(d.inst.TakeLines(), (Lines{kMode, kLine, kBreak, kEnd}));
  EXPECT_EQ(d.inst.Read(), -1);
  EXPECT_EQ(d.inst.TakeLines(), (Lines{kMode, kEnd}));
}

TEST_F(DrawingLoop, TailSkipsWhatTheHandlerLeftInEveryLengthForm) {
  // A line with four bytes beyond its eight: read whole, the rest skipped, the next line read.
  for (LengthForm form : {LengthForm::kByte, LengthForm::kWord, LengthForm::kLong}) {
    SCOPED_TRACE(static_cast<int>(form));
    WpgBuilder records;
    records.Record(5, Bytes{}.i16(1).i16(2).i16(3).i16(4).fill(4, 0xFF), form).Line(1, 2, 3, 4);
    records.Record(3, Bytes{}.fill(200, 0xFF), form).Line(1, 2, 3, 4);
    EXPECT_EQ(DrawingLines(records),
              (Lines{kMode, kLine, kBreak, kLine, kBreak, kLine, kBreak, kEnd}));
  }
}

TEST_F(DrawingLoop, LengthsBeyondTheInputEndTheDrawing) {
  for (uint32_t length : {300u, 32767u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(length);
    WpgBuilder records;
    records.RecordWithLength(5, length, Bytes{}.i16(1).i16(2).i16(3).i16(4)).Line(1, 2, 3, 4);
    EXPECT_EQ(DrawingLines(records), (Lines{kMode, kLine, kBreak, kEnd}));
    WpgBuilder skipped;
    skipped.RecordWithLength(200, length, Bytes{}).Line(1, 2, 3, 4);
    EXPECT_EQ(DrawingLines(skipped), (Lines{kMode, kEnd}));
  }
}

// Records whose handler reads past the record's end: a text code or a count that reaches
// beyond it, or a negative count. The next record starts where the overrunning one ends, so the
// records after it come out as if it had ended cleanly.
struct Overrun {
  const char* name;
  uint8_t type;
  Bytes body;
};

std::vector<Overrun> Overruns() {
  const Bytes two_points = Bytes{}.i16(5).i16(6).i16(7).i16(8);
  const Bytes text_24_head = Bytes{}.u32(0).u16(0);
  const Bytes text_24_tail = Bytes{}.i16(5).u16(6).u32(0).u16(0).i16(100).u8(0);
  std::vector<Overrun> r;
  // 0xC2 is a code of 11 bytes and 0xD1 one that gives its own length: read whole, past the end.
  r.push_back({"12, last code of 11 bytes", 12, Bytes{}.u16(3).i16(1).i16(2).text("ab").u8(0xC2)});
  r.push_back({"12, last code with its own length", 12,
               Bytes{}.u16(4).i16(1).i16(2).u8(0xD1).u8(0x05).u8(40).u8(0)});
  r.push_back({"24, last code of 11 bytes", 24,
               Bytes{}.raw(text_24_head).u16(2).raw(text_24_tail).text("a").u8(0xC2)});
  r.push_back({"12, count beyond the record", 12, Bytes{}.u16(40).i16(1).i16(2).text("ab")});
  r.push_back({"24, count beyond the record", 24,
               Bytes{}.raw(text_24_head).u16(40).raw(text_24_tail).text("ab")});
  for (uint8_t type : {6, 8, 31}) {
    r.push_back({"negative count", type, Bytes{}.u16(0xFFFE).raw(two_points)});
    r.push_back({"count beyond the record", type, Bytes{}.u16(9).raw(two_points)});
  }
  r.push_back({"19, negative count", 19, Bytes{}.u32(0).u16(0x8001).raw(two_points)});
  r.push_back({"19, count beyond the record", 19, Bytes{}.u32(0).u16(9).raw(two_points)});
  r.push_back({"colour map beyond the record", 14, Bytes{}.u16(0).u16(6).fill(3, 1)});
  r.push_back({"extended attributes beyond the record", 36, Bytes{}.u16(0x58FC).u16(1)});
  return r;
}

TEST_F(DrawingLoop, NextRecordStartsWhereAnOverrunningRecordEnds) {
  WpgBuilder after;
  after.Line(1, 2, 3, 4).Rectangle(10, 20, 30, 40).End().Line(1, 2, 3, 4);
  Lines after_lines = DrawingLines(after);
  after_lines.erase(after_lines.begin());  // its item 263
  for (const Overrun& o : Overruns()) {
    for (LengthForm form : {LengthForm::kAuto, LengthForm::kLong}) {
      SCOPED_TRACE(testing::Message()
                   << o.name << " (" << int{o.type} << "), length form " << static_cast<int>(form));
      WpgBuilder records;
      records.Record(o.type, o.body, form).Raw(Bytes{}.raw(std::span(after.bytes())));
      const Lines lines = DrawingLines(records);
      ASSERT_GT(lines.size(), after_lines.size());
      EXPECT_TRUE(std::equal(after_lines.rbegin(), after_lines.rend(), lines.rbegin()));
      // The overrunning record's own output ends before the line that follows it.
      const size_t own = lines.size() - after_lines.size();
      EXPECT_EQ(std::count(lines.begin(), lines.begin() + own, kLine), 0);
    }
  }
}

TEST_F(DrawingLoop, OverrunAtTheEndOfTheInputEndsTheDrawing) {
  // The record's end lies past the input: the reader stands past it and the drawing ends.
  for (const Overrun& o : Overruns()) {
    SCOPED_TRACE(testing::Message() << o.name << " (" << int{o.type} << ")");
    WpgBuilder records;
    records.Line(1, 2, 3, 4).Record(o.type, o.body);
    const std::vector<uint8_t> input = DrawingInput(records);
    Instance inst(input);
    ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
    inst.Section();
    inst.rec().Clear();
    EXPECT_EQ(inst.Read(), -1);
    const Lines lines = inst.TakeLines();
    EXPECT_EQ(lines.back(), kEnd);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kEnd), 1);
    EXPECT_EQ(inst.Read(), -1);
    EXPECT_EQ(inst.TakeLines(), (Lines{kMode, kEnd}));
  }
}

}  // namespace
}  // namespace wpgtest
