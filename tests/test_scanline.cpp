// Scanline decoding of an embedded bitmap stream: the codes, depth-2 widening, the capacity cut,
// record_length running out, pauses with owed copies, and the rebuild of the buffered line after
// the host restored an earlier point.
#include <cstring>

#include "bitmap_lines.h"
#include "instance.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

// Builds small bitmap records in memory, runs them through the scanline decoder and compares the
// log of passed lines and breaks with the expected text. A record goes through Open, then Section,
// then Read; the log is cleared before reading so that it holds decoder output alone. Answering a
// scanline break with 1 makes Read return early, and the next Read carries on from the resume data
// held in the proc. The later tests save that resume data, read on until the line buffer holds
// another line, restore it and expect the right line to be decoded again.
class Scanline : public HostTest {};

std::string Line(std::initializer_list<uint8_t> bytes) {
  return ScanlineLine(std::vector<uint8_t>(bytes));
}

// Joins scanline byte groups into one line: {n, v} pairs.
std::string Runs(std::initializer_list<std::pair<size_t, uint8_t>> runs) {
  // Pairs are appended in order, so {4, 0x01}, {12, 0x07} gives one 16-byte line whose first four
  // bytes are 0x01.
  std::vector<uint8_t> bytes;
  for (const auto& [n, v] : runs) bytes.insert(bytes.end(), n, v);
  return ScanlineLine(bytes);
}

// Gives neighbouring bytes different values, so a line decoded from the wrong offset cannot match
// by chance. The cast wraps past 0xFF back to 0.
std::vector<uint8_t> Counting(uint8_t first, size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

// Opens a record 11 of the given header and data as a bitmap stream, sets up the section and
// forgets the section's lines.
struct BitmapStream {
  // Must stay declared before inst: members are initialised in declaration order, and inst is
  // constructed from these bytes.
  std::vector<uint8_t> input;
  Instance inst;
  BitmapStream(uint16_t width, uint16_t height, uint16_t depth, const Bytes& data)
      : input(WpgBuilder{}.Bitmap11(width, height, depth, data.span()).Take()), inst(input) {
    Setup();
  }
  explicit BitmapStream(std::vector<uint8_t> bytes) : input(std::move(bytes)), inst(input) {
    Setup();
  }
  // Both constructors end here. The clear must come after Section, otherwise whatever Open and
  // Section logged would stand in front of the first scanline in every comparison.
  void Setup() {
    EXPECT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
    EXPECT_EQ(inst.Section(), 0);
    inst.rec().Clear();
  }
  // Stops Read after each line that has more to follow. The last line is followed by the section
  // end instead, which gets 0 here.
  void PauseAfterEveryScanline() {
    inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_SCANLINE ? 1 : 0; };
  }
};

// One code stream and the complete log it must give. In the log, "5 8 0" follows a line when
// another is to come, and "5 2 0" closes the section.
struct CodeCase {
  const char* name;
  uint16_t width;
  uint16_t height;
  uint16_t depth;
  Bytes data;
  Lines expected;
};

