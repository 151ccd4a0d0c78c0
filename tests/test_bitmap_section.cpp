// The bitmap section header of an embedded bitmap stream (id 5010): the depth rules, the header
// block, the palette, errors 9 and 30, and the scanline buffer kept across sections.
#include <cstring>

#include "bitmap_lines.h"
#include "instance.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

class BitmapSection : public HostTest {};

// The expected line of routine 26. Fields not set here stay zero from the initialiser, and
// line_width repeats the width in pixels; the bytes of a scanline are checked through line_bytes
// instead.
std::string HeaderLine(uint32_t flags, uint32_t width, uint32_t height, uint32_t bits,
                       uint32_t xres = 75, uint32_t yres = 75) {
  VwBitmapHeader h{};
  h.size = 72;
  h.flags = flags;
  h.width = width;
  h.height = height;
  h.line_width = width;
  h.one_1 = 1;
  h.bits_per_pixel = bits;
  h.one_2 = 1;
  h.x_resolution = xres;
  h.y_resolution = yres;
  return "26 " + wpgkit::FormatPayload(&h, sizeof h);
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One record and what its section must give: bits is the depth reported to the host, which can
// differ from the depth in the record, and palette is the number of entries sent, 0 for no palette
// lines.
struct DepthCase {
  uint16_t depth;
  uint16_t width;
  uint16_t height;
  uint32_t bits;
  uint32_t flags;
  uint16_t line_bytes;
  int palette;
  bool error_9;
};

// Depths 1 to 8 are reported as they are, except 2, which becomes 4 as do the depths above 8. A
// scanline takes width times reported bits, rounded up to whole bytes: width 5 at depth 2 is 20
// bits, so 3 bytes. Only 4 and 8 bits bring a palette, and error 9 comes when the line bytes or
// the height are 0.
TEST_F(BitmapSection, DepthRules) {
  const DepthCase cases[] = {
      {1, 100, 10, 1, 0x04, 13, 0, false},       {2, 5, 10, 4, 0x08, 3, 16, false},
      {3, 10, 10, 3, 0x08, 4, 0, false},         {4, 3, 10, 4, 0x08, 2, 16, false},
      {5, 8, 10, 5, 0x08, 5, 0, false},          {6, 3, 10, 6, 0x08, 3, 0, false},
      {7, 9, 10, 7, 0x08, 8, 0, false},          {8, 3, 10, 8, 0x08, 3, 256, false},
      {9, 10, 10, 4, 0x08, 5, 16, false},        {24, 10, 10, 4, 0x08, 5, 16, false},
      {65535, 1, 10, 4, 0x08, 1, 16, false},     {0, 10, 10, 0, 0x08, 0, 0, true},
      {4, 0, 10, 4, 0x08, 0, 16, true},          {8, 16, 0, 8, 0x08, 16, 256, true},
      {8, 65535, 1, 8, 0x08, 65535, 256, false},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " width " << c.width);
    WpgBuilder b;
    b.Bitmap11(c.width, c.height, c.depth, {}, 300, 150);
    Instance inst(b);
    ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
    EXPECT_EQ(inst.Section(), 0);
    Lines expected{"18 4 0 0"};
    // Error 9 goes out before the header and does not replace it: the section still returns 0 and
    // sends the header and any palette.
    if (c.error_9) expected.push_back("20 9");
    expected.push_back(HeaderLine(c.flags, c.width, c.height, c.bits, 300, 150));
    if (c.palette != 0) expected = Concat(expected, PaletteLines(InitialPalette(), c.palette));
    EXPECT_EQ(inst.TakeLines(), expected);
    const WpgProc* proc = inst.proc();
    EXPECT_EQ(proc->bitmap_depth, c.depth);
    EXPECT_EQ(proc->line_bytes, c.line_bytes);
    EXPECT_EQ(proc->line_buffer_size, c.line_bytes);
    // This holds for the rows with line_bytes 0 too, so a null pointer means a failed allocation
    // and not an empty image.
    EXPECT_NE(proc->line_buffer, nullptr);
    EXPECT_EQ(proc->resume.record_length, 10u);
    EXPECT_EQ(inst.Tell(), 12u);  // the first byte of pixel data
  }
}

// Only the top bit of word A matters here: 0x8000 and 0xFFFF add flag 0x01 to the depth flag,
// giving 0x09 at depth 8 and 0x05 at depth 1, while 0x7FFF adds nothing.
TEST_F(BitmapSection, PlacedRecordReadsWordAAndSkipsTheCorners) {
  struct Case {
    uint16_t word_a;
    uint16_t depth;
    uint32_t flags;
  };
  for (const Case& c : {Case{0x8000, 8, 0x09}, Case{0xFFFF, 1, 0x05}, Case{0x7FFF, 8, 0x08}}) {
    WpgBuilder b;
    b.Bitmap20(-5, 7, 900, 1000, 3, 2, c.depth, {}, c.word_a, 96, 72);
    Instance inst(b);
    ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
    EXPECT_EQ(inst.Section(), 0);
    const Lines lines = inst.TakeLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], HeaderLine(c.flags, 3, 2, c.depth, 96, 72));
    EXPECT_EQ(inst.proc()->line_bytes, c.depth == 8 ? 3 : 1);
    EXPECT_EQ(inst.proc()->resume.record_length, 20u);
    // The type byte and length byte, then a 20-byte body: word A, four corner words and the five
    // header words.
    EXPECT_EQ(inst.Tell(), 22u);
  }
}

