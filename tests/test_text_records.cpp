// The text records of a drawing: 12 (text at a point), 13 (text attributes) and 24 (text with
// size), their payloads, call orders, consumed counts and break checks.
#include <initializer_list>
#include <string>

#include "instance.h"

namespace wpgtest {
namespace {

// Builds small drawings with WpgBuilder, reads them through DrawingLines and compares the
// resulting calls, one string per call, with an expected list. The lists are joined from the
// constants below, TextRun and Concat, so the order of calls is checked as strictly as their
// content. Payloads are index:value pairs with zero fields left out, so an absent field asserts a
// 0. Two pieces of state cross record borders and are tested with sequences of records: whether a
// break check is due, and the base height that later runs start from.
const std::string kReadStart = "39 263 4 {0:1}";
const std::string kEndOfInput = "5 2 0";
const std::string kBreakCheck = "5 10 0";

// Record 24 with a character stream; `count` defaults to the stream's size.
constexpr int32_t kStreamSize = INT32_MIN;
struct TextWithSize {
  uint32_t leading = 0;
  int32_t x = 0;
  // Unsigned, unlike the y of record 12: 0xFFFF is reported as 65535 here, but as -1 there.
  uint16_t y = 0;
  int16_t height = 0;
  Bytes stream;
  // Held in 32 bits although the record stores 16, so that kStreamSize cannot collide with a count
  // a test wants to write, negative ones included.
  int32_t count = kStreamSize;

