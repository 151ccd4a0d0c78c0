// Host memory by handle. Handles are small integers, never pointers, so a stale or forged
// handle is caught instead of dereferenced. Every block is zero-filled when it is allocated and
// in the part a reallocation adds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "vs_host_control.h"

namespace {

// Allocates, locks, resizes and frees memory blocks by handle, counts what happens, and can make a
// chosen allocation or reallocation fail. One process-wide table holds the blocks, the counters
// and the failure settings, and each exported function holds its mutex for the whole call. A block
// must have its lock count back at zero before it can be resized or freed. Calls that break this,
// or name an unknown handle, are counted as misuses and change no block.
struct Block {
  unsigned char* data;
  uint32_t size;
  uint32_t locks;
};

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<SysHandle, Block> blocks;
  // Numbering starts at 1 because 0 is what a failed allocation returns.
  SysHandle next = 1;
  VsMemoryStats stats{};
  uint64_t alloc_attempts = 0;
  uint64_t realloc_attempts = 0;
  uint64_t fail_alloc_at = 0;
  uint64_t fail_realloc_at = 0;
  bool abort_on_misuse = false;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives for the process, past static destructors
  return *table;
}

// The caller must already hold the table's mutex: this changes the counters without locking, and
// std::mutex cannot be locked again by the same thread.
void ReportMisuse(HandleTable& t, const char* what, SysHandle handle) {
  ++t.stats.misuses;
  std::fprintf(stderr, "stand-in host: memory misuse: %s (handle %lu)\n", what,
               static_cast<unsigned long>(handle));
  if (t.abort_on_misuse) std::abort();
}

// Allocates a zero-filled block; malloc(0) may return null, so at least one byte is taken.
unsigned char* NewBytes(uint32_t size) {
  return static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
}

// Counts down to one failure, then disarms. With target 3, two calls return false, the third
// brings it to 0 and returns true, and later calls pass because 0 means off.
bool CountdownHits(uint64_t& target, uint64_t& attempts) {
  ++attempts;
  if (target == 0) return false;
  if (--target == 0) return true;
  return false;
}

}  // namespace

extern "C" {

SysHandle SYSNativeAlloc(uint32_t size) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  // Tested before anything is taken, so a forced failure uses up no handle number and leaves the
  // statistics alone.
  if (CountdownHits(t.fail_alloc_at, t.alloc_attempts)) return 0;
  unsigned char* data = NewBytes(size);
  if (!data) return 0;
  SysHandle handle = t.next++;
  t.blocks.emplace(handle, Block{data, size, 0});
  ++t.stats.allocations;
  ++t.stats.live_handles;
  t.stats.live_bytes += size;
  return handle;
}

void* SYSNativeLock(SysHandle handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) {
    ReportMisuse(t, "lock of an unknown handle", handle);
    return nullptr;
  }
  // Only the first of nested locks counts the handle as locked; two locks need two unlocks before
  // it leaves the count.
  if (it->second.locks++ == 0) ++t.stats.locked_handles;
  // The pointer outlives the mutex guard, and stays valid while the lock is held because
  // reallocation and free refuse a locked block.
  return it->second.data;
}

void SYSNativeUnlock(SysHandle handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) return ReportMisuse(t, "unlock of an unknown handle", handle);
  if (it->second.locks == 0)
    return ReportMisuse(t, "unlock of a handle that is not locked", handle);
  if (--it->second.locks == 0) --t.stats.locked_handles;
}

SysHandle SYSNativeReAlloc(SysHandle handle, uint32_t size) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) {
    ReportMisuse(t, "reallocation of an unknown handle", handle);
    return 0;
  }
  Block& block = it->second;
  if (block.locks != 0) {
    ReportMisuse(t, "reallocation of a locked handle", handle);
    return 0;
  }
  if (CountdownHits(t.fail_realloc_at, t.realloc_attempts)) return 0;
  unsigned char* data = NewBytes(size);
  if (!data) return 0;
  // Copies the smaller size: growing 8 to 12 bytes copies 8 and leaves 4 zero, shrinking 12 to 8
  // drops the last 4. The old block is freed only now, so every earlier failure leaves it intact.
  std::memcpy(data, block.data, size < block.size ? size : block.size);
  std::free(block.data);
  t.stats.live_bytes = t.stats.live_bytes - block.size + size;
  block.data = data;
  block.size = size;
  ++t.stats.reallocations;
  return handle;
}

void SYSNativeFree(SysHandle handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) return ReportMisuse(t, "free of an unknown handle", handle);
  if (it->second.locks != 0) return ReportMisuse(t, "free of a locked handle", handle);
  std::free(it->second.data);
  // The size must be read before the erase below, which destroys the entry.
  t.stats.live_bytes -= it->second.size;
  --t.stats.live_handles;
  ++t.stats.frees;
  t.blocks.erase(it);
}

VsMemoryStats vs_host_memory_stats(void) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  return t.stats;
}

void vs_host_fail_alloc_at(uint64_t n) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.fail_alloc_at = n;
}

void vs_host_fail_realloc_at(uint64_t n) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.fail_realloc_at = n;
}

void vs_host_abort_on_misuse(int enabled) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.abort_on_misuse = enabled != 0;
}

void vs_host_forget_misuse(void) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.stats.misuses = 0;
}

}  // extern "C"
