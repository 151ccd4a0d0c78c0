// Opening and closing a stream, alike in both modules. `Module` (a module's ThisModule,
// module.h) names the module's file ids, the source line of its open's guarded region and its
// file header check; the instance block holds the stream state, the filter-owned area (cleared
// by every open), the palette the open copies from WpgConst and the line buffer the close
// frees.
#ifndef WPG_COMMON_STREAM_OPEN_H
#define WPG_COMMON_STREAM_OPEN_H

#include <cstdint>
#include <cstring>

#include "guarded_region.h"
#include "line_buffer.h"
#include "reader.h"
#include "stream_state.h"
#include "vs/vs_filter.h"
#include "vs/vs_so.h"

namespace wpg_open {

template <class Proc>
struct Work {
  Proc* proc;
  uint16_t file_id;
  VwFileInfo* info;
};

// The guarded part of an open: a fresh filter-owned area with the process palette.
template <class Module, class Proc>
void PrepareInstance(void* context) {
  const auto* work = static_cast<const Work<Proc>*>(context);
  Proc* proc = work->proc;
  std::memset(static_cast<void*>(proc), 0, Module::kOwnedSize);
  proc->file_id = work->file_id;
  WpgResetReader(proc);
  work->info->charset = VW_CHARSET_INITIAL;
  std::memcpy(proc->palette, WpgConst, sizeof proc->palette);
}

}  // namespace wpg_open

// The close moves the stream to kClosed, releasing its line buffer and its lock reference; a
// stream is closed once.
template <class Proc>
void WpgCloseStream(Proc* proc) {
  if (proc->stream_state == WpgStreamState::kClosed) return;
  WpgFreeLineBuffer(proc);
  WpgReleaseLock();
  proc->stream_state = WpgStreamState::kClosed;
}

// The open moves the stream to kOpen (closing a stream still open first), or leaves it closed:
// an unknown file id is refused with VW_OPEN_UNKNOWN_ID, a stand-alone file whose header the
// module refuses with the module's result, after a close.
template <class Module, class Proc>
int32_t WpgOpenStream(WpgFile* file, uint16_t file_id, VwFileInfo* info, Proc* proc) {
  if (file_id != Module::kFileId && file_id != Module::kRecordsId && file_id != Module::kBitmapId) {
    WpgAcquireLock();
    WpgRunGuarded(
        Module::kOpenRegionLine, [](void*) {}, nullptr);
    WpgReleaseLock();  // no close follows a refused id: return the reference just taken
    return VW_OPEN_UNKNOWN_ID;
  }
  // A stream still open on this block is closed first, so that its line buffer and lock
  // reference are not lost when the filter-owned area is cleared.
  if (proc->stream_state != WpgStreamState::kClosed) WpgCloseStream(proc);
  WpgAcquireLock();
  wpg_open::Work<Proc> work{proc, file_id, info};
  WpgRunGuarded(Module::kOpenRegionLine, wpg_open::PrepareInstance<Module, Proc>, &work);
  proc->stream_state = WpgStreamState::kOpen;
  if (file_id == Module::kBitmapId) {
    info->kind = VW_SECTION_BITMAP;
    return 0;
  }
  info->kind = VW_SECTION_DRAWING;
  std::memcpy(info->name, WpgId[0].name, std::strlen(WpgId[0].name) + 1);
  if (file_id == Module::kRecordsId) return 0;
  const int32_t refused = Module::ReadFileHeader(file, proc);
  if (refused != 0) WpgCloseStream(proc);
  return refused;
}

#endif
