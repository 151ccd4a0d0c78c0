// Named locks with reference counts, their critical sections, and the global data item that
// hands modules the lock table.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "vs_host_control.h"

namespace {

// Keeps one lock object for each name and counts its references, apart from whether its critical
// section is held. A caller gets the table from SYSGetGlobalData, acquires a handle by name,
// enters and leaves its section, and releases the handle. The registry mutex guards names and
// reference counts; the section counters are atomic or per thread, so entering and leaving never
// take it.
struct NamedLock {
  std::mutex section;
  // Atomic because threads that do not hold the section read it too. A default id means that
  // nobody holds it.
  std::atomic<std::thread::id> holder{};
  int64_t references = 0;  // guarded by the registry mutex
};

struct LockRegistry {
  std::mutex mutex;
  std::map<std::string, NamedLock*> by_name;  // locks live for the process
  int64_t references = 0;
  uint64_t acquisitions = 0;
};

// The registry is never deleted, so handles still work while other static objects are destroyed at
// exit.
LockRegistry& Registry() {
  static LockRegistry* registry = new LockRegistry;
  return *registry;
}

std::atomic<int64_t> g_sections_held{0};
thread_local int64_t t_sections_held = 0;
std::atomic<uint64_t> g_section_entries{0};

VwLockHandle AcquireLock(const char* name) {
  if (name == nullptr) return nullptr;
  LockRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  // operator[] adds a null entry for a new name, and the reference lets the next line fill it. A
  // second acquire of the same name gives the same handle.
  NamedLock*& lock = r.by_name[name];
  if (lock == nullptr) lock = new NamedLock;
  ++lock->references;
  ++r.references;
  ++r.acquisitions;
  return lock;
}

void ReleaseLock(VwLockHandle handle) {
  LockRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto* lock = static_cast<NamedLock*>(handle);
  if (lock == nullptr || lock->references <= 0) {
    std::fprintf(stderr, "stand-in host: release of a lock without a reference\n");
    std::abort();
  }
  // The lock stays in the map at zero references, so its handle can be acquired again.
  --lock->references;
  --r.references;
}

VwLockTable g_lock_table = {AcquireLock, ReleaseLock};

}  // namespace

extern "C" {

int32_t SYSGetGlobalData(uint32_t item, void* place) {
  if (place == nullptr) return -1;
  if (item != VS_GLOBAL_LOCK_TABLE) {
    *static_cast<void**>(place) = nullptr;
    return -1;
  }
  *static_cast<VwLockTable**>(place) = &g_lock_table;
  return 0;
}

void SPEnterCriticalSection(VwLockHandle handle) {
  auto* lock = static_cast<NamedLock*>(handle);
  // The holder is stored only after the mutex is won. The mutex is not recursive, so a thread must
  // not enter a section it already holds.
  lock->section.lock();
  lock->holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
  g_sections_held.fetch_add(1, std::memory_order_relaxed);
  ++t_sections_held;
  g_section_entries.fetch_add(1, std::memory_order_relaxed);
}

void SPLeaveCriticalSection(VwLockHandle handle) {
  auto* lock = static_cast<NamedLock*>(handle);
  if (lock->holder.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
    std::fprintf(stderr,
                 "stand-in host: critical section left by a thread that does not hold it\n");
    std::abort();
  }
  // Cleared before the unlock; afterwards it could overwrite the id of the next holder.
  lock->holder.store(std::thread::id{}, std::memory_order_relaxed);
  g_sections_held.fetch_sub(1, std::memory_order_relaxed);
  --t_sections_held;
  lock->section.unlock();
}

int vs_host_in_critical_section(VwLockHandle handle) {
  auto* lock = static_cast<NamedLock*>(handle);
  return lock != nullptr &&
         lock->holder.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int64_t vs_host_lock_references(void) {
  LockRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return r.references;
}

int64_t vs_host_lock_references_of(const char* name) {
  LockRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  // find, unlike operator[], adds no entry for an unknown name.
  auto it = r.by_name.find(name ? name : "");
  return it == r.by_name.end() ? 0 : it->second->references;
}

uint64_t vs_host_lock_acquisitions(void) {
  LockRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return r.acquisitions;
}

// Critical sections the calling thread holds; the bail-out frames check it.
int64_t vs_host_sections_held_by_this_thread() {
  return t_sections_held;
}

int64_t vs_host_critical_sections_held(void) {
  return g_sections_held.load();
}
uint64_t vs_host_critical_section_entries(void) {
  return g_section_entries.load();
}

void vs_host_set_lock_operations(int acquire_present, int release_present) {
  // Changes the shared table in place, so callers that already have its address see the change
  // too.
  g_lock_table.acquire = acquire_present ? AcquireLock : nullptr;
  g_lock_table.release = release_present ? ReleaseLock : nullptr;
}

}  // extern "C"
