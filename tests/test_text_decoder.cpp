// The WordPerfect character stream decoder: the codes by first byte, the character set
// conversion, sizes, colours, the set in force across runs and read calls, and streams cut off
// by the end of a record or of the input.
#include <algorithm>
#include <string>

#include "instance.h"
#include "reader.h"
#include "records.h"

namespace wpgtest {
namespace {

std::string SetLine(uint32_t set) {
  return "90 " + std::to_string(set);
}
// The line of WordPerfect set s, selected for one character.
std::string WordPerfectSetLine(uint32_t s) {
  return SetLine(VW_CHARSET_WORDPERFECT + s);
}
std::string CharLine(uint32_t code) {
  return "1 " + std::to_string(code);
}
std::string SizeLine(uint32_t size) {
  return "141 9 " + std::to_string(size) + " 0 0";
}

Bytes Extended(uint8_t e, uint8_t g) {
  return Bytes{0xC0, e, g, 0xC0};
}

// A font change (0xD1 1, 39 bytes) with the point size word w.
Bytes FontChange(uint16_t w) {
  return Bytes{0xD1, 0x01}.fill(2 + 1 + 27, 0x41).u16(w).fill(1 + 2 + 1 + 1, 0x41);
}

// A colour change (0xD1 2, 10 bytes) with the palette index p.
Bytes ColourChange(uint8_t p) {
  return Bytes{0xD1, 0x02}.fill(3, 0x41).u8(p).fill(4, 0x41);
}

// An instance over raw stream bytes, opened as record data, whose decoder is called directly.
class Stream {
 public:
  explicit Stream(const Bytes& bytes) : inst_(bytes.span()) {
    EXPECT_EQ(inst_.Open(VW_ID_WPG_RECORDS), 0);
    WpgResetTextSize(proc());
    WpgResetTextCharset(proc());
  }
  Lines Put(uint32_t count) {
    WpgPutText(count, inst_.file(), inst_.proc());
    return inst_.TakeLines();
  }
  uint32_t Position() { return WpgPosition(inst_.proc()); }
  WpgProc* proc() { return inst_.proc(); }

