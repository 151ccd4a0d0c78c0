// Transforms: record 46 and its flag groups, the restore item in the loop tail, record 47, the
// pending-transform counter across the records that follow, and fixed-point to packed ratios.
#include <string>

#include "instance.h"
#include "records.h"

namespace wpgtest {
namespace {

class Transforms : public HostTest {};

constexpr char kMode[] = "39 263 4 {0:1}";
constexpr char kBreak[] = "5 10 0";
constexpr char kEnd[] = "5 2 0";
constexpr char kLine[] = "38 773 16 {0:1,1:2,2:3,3:4}";

// A packed ratio: numerator in the high half, denominator in the low half.
constexpr uint32_t Ratio(int32_t numerator, uint32_t denominator) {
  return (static_cast<uint32_t>(numerator) << 16) | denominator;
}

// The fields of the transform block that a test sets; the rest stay 0.
struct Block {
  uint32_t flags = 0;
  int32_t centre_x = 0, centre_y = 0, translate_x = 0, translate_y = 0;
  uint32_t scale_x = 0, scale_y = 0, skew_1 = 0, skew_2 = 0;
  int32_t angle = 0;
};

std::string Item265(const Block& b) {
  VwTransform xf{1,         b.flags,   b.centre_x, b.centre_y, b.translate_x, b.translate_y,
                 b.scale_x, b.scale_y, b.skew_1,   b.skew_2,   b.angle};
  return "39 265 44 " + wpgkit::FormatPayload(&xf, sizeof xf);
}

// The same block with flags 1: the restore item that closes it.
std::string Restore(Block b) {
  b.flags = VW_XF_RESTORE;
  return Item265(b);
}

TEST_F(Transforms, FixedToRatioWorkedValues) {
  struct Case {
    const char* name;
    uint16_t integer_part;
    uint16_t fraction;
    uint32_t ratio;
  };
  const Case cases[] = {
      {"1.5", 1, 32768, 0x05DC03E8},
      {"-1.5", 0xFFFE, 32768, 0xFA2403E8},
      {"-2.0", 0xFFFE, 0, 0xFFFE0001},
      {"0.5", 0, 32768, Ratio(500, 1000)},
      {"0", 0, 0, Ratio(0, 1000)},
      {"1.0", 1, 0, Ratio(1000, 1000)},
      {"100.25", 100, 16384, Ratio(2005, 20)},
      {"2000.75 loses its fraction", 2000, 49152, Ratio(2000, 1)},
      {"fraction over 65535 reaches a whole unit", 0, 65535, Ratio(1000, 1000)},
      {"31 is the last whole part in thousandths", 31, 65535, Ratio(32000, 1000)},
      {"32 goes to twentieths", 32, 0, Ratio(640, 20)},
      {"1599 is the last in twentieths", 1599, 65535, Ratio(32000, 20)},
      {"1600 goes to units", 1600, 65535, Ratio(1601, 1)},
      {"-32768", 0x8000, 0, Ratio(-32768, 1)},
      {"-31.5 keeps thousandths", static_cast<uint16_t>(-32), 32768, Ratio(-31500, 1000)},
      {"-32.5 goes to twentieths", static_cast<uint16_t>(-33), 32768, Ratio(-650, 20)},
      {"-1600.5 goes to units", static_cast<uint16_t>(-1601), 32768, Ratio(-1600, 1)},
      {"just above -1", 0xFFFF, 1, Ratio(-1000, 1000)},
      {"just below 0", 0xFFFF, 65535, Ratio(0, 1000)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WpgFixedToRatio(c.integer_part, c.fraction), c.ratio) << c.name;
  }
}

struct GroupCase {
  const char* name;
  Bytes body;  // exactly the bytes the flags ask for
  Block block;
};

TEST_F(Transforms, RecordFlagGroups) {
  // Each record carries four bytes more than its flags ask for; a line follows. Only when the
  // handler's consumed count matches what it read are those bytes skipped and the line read.
  GroupCase cases[] = {
      {"no groups: identity", Bytes{}.u16(0), {}},
      {"high flag bits are ignored", Bytes{}.u16(0xFFE0), {}},
      {"scale of 1.0 and 2.0",
       Bytes{}.u16(0x08).fixed(1.0).fixed(2.0),
       {.flags = 0x20, .scale_y = 0x07D003E8}},
      {"scale just above 1.0 is applied",
       Bytes{}.u16(0x08).u16(1).u16(1).fixed(-1.5),
       {.flags = 0x30, .scale_x = Ratio(1000, 1000), .scale_y = 0xFA2403E8}},
      {"skew of -2.0 and 0",
       Bytes{}.u16(0x04).fixed(-2.0).fixed(0),
       {.flags = 0x40, .skew_1 = Ratio(-2, 1)}},
      {"skew of a fraction alone",
       Bytes{}.u16(0x04).fixed(0).fixed(0.5),
       {.flags = 0x80, .skew_2 = Ratio(500, 1000)}},
      {"translation takes the middle words",
       Bytes{}.u16(0x02).i16(7).i16(100).i16(8).i16(9).i16(-50).i16(10),
       {.flags = 0x0C, .translate_x = 100, .translate_y = -50}},
      {"zero translation sets no flag",
       Bytes{}.u16(0x02).i16(7).i16(0).i16(8).i16(9).i16(5).i16(1),
       {.flags = 0x08, .translate_y = 5}},
      {"four unused words", Bytes{}.u16(0x01).u16(1).u16(2).u16(3).u16(4), {}},
      {"rotation reads scale and skew",
       Bytes{}.u16(0x10).i16(30).fixed(1.0).fixed(1.0).fixed(0).fixed(0),
       {.angle = 300}},
      {"rotation with its terms",
       Bytes{}.u16(0x10).i16(-45).fixed(1.5).fixed(1.0).fixed(0).fixed(0.5),
       {.flags = 0x90, .scale_x = 0x05DC03E8, .skew_2 = Ratio(500, 1000), .angle = -450}},
      {"every group",
       Bytes{}
           .u16(0x1F)
           .i16(90)
           .fixed(2.0)
           .fixed(3.0)
           .fixed(0.25)
           .fixed(-0.25)
           .i16(0)
           .i16(-1)
           .i16(0)
           .i16(0)
           .i16(32767)
           .i16(0)
           .u32(0xFFFFFFFF)
           .u32(0xFFFFFFFF),
       {.flags = 0xFC,
        .translate_x = -1,
        .translate_y = 32767,
        .scale_x = Ratio(2000, 1000),
        .scale_y = Ratio(3000, 1000),
        .skew_1 = Ratio(250, 1000),
        .skew_2 = Ratio(-250, 1000),
        .angle = 900}},
  };
  for (GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    WpgBuilder records;
    records.Record(46, Bytes{}.raw(c.body).fill(4, 0xFF)).Line(1, 2, 3, 4);
    EXPECT_EQ(DrawingLines(records),
              (Lines{kMode, Item265(c.block), kLine, Restore(c.block), kBreak, kEnd}));
  }
}

TEST_F(Transforms, ShortRecordReadsOnButTheNextRecordStartsAtItsEnd) {
  // Flags 0x02 ask for 12 more bytes in a record of 2: the handler reads the line record's
  // bytes (and 0xFF past the input) as the translation, and the loop then reads the line.
  WpgBuilder records;
  records.Record(46, Bytes{}.u16(0x02)).Line(1, 2, 3, 4);
  const Block b{.flags = 0x0C, .translate_x = 1, .translate_y = 4};
  EXPECT_EQ(DrawingLines(records), (Lines{kMode, Item265(b), kLine, Restore(b), kBreak, kEnd}));
}

TEST_F(Transforms, CounterAcrossTheRecordsThatFollow) {
  const Block shift{.flags = 0x04, .translate_x = 100};
  const Bytes shift_body = Bytes{}.u16(0x02).i16(0).i16(100).i16(0).i16(0).i16(0).i16(0);
  const Block grow{.flags = 0x10, .scale_x = Ratio(2000, 1000)};
  const Bytes grow_body = Bytes{}.u16(0x08).fixed(2.0).fixed(1.0);
  struct Case {
    const char* name;
    WpgBuilder records;
    Lines lines;
  };
  Block rotated = shift;  // the ellipse's rotation is written over the record-46 block
  rotated.flags = VW_XF_ROTATE;
  rotated.centre_x = 50;
  rotated.centre_y = 60;
  rotated.angle = 300;
  Block grown_after_shift = grow;
  grown_after_shift.translate_x = 100;
  Case cases[] = {
      {"46 then 46: the second replaces the first, one restore",
       WpgBuilder{}.Record(46, shift_body).Record(46, grow_body).Line(1, 2, 3, 4),
       {kMode, Item265(shift), Item265(grown_after_shift), kLine, Restore(grown_after_shift),
        kBreak, kEnd}},
      {"46 then a rotated ellipse: one restore after the ellipse",
       WpgBuilder{}.Record(46, shift_body).Ellipse(50, 60, 10, 20, 30),
       {kMode, Item265(shift), Item265(rotated), "38 771 16 {0:40,1:40,2:60,3:80}",
        Restore(rotated), kBreak, kEnd}},
      {"46 then 47: restored in the tail of 47, no break check",
       WpgBuilder{}.Record(46, shift_body).Record(47, Bytes{}.fill(6, 0xFF)).Line(1, 2, 3, 4),
       {kMode, Item265(shift), Restore(shift), kLine, kBreak, kEnd}},
      {"46 then a record not handled: restored in its tail",
       WpgBuilder{}.Record(46, shift_body).Record(3, Bytes{}.fill(6, 0xFF)),
       {kMode, Item265(shift), Restore(shift), kEnd}},
      {"46 then 16: the end report, then the restore",
       WpgBuilder{}.Record(46, shift_body).End().Line(1, 2, 3, 4),
       {kMode, Item265(shift), kEnd, Restore(shift), kLine, kBreak, kEnd}},
      {"46 then the end of input: no restore",
       WpgBuilder{}.Record(46, shift_body),
       {kMode, Item265(shift), kEnd}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DrawingLines(c.records), c.lines);
  }
}

TEST_F(Transforms, UnrotatedEllipseStillWritesTheAngle) {
  // Record 46 rotates by 30 degrees; the ellipse after it has rotation 0, sends no transform of
  // its own, but sets the angle that the restore item then carries.
  WpgBuilder records;
  records.Record(46, Bytes{}.u16(0x10).i16(30).fixed(1.0).fixed(1.0).fixed(0).fixed(0));
  records.Ellipse(50, 60, 10, 20);
  EXPECT_EQ(DrawingLines(records),
            (Lines{kMode, Item265({.angle = 300}), "38 771 16 {0:40,1:40,2:60,3:80}", Restore({}),
                   kBreak, kEnd}));
}

TEST_F(Transforms, EveryReadCallStartsWithAFreshBlock) {
  // The first call ends at the break check after a translated line; the second call's
  // identity transform carries none of it. After a record 46 cut off by the end of input the
  // next call owes no restore item.
  WpgBuilder records;
  records.Record(46, Bytes{}.u16(0x02).i16(0).i16(100).i16(0).i16(0).i16(-50).i16(0));
  records.Line(1, 2, 3, 4).Record(46, Bytes{}.u16(0)).Line(1, 2, 3, 4).Record(46, Bytes{}.u16(0));
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.rec().Clear();
  inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_OBJECT ? 1 : 0; };
  const Block shift{.flags = 0x0C, .translate_x = 100, .translate_y = -50};
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{kMode, Item265(shift), kLine, Restore(shift), kBreak}));
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{kMode, Item265({}), kLine, Restore({}), kBreak}));
  EXPECT_EQ(inst.Read(), -1);
  EXPECT_EQ(inst.TakeLines(), (Lines{kMode, Item265({}), kEnd}));
  EXPECT_EQ(inst.Read(), -1);
  EXPECT_EQ(inst.TakeLines(), (Lines{kMode, kEnd}));
}

}  // namespace
}  // namespace wpgtest