// A code with the high bit set is a run: 0x90 is 0x80 + 16, so the next byte is written 16 times.
// With the high bit clear it is a literal count, as in 0x10 for 16 bytes. 0x80 takes a count of
// 0xFF bytes, and 0x00 takes a number of copies of the line, where zero copies restarts the
// current line.
TEST_F(Scanline, Codes) {
  const std::string sevens = ScanlineLine(16, 0x07);
  const std::string nines = ScanlineLine(16, 0x09);
  // The buffer is not cleared between lines: in the mid-line repeat, 0x84 0x01 overwrites four
  // bytes and the other twelve still hold 0x07. At depth 2 each data byte widens to two bytes of
  // two pixels: 0x1B is 0, 1, 2, 3 and gives 0x01 0x23. Data of 0xFF therefore becomes 0x33 0x33,
  // whereas the 0x80 code writes 0xFF itself, two bytes per count. An over-long literal must still
  // be read whole, or the next code would be taken from its leftover bytes.
  const CodeCase cases[] = {
      {"runs", 16, 2, 8, {0x90, 0x07, 0x90, 0x09}, {sevens, "5 8 0", nines, "5 2 0"}},
      {"repeat", 16, 2, 8, {0x90, 0x07, 0x00, 0x01}, {sevens, "5 8 0", sevens, "5 2 0"}},
      {"literal",
       16,
       1,
       8,
       Bytes{0x10}.raw(Counting(0xA0, 16)),
       {ScanlineLine(Counting(0xA0, 16)), "5 2 0"}},
      {"ff run", 16, 1, 8, {0x80, 16}, {ScanlineLine(16, 0xFF), "5 2 0"}},
      {"ff run of zero", 16, 1, 8, {0x80, 0x00, 0x90, 0x07}, {sevens, "5 2 0"}},
      {"run cut at the capacity",
       16,
       2,
       8,
       {0x94, 0x05, 0x90, 0x09},
       {ScanlineLine(16, 0x05), "5 8 0", nines, "5 2 0"}},
      {"literal beyond the capacity is read and dropped",
       16,
       2,
       8,
       Bytes{0x14}.raw(Counting(1, 20)).u8(0x90).u8(0x09),
       {ScanlineLine(Counting(1, 16)), "5 8 0", nines, "5 2 0"}},
      {"restart", 16, 1, 8, {0x84, 0x01, 0x00, 0x00, 0x90, 0x07}, {sevens, "5 2 0"}},
      {"repeat in mid-line passes the buffer as it stands",
       16,
       3,
       8,
       {0x90, 0x07, 0x84, 0x01, 0x00, 0x01, 0x90, 0x09},
       {sevens, "5 8 0", Runs({{4, 0x01}, {12, 0x07}}), "5 8 0", nines, "5 2 0"}},
      {"repeat of several",
       16,
       4,
       8,
       {0x90, 0x07, 0x00, 0x03},
       {sevens, "5 8 0", sevens, "5 8 0", sevens, "5 8 0", sevens, "5 2 0"}},
      {"depth 1", 16, 1, 1, {0x02, 0xAA, 0x55}, {Line({0xAA, 0x55}), "5 2 0"}},
      {"depth 4", 5, 1, 4, {0x83, 0x12}, {Line({0x12, 0x12, 0x12}), "5 2 0"}},
      {"depth 2 literal", 4, 1, 2, {0x01, 0x1B}, {Line({0x01, 0x23}), "5 2 0"}},
      {"depth 2 run", 8, 1, 2, {0x82, 0x1B}, {Line({0x01, 0x23, 0x01, 0x23}), "5 2 0"}},
      {"depth 2 run of 0xFF data", 4, 1, 2, {0x81, 0xFF}, {Line({0x33, 0x33}), "5 2 0"}},
      {"depth 2 ff run", 12, 1, 2, {0x80, 0x03}, {ScanlineLine(6, 0xFF), "5 2 0"}},
      {"depth 2 literal cut in a pair", 1, 1, 2, {0x01, 0x1B}, {Line({0x01}), "5 2 0"}},
      {"depth 2 run cut in a pair", 3, 1, 2, {0x82, 0x1B}, {Line({0x01, 0x23}), "5 2 0"}},
      {"depth 2 repeat",
       4,
       2,
       2,
       {0x01, 0xE4, 0x00, 0x01},
       {Line({0x32, 0x10}), "5 8 0", Line({0x32, 0x10}), "5 2 0"}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapStream s(c.width, c.height, c.depth, c.data);
    EXPECT_EQ(ReadToSectionEnd(s.inst, 10), c.expected);
  }
}

// The cut applies at the buffer's capacity, not at the line's width. The 32-byte wide first record
// sizes the buffer, and setting up the 16-byte wide second record keeps that size, so a run of 20
// is stored in full while only 16 bytes are passed on.
TEST_F(Scanline, RunPastTheLineWithALargerCapacityFillsBeyondIt) {
  WpgBuilder b;
  b.Bitmap11(32, 1, 8, {});
  // Taken before the second record is appended, so it is that record's offset and can be given to
  // Seek.
  const auto second = static_cast<uint32_t>(b.size());
  b.Bitmap11(16, 2, 8, Bytes{0x94, 0x05, 0x90, 0x09}.data());
  Instance inst(b);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.Seek(second);
  ASSERT_EQ(inst.Section(), 0);
  ASSERT_EQ(inst.proc()->line_buffer_size, 32u);
  inst.rec().Clear();
  inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_SCANLINE ? 1 : 0; };
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{ScanlineLine(16, 0x05), "5 8 0"}));
  const uint8_t* line = inst.proc()->line_buffer;
  // 0x94 is a run of 20: indexes 16 to 19 get the overflow, and index 20 shows that the run
  // stopped there.
  EXPECT_EQ(std::vector<uint8_t>(line + 16, line + 21), (std::vector<uint8_t>{5, 5, 5, 5, 0}));
  // The next line starts at the buffer's start; the bytes past it keep their values.
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{ScanlineLine(16, 0x09), "5 2 0"}));
  EXPECT_EQ(line[16], 5);
}