  // Writes 21 bytes and then the stream. The filler values 0x1111 to 0x4444 and 0x55 differ from
  // each other and from 0, so a reader that is one field off reports a recognisable wrong
  // position, count or height.
  Bytes Body() const {
    Bytes b;
    b.u32(leading).u16(0x1111).i16(count == kStreamSize ? static_cast<int32_t>(stream.size())
                                                        : count);
    b.i16(x).u16(y).u16(0x2222).u16(0x3333).u16(0x4444).i16(height).u8(0x55).raw(stream);
    return b;
  }
};

// The calls of one translated run: position, begin, the stream's calls, end, end-of-run code.
Lines TextRun(const std::string& position, const Lines& stream) {
  Lines lines{"38 786 16 " + position, "38 1024 0 {}"};
  // With an empty stream the begin, end and end-of-run lines remain; that is what a count of 0 or
  // below is expected to send.
  lines.insert(lines.end(), stream.begin(), stream.end());
  lines.insert(lines.end(), {"38 1025 0 {}", "2 14"});
  return lines;
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class TextRecords : public HostTest {};

// --- record 12 ---

TEST_F(TextRecords, TextRecordSendsPositionRunAndBreakCheck) {
  WpgBuilder records;
  records.Text(100, -200, Bytes{}.text("AB").span());
  EXPECT_EQ(DrawingLines(records), Concat({{kReadStart},
                                           TextRun("{0:100,1:-200,2:24,3:2}", {"1 65", "1 66"}),
                                           {kBreakCheck, kEndOfInput}}));
}

// An empty run is still a run: the position goes out with its count field absent, and the break
// check follows.
TEST_F(TextRecords, TextRecordWithCountZeroSendsAnEmptyRun) {
  WpgBuilder records;
  records.Text(0, 0, {});
  EXPECT_EQ(DrawingLines(records),
            Concat({{kReadStart}, TextRun("{2:24}", {}), {kBreakCheck, kEndOfInput}}));
}

// Both coordinates of record 12 are signed 16-bit values, so 0xFFFF must widen to -1 and not to
// 65535.
TEST_F(TextRecords, TextRecordSignExtendsY) {
  WpgBuilder records;
  records.Record(12, Bytes{}.u16(0).u16(0xFFFF).u16(0xFFFF));
  EXPECT_EQ(DrawingLines(records),
            Concat({{kReadStart}, TextRun("{0:-1,1:-1,2:24}", {}), {kBreakCheck, kEndOfInput}}));
}

// The count is 1 but three characters follow it. B and C must not be sent, and the D of the next
// record shows that reading resumes at the record's end and not straight after the run.
TEST_F(TextRecords, TextRecordBytesAfterTheRunAreSkipped) {
  WpgBuilder records;
  records.Record(12, Bytes{}.u16(1).u16(0).u16(0).text("ABC"));
  records.Text(0, 0, Bytes{}.text("D").span());
  EXPECT_EQ(DrawingLines(records), Concat({{kReadStart},
                                           TextRun("{2:24,3:1}", {"1 65"}),
                                           {kBreakCheck},
                                           TextRun("{2:24,3:1}", {"1 68"}),
                                           {kBreakCheck, kEndOfInput}}));
}

// A record 12 without a body sends no run and leaves the pending break check alone. After a text
// record the check is still due, hence two in a row; after text attributes it is not.
TEST_F(TextRecords, TextRecordOfLengthZeroLeavesTheBreakCheckAsItWas) {
  WpgBuilder after_text;
  after_text.Text(0, 0, {}).Record(12, Bytes{}).Text(0, 0, {});
  EXPECT_EQ(DrawingLines(after_text), Concat({{kReadStart},
                                              TextRun("{2:24}", {}),
                                              {kBreakCheck},
                                              {kBreakCheck},
                                              TextRun("{2:24}", {}),
                                              {kBreakCheck, kEndOfInput}}));

  WpgBuilder after_attributes;
  after_attributes.TextAttributes(0, 0, 0, 0, 0).Record(12, Bytes{});
  const Lines lines = DrawingLines(after_attributes);
  // Mode, colour, font, mode and end of input: a break check would make a sixth line. The
  // assertion also guards the indexing below.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "39 263 4 {0:1}");
  EXPECT_EQ(lines[4], kEndOfInput);
}

// A count with bit 15 set is an empty run; the loop skips the rest of the record.
TEST_F(TextRecords, NegativeCountIsAnEmptyRun) {
  WpgBuilder records;
  // 0x8000 is -32768 and 0xFFFF below is -1, the two ends of the negative range. The position 5, 6
  // is still reported, although A and B are not.
  records.Record(12, Bytes{}.u16(0x8000).u16(5).u16(6).text("AB"));
  records.Record(12, Bytes{}.u16(0xFFFF).u16(0).u16(0));
  records.Text(0, 0, Bytes{}.text("C").span());
  EXPECT_EQ(DrawingLines(records), Concat({{kReadStart},
                                           TextRun("{0:5,1:6,2:24}", {}),
                                           {kBreakCheck},
                                           TextRun("{2:24}", {}),
                                           {kBreakCheck},
                                           TextRun("{2:24,3:1}", {"1 67"}),
                                           {kBreakCheck, kEndOfInput}}));
}

// --- record 13 ---

struct TypefaceCase {
  uint16_t typeface;
  std::string font;  // item 256 payload for width 250, height 300, rotation -90
};

TEST_F(TextRecords, TextAttributesReportColourFontAndMode) {
  // 3408 and 6480 have fonts of their own, and other numbers share the last one. 0x1951 is 6480 +
  // 1, so the match must be exact. The 6480 font leaves out field 1, so the width of 250 is not
  // passed on. A rotation of -90 becomes -900, in tenths of a degree.
  const TypefaceCase cases[] = {
      {3408, "{0:300,1:250,2:-900,3:-900,4:700,12:33}"},
      {6480, "{0:300,2:-900,3:-900,4:400,12:48}"},
      {0, "{0:300,1:250,2:-900,3:-900,4:700,12:81}"},
      {0x1951, "{0:300,1:250,2:-900,3:-900,4:700,12:81}"},
  };
  for (const TypefaceCase& c : cases) {
    SCOPED_TRACE(c.typeface);
    WpgBuilder records;
    records.TextAttributes(250, 300, c.typeface, 1, -90);
    EXPECT_EQ(DrawingLines(records), (Lines{kReadStart, ColourLine(0xAA0000), "39 256 84 " + c.font,
                                            "39 263 4 {0:1}", kEndOfInput}));
  }
}

TEST_F(TextRecords, TextAttributesTake22BytesAndNoBreakCheck) {
  WpgBuilder records;
  Bytes body;
  // The fields add up to 2 + 2 + 10 + 2 + 1 + 2 + 1 + 2 = 22 bytes; the three A bytes lie beyond
  // them. If they were not skipped, the text record that follows would be misread.
  body.i16(-10).i16(-20).fill(10, 0x77).u16(3408).u8(0x77).u16(0x7777).u8(4).i16(45).fill(3, 'A');
  records.Record(13, body).Text(0, 0, {});
  EXPECT_EQ(DrawingLines(records),
            Concat({{kReadStart, ColourLine(0x0000AA),
                     "39 256 84 {0:-20,1:-10,2:450,3:450,4:700,12:33}", "39 263 4 {0:1}"},
                    TextRun("{2:24}", {}),
                    {kBreakCheck, kEndOfInput}}));
}

TEST_F(TextRecords, TextAttributesTakeTheColourThePaletteHoldsWhenRead) {
  WpgBuilder records;
  records.TextAttributes(0, 0, 0, 7, 0).Text(0, 0, {}).TextAttributes(0, 0, 0, 7, 0);
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.Section();
  // Stopping at the object break makes the first Read return after the text record, which leaves a
  // gap to change the palette before the second attributes record is read.
  inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_OBJECT ? 1 : 0; };
  // Entries take three bytes, so colour 7 starts at byte 21. The first byte ends up lowest: 1, 2,
  // 3 is reported as 0x030201.
  uint8_t* entry = inst.proc()->palette + 3 * 7;
  entry[0] = 1;
  entry[1] = 2;
  entry[2] = 3;
  inst.rec().Clear();
  ASSERT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines()[1], ColourLine(0x030201));
  entry[1] = 0;
  ASSERT_EQ(inst.Read(), -1);
  EXPECT_EQ(inst.TakeLines()[1], ColourLine(0x030001));
}

TEST_F(TextRecords, HeightOfTheLastRecordIsTheBaseOfLaterRuns) {
  WpgBuilder records;
  records.TextAttributes(0, 100, 0, 0, 0).Text(0, 0, Bytes{0xC3, 0x00, 0xC3}.span());
  const TextWithSize sized{.height = -5, .stream = Bytes{0xC4, 0x00, 0xC4}};
  records.Record(24, sized.Body());
  records.Text(0, 0, Bytes{0xC3, 0x00, 0xC3}.span());
  const Lines lines = DrawingLines(records);
  Lines sizes;
  int font_reports = 0;
  // Size calls print the height as an unsigned 16-bit number, so -3 appears as 65533 and -6 as
  // 65530.
  for (const std::string& line : lines) {
    if (line.starts_with("141 ")) sizes.push_back(line);
    if (line.starts_with("39 256 ")) ++font_reports;
  }
  // 100 doubled; -5 * 3 / 4 = -3 as it stands; -3 doubled. Record 24 reports no font.
  EXPECT_EQ(sizes, (Lines{"141 9 200 0 0", "141 9 65533 0 0", "141 9 65530 0 0"}));
  EXPECT_EQ(font_reports, 1);
}

// --- record 24 ---

TEST_F(TextRecords, TextWithSizeSetsTheHeightAndSendsARun) {
  WpgBuilder records;
  // Height 100 is stored as 75, and the code 0xC3 with 1 then gives 112, which is 75 * 3 / 2 with
  // the fraction dropped.
  const TextWithSize sized{.x = -7, .y = 0xFFFF, .height = 100, .stream = Bytes{0xC3, 1, 0xC3}};
  records.Record(24, sized.Body());
  EXPECT_EQ(DrawingLines(records), Concat({{kReadStart},
                                           TextRun("{0:-7,1:65535,2:24,3:3}", {"141 9 112 0 0"}),
                                           {kBreakCheck, kEndOfInput}}));
}

TEST_F(TextRecords, TextWithSizeHeightIsThreeQuartersTruncatedTowardsZero) {
  struct HeightCase {
    int16_t h;
    int32_t height;
  };
  // Negative heights tell truncation from a shift: -5 * 3 / 4 is -3, where rounding down would
  // give -4. The product 32767 * 3 = 98301 needs more than 16 bits before the division.
  const HeightCase cases[] = {{5, 3},  {-5, -3}, {100, 75}, {-100, -75},    {1, 0},
                              {-1, 0}, {-2, -1}, {-3, -2},  {32767, 24575}, {-32768, -24576}};
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.h);
    WpgBuilder records;
    records.Record(24, TextWithSize{.height = c.h, .stream = Bytes{0xC4, 0, 0xC4}}.Body());
    const Lines lines = DrawingLines(records);
    // The size call comes fourth, after the mode, position and begin lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "141 9 " + std::to_string(static_cast<uint16_t>(c.height)) + " 0 0");
  }
}

