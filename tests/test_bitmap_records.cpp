// Bitmap records in drawings: the four embedded-object calls with their blocks, the offset and
// length of the range the host reads back, a colour map that follows a bitmap, the break-check
// flag, and records 21 and 22.
#include <cstring>

#include "instance.h"

namespace wpgtest {
namespace {

class BitmapRecords : public HostTest {};

constexpr uint32_t kFirstRecord = 8;    // after the start record of DrawingInput
constexpr char kCode[] = "2684944384";  // 0xa0090000

// {i:v,...} of the non-zero values, in index order.
std::string Payload(std::initializer_list<std::pair<int, int64_t>> fields) {
  std::string s = "{";
  for (const auto& [i, v] : fields) {
    if (v == 0) continue;
    if (s.size() > 1) s += ",";
    s += std::to_string(i) + ":" + std::to_string(v);
  }
  return s + "}";
}

struct Embed {
  uint32_t offset;
  uint32_t length;
  int32_t x, y, width, height;
};

Lines EmbedLines(const Embed& e) {
  const std::string off = std::to_string(e.offset);
  return {std::string("49 ") + kCode + " " + off + " 0",
          "44 " + Payload({{0, 1208},
                           {2, 1},
                           {3, 5010},
                           {4, e.height},
                           {5, e.width},
                           {12, e.height},
                           {13, e.width},
                           {39, 4},
                           {168, e.offset},
                           {169, e.length}}),
          std::string("50 ") + kCode + " " + off,
          "75 0 " + off + " " +
              Payload({{0, 1}, {1, 2}, {2, e.x}, {3, e.y}, {19, e.width}, {20, e.height}})};
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Lines kReadStart{"39 263 4 {0:1}"};
const Lines kEnd{"5 2 0"};

// Pixel data of a few bytes; the drawing never decodes it.
const std::vector<uint8_t> kPixels{0x84, 0x11, 0x00, 0x01};

TEST_F(BitmapRecords, PlacedBitmapGoesFromItsLowerLeftCorner) {
  struct Case {
    int16_t x1, y1, x2, y2;
    int32_t x, y, width, height;
  };
  const Case cases[] = {{100, 200, 500, 800, 100, 800, 400, 600},
                        {-100, 50, -300, -20, -100, -20, -200, -70},
                        {-32768, -32768, 32767, 32767, -32768, 32767, 65535, 65535}};
  for (const Case& c : cases) {
    WpgBuilder records;
    records.Bitmap20(c.x1, c.y1, c.x2, c.y2, 8, 2, 8, kPixels);
    const uint32_t length = 1 + 1 + 20 + static_cast<uint32_t>(kPixels.size());
    EXPECT_EQ(
        DrawingLines(records),
        Join({kReadStart, EmbedLines({kFirstRecord, length, c.x, c.y, c.width, c.height}), kEnd}));
  }
}

TEST_F(BitmapRecords, UnplacedBitmapCoversTheWholeDrawing) {
  WpgBuilder records;
  records.Bitmap11(8, 2, 8, kPixels);
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  ASSERT_EQ(inst.Section(), 0);  // 4800 by 3600, from the start record of DrawingInput
  EXPECT_EQ(inst.proc()->vector_header.width, 4800u);
  inst.rec().Clear();
  inst.ReadDrawingToEnd();
  const uint32_t length = 1 + 1 + 10 + static_cast<uint32_t>(kPixels.size());
  EXPECT_EQ(inst.TakeLines(),
            Join({kReadStart, EmbedLines({kFirstRecord, length, 0, 3600, 4800, 3600}), kEnd}));
}

TEST_F(BitmapRecords, OffsetAndLengthDescribeTheRecordAsFramed) {
  for (LengthForm form : {LengthForm::kByte, LengthForm::kWord, LengthForm::kLong}) {
    WpgBuilder records;
    const Bytes body =
        Bytes{}.u16(0).i16(0).i16(0).i16(10).i16(10).u16(4).u16(1).u16(8).u16(75).u16(75).fill(
            30, 0x55);
    records.Record(20, body, form);
    records.Record(20, body);  // the second starts where the first ends
    const uint32_t field = form == LengthForm::kByte ? 1 : form == LengthForm::kWord ? 3 : 5;
    const uint32_t first = 1 + field + 50;
    EXPECT_EQ(DrawingLines(records),
              Join({kReadStart, EmbedLines({kFirstRecord, first, 0, 10, 10, 10}),
                    EmbedLines({kFirstRecord + first, 52, 0, 10, 10, 10}), kEnd}));
  }
}

TEST_F(BitmapRecords, FollowingColourMapJoinsTheRangeAndIsPassedOver) {
  // The bitmap's type byte at 1000, a 1-byte length field and a 200-byte body; then a colour
  // map with a 3-byte length field and a 300-byte body.
  WpgBuilder records;
  records.Record(3, Bytes{}.fill(1000 - kFirstRecord - 4, 0));
  records.Bitmap20(0, 0, 10, 10, 8, 2, 8, std::vector<uint8_t>(180, 0x42));
  Bytes map = Bytes{}.u16(0).u16(98);
  for (int i = 0; i < 98; ++i) map.u8(255).u8(255).u8(0);
  map.fill(2, 0);
  records.Record(14, map, LengthForm::kWord);
  records.Bitmap20(0, 0, 10, 10, 8, 2, 8, kPixels);
  EXPECT_EQ(DrawingLines(records), Join({kReadStart, EmbedLines({1000, 506, 0, 10, 10, 10}),
                                         EmbedLines({1506, 26, 0, 10, 10, 10}), kEnd}));
  // The colour map is the bitmap's, not the drawing's.
  EXPECT_EQ(std::memcmp(WpgConst, InitialPalette(), sizeof WpgConst), 0);
}

TEST_F(BitmapRecords, ColourMapLeftInTheInstanceIsNotApplied) {
  WpgBuilder records;
  const std::array<uint8_t, 3> yellow{255, 255, 0};
  records.Bitmap11(8, 2, 8, kPixels).ColourMap(1, std::span(&yellow, 1));
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.ReadDrawingToEnd();
  EXPECT_EQ(std::memcmp(inst.proc()->palette, InitialPalette(), 768), 0);
  ASSERT_EQ(inst.rec().embeds().size(), 1u);
  EXPECT_EQ(inst.rec().embeds()[0].length, 16u + 1 + 1 + 7);
}

TEST_F(BitmapRecords, BitmapShorterThanItsHeaderWordsEndsAtItsOwnEnd) {
  // The input ends inside the header words of the last record. Its end is found from where its
  // body began: a seek counted from the reader's position past the end would land on the last
  // pixel byte below, which reads as a record type, and the loop would come back here forever.
  const std::vector<uint8_t> pixels{0x84, 0x11, 0x00, 20};
  WpgBuilder records;
  records.RecordWithLength(20, 4, Bytes{}.u16(0).i16(1));
  records.Bitmap20(100, 200, 500, 800, 8, 2, 8, pixels);
  records.RecordWithLength(11, 0, Bytes{});  // the input ends inside its header words
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.rec().Clear();
  inst.ReadDrawingToEnd();
  const std::vector<VwEmbedInfo>& embeds = inst.rec().embeds();
  ASSERT_EQ(embeds.size(), 3u);
  EXPECT_EQ(embeds[0].offset, kFirstRecord);
  EXPECT_EQ(embeds[0].length, 6u);
  const uint32_t second = kFirstRecord + 6;
  const uint32_t second_length = 1 + 1 + 20 + static_cast<uint32_t>(pixels.size());
  const Lines lines = inst.TakeLines();
  const Lines second_lines = EmbedLines({second, second_length, 100, 800, 400, 600});
  EXPECT_EQ(Lines(lines.begin() + 5, lines.begin() + 9), second_lines);
  EXPECT_EQ(embeds[2].offset, second + second_length);
  EXPECT_EQ(embeds[2].length, 2u);
  EXPECT_EQ(lines.back(), "5 2 0");
}

// The trace without items of routine 38, which belong to the shapes, not to this test.
Lines WithoutDrawItems(Lines lines) {
  std::erase_if(lines, [](const std::string& l) { return l.starts_with("38 "); });
  return lines;
}

TEST_F(BitmapRecords, BreakCheckFollowsABitmapExactlyWhenItFollowedTheRecordBefore) {
  WpgBuilder records;
  records.Bitmap20(0, 0, 10, 10, 8, 2, 8, kPixels);  // at 8, first in the call: no check
  records.Line(0, 0, 10, 10);                        // at 34: check
  records.Bitmap20(0, 0, 10, 10, 8, 2, 8, kPixels);  // at 44: check, as after the line
  records.Record(21, Bytes{}.fill(12, 0));           // at 70: flag off
  records.Bitmap20(0, 0, 10, 10, 8, 2, 8, kPixels);  // at 84: no check
  const Lines check{"5 10 0"};
  EXPECT_EQ(WithoutDrawItems(DrawingLines(records)),
            Join({kReadStart, EmbedLines({8, 26, 0, 10, 10, 10}), check,
                  EmbedLines({44, 26, 0, 10, 10, 10}), check, EmbedLines({84, 26, 0, 10, 10, 10}),
                  kEnd}));
}

TEST_F(BitmapRecords, CompanionRecordsNeverMovePastTheirOwnEnd) {
  struct Case {
    uint8_t type;
    uint32_t length;
  };
  for (const Case& c :
       {Case{21, 40}, Case{22, 40}, Case{21, 12}, Case{22, 0}, Case{21, 5}, Case{22, 11}}) {
    SCOPED_TRACE(testing::Message() << int{c.type} << " of length " << c.length);
    WpgBuilder records;
    records.Record(c.type, Bytes{}.fill(c.length, 0x0B));
    records.Bitmap20(0, 0, 10, 10, 8, 2, 8, kPixels);
    const uint32_t bitmap_at = kFirstRecord + 2 + c.length;
    const uint32_t length = 1 + 1 + 20 + static_cast<uint32_t>(kPixels.size());
    EXPECT_EQ(DrawingLines(records),
              Join({kReadStart, EmbedLines({bitmap_at, length, 0, 10, 10, 10}), kEnd}));
  }
}

TEST_F(BitmapRecords, PendingTransformIsRestoredAfterTheFourCalls) {
  WpgBuilder records;
  records.Record(46, Bytes{}.u16(0x02).i16(0).i16(100).i16(0).i16(0).i16(0).i16(0));  // 16 bytes
  records.Bitmap20(0, 0, 10, 10, 8, 2, 8, kPixels);
  const Lines lines = DrawingLines(records);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(lines[1].starts_with("39 265 44 "));
  EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 6),
            EmbedLines({kFirstRecord + 16, 26, 0, 10, 10, 10}));
  EXPECT_TRUE(lines[6].starts_with("39 265 44 "));
  EXPECT_NE(lines[6], lines[1]);  // the restore item
  EXPECT_EQ(lines[7], "5 2 0");
}

TEST_F(BitmapRecords, BitmapAtTheEndOfTheInputLeavesTheEndForTheLoop) {
  WpgBuilder records;
  records.Bitmap20(0, 0, 10, 10, 8, 2, 8, kPixels);
  const uint32_t length = 1 + 1 + 20 + static_cast<uint32_t>(kPixels.size());
  EXPECT_EQ(DrawingLines(records),
            Join({kReadStart, EmbedLines({kFirstRecord, length, 0, 10, 10, 10}), kEnd}));
}

}  // namespace
}  // namespace wpgtest
