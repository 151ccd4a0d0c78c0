// Many streams at once. Threads open, read and close drawings that hold colour maps and embedded
// bitmaps, each in its own instances, and then open every embedded range as a bitmap stream
// (id 5010), as a host does: the scanlines must be the pixels the thread encoded and the palette
// a whole palette of one writer, never a torn one. Meanwhile a checker thread copies WpgConst
// inside the named lock's critical section, so that ThreadSanitizer sees any access to it
// outside that section, and the stand-in host counts every guarded copy made by a thread that
// holds no critical section.
#include <csetjmp>
#include <latch>
#include <random>
#include <thread>

#include "bitmap_lines.h"
#include "instance.h"
#include "palettes.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

using Rows = std::vector<std::vector<uint8_t>>;

constexpr int kThreads = 8;
constexpr int kDrawingsPerThread = 40;
constexpr uint16_t kDroppedEntries = 16;  // of a colour map beyond the palette's end

class Concurrency : public HostTest {
 protected:
  void TearDown() override {
    vs_host_require_section_for_traps(0);
    HostTest::TearDown();
  }
};

struct Image {
  uint16_t depth;
  Rows rows;
};

// One writer's drawing and what a host reading it must find.
struct WriterDrawing {
  uint16_t file_id;
  std::vector<uint8_t> input;
  std::vector<Image> images;  // in the order the drawing refers to them
  uint64_t guarded_copies;    // its open and one per colour map entry read
};

// Rows with runs, literals and repeated lines, as scanlines of the given depth.
Rows MakeRows(uint16_t width, uint16_t height, uint16_t depth, std::mt19937& rng) {
  Rows rows;
  const uint32_t line_bytes = wpgkit::DecodedLineBytes(width, depth);
  for (uint16_t r = 0; r < height; ++r) {
    if (r > 0 && rng() % 3 == 0) {
      rows.push_back(rows.back());
      continue;
    }
    std::vector<uint8_t> row(line_bytes);
    const uint8_t run = static_cast<uint8_t>(rng());
    for (uint32_t i = 0; i < line_bytes; ++i) {
      row[i] = i < line_bytes / 2 ? run : static_cast<uint8_t>(rng());
      if (depth == 2) row[i] &= 0x33;
    }
    rows.push_back(row);
  }
  return rows;
}

// Writer w's drawing: a colour map of every entry in the writer's colours, a bitmap record 20
// of depth 8 (for odd writers with a colour map after it, which belongs to the bitmap), a colour
// map beyond the palette's end that only writes the palette back, and a bitmap record 11 of
// depth 1, 2 or 4. Even writers give a stand-alone file (id 1507), odd ones record data (5001).
WriterDrawing MakeWriterDrawing(int writer) {
  std::mt19937 rng(static_cast<uint32_t>(writer));
  WriterDrawing d;
  d.file_id = writer % 2 == 0 ? VW_ID_WPG_FILE : VW_ID_WPG_RECORDS;
  const std::vector<std::array<uint8_t, 3>> entries = WriterEntries(writer);
  const uint16_t small_depths[] = {1, 2, 4};
  d.images.push_back({8, MakeRows(static_cast<uint16_t>(40 + writer), 12, 8, rng)});
  const uint16_t small = small_depths[writer % 3];
  d.images.push_back({small, MakeRows(static_cast<uint16_t>(70 + writer), 9, small, rng)});

  WpgBuilder records;
  records.ColourMap(0, entries).FillAttributes(1, 5);
  const Image& first = d.images[0];
  records.Bitmap20(0, 0, 1200, 1200, static_cast<uint16_t>(40 + writer), 12, 8,
                   wpgkit::EncodeRows(first.rows, first.depth));
  if (writer % 2 == 1) records.ColourMap(7, std::span(entries).first(3));
  records.Line(0, 0, 100, 100).ColourMap(300, std::span(entries).first(kDroppedEntries));
  const Image& second = d.images[1];
  records.Bitmap11(static_cast<uint16_t>(70 + writer), 9, second.depth,
                   wpgkit::EncodeRows(second.rows, second.depth));
  records.Rectangle(10, 10, 50, 50).End();
  d.guarded_copies = 1 + 256 + kDroppedEntries;

  if (d.file_id == VW_ID_WPG_FILE) {
    WpgBuilder file;
    file.FileHeader().Start(4800, 3600).Raw(Bytes{}.raw(records.bytes()));
    d.input = file.Take();
  } else {
    d.input = DrawingInput(records);
  }
  return d;
}

int PaletteEntries(uint16_t depth) {
  return depth == 8 ? 256 : depth == 1 ? 0 : 16;
}

struct Tally {
  std::atomic<int> opens{0};
  std::atomic<int> torn{0};
  std::atomic<int> bitmaps_read{0};
  std::atomic<int> opens_of_other_writers{0};
};

// Reads the drawing as a host does, stopping after every object for odd writers; returns the
// embedded ranges it was given.
std::vector<VwEmbedInfo> ReadWriterDrawing(int writer, const WriterDrawing& d,
                                           const PaletteOwners& owners, Tally& tally) {
  Instance inst(d.input);
  inst.rec().keep_lines = false;
  EXPECT_EQ(inst.Open(d.file_id), 0);
  ++tally.opens;
  const int owner = owners.Of(inst.proc()->palette);
  tally.torn += owner < 0;
  tally.opens_of_other_writers += owner > 0 && owner != writer;
  // As after an earlier colour map of this writer: every write-back is then its whole palette.
  const Palette own = WriterPalette(writer);
  std::memcpy(inst.proc()->palette, own.data(), kPaletteBytes);
  EXPECT_EQ(inst.Section(), 0);
  if (writer % 2 == 1) inst.rec().on_break = [](uint32_t) { return 1; };
  const int calls = inst.ReadDrawingToEnd();
  EXPECT_EQ(calls, writer % 2 == 1 ? 4 : 1);  // stopping at the line, the rectangle, the end
  return inst.rec().embeds();
}