// The first pixel moves with the length field, which takes 1, 3 or 5 bytes: 1 + 1 + 10 = 12, then
// 14 and 16. The stored length counts the body alone, 10 header bytes and 100 of pixel data, in
// all three forms.
TEST_F(BitmapSection, RecordLengthIsStoredInEveryLengthForm) {
  struct Case {
    LengthForm form;
    uint32_t first_pixel;
  };
  for (const Case& c :
       {Case{LengthForm::kByte, 12}, Case{LengthForm::kWord, 14}, Case{LengthForm::kLong, 16}}) {
    WpgBuilder b;
    b.Record(11, Bytes{}.u16(8).u16(1).u16(8).u16(75).u16(75).fill(100, 0x11), c.form);
    Instance inst(b);
    ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
    EXPECT_EQ(inst.Section(), 0);
    EXPECT_EQ(inst.proc()->resume.record_length, 110u);
    EXPECT_EQ(inst.Tell(), c.first_pixel);
  }
}

TEST_F(BitmapSection, RecordThatIsNotABitmapIsRefusedAfterTheAnnouncement) {
  WpgBuilder b;
  b.Record(12, Bytes{}.fill(20, 1));
  Instance inst(b);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.Section(), 14);
  EXPECT_EQ(inst.TakeLines(), (Lines{"18 4 0 0"}));
  EXPECT_EQ(inst.proc()->line_buffer_handle, 0u);
}

// The input holds type 11, length 10 and the width 16, and then ends. Height, depth and
// resolutions read as 65535; that depth falls under the 4-bit rule, hence 16 palette entries and
// 16 * 4 / 8 = 8 line bytes.
TEST_F(BitmapSection, HeaderCutShortByTheEndOfInputReadsOnes) {
  const uint8_t input[] = {11, 10, 0x10, 0x00};
  Instance inst{std::span<const uint8_t>(input)};
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.Section(), 0);
  const Lines expected = Concat({"18 4 0 0", HeaderLine(0x08, 16, 65535, 4, 65535, 65535)},
                                PaletteLines(InitialPalette(), 16));
  EXPECT_EQ(inst.TakeLines(), expected);
  EXPECT_EQ(inst.proc()->line_bytes, 8);
}

TEST_F(BitmapSection, PaletteIsWhatTheOpenCopiedFromTheProcessPalette) {
  // Entries take three bytes each, so entry n starts at 3 * n. The changes must come before Open,
  // which takes the copy.
  WpgConst[3] = 1;  // entry 1
  WpgConst[4] = 2;
  WpgConst[5] = 3;
  WpgConst[3 * 255] = 250;
  WpgBuilder b;
  b.Bitmap11(4, 1, 8, {});
  Instance inst(b);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  uint8_t at_open[768];
  std::memcpy(at_open, WpgConst, sizeof at_open);
  WpgConst[3] = 99;  // after the open: not this stream's palette
  EXPECT_EQ(inst.Section(), 0);
  Lines lines = inst.TakeLines();
  // Skips the announcement and the header. One line precedes the entries in what is left, so entry
  // n is at palette[n + 1].
  const Lines palette(lines.begin() + 2, lines.end());
  EXPECT_EQ(palette, PaletteLines(at_open, 256));
  EXPECT_EQ(palette[2], "28 1 2 3");
  EXPECT_EQ(palette[256], "28 250 0 0");
}

// Three records in one stream, each set up in turn before the close.
struct ThreeSections {
  WpgBuilder input;
  uint32_t second = 0;
  uint32_t third = 0;
  // Each offset is the input size just before its record is added. With one row at depth 8, a
  // width is also the number of line bytes the record needs.
  ThreeSections(uint16_t w1, uint16_t w2, uint16_t w3) {
    input.Bitmap11(w1, 1, 8, {});
    second = static_cast<uint32_t>(input.size());
    input.Bitmap11(w2, 1, 8, {});
    third = static_cast<uint32_t>(input.size());
    input.Bitmap11(w3, 1, 8, {});
  }
};