// Each row is a literal of 127 bytes, the largest count seven bits can hold, plus its code byte:
// 40 rows make 5120 bytes. The values shift with the row number, so a byte lost or read twice at a
// refill would show up.
TEST_F(Scanline, LiteralsAcrossBufferRefills) {
  std::vector<std::vector<uint8_t>> rows;
  Bytes data;
  for (int r = 0; r < 40; ++r) {
    std::vector<uint8_t> row(127);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + r);
    data.u8(0x7F).raw(row);
    rows.push_back(row);
  }
  BitmapStream s(127, 40, 8, data);
  EXPECT_GT(s.input.size(), 4096u);
  EXPECT_EQ(ReadToSectionEnd(s.inst, 10), SectionLines(rows));
}

// The count covers the codes and their data but not the ten header bytes. With length 4, the first
// run leaves 2, so its line goes out; 0x85 0x09 then leaves 0 in mid-line and the section ends.
// With length 2 the count reaches 0 just as the line fills, and that line is withheld.
TEST_F(Scanline, RecordLengthCountsDownFromTheRecordsLength) {
  struct Case {
    const char* name;
    uint32_t length;
    Bytes data;
    uint16_t height;
    Lines expected;
  };
  const Bytes header = Bytes{}.u16(16).u16(3).u16(8).u16(75).u16(75);
  // In the last case the literal of 3 gets 1, 2 and one 0xFF from past the end. The next code is
  // then 0xFF too, a run of 127 bytes of 0xFF, which fills the remaining 13 bytes and later whole
  // lines until the height is reached.
  const Case cases[] = {
      {"runs out in mid-line: the partial line is not passed on",
       4,
       {0x90, 0x07, 0x85, 0x09, 0x8B, 0x09},
       3,
       {ScanlineLine(16, 0x07), "5 8 0", "5 2 0"}},
      {"runs out as a line fills: the line is not passed on",
       2,
       {0x90, 0x07, 0x90, 0x09},
       3,
       {"5 2 0"}},
      {"runs out before any code", 0, {0x90, 0x07}, 3, {"5 2 0"}},
      {"goes on past the input's end, where bytes read as 0xFF",
       0x7FFFFFFF,
       {0x03, 1, 2},
       3,
       {Runs({{1, 1}, {1, 2}, {14, 0xFF}}), "5 8 0", ScanlineLine(16, 0xFF), "5 8 0",
        ScanlineLine(16, 0xFF), "5 2 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WpgBuilder b;
    // The stated length is set apart from the body's real size, which lets the count run out early
    // or outlast the input.
    b.RecordWithLength(11, c.length, Bytes{}.raw(header).raw(c.data));
    BitmapStream s(b.Take());
    EXPECT_EQ(ReadToSectionEnd(s.inst, 10), c.expected);
  }
}

TEST_F(Scanline, PauseAfterAScanlineResumesWithTheNextLine) {
  BitmapStream s(16, 2, 8, {0x90, 0x07, 0x90, 0x09});
  s.PauseAfterEveryScanline();
  EXPECT_EQ(s.inst.Read(), 0);
  EXPECT_EQ(s.inst.TakeLines(), (Lines{ScanlineLine(16, 0x07), "5 8 0"}));
  EXPECT_EQ(s.inst.Read(), 0);
  EXPECT_EQ(s.inst.TakeLines(), (Lines{ScanlineLine(16, 0x09), "5 2 0"}));
}

// 0x10000 has zero low bits, so Read goes on and logs both lines with their breaks, four entries.
// 1 and -1 have nonzero low bits and stop it after two.
TEST_F(Scanline, BreakAnswerCountsByItsLowSixteenBits) {
  for (int32_t answer : {0x10000, 1, -1}) {
    BitmapStream s(16, 2, 8, {0x90, 0x07, 0x90, 0x09});
    s.inst.rec().on_break = [answer](uint32_t) { return answer; };
    EXPECT_EQ(s.inst.Read(), 0);
    EXPECT_EQ(s.inst.TakeLines().size(), answer == 0x10000 ? 4u : 2u) << answer;
  }
}

TEST_F(Scanline, PauseInsideARepeatOwesExactlyTheRemainingCopies) {
  BitmapStream s(16, 7, 8, {0x90, 0x07, 0x00, 0x05, 0x90, 0x09});
  int breaks = 0;
  s.inst.rec().on_break = [&breaks](uint32_t code) {
    // The short circuit counts scanline breaks only. Break 1 belongs to the decoded line, so break
    // 3 comes after copy 2 of 5 and leaves 3 owed.
    return code == VW_BREAK_SCANLINE && ++breaks == 3 ? 1 : 0;  // after the second copy
  };
  EXPECT_EQ(s.inst.Read(), 0);
  EXPECT_EQ(s.inst.TakeLines().size(), 6u);
  EXPECT_EQ(s.inst.proc()->resume.pending_repeats, 3);
  const uint32_t after_repeat = s.inst.Tell();
  // The data starts at 12, and the run and the repeat code take two bytes each. The repeat code is
  // already consumed while copies are owed.
  EXPECT_EQ(after_repeat, 12u + 4u);

  s.PauseAfterEveryScanline();
  EXPECT_EQ(s.inst.Read(), 0);  // one owed copy, no code read
  EXPECT_EQ(s.inst.TakeLines(), (Lines{ScanlineLine(16, 0x07), "5 8 0"}));
  EXPECT_EQ(s.inst.Tell(), after_repeat);
  EXPECT_EQ(s.inst.proc()->resume.pending_repeats, 2);

  s.inst.rec().on_break = nullptr;
  const std::string sevens = ScanlineLine(16, 0x07);
  EXPECT_EQ(ReadToSectionEnd(s.inst, 1),
            (Lines{sevens, "5 8 0", sevens, "5 8 0", ScanlineLine(16, 0x09), "5 2 0"}));
}

// Line A as a literal, two more copies of it, then line B: positions 12 (A), 29 (the repeat
// code), 31 (B), within a record whose length ends 10 bytes past the data.
struct RepeatedLine {
  static std::vector<uint8_t> A() { return Counting(0x40, 16); }
  // The literal takes 1 + 16 bytes from position 12, which puts the repeat code at 29, and its two
  // bytes put line B at 31.
  static Bytes Data() { return Bytes{0x10}.raw(A()).u8(0x00).u8(0x02).u8(0x90).u8(0x09); }
  // The log expected from a point where this many copies are still to come, through line B to the
  // section end.
  static Lines Tail(int copies_of_a) {
    Lines lines;
    for (int i = 0; i < copies_of_a; ++i) {
      lines.push_back(ScanlineLine(A()));
      lines.push_back("5 8 0");
    }
    lines.push_back(ScanlineLine(16, 0x09));
    lines.push_back("5 2 0");
    return lines;
  }
  static constexpr int32_t kAStart = 12;
  static constexpr uint32_t kRepeatCode = 29;
  static constexpr uint32_t kBStart = 31;
};

// The saved point stands on the repeat code, which holds no pixels itself. After the restore the
// buffer still holds line B, so the decoder has to notice the mismatch, decode A again from its
// saved start and only then hand out copies.
TEST_F(Scanline, RestoreBeforeARepeatRebuildsTheLineAtTheRepeatCode) {
  BitmapStream s(16, 4, 8, RepeatedLine::Data());
  s.PauseAfterEveryScanline();
  EXPECT_EQ(s.inst.Read(), 0);  // line A
  s.inst.TakeLines();
  const SavedPoint before_repeat = s.inst.Save();
  EXPECT_EQ(s.inst.proc()->resume.position, RepeatedLine::kRepeatCode);
  EXPECT_EQ(ReadToSectionEnd(s.inst), RepeatedLine::Tail(2));
  const uint32_t left_at_end = s.inst.proc()->resume.record_length;
  // Proves that the buffer no longer holds A; without this the restore below would not need a
  // rebuild.
  EXPECT_EQ(s.inst.proc()->buffered_line_start, int32_t{RepeatedLine::kBStart});

  s.inst.Restore(before_repeat);
  EXPECT_EQ(s.inst.Read(), 0);  // the repeat code: A decoded again, the first copy
  EXPECT_EQ(s.inst.TakeLines(), (Lines{ScanlineLine(RepeatedLine::A()), "5 8 0"}));
  const WpgProc* proc = s.inst.proc();
  EXPECT_EQ(proc->resume.pending_repeats, 1);
  EXPECT_EQ(proc->resume.saved_line_start, RepeatedLine::kAStart);
  EXPECT_EQ(proc->buffered_line_start, RepeatedLine::kAStart);
  // Decoding A again moves the input back to 12, so it must afterwards return to just past the
  // repeat code.
  EXPECT_EQ(s.inst.Tell(), RepeatedLine::kBStart);
  EXPECT_EQ(ReadToSectionEnd(s.inst), RepeatedLine::Tail(1));
  // The bytes read again were counted when they were first read.
  EXPECT_EQ(s.inst.proc()->resume.record_length, left_at_end);
}

// Here the repeat code was consumed before the save, so the owed copy itself calls for the
// rebuild, before any new code is read. The second round has no pauses, so the same call must go
// on from the copy to line B.
TEST_F(Scanline, RestoreInsideARepeatRebuildsTheLineAtTheStartOfTheCall) {
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "pausing" : "in one call");
    BitmapStream s(16, 4, 8, RepeatedLine::Data());
    s.PauseAfterEveryScanline();
    EXPECT_EQ(s.inst.Read(), 0);  // line A
    EXPECT_EQ(s.inst.Read(), 0);  // first copy
    s.inst.TakeLines();
    const SavedPoint inside_repeat = s.inst.Save();
    EXPECT_EQ(s.inst.proc()->resume.pending_repeats, 1);
    EXPECT_EQ(ReadToSectionEnd(s.inst), RepeatedLine::Tail(1));

    if (!pause) s.inst.rec().on_break = nullptr;
    s.inst.Restore(inside_repeat);
    EXPECT_EQ(ReadToSectionEnd(s.inst), RepeatedLine::Tail(1));
  }
}