TEST_F(TextRecords, TextWithSizeBytesAfterTheRunAreSkipped) {
  WpgBuilder records;
  // Body() takes the count from the stream as it is now, 1; the BC appended afterwards does not
  // change it.
  Bytes body = TextWithSize{.stream = Bytes{}.text("A")}.Body();
  records.Record(24, body.text("BC"));
  records.Text(0, 0, Bytes{}.text("D").span());
  EXPECT_EQ(DrawingLines(records), Concat({{kReadStart},
                                           TextRun("{2:24,3:1}", {"1 65"}),
                                           {kBreakCheck},
                                           TextRun("{2:24,3:1}", {"1 68"}),
                                           {kBreakCheck, kEndOfInput}}));
}

TEST_F(TextRecords, TextWithSizeNegativeCountIsAnEmptyRun) {
  WpgBuilder records;
  records.Record(24, TextWithSize{.x = 3, .stream = Bytes{}.text("AB"), .count = -2}.Body());
  records.Text(0, 0, Bytes{}.text("C").span());
  EXPECT_EQ(DrawingLines(records), Concat({{kReadStart},
                                           TextRun("{0:3,2:24}", {}),
                                           {kBreakCheck},
                                           TextRun("{2:24,3:1}", {"1 67"}),
                                           {kBreakCheck, kEndOfInput}}));
}