TEST_F(BitmapSection, BufferGrowsForAWiderImageAndStaysForANarrowerOne) {
  ThreeSections s(8, 32, 4);
  Instance inst(s.input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  // Taken after Open, so that the differences below count only what the sections allocate.
  const VsMemoryStats before = vs_host_memory_stats();
  EXPECT_EQ(inst.Section(), 0);
  const SysHandle first = inst.proc()->line_buffer_handle;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(inst.proc()->line_buffer_size, 8u);

  inst.Seek(s.second);
  EXPECT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.proc()->line_buffer_size, 32u);
  EXPECT_NE(inst.proc()->line_buffer, nullptr);
  VsMemoryStats now = vs_host_memory_stats();
  EXPECT_EQ(now.allocations - before.allocations, 1u);
  EXPECT_EQ(now.reallocations - before.reallocations, 1u);
  // One lock in all, not one per section: growing the buffer leaves no extra lock behind.
  EXPECT_EQ(now.locked_handles - before.locked_handles, 1u);
  const SysHandle grown = inst.proc()->line_buffer_handle;

  inst.Seek(s.third);
  EXPECT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.proc()->line_buffer_handle, grown);
  EXPECT_EQ(inst.proc()->line_buffer_size, 32u);
  // line_bytes follows the current image while line_buffer_size keeps the capacity, so the two
  // differ after a narrower record.
  EXPECT_EQ(inst.proc()->line_bytes, 4);
  now = vs_host_memory_stats();
  EXPECT_EQ(now.allocations - before.allocations, 1u);
  EXPECT_EQ(now.reallocations - before.reallocations, 1u);

  inst.Close();  // the fixture checks that the buffer is gone
  EXPECT_EQ(inst.proc()->line_buffer_handle, 0u);
}

// The flags are set afresh by each section. If they were only added to, the second record would
// show 0x0D, the 0x05 of the first combined with its own 0x08.
TEST_F(BitmapSection, FlagsDescribeTheRecordOfEachSetUp) {
  WpgBuilder b;
  b.Bitmap20(0, 0, 1, 1, 16, 1, 1, {}, 0x8000);
  const auto second = static_cast<uint32_t>(b.size());
  b.Bitmap11(16, 1, 8, {});
  Instance inst(b);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.proc()->bitmap_header.flags, 0x05u);
  inst.Seek(second);
  EXPECT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.proc()->bitmap_header.flags, 0x08u);
}

TEST_F(BitmapSection, FirstAllocationFailureIsErrorThirtyAndTheHeaderStillGoesOut) {
  WpgBuilder b;
  b.Bitmap11(16, 2, 4, Bytes{0x88, 0x11, 0x88, 0x22}.data());
  Instance inst(b);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  // Set after Open, so that the allocation that fails is the one for the scanline buffer.
  vs_host_fail_alloc_at(1);
  EXPECT_EQ(inst.Section(), 0);
  const Lines expected =
      Concat({"18 4 0 0", "20 30", HeaderLine(0x08, 16, 2, 4)}, PaletteLines(InitialPalette(), 16));
  EXPECT_EQ(inst.TakeLines(), expected);
  EXPECT_EQ(inst.proc()->line_buffer_handle, 0u);
  EXPECT_EQ(inst.proc()->line_buffer, nullptr);
  EXPECT_EQ(inst.proc()->line_buffer_size, 0u);
  // No line exists to pass on: every read ends the section at once.
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(inst.Read(), 0);
    EXPECT_EQ(inst.TakeLines(), (Lines{"5 2 0"}));
  }
}

TEST_F(BitmapSection, FailedGrowthReleasesTheOldBufferAndKeepsNoPointer) {
  ThreeSections s(8, 32, 4);
  Instance inst(s.input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.Section(), 0);
  const VsMemoryStats before = vs_host_memory_stats();
  // Drops the lines of the first section, so that the comparison below sees only the second.
  inst.rec().Clear();

  inst.Seek(s.second);
  // Going from 8 to 32 bytes takes the reallocation path, so it is a reallocation that has to fail
  // here.
  vs_host_fail_realloc_at(1);
  EXPECT_EQ(inst.Section(), 0);
  const Lines expected = Concat({"18 4 0 0", "20 30", HeaderLine(0x08, 32, 1, 8)},
                                PaletteLines(InitialPalette(), 256));
  EXPECT_EQ(inst.TakeLines(), expected);
  EXPECT_EQ(inst.proc()->line_buffer_handle, 0u);
  EXPECT_EQ(inst.proc()->line_buffer, nullptr);
  EXPECT_EQ(inst.proc()->line_buffer_size, 0u);
  const VsMemoryStats after = vs_host_memory_stats();
  // The old 8-byte buffer is both unlocked and freed when growth fails, so each count drops by
  // one.
  EXPECT_EQ(before.live_handles - after.live_handles, 1u);
  EXPECT_EQ(before.locked_handles - after.locked_handles, 1u);
  EXPECT_EQ(after.misuses, 0u);
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_EQ(inst.TakeLines(), (Lines{"5 2 0"}));

  // The next set-up takes a new buffer.
  inst.Seek(s.third);
  EXPECT_EQ(inst.Section(), 0);
  EXPECT_NE(inst.proc()->line_buffer, nullptr);
  // The size is 4 and not 8: the failed growth reset it to 0, so even a record narrower than the
  // first allocates anew.
  EXPECT_EQ(inst.proc()->line_buffer_size, 4u);
}

}  // namespace
}  // namespace wpgtest