// A rebuild must leave resume data as good as a normal decode does. The read to the end puts line
// B in the buffer again, so the second restore depends on the line start saved after the first
// rebuild.
TEST_F(Scanline, RebuiltLineCanBeSavedAndRebuiltAgain) {
  BitmapStream s(16, 4, 8, RepeatedLine::Data());
  s.PauseAfterEveryScanline();
  EXPECT_EQ(s.inst.Read(), 0);
  const SavedPoint before_repeat = s.inst.Save();
  ReadToSectionEnd(s.inst);
  s.inst.Restore(before_repeat);
  EXPECT_EQ(s.inst.Read(), 0);  // the rebuilt first copy, one copy still owed
  s.inst.TakeLines();
  const SavedPoint after_rebuild = s.inst.Save();
  EXPECT_EQ(ReadToSectionEnd(s.inst), RepeatedLine::Tail(1));
  s.inst.Restore(after_rebuild);
  EXPECT_EQ(ReadToSectionEnd(s.inst), RepeatedLine::Tail(1));
}

// A rebuild accepts only a line's own data. Starting at 29 it meets the repeat code at once, so no
// line is passed on and the section ends, with Read still returning 0.
TEST_F(Scanline, RepeatCodeMetInARebuildEndsTheSection) {
  BitmapStream s(16, 4, 8, RepeatedLine::Data());
  s.PauseAfterEveryScanline();
  s.inst.Read();
  s.inst.Read();
  SavedPoint inside_repeat = s.inst.Save();
  ReadToSectionEnd(s.inst);
  // A saved line position that names the repeat code instead of a line's data.
  inside_repeat.data.saved_line_start = RepeatedLine::kRepeatCode;
  s.inst.Restore(inside_repeat);
  EXPECT_EQ(s.inst.Read(), 0);
  EXPECT_EQ(s.inst.TakeLines(), (Lines{"5 2 0"}));
}