 private:
  Instance inst_;
};

class TextDecoder : public HostTest {};

// --- first bytes ---

struct CodeCase {
  const char* name;
  Bytes bytes;
  Lines lines;
};

// Each code is decoded with a count of 1: it is read whole, its length decides where the reader
// stands, and the loop ends after it.
TEST_F(TextDecoder, EveryFirstByteClassTakesItsLengthAndSendsItsCalls) {
  const CodeCase cases[] = {
      {"space", {32}, {"1 32"}},
      {"letter", {0x41}, {"1 65"}},
      {"tilde", {126}, {"1 126"}},
      {"line feed", {10}, {"5 1 0"}},
      {"carriage return", {13}, {"5 1 0"}},
      {"soft return", {144}, {"5 1 0"}},
      {"code 131", {131}, {"141 12 1 0 0"}},
      {"byte 0", {0}, {}},
      {"byte 9", {9}, {}},
      {"byte 11", {11}, {}},
      {"byte 31", {31}, {}},
      {"byte 127", {127}, {}},
      {"byte 128", {128}, {}},
      {"byte 130", {130}, {}},
      {"byte 132", {132}, {}},
      {"byte 143", {143}, {}},
      {"byte 145", {145}, {}},
      {"byte 191", {191}, {}},
      {"0xC5", {0xC5}, {}},
      {"0xC7", {0xC7}, {}},
      {"0xCF", {0xCF}, {}},
      {"0xC1", Bytes{0xC1}.fill(8, 0x41), {"2 1"}},
      {"0xC2", Bytes{0xC2}.fill(10, 0x41), {}},
      {"0xC6", Bytes{0xC6}.fill(5, 0x41), {}},
      {"0xC3 unknown attribute", {0xC3, 7, 0xC3}, {}},
      {"0xC4 unknown attribute", {0xC4, 255, 0xC4}, {}},
      {"0xD0", Bytes{0xD0, 0x05}.u16(2).fill(2, 0x41), {}},
      {"0xD1 other sub-function", Bytes{0xD1, 0x07}.u16(3).fill(3, 0x41), {}},
      {"0xD1 sub-function 0", Bytes{0xD1, 0x00}.u16(0), {}},
      {"0xD2", Bytes{0xD2, 0x01}.u16(1).u8(0x41), {}},
      {"0xFF", Bytes{0xFF, 0xFF}.u16(4).fill(4, 0x41), {}},
      {"0xD1 colour change", ColourChange(1), {TextColourLine(0xAA0000)}},  // blue 170
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Stream stream(Bytes{c.bytes}.fill(16, 0x5A));
    EXPECT_EQ(stream.Put(1), c.lines);
    EXPECT_EQ(stream.Position(), c.bytes.size());
  }
}

TEST_F(TextDecoder, CodesFollowEachOtherUntilTheCount) {
  Stream stream(Bytes{0x41, 0x42, 0x0D, 0xC5, 0xC3, 0x0C, 0xC3, 0x43, 0x44});
  EXPECT_EQ(stream.Put(8), (Lines{"1 65", "1 66", "5 1 0", "141 8 2 1 0", "1 67"}));
  EXPECT_EQ(stream.Position(), 8u);  // the 0x44 after the count is left alone
}

TEST_F(TextDecoder, CountZeroReadsNothing) {
  Stream stream(Bytes{0x41});
  EXPECT_EQ(stream.Put(0), Lines{});
  EXPECT_EQ(stream.Position(), 0u);
}

TEST_F(TextDecoder, CodeReachingPastTheCountIsReadWholeAndEndsTheRun) {
  Stream stream(Bytes{0x41}.raw(FontChange(300)).u8(0x42));
  EXPECT_EQ(stream.Put(2), (Lines{"1 65", SizeLine(120)}));
  EXPECT_EQ(stream.Position(), 40u);
}

// --- attributes and sizes ---

struct AttributeCase {
  uint8_t a;
  uint32_t number;
};

TEST_F(TextDecoder, AttributeCodesSwitchTheirHostAttributes) {
  const AttributeCase cases[] = {{5, 11}, {6, 10}, {8, 3}, {11, 5}, {12, 2}, {14, 4}};
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.a));
    Stream stream(Bytes{0xC3, c.a, 0xC3, 0xC4, c.a, 0xC4});
    stream.proc()->text_font.height = 100;
    const std::string n = std::to_string(c.number);
    EXPECT_EQ(stream.Put(6), (Lines{"141 8 " + n + " 1 0", "141 8 " + n + " 0 0"}));
    EXPECT_EQ(stream.proc()->size_factor, 10);
    EXPECT_EQ(stream.proc()->text_font.height, 100);
  }
}

struct SizeCase {
  int32_t height;
  uint8_t a;
  uint16_t factor;
  uint32_t size;
};

TEST_F(TextDecoder, SizeOnCodesScaleTheHeightAndKeepTheirFactor) {
  const SizeCase cases[] = {
      {100, 0, 20, 200},      {100, 1, 15, 150}, {100, 2, 12, 120},
      {100, 3, 8, 80},        {100, 4, 6, 60},   {75, 1, 15, 112},  // 1125 / 10, truncated
      {-5, 1, 15, 0xFFF9},     // -75 / 10 is -7, towards zero; its low 16 bits
      {40000, 0, 20, 0x3880},  // 80000 loses its high bits
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.height * 100 + c.a);
    Stream stream(Bytes{0xC3, c.a, 0xC3});
    stream.proc()->text_font.height = c.height;
    EXPECT_EQ(stream.Put(3), Lines{SizeLine(c.size)});
    EXPECT_EQ(stream.proc()->size_factor, c.factor);
    EXPECT_EQ(stream.proc()->text_font.height, c.height);
  }
}

