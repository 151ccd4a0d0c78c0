// The module's exported boundary: every entry point the host calls, the routine table that
// VwGetRtns hands out, module information, and the exported data WpgId and version. Nothing
// else leaves the shared object.
#include <cstdlib>
#include <cstring>

#include "reader.h"
#include "so_call.h"
#include "stream.h"
#include "vs/vs_host.h"

#ifndef WPG_VERSION
#define WPG_VERSION "0.0.0"
#endif

namespace {

// One zero byte, so that the text `version` points to reads as empty; the version follows it.
constexpr char kVersionText[] = "\0TARN_VER=" WPG_VERSION;

constexpr uint32_t kScratchUnit = 1024;
constexpr uint32_t kDefaultScratchSize = 2048;

template <class T>
int32_t Answer(void* out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  return 1;
}

int32_t AnswerText(void* out, const char* text, size_t size_with_zero) {
  std::memcpy(out, text, size_with_zero);
  return 1;
}

// The scratch size option, in bytes; the default when the host has no such option.
uint32_t ScratchSize() {
  unsigned char area[VS_OPTION_AREA_SIZE] = {};
  uint32_t size = sizeof area;
  if (UTGetGlobalOption(VS_OPTION_SCRATCH_KIB, area, &size) != 0) return kDefaultScratchSize;
  uint32_t kib;
  std::memcpy(&kib, area, sizeof kib);
  return kib * kScratchUnit;
}

WpgFile* NewFileRecord(VwIo* io) {
  auto* file = static_cast<WpgFile*>(std::calloc(1, sizeof(WpgFile)));
  if (file == nullptr) return nullptr;
  const uint32_t size = ScratchSize();
  auto* scratch = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  if (scratch == nullptr) {
    std::free(file);
    return nullptr;
  }
  file->io = io;
  file->scratch = scratch;
  file->scratch_size = size;
  return file;
}

VwRtn AsRtn(auto* function) {
  return reinterpret_cast<VwRtn>(function);
}

}  // namespace