// Overwrites the resume fields with values out of step with the stream: line starts before and
// beyond the input, a negative number of owed copies, a length with its top bit set, more lines
// done than the height. Position 30 is the count byte of the repeat code. The output is not
// compared; each Read only has to return 0.
TEST_F(Scanline, HostileResumeDataEndsCleanly) {
  struct Case {
    int16_t pending;
    int32_t saved_line_start;
    uint32_t record_length;
    uint16_t lines_done;
  };
  const Case cases[] = {
      {32767, -5, 0x7FFFFFFF, 0},  {32767, 0x7FFFFFFF, 1000, 0}, {1, 1000000, 0x7FFFFFFF, 3},
      {-32768, 12, 0x7FFFFFFF, 0}, {5, 12, 0x80000000, 0},       {5, 30, 40, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved_line_start);
    BitmapStream s(16, 4, 8, RepeatedLine::Data());
    s.PauseAfterEveryScanline();
    s.inst.Read();
    SavedPoint saved = s.inst.Save();
    saved.data.pending_repeats = c.pending;
    saved.data.saved_line_start = c.saved_line_start;
    saved.data.record_length = c.record_length;
    saved.data.lines_done = c.lines_done;
    s.inst.Restore(saved);
    // Line keeping is turned off because a case may owe 32767 copies.
    s.inst.rec().keep_lines = false;
    s.inst.rec().on_break = nullptr;
    // The second and third calls start from whatever state the call before left behind.
    for (int call = 0; call < 3; ++call) EXPECT_EQ(s.inst.Read(), 0);
  }
}