TEST_F(TextDecoder, SizeOffCodesSendTheHeightAndResetTheFactor) {
  for (uint8_t a = 0; a <= 4; ++a) {
    SCOPED_TRACE(static_cast<int>(a));
    Stream stream(Bytes{0xC3, 0x00, 0xC3, 0xC4, a, 0xC4});
    stream.proc()->text_font.height = 100;
    EXPECT_EQ(stream.Put(6), (Lines{SizeLine(200), SizeLine(100)}));
    EXPECT_EQ(stream.proc()->size_factor, 10);
  }
  Stream negative(Bytes{0xC4, 0x03, 0xC4});
  negative.proc()->text_font.height = -3;
  EXPECT_EQ(negative.Put(3), Lines{SizeLine(65533)});
  Stream large(Bytes{0xC4, 0x00, 0xC4});
  large.proc()->text_font.height = 70000;
  EXPECT_EQ(large.Put(3), Lines{SizeLine(70000 - 65536)});
}

TEST_F(TextDecoder, FontChangeSetsTheHeightAndSendsItScaledByTheFactorInForce) {
  Stream stream(Bytes{0xC3, 0x01, 0xC3}.raw(FontChange(300)).raw(FontChange(301)));
  stream.proc()->text_font.height = 100;
  EXPECT_EQ(stream.Put(3), Lines{SizeLine(150)});
  EXPECT_EQ(stream.Put(39), Lines{SizeLine(180)});  // height 2 * 300 / 5 = 120, times 1.5
  EXPECT_EQ(stream.proc()->text_font.height, 120);
  EXPECT_EQ(stream.proc()->size_factor, 15);
  EXPECT_EQ(stream.Put(39), Lines{SizeLine(180)});  // 602 / 5 is 120 again
  EXPECT_EQ(stream.proc()->text_font.height, 120);

  Stream largest(Bytes{0xC3, 0x00, 0xC3}.raw(FontChange(0xFFFF)));
  EXPECT_EQ(largest.Put(42), (Lines{SizeLine(0), SizeLine(52428)}));
  EXPECT_EQ(largest.proc()->text_font.height, 26214);
}

TEST_F(TextDecoder, ColourChangeTakesThePaletteAsItStands) {
  Stream stream(Bytes{}.raw(ColourChange(5)).raw(ColourChange(5)).raw(ColourChange(255)));
  uint8_t* entry = stream.proc()->palette + 3 * 5;
  entry[0] = 0x12;
  entry[1] = 0x34;
  entry[2] = 0x56;
  EXPECT_EQ(stream.Put(10), Lines{TextColourLine(0x563412)});
  entry[2] = 0;
  EXPECT_EQ(stream.Put(10), Lines{TextColourLine(0x003412)});
  uint8_t* last = stream.proc()->palette + 3 * 255;
  const uint32_t colour = last[0] | (last[1] << 8) | (last[2] << 16);
  EXPECT_EQ(stream.Put(10), Lines{"88 0 " + std::to_string(colour)});
}

// --- extended characters ---

TEST_F(TextDecoder, CharacterOfTheWordPerfectSetsIsSentInItsOwnSet) {
  Stream stream(Bytes{}.raw(Extended(0x41, 0x01)).raw(Extended(0xFF, 0)).raw(Extended(7, 14)));
  EXPECT_EQ(stream.Put(4), (Lines{WordPerfectSetLine(1), "1 65", SetLine(VW_CHARSET_INITIAL)}));
  stream.proc()->current_charset = VW_CHARSET_DOUBLE_B;
  EXPECT_EQ(stream.Put(4), (Lines{WordPerfectSetLine(0), "1 255", SetLine(VW_CHARSET_DOUBLE_B)}));
  EXPECT_EQ(stream.Put(4), (Lines{WordPerfectSetLine(14), "1 7", SetLine(VW_CHARSET_DOUBLE_B)}));
  EXPECT_EQ(stream.proc()->current_charset, VW_CHARSET_DOUBLE_B);
}

