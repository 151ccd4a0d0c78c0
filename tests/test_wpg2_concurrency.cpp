// Many WPG 2 streams at once. Threads read drawings and open the bitmaps they embed as streams
// of id 5011, each in its own instances, stopping now and then, while another user of the
// module's named lock writes the process palette inside the lock's critical section, a whole
// palette at a time. Every bitmap without a palette of its own must show one whole process
// palette, never a torn one, and the pixels its drawing coded; under ThreadSanitizer any
// access of the module to the process palette outside the critical section races with the
// writer.
#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "vs/vs_host.h"
#include "vs_host_control.h"
#include "wpg2_instance.h"
#include "wpgkit/driver.h"
#include "wpgkit/source.h"

namespace wpgtest {
namespace {

constexpr char kLock[] = "Filters.WPG2.ACC";
constexpr int kThreads = 4;
constexpr int kDrawingsPerThread = 30;
using Palette = std::array<uint8_t, 768>;

Palette Filled(uint8_t v) {
  Palette p;
  p.fill(v);
  return p;
}

// Writes the process palette, alternately all 0x11 and all 0x22, inside the lock's critical
// section, until stopped.
class PaletteWriter {
 public:
  PaletteWriter() : thread_([this] { Run(); }) {}
  ~PaletteWriter() { Stop(); }
  void Stop() {
    done_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  int writes() const { return writes_; }

 private:
  void Run() {
    VwLockTable* table = nullptr;
    SYSGetGlobalData(VS_GLOBAL_LOCK_TABLE, &table);
    if (table == nullptr || table->acquire == nullptr) return;
    VwLockHandle lock = table->acquire(kLock);
    do {
      const Palette p = Filled(writes_ % 2 == 0 ? 0x11 : 0x22);
      SPEnterCriticalSection(lock);
      std::memcpy(WpgConst, p.data(), p.size());
      SPLeaveCriticalSection(lock);
      ++writes_;
      std::this_thread::yield();
    } while (!done_.load());
    table->release(lock);
  }

  std::atomic<bool> done_{false};
  int writes_ = 0;
  std::thread thread_;  // last: starts once the counters exist
};

// Thread t's drawing: groups and shapes, and 8-bit bitmaps of the thread's own pixels without
// a palette.
std::vector<uint8_t> Drawing(int t) {
  const Point points[] = {{0, 0}, {t, t}};
  wpgkit::Wpg2Builder b;
  b.Prefix().Start(kPage);
  for (int i = 0; i < 5; ++i) {
    b.Group({}, kPage, 2).Polyline({wpgkit::kWpg2FlagFrame}, points);
    b.Bitmap({}, {0, 0, 9, 9}, 1);
    b.BitmapData(3, 2, 4, 1,
                 wpgkit::EncodeWpg2Rows(std::vector<std::vector<uint8_t>>{
                     {uint8_t(t), uint8_t(i), 7}, {uint8_t(t), uint8_t(i), 7}}));
  }
  return b.End().Take();
}

struct Tally {
  std::atomic<int> bitmaps{0};
  std::atomic<int> torn{0};
  std::atomic<int> failures{0};
};

// The palette lines of a bitmap stream must be one of the whole palettes.
bool WholePalette(const Lines& lines) {
  const Lines palette = Only(lines, "28");
  if (palette.size() != 256) return false;
  for (const std::string& line : palette) {
    if (line != palette[0]) return false;
  }
  return palette[0] == "28 17 17 17" || palette[0] == "28 34 34 34";
}

void RunThread(int t, Tally& tally) {
  const std::vector<uint8_t> input = Drawing(t);
  const wpgkit::Module module = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  for (int d = 0; d < kDrawingsPerThread; ++d) {
    wpgkit::MemorySource source(input);
    wpgkit::Recorder rec;
    if (t % 2 == 1) rec.on_break = [](uint32_t code) { return code == VW_BREAK_OBJECT ? 1 : 0; };
    wpgkit::RecorderRoutines routines(rec);
    const wpgkit::InputOutcome out = wpgkit::RunInput(module, source, VW_ID_WPG2_FILE, routines);
    if (out.top.last_read != VW_READ_END_OF_DRAWING || out.embedded.size() != 5) {
      ++tally.failures;
      continue;
    }
    // Each embedded stream's lines follow its "embed" note.
    const Lines lines = rec.TakeLines();
    Lines bitmap;
    int seen = 0;
    for (size_t i = 0; i <= lines.size(); ++i) {
      const bool next = i == lines.size() || lines[i].rfind("embed ", 0) == 0;
      if (next && !bitmap.empty()) {
        ++tally.bitmaps;
        if (!WholePalette(bitmap)) ++tally.torn;
        const std::string row = "30 " + std::string{"0123456789abcdef"[t / 16]} +
                                "0123456789abcdef"[t % 16] + "0" + std::to_string(seen) + "07";
        if (Only(bitmap, "30") != Lines{row, row}) ++tally.failures;
        ++seen;
        bitmap.clear();
      }
      if (i < lines.size() && (next || !bitmap.empty())) bitmap.push_back(lines[i]);
    }
  }
}

class Wpg2Concurrency : public HostTest {};

TEST_F(Wpg2Concurrency, StreamsOnManyThreadsSeeWholePalettesAndTheirOwnPixels) {
  Tally tally;
  std::memcpy(WpgConst, Filled(0x11).data(), sizeof WpgConst);  // before any stream opens
  {
    PaletteWriter writer;
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) threads.emplace_back(RunThread, t, std::ref(tally));
    for (std::thread& th : threads) th.join();
    writer.Stop();
    EXPECT_GT(writer.writes(), 0);
  }
  EXPECT_EQ(tally.failures.load(), 0);
  EXPECT_EQ(tally.bitmaps.load(), kThreads * kDrawingsPerThread * 5);
  EXPECT_EQ(tally.torn.load(), 0);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
}

}  // namespace
}  // namespace wpgtest