// Opens an embedded range as a bitmap stream and checks its palette and scanlines; pauses after
// every scanline for writers divisible by 3.
void ReadEmbedded(int writer, const WriterDrawing& d, const VwEmbedInfo& range, const Image& image,
                  const PaletteOwners& owners, Tally& tally) {
  ASSERT_LE(uint64_t{range.offset} + range.length, d.input.size());
  const std::span<const uint8_t> bytes(d.input.data() + range.offset, range.length);
  Instance inst(bytes);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  ++tally.opens;
  Palette at_open;
  std::memcpy(at_open.data(), inst.proc()->palette, kPaletteBytes);
  // The drawing wrote its palette back before this open: from then on the process palette is
  // always some writer's whole palette.
  const int owner = owners.Of(at_open.data());
  tally.torn += owner < 1;
  ASSERT_EQ(inst.Section(), 0);
  const Lines section = inst.TakeLines();
  ASSERT_GE(section.size(), 2u);
  const int entries = PaletteEntries(image.depth);
  EXPECT_EQ(Lines(section.begin() + 2, section.end()),
            entries == 0 ? Lines{} : PaletteLines(at_open.data(), entries));
  if (writer % 3 == 0) {
    inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_SCANLINE ? 1 : 0; };
  }
  EXPECT_EQ(ReadToSectionEnd(inst), SectionLines(image.rows)) << "writer " << writer;
  ++tally.bitmaps_read;
}

void RunWriter(int writer, const WriterDrawing& d, const PaletteOwners& owners, Tally& tally,
               std::latch& start) {
  start.arrive_and_wait();
  for (int i = 0; i < kDrawingsPerThread; ++i) {
    const std::vector<VwEmbedInfo> ranges = ReadWriterDrawing(writer, d, owners, tally);
    EXPECT_EQ(ranges.size(), d.images.size());
    for (size_t k = 0; k < ranges.size() && k < d.images.size(); ++k) {
      ReadEmbedded(writer, d, ranges[k], d.images[k], owners, tally);
    }
  }
}

TEST_F(Concurrency, TheHostCountsGuardedWorkOutsideTheCriticalSection) {
  // The check the main test relies on: a trap constructed without the critical section counts,
  // one constructed inside it does not.
  vs_host_require_section_for_traps(1);
  VwLockTable* table = nullptr;
  SYSGetGlobalData(VS_GLOBAL_LOCK_TABLE, &table);
  ASSERT_NE(table, nullptr);
  VwLockHandle lock = table->acquire(kPaletteLockName);
  const uint64_t before = vs_host_trap_violations();
  for (bool inside : {false, true}) {
    if (inside) SPEnterCriticalSection(lock);
    sigjmp_buf env;
    if (sigsetjmp(env, 0) == 0) {
      const auto pushed = static_cast<int16_t>(Win32VPushBailOutEx(env, "test", 1));
      QuorExceptionTrap trap(pushed, "test", 1);
    }
    if (inside) SPLeaveCriticalSection(lock);
  }
  EXPECT_EQ(vs_host_trap_violations(), before + 1);
  table->release(lock);
}

TEST_F(Concurrency, StreamsOnManyThreadsSeeWholePalettesAndTheirOwnPixels) {
  std::vector<WriterDrawing> drawings;
  uint64_t guarded_copies = 0;
  for (int w = 1; w <= kThreads; ++w) {
    drawings.push_back(MakeWriterDrawing(w));
    guarded_copies +=
        kDrawingsPerThread * (drawings.back().guarded_copies + drawings.back().images.size());
  }
  const PaletteOwners owners(kThreads);
  Tally tally;
  vs_host_require_section_for_traps(1);
  const uint64_t violations_before = vs_host_trap_violations();
  const uint64_t traps_before = vs_host_traps_constructed();
  {
    PaletteChecker checker(owners);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int w = 1; w <= kThreads; ++w) {
      threads.emplace_back(RunWriter, w, std::cref(drawings[static_cast<size_t>(w - 1)]),
                           std::cref(owners), std::ref(tally), std::ref(start));
    }
    for (std::thread& t : threads) t.join();
    checker.Stop();
    EXPECT_TRUE(checker.had_lock());
    EXPECT_GT(checker.checks(), 0);
    EXPECT_EQ(checker.torn(), 0);
    RecordProperty("checks", checker.checks());
  }
  EXPECT_EQ(vs_host_trap_violations(), violations_before);
  EXPECT_EQ(vs_host_traps_constructed() - traps_before, guarded_copies);
  EXPECT_EQ(tally.torn.load(), 0);
  EXPECT_EQ(tally.opens.load(), kThreads * kDrawingsPerThread * 3);
  EXPECT_EQ(tally.bitmaps_read.load(), kThreads * kDrawingsPerThread * 2);
  EXPECT_GE(owners.Of(WpgConst), 1);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_lock_references_of(kPaletteLockName), 0);
  RecordProperty("opens_of_other_writers", tally.opens_of_other_writers.load());
}

}  // namespace
}  // namespace wpgtest