struct PairCase {
  uint8_t e;
  uint8_t g;
  uint32_t set;   // 0: the pair sends nothing
  uint32_t code;  // 0: the set alone
};

// The worked values, then the first and last e and g of every rule and the pairs that fall
// through every rule.
constexpr PairCase kPairs[] = {
    // worked values
    {0, 36, VW_CHARSET_DOUBLE_A, 0x8140},
    {62, 66, VW_CHARSET_DOUBLE_A, 0x9F7E},
    {63, 67, VW_CHARSET_DOUBLE_A, 0xE080},
    {187, 82, VW_CHARSET_DOUBLE_A, 0xEFFC},
    {188, 43, VW_CHARSET_DOUBLE_A, 0xF040},
    {255, 81, VW_CHARSET_DOUBLE_A, 0xFD77},
    {188, 36, VW_CHARSET_DOUBLE_A, 0x24BC},
    {0, 83, VW_CHARSET_DOUBLE_B, 0xA1A1},
    {93, 83, VW_CHARSET_DOUBLE_B, 0xA1FE},
    {94, 83, VW_CHARSET_DOUBLE_B, 0xA2A1},
    {187, 129, VW_CHARSET_DOUBLE_B, 0xFEFE},
    {0, 130, VW_CHARSET_DOUBLE_B, 0xA1A1},
    {254, 164, VW_CHARSET_DOUBLE_B, 0xFFF9},
    {0, 165, VW_CHARSET_DOUBLE_C, 0xA140},
    {222, 222, VW_CHARSET_DOUBLE_C, 0xFEFE},
    // A1: g 36..82, e 0..187; the lead steps after g 66, the trail skips 0x7F after e 62
    {187, 36, VW_CHARSET_DOUBLE_A, 0x81FC},
    {62, 36, VW_CHARSET_DOUBLE_A, 0x817E},
    {63, 36, VW_CHARSET_DOUBLE_A, 0x8180},
    {0, 66, VW_CHARSET_DOUBLE_A, 0x9F40},
    {0, 67, VW_CHARSET_DOUBLE_A, 0xE040},
    {0, 82, VW_CHARSET_DOUBLE_A, 0xEF40},
    // A2: g 43..81, e 188..255; k = 62 | 63 and 187 | 188 are the trail and lead steps
    {255, 43, VW_CHARSET_DOUBLE_A, 0xF084},
    {250, 43, VW_CHARSET_DOUBLE_A, 0xF07E},
    {251, 43, VW_CHARSET_DOUBLE_A, 0xF080},
    {247, 45, VW_CHARSET_DOUBLE_A, 0xF0FC},
    {248, 45, VW_CHARSET_DOUBLE_A, 0xF140},
    {188, 81, VW_CHARSET_DOUBLE_A, 0xFCF1},
    // A3: g 36..42 and 82 with e 188..255, the pair itself
    {255, 36, VW_CHARSET_DOUBLE_A, 0x24FF},
    {188, 42, VW_CHARSET_DOUBLE_A, 0x2ABC},
    {255, 42, VW_CHARSET_DOUBLE_A, 0x2AFF},
    {188, 82, VW_CHARSET_DOUBLE_A, 0x52BC},
    {255, 82, VW_CHARSET_DOUBLE_A, 0x52FF},
    // B1: g 83..129, e 0..93
    {0, 129, VW_CHARSET_DOUBLE_B, 0xFDA1},
    {93, 129, VW_CHARSET_DOUBLE_B, 0xFDFE},
    // B2: g 83..129, e 94..187
    {187, 83, VW_CHARSET_DOUBLE_B, 0xA2FE},
    {94, 129, VW_CHARSET_DOUBLE_B, 0xFEA1},
    // B3: g 83..129, e 188..255: the set without a character
    {188, 83, VW_CHARSET_DOUBLE_B, 0},
    {255, 83, VW_CHARSET_DOUBLE_B, 0},
    {188, 129, VW_CHARSET_DOUBLE_B, 0},
    {255, 129, VW_CHARSET_DOUBLE_B, 0},
    // B4: g 130..164, e 0..254
    {254, 130, VW_CHARSET_DOUBLE_B, 0xA3E3},
    {93, 130, VW_CHARSET_DOUBLE_B, 0xA1FE},
    {94, 130, VW_CHARSET_DOUBLE_B, 0xA2A1},
    {0, 164, VW_CHARSET_DOUBLE_B, 0xFDB7},
    {165, 164, VW_CHARSET_DOUBLE_B, 0xFEFE},
    {166, 164, VW_CHARSET_DOUBLE_B, 0xFFA1},
    // C1: g 165.., e 0..254, g * 256 + e up to 0xDEDE; trail steps after r 62, lead after 156
    {254, 165, VW_CHARSET_DOUBLE_C, 0xA2C3},
    {62, 165, VW_CHARSET_DOUBLE_C, 0xA17E},
    {63, 165, VW_CHARSET_DOUBLE_C, 0xA1A1},
    {156, 165, VW_CHARSET_DOUBLE_C, 0xA1FE},
    {157, 165, VW_CHARSET_DOUBLE_C, 0xA240},
    {0, 222, VW_CHARSET_DOUBLE_C, 0xFDBD},
    {254, 221, VW_CHARSET_DOUBLE_C, 0xFDBC},
    // none
    {0, 15, 0, 0},
    {255, 15, 0, 0},
    {0, 35, 0, 0},
    {255, 35, 0, 0},
    {255, 130, 0, 0},
    {255, 164, 0, 0},
    {255, 165, 0, 0},
    {255, 221, 0, 0},
    {223, 222, 0, 0},
    {254, 222, 0, 0},
    {0, 223, 0, 0},
    {255, 255, 0, 0},
};