TEST_F(TextRecords, TextWithSizeWithLeadingValueIsPassedOver) {
  // One bit in each of the four bytes, so a reader that tests just part of the 32-bit value fails.
  const uint32_t leading_values[] = {1, 0x100, 0x10000, 0x1000000};
  for (const uint32_t leading : leading_values) {
    SCOPED_TRACE(leading);
    const Bytes body =
        TextWithSize{.leading = leading, .height = 100, .stream = Bytes{}.text("XY")}.Body();
    WpgBuilder after_text;
    // Had record 24 been taken, its height of 100 would make the last run report 75 instead of 0.
    after_text.Text(0, 0, {}).Record(24, body).Text(0, 0, Bytes{0xC4, 0, 0xC4}.span());
    // The flag stays on after the text record; the height stays as record 24 found it.
    EXPECT_EQ(DrawingLines(after_text), Concat({{kReadStart},
                                                TextRun("{2:24}", {}),
                                                {kBreakCheck},
                                                {kBreakCheck},
                                                TextRun("{2:24,3:3}", {"141 9 0 0 0"}),
                                                {kBreakCheck, kEndOfInput}}));

    // With no text record before it, the passed-over record must not make a break check due by
    // itself.
    WpgBuilder after_attributes;
    after_attributes.TextAttributes(0, 0, 0, 0, 0).Record(24, body);
    const Lines lines = DrawingLines(after_attributes);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], kEndOfInput);
  }
}

}  // namespace
}  // namespace wpgtest
