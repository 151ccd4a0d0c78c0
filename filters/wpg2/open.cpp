// Stream open and close: the file id, the instance's palette copied from WpgConst under the
// module's named lock, the file information record, and the 26-byte prefix of a stand-alone
// WPG 2 file.
#include <algorithm>
#include <cstring>

#include "guarded_region.h"
#include "reader.h"
#include "stream.h"

namespace {

constexpr int32_t kOpenRegionLine = 131;

constexpr uint8_t kIdentification[] = {0xFF, 'W', 'P', 'C'};
constexpr uint8_t kOleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kWpgFileType = 22;
constexpr uint8_t kMajorVersion = 2;
constexpr uint32_t kEncryptionKeyOffset = 12;

bool IsKnownFileId(uint16_t id) {
  return Wpg2IsDrawing(id) || id == VW_ID_WPG2_BITMAP;
}

struct OpenWork {
  Wpg2Proc* proc;
  uint16_t file_id;
  VwFileInfo* info;
};

void PrepareInstance(void* context) {
  const auto* work = static_cast<const OpenWork*>(context);
  Wpg2Proc* proc = work->proc;
  std::memset(static_cast<void*>(proc), 0, kWpg2OwnedSize);
  proc->file_id = work->file_id;
  WpgResetReader(proc);
  proc->resume.sample_size = 1;
  work->info->charset = VW_CHARSET_INITIAL;
  Wpg2LoadProcessPalette(proc);
}

// Checks the prefix of a stand-alone file and moves to its first record. The identification,
// the file type, the major version (any minor version is read) and the encryption key are
// checked, in that order; the product type is not examined, as the WPG 1 module does not.
int32_t ReadPrefix(WpgFile* file, Wpg2Proc* proc) {
  uint8_t head[8];
  WpgReadBytes(file, proc, head, sizeof head);
  if (std::equal(std::begin(kOleSignature), std::end(kOleSignature), head)) {
    return VW_OPEN_REFUSED_OLE;
  }
  if (!std::equal(std::begin(kIdentification), std::end(kIdentification), head)) {
    return VW_OPEN_REFUSED_TYPE;
  }
  uint32_t data_start;
  std::memcpy(&data_start, head + 4, sizeof data_start);
  WpgReadByte(file, proc);  // product type
  if (WpgReadByte(file, proc) != kWpgFileType) return VW_OPEN_REFUSED_TYPE;
  if (WpgReadByte(file, proc) != kMajorVersion) return VW_OPEN_REFUSED_VERSION;
  WpgSeek(file, kEncryptionKeyOffset, kWpgSeekAbsolute, proc);
  if (WpgReadWord(file, proc) != 0) return VW_OPEN_REFUSED_KEY;
  WpgSeek(file, data_start, kWpgSeekAbsolute, proc);
  return 0;
}

}  // namespace

int32_t Wpg2Open(WpgFile* file, uint16_t file_id, VwFileInfo* info, Wpg2Proc* proc) {
  if (!IsKnownFileId(file_id)) {
    WpgAcquireLock();
    WpgRunGuarded(
        kOpenRegionLine, [](void*) {}, nullptr);
    WpgReleaseLock();  // no close follows a refused id: return the reference just taken
    return VW_OPEN_UNKNOWN_ID;
  }
  if (proc->stream_state != WpgStreamState::kClosed) Wpg2Close(file, proc);
  WpgAcquireLock();
  OpenWork work{proc, file_id, info};
  WpgRunGuarded(kOpenRegionLine, PrepareInstance, &work);
  proc->stream_state = WpgStreamState::kOpen;
  if (file_id == VW_ID_WPG2_BITMAP) {
    info->kind = VW_SECTION_BITMAP;
    return 0;
  }
  info->kind = VW_SECTION_DRAWING;
  std::memcpy(info->name, WpgId[0].name, std::strlen(WpgId[0].name) + 1);
  if (file_id == VW_ID_WPG2_RECORDS) return 0;
  const int32_t refused = ReadPrefix(file, proc);
  if (refused != 0) Wpg2Close(file, proc);
  return refused;
}

void Wpg2Close(WpgFile*, Wpg2Proc* proc) {
  if (proc->stream_state == WpgStreamState::kClosed) return;
  Wpg2ReleaseLineBuffer(proc);
  WpgReleaseLock();
  proc->stream_state = WpgStreamState::kClosed;
}