TEST_F(TextDecoder, ConversionTable) {
  Bytes bytes;
  for (const PairCase& c : kPairs) bytes.raw(Extended(c.e, c.g));
  Stream stream(bytes);
  constexpr uint32_t kUnrelatedSet = VW_CHARSET_WORDPERFECT + 5;  // differs from every target set
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE(testing::Message() << "e " << int{c.e} << ", g " << int{c.g});
    stream.proc()->current_charset = kUnrelatedSet;
    Lines expected;
    if (c.set != 0) expected.push_back(SetLine(c.set));
    if (c.code != 0) expected.push_back(CharLine(c.code));
    EXPECT_EQ(stream.Put(4), expected);
    EXPECT_EQ(stream.proc()->current_charset, c.set != 0 ? c.set : kUnrelatedSet);
  }
}

TEST_F(TextDecoder, SetInForceIsSentOnlyWhenItChanges) {
  Bytes bytes;
  bytes.raw(Extended(0, 36)).raw(Extended(1, 36)).u8(0x41);  // A, A, plain
  bytes.raw(Extended(20, 15));                               // no set: nothing changes
  bytes.raw(Extended(2, 36));                                // A again
  bytes.raw(Extended(188, 83)).raw(Extended(0, 83));         // B alone, then a B character
  bytes.raw(Extended(0x41, 2));                              // set 2 returns to B
  bytes.raw(Extended(0, 165)).raw(Extended(0, 36));          // C, then A
  Stream stream(bytes);
  EXPECT_EQ(stream.Put(static_cast<uint32_t>(bytes.size())),
            (Lines{SetLine(VW_CHARSET_DOUBLE_A), CharLine(0x8140), CharLine(0x8141), "1 65",
                   CharLine(0x8142), SetLine(VW_CHARSET_DOUBLE_B), CharLine(0xA1A1),
                   WordPerfectSetLine(2), "1 65", SetLine(VW_CHARSET_DOUBLE_B),
                   SetLine(VW_CHARSET_DOUBLE_C), CharLine(0xA140), SetLine(VW_CHARSET_DOUBLE_A),
                   CharLine(0x8140)}));
}