extern "C" {

const WpgIdEntry WpgId[3] = {
    {VW_ID_WPG_FILE, 4, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_RECORDS, 4, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_BITMAP, 4, "WPG1 Embedded Bitmap (WPG)"},
};

const char* version = kVersionText;

VW_EXPORT void VwGetRtns(VwRtn* table, uint16_t n) {
  if (n > 0) {
    const VwRtn entries[] = {AsRtn(VwStreamOpen),
                             AsRtn(VwStreamSection),
                             AsRtn(VwStreamRead),
                             AsRtn(VwStreamTell),
                             AsRtn(VwStreamSeek),
                             AsRtn(VwGetInfo),
                             AsRtn(VwGetData),
                             AsRtn(VwSetData),
                             AsRtn(VwLocalUp),
                             AsRtn(VwLocalDown),
                             AsRtn(VwAllocProc),
                             AsRtn(VwFreeProc),
                             AsRtn(VwSetUser),
                             AsRtn(VwSetSoRtn),
                             AsRtn(VwStreamClose),
                             nullptr,
                             nullptr,
                             AsRtn(VwStreamReadRecord)};
    static_assert(sizeof entries / sizeof entries[0] == VW_SLOT_STREAM_READ_RECORD + 1);
    std::memcpy(table, entries, sizeof entries);
    if (n > 18) table[VW_SLOT_DO_SPECIAL] = AsRtn(VwDoSpecial);
    if (n > 22) {
      for (int slot = 19; slot <= 22; ++slot) table[slot] = nullptr;
    }
    if (n >= 30) {
      for (int slot = 23; slot <= 33; ++slot) table[slot] = nullptr;
    }
  }
  table[34] = nullptr;
  table[35] = nullptr;
}

VW_EXPORT int32_t VwStreamOpen(WpgFile* file, uint16_t file_id, void*, VwFileInfo* info,
                               WpgProc* proc) {
  return WpgOpen(file, file_id, info, proc);
}

VW_EXPORT int32_t VwStreamSection(WpgFile* file, WpgProc* proc) {
  return WpgIsDrawing(proc->file_id) ? WpgDrawingSection(file, proc) : WpgBitmapSection(file, proc);
}

VW_EXPORT int32_t VwStreamRead(WpgFile* file, WpgProc* proc) {
  return WpgIsDrawing(proc->file_id) ? WpgReadDrawing(file, proc) : WpgReadBitmap(file, proc);
}

VW_EXPORT int32_t VwStreamTell(WpgFile*, WpgProc* proc) {
  proc->resume.position = WpgPosition(proc);
  return 0;
}

VW_EXPORT int32_t VwStreamSeek(WpgFile* file, WpgProc* proc) {
  return WpgSeek(file, proc->resume.position, kWpgSeekAbsolute, proc);
}

VW_EXPORT void VwStreamClose(WpgFile* file, WpgProc* proc) {
  WpgClose(file, proc);
}

VW_EXPORT void VwStreamReadRecord(WpgFile*, WpgProc*) {}

VW_EXPORT int32_t VwDoSpecial(WpgFile*, WpgProc*) {
  return 0;
}

VW_EXPORT void VwGetSectionData(WpgFile*, void*, WpgProc*) {}

VW_EXPORT void VwSetSectionData(WpgFile*, const void*, WpgProc*) {}

VW_EXPORT int32_t VwGetInfo(void* out, uint16_t item) {
  switch (item) {
    case VW_INFO_RESUME_SIZE:
      return Answer<uint16_t>(out, sizeof(WpgResumeData));
    case VW_INFO_OWNED_SIZE:
      return Answer<uint16_t>(out, kWpgOwnedSize);
    case VW_INFO_PALETTE_SIZE:
      return Answer<uint16_t>(out, sizeof WpgConst);
    case VW_INFO_4:
      return Answer<uint16_t>(out, 400);
    case VW_INFO_5:
      return Answer<uint16_t>(out, 440);
    case VW_INFO_ID_COUNT:
      return Answer<uint16_t>(out, 3);
    case VW_INFO_IDS: {
      const uint16_t ids[3] = {WpgId[0].file_id, WpgId[1].file_id, WpgId[2].file_id};
      return Answer(out, ids);
    }
    case VW_INFO_BUILD_DATE:
      return AnswerText(out, __DATE__, 12);
    case VW_INFO_BUILD_TIME:
      return AnswerText(out, __TIME__, 9);
    case VW_INFO_10:
      return Answer<uint16_t>(out, 0);
    case VW_INFO_11:
      return Answer<uint16_t>(out, 0);
    case VW_INFO_12:
      return Answer<uint32_t>(out, 0x12345678);
    case VW_INFO_13:
      return Answer<uint32_t>(out, 0);
    default:
      return 0;
  }
}

VW_EXPORT void VwGetData(void* data, WpgProc* proc) {
  std::memcpy(data, &proc->resume, sizeof proc->resume);
}

VW_EXPORT void VwSetData(const void* data, WpgProc* proc) {
  std::memcpy(&proc->resume, data, sizeof proc->resume);
}

VW_EXPORT void VwLocalUp(VwIo* io, WpgFile** file, WpgProc* proc) {
  *file = NewFileRecord(io);
  for (int id = VW_SO_FIRST; id <= VW_SO_LAST; ++id) {
    const int16_t slot = wpg_so::kSlotOfId[static_cast<size_t>(id)];
    if (slot != wpg_so::kNoSlot) proc->so_table[slot] = AsRtn(SODummy);
  }
}

VW_EXPORT void VwLocalDown(WpgFile* file, VwIo** io) {
  std::free(file->scratch);
  *io = file->io;
  std::free(file);
}

VW_EXPORT WpgProc* VwAllocProc(void) {
  const SysHandle handle = SYSNativeAlloc(sizeof(WpgProc));
  if (handle == 0) return nullptr;
  auto* proc = static_cast<WpgProc*>(SYSNativeLock(handle));
  if (proc == nullptr) {
    SYSNativeFree(handle);
    return nullptr;
  }
  std::memset(proc, 0, sizeof *proc);
  proc->proc_handle = handle;
  return proc;
}

VW_EXPORT void VwFreeProc(WpgProc* proc) {
  const SysHandle handle = proc->proc_handle;
  if (handle == 0) return;
  SYSNativeUnlock(handle);
  SYSNativeFree(handle);
}

VW_EXPORT void VwSetUser(void* user_1, void* user_2, WpgProc* proc) {
  proc->user_1 = user_1;
  proc->user_2 = user_2;
}

VW_EXPORT void VwSetSoRtn(int16_t id, VwRtn routine, WpgProc* proc) {
  if (id < VW_SO_FIRST || id > VW_SO_LAST) return;
  const int16_t slot = wpg_so::kSlotOfId[static_cast<size_t>(id)];
  if (slot == wpg_so::kNoSlot) return;
  proc->so_table[slot] = routine != nullptr ? routine : AsRtn(SODummy);
}

}  // extern "C"
