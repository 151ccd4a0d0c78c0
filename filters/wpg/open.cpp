// Stream open and close: the file id, the instance's palette copied from WpgConst under the
// named lock, the file information record, and the header of a stand-alone WPG file.
#include <cstring>

#include "guard.h"
#include "palette.h"
#include "reader.h"
#include "stream.h"

namespace {

constexpr uint8_t kRefusedFileType = 0x30;
constexpr uint32_t kEncryptionKeyOffset = 12;

bool IsKnownFileId(uint16_t id) {
  return WpgIsDrawing(id) || id == VW_ID_WPG_BITMAP;
}

struct OpenWork {
  WpgProc* proc;
  uint16_t file_id;
  VwFileInfo* info;
};

// The guarded part of an open: a fresh filter-owned area with the process palette.
void PrepareInstance(void* context) {
  const auto* work = static_cast<const OpenWork*>(context);
  WpgProc* proc = work->proc;
  std::memset(proc, 0, kWpgOwnedSize);
  proc->file_id = work->file_id;
  WpgResetReader(proc);
  work->info->charset = VW_CHARSET_INITIAL;
  WpgLoadProcessPalette(proc);
}

// Checks the 16-byte header of a stand-alone file and moves to its first record.
int32_t ReadFileHeader(WpgFile* file, WpgProc* proc) {
  WpgReadDword(file, proc);  // identification
  const uint32_t data_start = WpgReadDword(file, proc);
  WpgReadByte(file, proc);  // product type
  if (WpgReadByte(file, proc) == kRefusedFileType) return VW_OPEN_REFUSED_TYPE;
  WpgSeek(file, kEncryptionKeyOffset, kWpgSeekAbsolute, proc);
  if (WpgReadWord(file, proc) != 0) return VW_OPEN_REFUSED_KEY;
  WpgSeek(file, data_start, kWpgSeekAbsolute, proc);
  return 0;
}

}  // namespace

int32_t WpgOpen(WpgFile* file, uint16_t file_id, VwFileInfo* info, WpgProc* proc) {
  if (!IsKnownFileId(file_id)) {
    WpgAcquireLock();
    WpgRunGuarded(
        kWpgOpenRegionLine, [](void*) {}, nullptr);
    WpgReleaseLock();  // no close follows a refused id: return the reference just taken
    return -1;
  }
  // A stream still open on this block is closed first, so that its scanline buffer and lock
  // reference are not lost when the filter-owned area is cleared.
  if (proc->stream_state != WpgStreamState::kClosed) WpgClose(file, proc);
  WpgAcquireLock();
  OpenWork work{proc, file_id, info};
  WpgRunGuarded(kWpgOpenRegionLine, PrepareInstance, &work);
  proc->stream_state = WpgStreamState::kOpen;
  if (file_id == VW_ID_WPG_BITMAP) {
    info->kind = VW_SECTION_BITMAP;
    return 0;
  }
  info->kind = VW_SECTION_DRAWING;
  std::memcpy(info->name, WpgId[0].name, std::strlen(WpgId[0].name) + 1);
  if (file_id == VW_ID_WPG_RECORDS) return 0;
  const int32_t refused = ReadFileHeader(file, proc);
  if (refused != 0) WpgClose(file, proc);
  return refused;
}

void WpgClose(WpgFile*, WpgProc* proc) {
  if (proc->stream_state == WpgStreamState::kClosed) return;  // a stream is closed once
  WpgReleaseLineBuffer(proc);
  WpgReleaseLock();
  proc->stream_state = WpgStreamState::kClosed;
}
