/*
 * Keeps one palette for the whole process and serialises work on it. WpgAcquireLock asks the
 * host's lock table for a named lock and stores the handle in g_lock; WpgRunGuarded enters that
 * lock, runs a callback under a host bail-out frame and reports whether the callback reached its
 * end. WpgWritePaletteBack uses such a region to replace the shared palette with an instance's
 * own, so a colour map in one drawing changes what later opens start from.
 */
#include "palette.h"

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <new>

namespace {

// Given to both the bail-out frame and the exception trap; entry.cpp spells the same path in
// kWpgSourcePath, so the two have to change together.
constexpr char kSourcePath[] = "filters/wpg/vs_wpg";
// Has to stay equal to kWpgLockName in entry.cpp, because the lock is looked up by this text.
constexpr char kLockName[] = "Filters.WPG.ACC";

// Replaced by every open and read by other instances at any time: one indivisible value.
std::atomic<VwLockHandle> g_lock{nullptr};

// Starts from null, so a host that stores no table yields null, which both callers test before
// they touch its function pointers.
VwLockTable* LockTable() {
  VwLockTable* table = nullptr;
  SYSGetGlobalData(VS_GLOBAL_LOCK_TABLE, &table);
  return table;
}

}  // namespace

// The palette every open copies into its instance; colour map records write it back.
extern "C" {
// Entry i occupies bytes 3 * i to 3 * i + 2 in the order red, green, blue, 256 entries in all.
// Entry 1 is 0, 0, 170, which WpgPaletteColour turns into 170 * 65536 = 11141120. The array is not
// const because WpgWritePaletteBack overwrites all of it.
uint8_t WpgConst[768] = {
#define RGB(r, g, b) r, g, b
    // clang-format off
    RGB(0, 0, 0), RGB(0, 0, 170), RGB(0, 170, 0), RGB(0, 170, 170), RGB(170, 0, 0), RGB(170, 0, 170), RGB(170, 85, 0), RGB(170, 170, 170),
    RGB(85, 85, 85), RGB(85, 85, 255), RGB(85, 255, 85), RGB(85, 255, 255), RGB(255, 85, 85), RGB(255, 85, 255), RGB(255, 255, 85), RGB(255, 255, 255),
    RGB(0, 0, 0), RGB(21, 21, 21), RGB(32, 32, 32), RGB(47, 47, 47), RGB(58, 58, 58), RGB(69, 69, 69), RGB(80, 80, 80), RGB(96, 96, 96),
    RGB(112, 112, 112), RGB(128, 128, 128), RGB(144, 144, 144), RGB(160, 160, 160), RGB(181, 181, 181), RGB(202, 202, 202), RGB(224, 224, 224), RGB(255, 255, 255),
    RGB(0, 0, 255), RGB(64, 0, 255), RGB(127, 0, 255), RGB(191, 0, 255), RGB(255, 0, 255), RGB(255, 0, 191), RGB(255, 0, 127), RGB(255, 0, 64),
    RGB(255, 0, 0), RGB(255, 64, 0), RGB(255, 127, 0), RGB(255, 191, 0), RGB(255, 255, 0), RGB(191, 255, 0), RGB(127, 255, 0), RGB(64, 255, 0),
    RGB(0, 255, 0), RGB(0, 255, 64), RGB(0, 255, 127), RGB(0, 255, 191), RGB(0, 255, 255), RGB(0, 191, 255), RGB(0, 127, 255), RGB(0, 64, 255),
    RGB(127, 127, 255), RGB(159, 127, 255), RGB(191, 127, 255), RGB(223, 127, 255), RGB(255, 127, 255), RGB(255, 127, 223), RGB(255, 127, 191), RGB(255, 127, 159),
    RGB(255, 127, 127), RGB(255, 127, 127), RGB(255, 159, 127), RGB(255, 191, 127), RGB(255, 223, 127), RGB(223, 255, 127), RGB(191, 255, 127), RGB(159, 255, 127),
    RGB(127, 255, 127), RGB(127, 255, 159), RGB(127, 255, 191), RGB(127, 255, 223), RGB(127, 255, 255), RGB(127, 223, 255), RGB(127, 191, 255), RGB(127, 159, 255),
    RGB(181, 181, 255), RGB(197, 181, 255), RGB(218, 181, 255), RGB(234, 181, 255), RGB(255, 181, 255), RGB(255, 181, 234), RGB(255, 181, 218), RGB(255, 181, 197),
    RGB(255, 181, 181), RGB(255, 197, 181), RGB(255, 218, 181), RGB(255, 234, 181), RGB(255, 255, 181), RGB(234, 255, 181), RGB(218, 255, 181), RGB(197, 255, 181),
    RGB(181, 255, 181), RGB(181, 255, 197), RGB(181, 255, 218), RGB(181, 255, 234), RGB(181, 255, 255), RGB(181, 234, 255), RGB(181, 218, 255), RGB(181, 197, 255),
    RGB(0, 0, 112), RGB(31, 0, 112), RGB(58, 0, 112), RGB(85, 0, 112), RGB(112, 0, 112), RGB(112, 0, 85), RGB(112, 0, 58), RGB(112, 0, 31),
    RGB(112, 0, 0), RGB(112, 31, 0), RGB(112, 58, 0), RGB(112, 85, 0), RGB(112, 112, 0), RGB(85, 112, 0), RGB(58, 112, 0), RGB(31, 112, 0),
    RGB(0, 112, 0), RGB(0, 112, 31), RGB(0, 112, 58), RGB(0, 112, 85), RGB(0, 112, 112), RGB(0, 85, 112), RGB(0, 58, 112), RGB(0, 31, 112),
    RGB(58, 58, 112), RGB(69, 58, 112), RGB(85, 58, 112), RGB(96, 58, 112), RGB(112, 58, 112), RGB(112, 58, 96), RGB(112, 58, 85), RGB(112, 58, 69),
    RGB(112, 58, 58), RGB(112, 69, 58), RGB(112, 85, 58), RGB(112, 96, 58), RGB(112, 112, 58), RGB(96, 112, 58), RGB(85, 112, 58), RGB(69, 112, 58),
    RGB(58, 112, 58), RGB(58, 112, 69), RGB(58, 112, 85), RGB(58, 112, 96), RGB(58, 112, 112), RGB(58, 96, 112), RGB(58, 85, 112), RGB(58, 69, 112),
    RGB(80, 80, 112), RGB(90, 80, 112), RGB(96, 80, 112), RGB(106, 80, 112), RGB(112, 80, 112), RGB(112, 80, 106), RGB(112, 80, 96), RGB(112, 80, 90),
    RGB(112, 80, 80), RGB(112, 90, 80), RGB(112, 96, 80), RGB(112, 106, 80), RGB(112, 112, 80), RGB(106, 112, 80), RGB(96, 112, 80), RGB(90, 112, 80),
    RGB(80, 112, 80), RGB(80, 112, 90), RGB(80, 112, 96), RGB(80, 112, 106), RGB(80, 112, 112), RGB(80, 106, 112), RGB(80, 96, 112), RGB(80, 90, 112),
    RGB(0, 0, 64), RGB(16, 0, 64), RGB(32, 0, 64), RGB(48, 0, 64), RGB(64, 0, 64), RGB(64, 0, 48), RGB(64, 0, 32), RGB(64, 0, 16),
    RGB(64, 0, 0), RGB(64, 16, 0), RGB(64, 32, 0), RGB(64, 48, 0), RGB(64, 64, 0), RGB(48, 64, 0), RGB(32, 64, 0), RGB(16, 64, 0),
    RGB(0, 64, 0), RGB(0, 64, 16), RGB(0, 64, 32), RGB(0, 64, 48), RGB(0, 64, 64), RGB(0, 48, 64), RGB(0, 32, 64), RGB(0, 16, 64),
    RGB(32, 32, 64), RGB(42, 32, 64), RGB(48, 32, 64), RGB(58, 32, 64), RGB(64, 32, 64), RGB(64, 32, 58), RGB(64, 32, 48), RGB(64, 32, 42),
    RGB(64, 32, 32), RGB(64, 42, 32), RGB(64, 48, 32), RGB(64, 58, 32), RGB(64, 64, 32), RGB(58, 64, 32), RGB(48, 64, 32), RGB(42, 64, 32),
    RGB(32, 64, 32), RGB(32, 64, 42), RGB(32, 64, 48), RGB(32, 64, 58), RGB(32, 64, 64), RGB(32, 58, 64), RGB(32, 48, 64), RGB(32, 42, 64),
    RGB(47, 47, 64), RGB(48, 47, 64), RGB(53, 47, 64), RGB(63, 47, 64), RGB(64, 47, 64), RGB(64, 47, 63), RGB(64, 47, 53), RGB(64, 47, 48),
    RGB(64, 47, 47), RGB(64, 48, 47), RGB(64, 53, 47), RGB(64, 63, 47), RGB(64, 64, 47), RGB(63, 64, 47), RGB(53, 64, 47), RGB(48, 64, 47),
    RGB(47, 64, 47), RGB(47, 64, 48), RGB(47, 64, 53), RGB(47, 64, 63), RGB(47, 64, 64), RGB(47, 63, 64), RGB(47, 53, 64), RGB(47, 48, 64),
    RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0),
// clang-format on
#undef RGB
};
}  // extern "C"

