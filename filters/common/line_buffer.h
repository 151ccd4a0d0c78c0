// The line buffer of a bitmap stream, alike in both modules: one block of host memory, locked
// while the instance holds it, kept from section to section when it is large enough and grown
// when it is not. Each module's instance block holds line_buffer_handle, line_buffer and
// line_buffer_size.
#ifndef WPG_COMMON_LINE_BUFFER_H
#define WPG_COMMON_LINE_BUFFER_H

#include <cstdint>

#include "vs/vs_host.h"

namespace wpg_line_buffer {

template <class Proc>
void Forget(Proc* proc) {
  proc->line_buffer_handle = 0;
  proc->line_buffer = nullptr;
  proc->line_buffer_size = 0;
}

// Locks a block of `size` bytes as the line buffer; a block that cannot be locked is released,
// and the instance then holds no buffer.
template <class Proc>
bool Adopt(Proc* proc, SysHandle handle, uint32_t size) {
  auto* data = static_cast<uint8_t*>(SYSNativeLock(handle));
  if (data == nullptr) {
    SYSNativeFree(handle);
    Forget(proc);
    return false;
  }
  proc->line_buffer_handle = handle;
  proc->line_buffer = data;
  proc->line_buffer_size = size;
  return true;
}

// Grows the line buffer to `size` bytes. When the host cannot grow it, it keeps the old block:
// that block is released, so that nothing leaks and no pointer to it remains.
template <class Proc>
bool Grow(Proc* proc, uint32_t size) {
  const SysHandle old = proc->line_buffer_handle;
  if (proc->line_buffer != nullptr) SYSNativeUnlock(old);
  proc->line_buffer = nullptr;
  const SysHandle grown = SYSNativeReAlloc(old, size);
  if (grown == 0) {
    SYSNativeFree(old);
    Forget(proc);
    return false;
  }
  return Adopt(proc, grown, size);
}

}  // namespace wpg_line_buffer

// Makes the line buffer hold at least `size` bytes. A buffer from an earlier section is kept
// when it is large enough. Returns false when there is no buffer afterwards.
template <class Proc>
bool WpgPrepareLineBuffer(Proc* proc, uint32_t size) {
  if (proc->line_buffer_handle == 0) {
    const SysHandle handle = SYSNativeAlloc(size);
    return handle != 0 && wpg_line_buffer::Adopt(proc, handle, size);
  }
  if (proc->line_buffer_size >= size) return true;
  return wpg_line_buffer::Grow(proc, size);
}

// Unlocks and frees the line buffer, if there is one, and forgets it, so that a later close
// cannot release it a second time.
template <class Proc>
void WpgFreeLineBuffer(Proc* proc) {
  const SysHandle handle = proc->line_buffer_handle;
  if (handle == 0) return;
  SYSNativeUnlock(handle);
  SYSNativeFree(handle);
  wpg_line_buffer::Forget(proc);
}

#endif
