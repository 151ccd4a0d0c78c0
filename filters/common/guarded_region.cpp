#include "guarded_region.h"

#include <atomic>
#include <csetjmp>
#include <new>

#include "vs/vs_host.h"

namespace {

// Replaced by every open and read by other instances at any time: one indivisible value.
std::atomic<VwLockHandle> g_lock{nullptr};

VwLockTable* LockTable() {
  VwLockTable* table = nullptr;
  SYSGetGlobalData(VS_GLOBAL_LOCK_TABLE, &table);
  return table;
}

}  // namespace

void WpgAcquireLock() {
  VwLockTable* table = LockTable();
  if (table != nullptr && table->acquire != nullptr) g_lock.store(table->acquire(kWpgLockName));
}

void WpgReleaseLock() {
  VwLockTable* table = LockTable();
  if (table != nullptr && table->release != nullptr) table->release(g_lock.load());
}

bool WpgRunGuarded(int32_t line, void (*work)(void*), void* context) {
  VwLockHandle const lock = g_lock.load();
  if (lock != nullptr) SPEnterCriticalSection(lock);
  volatile bool completed = false;  // read after a jump back
  sigjmp_buf env;
  if (sigsetjmp(env, 0) == 0) {
    const auto pushed = static_cast<int16_t>(Win32VPushBailOutEx(env, kWpgSourcePath, line));
    // The trap lives in plain storage and is destroyed explicitly: a jump back to the jump
    // point skips its destructor, which is defined only for an object that has none to run.
    alignas(QuorExceptionTrap) unsigned char storage[sizeof(QuorExceptionTrap)];
    auto* trap = new (storage) QuorExceptionTrap(pushed, kWpgSourcePath, line);
    work(context);
    trap->~QuorExceptionTrap();
    completed = true;
  }
  if (lock != nullptr) SPLeaveCriticalSection(lock);
  return completed;
}
