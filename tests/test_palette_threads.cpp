// The process-wide palette under concurrent streams: writer threads run drawings with colour
// maps in their own instances while a checker thread takes the named lock's critical section
// and copies WpgConst. Every palette the checker or an open sees must be whole: the initial one
// or exactly one writer's. The host's lock references and critical sections must balance.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "instance.h"
#include "vs/vs_host.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

constexpr char kLockName[] = "Filters.WPG.ACC";
constexpr int kWriters = 4;
constexpr int kDrawingsPerWriter = 40;
constexpr size_t kPaletteBytes = 768;

using Palette = std::array<uint8_t, kPaletteBytes>;

// Writer w's palette: every entry names its writer in red and blue and its index in green, so
// any two writers' palettes differ in every entry and a copy made of parts of two is no
// writer's palette.
Palette WriterPalette(int writer) {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = static_cast<uint8_t>(writer);
    p[3 * i + 1] = static_cast<uint8_t>(i);
    p[3 * i + 2] = static_cast<uint8_t>(255 - writer);
  }
  return p;
}

// Who a palette belongs to: 0 for the initial palette, 1 to kWriters for a writer, -1 for a
// palette that is none of them (a torn copy).
class Owners {
 public:
  Owners() {
    std::memcpy(palettes_[0].data(), InitialPalette(), kPaletteBytes);
    for (int w = 1; w <= kWriters; ++w) palettes_[w] = WriterPalette(w);
  }
  int Of(const uint8_t* palette) const {
    for (int w = 0; w <= kWriters; ++w) {
      if (std::memcmp(palette, palettes_[w].data(), kPaletteBytes) == 0) return w;
    }
    return -1;
  }

 private:
  std::array<Palette, kWriters + 1> palettes_;
};

// A drawing whose colour maps give every entry its writer's colour, plus one map of entries
// beyond the palette, which only writes the palette back.
std::vector<uint8_t> WriterDrawing(int writer) {
  const Palette p = WriterPalette(writer);
  std::vector<std::array<uint8_t, 3>> entries(256);
  for (int i = 0; i < 256; ++i) entries[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
  WpgBuilder records;
  records.ColourMap(0, entries)
      .FillAttributes(1, 5)
      .ColourMap(128, std::span(entries).subspan(128));
  records.ColourMap(300, std::span(entries).first(64)).LineAttributes(1, 7, 2).End();
  return DrawingInput(records);
}

struct Tally {
  std::atomic<int> torn_at_open{0};
  std::atomic<int> torn_at_check{0};
  std::atomic<int> checks{0};
  std::atomic<int> opens{0};
  std::atomic<int> opens_of_other_writers{0};
  std::atomic<int> failures{0};
};

// Runs the writer's drawings one instance after another. The instance starts from its writer's
// palette (as after an earlier colour map of that writer), so each of its write-backs is the
// writer's whole palette.
void RunWriter(int writer, const Owners& owners, Tally& tally) {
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

// Copies WpgConst inside the named lock's critical section until the writers are done.
void RunChecker(const std::atomic<bool>& done, const Owners& owners, Tally& tally) {
  VwLockTable* table = nullptr;
  SYSGetGlobalData(VS_GLOBAL_LOCK_TABLE, &table);
  if (table == nullptr || table->acquire == nullptr || table->release == nullptr) {
    ++tally.failures;
    return;
  }
  VwLockHandle lock = table->acquire(kLockName);
  Palette copy;
  do {
    SPEnterCriticalSection(lock);
    std::memcpy(copy.data(), WpgConst, kPaletteBytes);
    SPLeaveCriticalSection(lock);
    if (owners.Of(copy.data()) < 0) ++tally.torn_at_check;
    ++tally.checks;
    std::this_thread::yield();
  } while (!done.load());
  table->release(lock);
}

class PaletteThreads : public HostTest {};

TEST_F(PaletteThreads, WpgConstIsNeverTorn) {
  const Owners owners;
  Tally tally;
  std::atomic<bool> done{false};
  std::thread checker(RunChecker, std::cref(done), std::cref(owners), std::ref(tally));
  std::vector<std::thread> writers;
  for (int w = 1; w <= kWriters; ++w) {
    writers.emplace_back(RunWriter, w, std::cref(owners), std::ref(tally));
  }
  for (std::thread& t : writers) t.join();
  done.store(true);
  checker.join();

  EXPECT_EQ(tally.failures.load(), 0);
  EXPECT_EQ(tally.opens.load(), kWriters * kDrawingsPerWriter);
  EXPECT_GT(tally.checks.load(), 0);
  EXPECT_EQ(tally.torn_at_open.load(), 0);
  EXPECT_EQ(tally.torn_at_check.load(), 0);
  const int last = owners.Of(WpgConst);
  EXPECT_GE(last, 1);  // the last write-back was one writer's whole palette
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_lock_references_of(kLockName), 0);
  RecordProperty("opens_of_other_writers", tally.opens_of_other_writers.load());
  RecordProperty("checks", tally.checks.load());
}

}  // namespace
}  // namespace wpgtest
