// Palettes that tell their writers apart, for tests where several instances write the process
// palette at once: a copy of WpgConst made of parts of two writes belongs to nobody.
#ifndef WPG_TEST_PALETTES_H
#define WPG_TEST_PALETTES_H

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "instance.h"
#include "vs/vs_host.h"

namespace wpgtest {

inline constexpr size_t kPaletteBytes = 768;
using Palette = std::array<uint8_t, kPaletteBytes>;

// Writer w's palette (w from 1 to 255): every entry names its writer in red and blue and its
// index in green, so any two writers' palettes differ in every entry.
inline Palette WriterPalette(int writer) {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = static_cast<uint8_t>(writer);
    p[3 * i + 1] = static_cast<uint8_t>(i);
    p[3 * i + 2] = static_cast<uint8_t>(255 - writer);
  }
  return p;
}

// The colour map entries that give every palette entry writer w's colour.
inline std::vector<std::array<uint8_t, 3>> WriterEntries(int writer) {
  const Palette p = WriterPalette(writer);
  std::vector<std::array<uint8_t, 3>> entries(256);
  for (int i = 0; i < 256; ++i) entries[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
  return entries;
}

// Who a palette belongs to: 0 for the initial palette, 1 to `writers` for a writer, -1 for a
// palette that is none of them (a torn copy).
class PaletteOwners {
 public:
  explicit PaletteOwners(int writers) : palettes_(static_cast<size_t>(writers) + 1) {
    std::memcpy(palettes_[0].data(), InitialPalette(), kPaletteBytes);
    for (int w = 1; w <= writers; ++w) palettes_[static_cast<size_t>(w)] = WriterPalette(w);
  }
  int Of(const uint8_t* palette) const {
    for (size_t w = 0; w < palettes_.size(); ++w) {
      if (std::memcmp(palette, palettes_[w].data(), kPaletteBytes) == 0) return static_cast<int>(w);
    }
    return -1;
  }

 private:
  std::vector<Palette> palettes_;
};

inline constexpr char kPaletteLockName[] = "Filters.WPG.ACC";

// Another user of the named lock: a thread that copies WpgConst inside the lock's critical
// section, over and over until stopped, and counts the copies that belong to no owner. Under
// ThreadSanitizer, any access of the filter to WpgConst outside the critical section races with
// these copies.
class PaletteChecker {
 public:
  explicit PaletteChecker(const PaletteOwners& owners)
      : owners_(owners), thread_([this] { Run(); }) {}
  ~PaletteChecker() { Stop(); }
  PaletteChecker(const PaletteChecker&) = delete;
  PaletteChecker& operator=(const PaletteChecker&) = delete;

  void Stop() {
    done_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // Valid after Stop.
  bool had_lock() const { return had_lock_; }
  int checks() const { return checks_; }
  int torn() const { return torn_; }

 private:
  void Run() {
    VwLockTable* table = nullptr;
    SYSGetGlobalData(VS_GLOBAL_LOCK_TABLE, &table);
    if (table == nullptr || table->acquire == nullptr || table->release == nullptr) return;
    had_lock_ = true;
    VwLockHandle lock = table->acquire(kPaletteLockName);
    Palette copy;
    do {
      SPEnterCriticalSection(lock);
      std::memcpy(copy.data(), WpgConst, kPaletteBytes);
      SPLeaveCriticalSection(lock);
      if (owners_.Of(copy.data()) < 0) ++torn_;
      ++checks_;
      std::this_thread::yield();
    } while (!done_.load());
    table->release(lock);
  }

  const PaletteOwners& owners_;
  std::atomic<bool> done_{false};
  bool had_lock_ = false;
  int checks_ = 0;
  int torn_ = 0;
  std::thread thread_;  // last: starts once the counters exist
};

}  // namespace wpgtest

#endif