// --- the end of the run ---

TEST_F(TextDecoder, PatternBrushColourEndsEveryRun) {
  Stream stream(Bytes{}.raw(ColourChange(1)).u8(0x41));
  stream.proc()->resume.brush = {3, 0x123456, 0};
  EXPECT_EQ(stream.Put(0), Lines{TextColourLine(0x123456)});
  EXPECT_EQ(stream.Put(10), (Lines{TextColourLine(0xAA0000), TextColourLine(0x123456)}));
  stream.proc()->resume.brush = {1, 0x123456, 0};  // not a pattern brush
  EXPECT_EQ(stream.Put(1), Lines{"1 65"});
}

// --- through text records in drawings ---

TEST_F(TextDecoder, SetInForceCarriesIntoLaterRunsAndReadCalls) {
  WpgBuilder records;
  records.Text(0, 0, Extended(0, 36).span());
  records.Text(0, 0, Bytes{0x41}.raw(Extended(1, 36)).span());
  records.Text(0, 0, Extended(0x41, 1).span());
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.Section();
  inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_OBJECT ? 1 : 0; };
  inst.rec().Clear();
  ASSERT_EQ(inst.Read(), 0);
  const Lines first = inst.TakeLines();
  ASSERT_GE(first.size(), 5u);
  EXPECT_EQ(first[3], SetLine(VW_CHARSET_DOUBLE_A));
  EXPECT_EQ(first[4], CharLine(0x8140));

  ASSERT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{"39 263 4 {0:1}", "38 786 16 {2:24,3:5}", "38 1024 0 {}",
                                     "1 65", CharLine(0x8141), "38 1025 0 {}", "2 14", "5 10 0"}));
  ASSERT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(),
            (Lines{"39 263 4 {0:1}", "38 786 16 {2:24,3:4}", "38 1024 0 {}", WordPerfectSetLine(1),
                   "1 65", SetLine(VW_CHARSET_DOUBLE_A), "38 1025 0 {}", "2 14", "5 10 0"}));
}

TEST_F(TextDecoder, SizeFactorCarriesIntoLaterRuns) {
  WpgBuilder records;
  records.TextAttributes(0, 100, 0, 0, 0);
  records.Text(0, 0, Bytes{0xC3, 0x02, 0xC3}.span());
  records.Text(0, 0, FontChange(500).span());  // height 200, still at factor 12
  const Lines lines = DrawingLines(records);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), SizeLine(120)), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), SizeLine(240)), 1);
}

TEST_F(TextDecoder, PatternBrushColourEndsAnEmptyRunOfARecord) {
  WpgBuilder records;
  records.Text(10, 20, {});
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.Section();
  inst.proc()->resume.brush = {3, 0xABCDEF, 0};
  inst.rec().Clear();
  inst.ReadDrawingToEnd();
  EXPECT_EQ(inst.TakeLines(),
            (Lines{"39 263 4 {0:1}", "38 786 16 {0:10,1:20,2:24}", "38 1024 0 {}",
                   TextColourLine(0xABCDEF), "38 1025 0 {}", "2 14", "5 10 0", "5 2 0"}));
}

TEST_F(TextDecoder, CountReachingPastTheRecordDecodesTheBytesAfterIt) {
  WpgBuilder records;
  records.Record(12, Bytes{}.u16(5).u16(0).u16(0).text("AB"));  // says 5, holds 2
  records.Raw(Bytes{}.text("CDE"));
  EXPECT_EQ(DrawingLines(records),
            (Lines{"39 263 4 {0:1}", "38 786 16 {2:24,3:5}", "38 1024 0 {}", "1 65", "1 66", "1 67",
                   "1 68", "1 69", "38 1025 0 {}", "2 14", "5 10 0", "5 2 0"}));
}

