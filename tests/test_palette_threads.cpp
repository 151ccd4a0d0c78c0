// The process-wide palette under concurrent streams: writer threads run drawings with colour
// maps in their own instances while a checker thread takes the named lock's critical section
// and copies WpgConst. Every palette the checker or an open sees must be whole: the initial one
// or exactly one writer's. The host's lock references and critical sections must balance.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "instance.h"
#include "palettes.h"
#include "vs/vs_host.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

constexpr int kWriters = 4;
constexpr int kDrawingsPerWriter = 40;

// A drawing whose colour maps give every entry its writer's colour, plus one map of entries
// beyond the palette, which only writes the palette back.
std::vector<uint8_t> WriterDrawing(int writer) {
  const std::vector<std::array<uint8_t, 3>> entries = WriterEntries(writer);
  WpgBuilder records;
  records.ColourMap(0, entries)
      .FillAttributes(1, 5)
      .ColourMap(128, std::span(entries).subspan(128));
  records.ColourMap(300, std::span(entries).first(64)).LineAttributes(1, 7, 2).End();
  return DrawingInput(records);
}

struct Tally {
  std::atomic<int> torn_at_open{0};
  std::atomic<int> opens{0};
  std::atomic<int> opens_of_other_writers{0};
  std::atomic<int> failures{0};
};

// Runs the writer's drawings one instance after another. The instance starts from its writer's
// palette (as after an earlier colour map of that writer), so each of its write-backs is the
// writer's whole palette.
void RunWriter(int writer, const PaletteOwners& owners, Tally& tally) {
  const std::vector<uint8_t> input = WriterDrawing(writer);
  const Palette own = WriterPalette(writer);
  for (int d = 0; d < kDrawingsPerWriter; ++d) {
    Instance inst(input);
    inst.rec().keep_lines = false;
    if (inst.Open(VW_ID_WPG_RECORDS) != 0) {
      ++tally.failures;
      return;
    }
    ++tally.opens;
    const int owner = owners.Of(inst.proc()->palette);
    if (owner < 0) ++tally.torn_at_open;
    if (owner > 0 && owner != writer) ++tally.opens_of_other_writers;
    std::memcpy(inst.proc()->palette, own.data(), kPaletteBytes);
    if (inst.Section() != 0 || inst.ReadDrawingToEnd() > 2) ++tally.failures;
    if (std::memcmp(inst.proc()->palette, own.data(), kPaletteBytes) != 0) ++tally.failures;
  }
}

class PaletteThreads : public HostTest {};

TEST_F(PaletteThreads, WpgConstIsNeverTorn) {
  const PaletteOwners owners(kWriters);
  Tally tally;
  PaletteChecker checker(owners);
  std::vector<std::thread> writers;
  for (int w = 1; w <= kWriters; ++w) {
    writers.emplace_back(RunWriter, w, std::cref(owners), std::ref(tally));
  }
  for (std::thread& t : writers) t.join();
  checker.Stop();

  EXPECT_EQ(tally.failures.load(), 0);
  EXPECT_EQ(tally.opens.load(), kWriters * kDrawingsPerWriter);
  EXPECT_TRUE(checker.had_lock());
  EXPECT_GT(checker.checks(), 0);
  EXPECT_EQ(tally.torn_at_open.load(), 0);
  EXPECT_EQ(checker.torn(), 0);
  const int last = owners.Of(WpgConst);
  EXPECT_GE(last, 1);  // the last write-back was one writer's whole palette
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_lock_references_of(kPaletteLockName), 0);
  RecordProperty("opens_of_other_writers", tally.opens_of_other_writers.load());
  RecordProperty("checks", checker.checks());
}

}  // namespace
}  // namespace wpgtest
