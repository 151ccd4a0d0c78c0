// What the exported boundary of both modules does alike: the routine table that VwGetRtns
// fills, the file record of VwLocalUp and VwLocalDown, the instance block of VwAllocProc and
// VwFreeProc, the SO routine slots and host values, and the answers of VwGetInfo. Each module's
// entry.cpp defines the exported names and calls these with its own instance block type and
// its own module information.
#ifndef WPG_COMMON_BOUNDARY_H
#define WPG_COMMON_BOUNDARY_H

#include <cstdint>
#include <cstring>

#include "so_slots.h"
#include "vs/vs_filter.h"
#include "vs/vs_host.h"

// Fills the routine table with the module's entry points as the bound n asks.
void WpgFillEntryTable(VwRtn* table, uint16_t n);

// Creates the file record around the host's I/O object with its scratch buffer (host option
// 112); null when the process heap has no room.
WpgFile* WpgNewFileRecord(VwIo* io);
// Frees the file record and its scratch buffer and hands back the I/O object.
void WpgFreeFileRecord(WpgFile* file, VwIo** io);

// The answers of VwGetInfo that differ between the modules.
struct WpgModuleInfo {
  uint16_t resume_size;   // item 1
  uint16_t owned_size;    // item 2
  uint16_t palette_size;  // item 3
  const WpgIdEntry* ids;  // items 6 and 7: the module's WpgId, three entries
};
// Writes the answer of `item` and returns 1, or returns 0 for an item not answered.
int32_t WpgAnswerInfo(void* out, uint16_t item, const WpgModuleInfo& info);

// Every SO routine slot an id reaches set to SODummy, as VwLocalUp leaves them.
template <class Proc>
void WpgResetRoutines(Proc* proc) {
  for (int id = VW_SO_FIRST; id <= VW_SO_LAST; ++id) {
    const int16_t slot = wpg_so::kSlotOfId[static_cast<size_t>(id)];
    if (slot != wpg_so::kNoSlot) proc->so_table[slot] = wpg_so::DummySlot();
  }
}

// VwSetSoRtn: ids outside 1..150, 119 and 120 are dropped; a null routine stores SODummy.
template <class Proc>
void WpgSetRoutine(Proc* proc, int16_t id, VwRtn routine) {
  if (id < VW_SO_FIRST || id > VW_SO_LAST) return;
  const int16_t slot = wpg_so::kSlotOfId[static_cast<size_t>(id)];
  if (slot == wpg_so::kNoSlot) return;
  proc->so_table[slot] = routine != nullptr ? routine : wpg_so::DummySlot();
}

// VwAllocProc: a zero-filled block of host memory, locked, that knows its own handle.
template <class Proc>
Proc* WpgAllocProc() {
  const SysHandle handle = SYSNativeAlloc(sizeof(Proc));
  if (handle == 0) return nullptr;
  auto* proc = static_cast<Proc*>(SYSNativeLock(handle));
  if (proc == nullptr) {
    SYSNativeFree(handle);
    return nullptr;
  }
  std::memset(static_cast<void*>(proc), 0, sizeof *proc);
  proc->proc_handle = handle;
  return proc;
}

// VwFreeProc.
template <class Proc>
void WpgFreeProc(Proc* proc) {
  const SysHandle handle = proc->proc_handle;
  if (handle == 0) return;
  SYSNativeUnlock(handle);
  SYSNativeFree(handle);
}

#endif