// Without a table or an acquire function g_lock keeps its earlier value, null at first.
void WpgAcquireLock() {
  VwLockTable* table = LockTable();
  if (table != nullptr && table->acquire != nullptr) g_lock.store(table->acquire(kLockName));
}

// Hands back the handle that g_lock holds at this moment and leaves it stored there.
void WpgReleaseLock() {
  VwLockTable* table = LockTable();
  if (table != nullptr && table->release != nullptr) table->release(g_lock.load());
}

// Returns true only when `work` ran to its end. A bail-out jumps over the rest of `work`, so
// `work` must not hold objects whose destructors matter. With a null handle `work` still runs, but
// outside any critical section.
bool WpgRunGuarded(int32_t line, void (*work)(void*), void* context) {
  // Loaded once, so the section left at the end is the one entered here even if another open
  // replaces g_lock meanwhile. Being set before the jump point and never changed, it also keeps
  // its value after a jump back.
  VwLockHandle const lock = g_lock.load();
  if (lock != nullptr) SPEnterCriticalSection(lock);
  volatile bool completed = false;  // read after a jump back
  sigjmp_buf env;
  // The direct call returns 0 and runs the body; a jump back returns nonzero and skips it. The 0
  // argument leaves the signal mask unsaved.
  if (sigsetjmp(env, 0) == 0) {
    const auto pushed = static_cast<int16_t>(Win32VPushBailOutEx(env, kSourcePath, line));
    // The trap lives in plain storage and is destroyed explicitly: a jump back to the jump
    // point skips its destructor, which is defined only for an object that has none to run.
    alignas(QuorExceptionTrap) unsigned char storage[sizeof(QuorExceptionTrap)];
    auto* trap = new (storage) QuorExceptionTrap(pushed, kSourcePath, line);
    work(context);
    trap->~QuorExceptionTrap();
    completed = true;
  }
  // Stands after the branch so that both the normal path and a jump back leave the section.
  if (lock != nullptr) SPLeaveCriticalSection(lock);
  return completed;
}

// The lambda captures nothing, which lets it convert to the plain function pointer, so `proc`
// travels as the context. The copy takes sizeof WpgConst, 768 bytes, from the instance palette.
// The result of the guarded run is dropped, so callers do not learn of a bail-out.
void WpgWritePaletteBack(WpgProc* proc) {
  WpgRunGuarded(
      kWpgColourMapRegionLine,
      [](void* p) { std::memcpy(WpgConst, static_cast<WpgProc*>(p)->palette, sizeof WpgConst); },
      proc);
}
