// Bitmap section header (id 5010). Not translated yet, apart from the scanline buffer's release.
#include "records.h"
#include "stream.h"
#include "vs/vs_host.h"

int32_t WpgBitmapSection(WpgFile*, WpgProc*) { return 0; }

void WpgReleaseLineBuffer(WpgProc* proc) {
  const SysHandle handle = proc->line_buffer_handle;
  if (handle == 0) return;
  SYSNativeUnlock(handle);
  SYSNativeFree(handle);
  // Forget the block, so that a later close cannot release it a second time.
  proc->line_buffer_handle = 0;
  proc->line_buffer = nullptr;
  proc->line_buffer_size = 0;
}