// Every header must reach the section end within a single call, even when the stated length far
// exceeds the input. That works because bytes past the end read as 0xFF, which decode as runs, so
// lines keep filling until the height is met.
TEST_F(Scanline, HostileHeadersRunCleanAndEnd) {
  struct Case {
    const char* name;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint32_t length;
    Bytes data;
  };
  const Case cases[] = {
      {"widest line at depth 8", 65535, 3, 8, 0x7FFFFFFF, {0x7F, 1, 2, 3}},
      {"widest line at depth 2", 65535, 2, 2, 0x7FFFFFFF, {0x81, 0x1B, 0x00, 0x01}},
      {"height 0", 16, 0, 8, 40, {0x90, 0x07}},
      {"depth 0", 16, 3, 0, 40, {0x90, 0x07}},
      {"width 0", 0, 3, 8, 40, {0x90, 0x07}},
      {"length runs out inside a literal", 16, 3, 8, 3, {0x10, 1, 2}},
      {"length beyond the input, repeats of the buffer", 300, 500, 8, 0x7FFFFFFF, {0x00, 0xFF}},
      {"header cut short", 0xFFFF, 0xFFFF, 0xFFFF, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body = Bytes{}.u16(c.width).u16(c.height).u16(c.depth).u16(75).u16(75).raw(c.data);
    // Length 5 marks the case with the short header: only the width is written, so height and
    // depth come from past the input's end.
    if (c.length == 5) body = Bytes{}.u16(c.width);  // the rest reads as 0xFF
    WpgBuilder b;
    b.RecordWithLength(11, c.length, body);
    BitmapStream s(b.Take());
    s.inst.rec().keep_lines = false;
    const int calls = s.inst.ReadBitmapToEnd(10);
    EXPECT_TRUE(s.inst.rec().section_ended());
    EXPECT_EQ(calls, 1);
  }
}

// Depth 0 gives lines without bytes, logged as "30 " with nothing after it. The height of 3 still
// ends the section after three of them, although the data holds only two codes.
TEST_F(Scanline, LinesOfZeroBytesAreStillCountedAgainstTheHeight) {
  BitmapStream s(16, 3, 0, {0x90, 0x07, 0x90, 0x07});
  EXPECT_EQ(ReadToSectionEnd(s.inst, 10), (Lines{"30 ", "5 8 0", "30 ", "5 8 0", "30 ", "5 2 0"}));
}

// The height takes effect after a line has been passed on, so one line goes out even for height 0,
// and the second run is left unread.
TEST_F(Scanline, HeightZeroEndsAfterTheFirstLine) {
  BitmapStream s(16, 0, 8, {0x90, 0x07, 0x90, 0x09});
  EXPECT_EQ(ReadToSectionEnd(s.inst, 10), (Lines{ScanlineLine(16, 0x07), "5 2 0"}));
}

TEST_F(Scanline, WithoutAScanlineBufferEveryReadEndsTheSection) {
  WpgBuilder b;
  b.Bitmap11(16, 2, 8, Bytes{0x90, 0x07, 0x90, 0x09}.data());
  Instance inst(b);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  // Set after Open so that the failure falls in Section, which still returns 0 but leaves the proc
  // without a line buffer.
  vs_host_fail_alloc_at(1);
  ASSERT_EQ(inst.Section(), 0);
  inst.rec().Clear();
  const uint32_t at = inst.Tell();
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(inst.Read(), 0);
    EXPECT_EQ(inst.TakeLines(), (Lines{"5 2 0"}));
  }
  // The reads ended the section without consuming any input.
  EXPECT_EQ(inst.Tell(), at);
}

// The section end does not block later reads. With height 1 the second run lies beyond the image,
// yet the next read decodes it as one line and ends the section again.
TEST_F(Scanline, ReadingOnAfterTheEndDecodesFromWhereTheInputStands) {
  BitmapStream s(16, 1, 8, {0x90, 0x07, 0x90, 0x09});
  EXPECT_EQ(ReadToSectionEnd(s.inst, 1), (Lines{ScanlineLine(16, 0x07), "5 2 0"}));
  EXPECT_EQ(ReadToSectionEnd(s.inst, 1), (Lines{ScanlineLine(16, 0x09), "5 2 0"}));
}

}  // namespace
}  // namespace wpgtest