TEST_F(TextDecoder, CodeCutOffByTheRecordEndDoesNotTakeTheNextRecordWithIt) {
  // 0xC1 takes 8 more bytes, read whole from the record that follows; that record is then read
  // from its own start.
  WpgBuilder records;
  records.Record(12, Bytes{}.u16(1).u16(0).u16(0).u8(0xC1));
  records.Text(0, 0, Bytes{}.text("Z").span());
  EXPECT_EQ(DrawingLines(records),
            (Lines{"39 263 4 {0:1}", "38 786 16 {2:24,3:1}", "38 1024 0 {}", "2 1", "38 1025 0 {}",
                   "2 14", "5 10 0", "38 786 16 {2:24,3:1}", "38 1024 0 {}", "1 90", "38 1025 0 {}",
                   "2 14", "5 10 0", "5 2 0"}));
}

TEST_F(TextDecoder, StreamCutOffByTheEndOfTheInputReadsFFBytesAndEnds) {
  const Bytes cut_offs[] = {
      Bytes{}.u16(100).u16(0).u16(0).text("A"),                  // count past the input
      Bytes{}.u16(3).u16(0).u16(0).text("A").u8(0xC0).u8(0x41),  // g reads 0xFF: no set
      Bytes{}.u16(2).u16(0).u16(0).text("A").u8(0xD1).u8(0x02),  // palette index 0xFF
      Bytes{}.u16(40).u16(0).u16(0).text("A").u8(0xFF),          // 0xFF with n 0xFFFF
  };
  const uint8_t* last = InitialPalette() + 3 * 255;
  const Lines colour = {"88 0 " + std::to_string(last[0] | (last[1] << 8) | (last[2] << 16))};
  const Lines tails[] = {{}, {}, colour, {}};
  for (size_t i = 0; i < std::size(cut_offs); ++i) {
    SCOPED_TRACE(i);
    WpgBuilder records;
    records.Raw(Bytes{12, 0xFF}.u16(0x7FFF)).Raw(cut_offs[i]);  // the length says more
    const Lines lines = DrawingLines(records);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "1 65");
    Lines tail(lines.begin() + 4, lines.end());
    Lines expected = tails[i];
    expected.insert(expected.end(), {"38 1025 0 {}", "2 14", "5 10 0", "5 2 0"});
    EXPECT_EQ(tail, expected);
  }
}

// The drawing section header resets the size factor and the set in force: a second open and
// section of the same input translates it as the first did, although the first left set A and
// factor 15 behind.
TEST_F(TextDecoder, NewDrawingSectionResetsSizeFactorAndSetInForce) {
  WpgBuilder records;
  Bytes stream = Extended(0x41, 1);
  stream.raw(Extended(0, 36)).raw(FontChange(300)).raw(Bytes{0xC3, 0x01, 0xC3});
  records.Text(0, 0, stream.span());
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  const Lines expected = {"39 263 4 {0:1}",
                          "38 786 16 {2:24,3:" + std::to_string(stream.size()) + "}",
                          "38 1024 0 {}",
                          WordPerfectSetLine(1),
                          "1 65",
                          SetLine(VW_CHARSET_INITIAL),
                          SetLine(VW_CHARSET_DOUBLE_A),
                          CharLine(0x8140),
                          SizeLine(120),
                          SizeLine(180),
                          "38 1025 0 {}",
                          "2 14",
                          "5 10 0",
                          "5 2 0"};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
    inst.rec().Clear();
    inst.Section();
    ASSERT_FALSE(inst.TakeLines().empty()) << "the drawing section header sends its calls";
    inst.ReadDrawingToEnd();
    EXPECT_EQ(inst.TakeLines(), expected);
    EXPECT_EQ(inst.proc()->current_charset, VW_CHARSET_DOUBLE_A);
    EXPECT_EQ(inst.proc()->size_factor, 15);
  }
}

}  // namespace
}  // namespace wpgtest
