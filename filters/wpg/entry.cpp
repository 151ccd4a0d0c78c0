// The module's exported boundary: every entry point the host calls, the stream state that the
// stream entry points check before they run, the routine table that VwGetRtns hands out, module
// information, and the exported data WpgId and version. Nothing else leaves the shared object.
#include <cstdlib>
#include <cstring>
#include <iterator>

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

// Whether the stream stands at `least` or beyond, as a call that needs that state requires.
bool Allows(const WpgProc* proc, WpgStreamState least) {
  return proc->stream_state >= least;
}

// Moves the stream forward to `state`; a stream already beyond it stays where it is.
void Advance(WpgProc* proc, WpgStreamState state) {
  if (proc->stream_state < state) proc->stream_state = state;
}

}  // namespace

extern "C" {

const WpgIdEntry WpgId[3] = {
    {VW_ID_WPG_FILE, VW_ID_FLAGS, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_RECORDS, VW_ID_FLAGS, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_BITMAP, VW_ID_FLAGS, "WPG1 Embedded Bitmap (WPG)"},
};

const char* version = kVersionText;

VW_EXPORT void VwGetRtns(VwRtn* table, uint16_t n) {
  using wpg_so::EntrySlot;
  if (n > 0) {
    const VwRtn entries[] = {EntrySlot<VW_SLOT_STREAM_OPEN>(VwStreamOpen),
                             EntrySlot<VW_SLOT_STREAM_SECTION>(VwStreamSection),
                             EntrySlot<VW_SLOT_STREAM_READ>(VwStreamRead),
                             EntrySlot<VW_SLOT_STREAM_TELL>(VwStreamTell),
                             EntrySlot<VW_SLOT_STREAM_SEEK>(VwStreamSeek),
                             EntrySlot<VW_SLOT_GET_INFO>(VwGetInfo),
                             EntrySlot<VW_SLOT_GET_DATA>(VwGetData),
                             EntrySlot<VW_SLOT_SET_DATA>(VwSetData),
                             EntrySlot<VW_SLOT_LOCAL_UP>(VwLocalUp),
                             EntrySlot<VW_SLOT_LOCAL_DOWN>(VwLocalDown),
                             EntrySlot<VW_SLOT_ALLOC_PROC>(VwAllocProc),
                             EntrySlot<VW_SLOT_FREE_PROC>(VwFreeProc),
                             EntrySlot<VW_SLOT_SET_USER>(VwSetUser),
                             EntrySlot<VW_SLOT_SET_SO_RTN>(VwSetSoRtn),
                             EntrySlot<VW_SLOT_STREAM_CLOSE>(VwStreamClose),
                             nullptr,
                             nullptr,
                             EntrySlot<VW_SLOT_STREAM_READ_RECORD>(VwStreamReadRecord)};
    static_assert(sizeof entries / sizeof entries[0] == VW_SLOT_STREAM_READ_RECORD + 1);
    std::memcpy(table, entries, sizeof entries);
    if (n >= VW_RTNS_N_FOR_DO_SPECIAL) {
      table[VW_SLOT_DO_SPECIAL] = EntrySlot<VW_SLOT_DO_SPECIAL>(VwDoSpecial);
    }
    if (n >= VW_RTNS_N_FOR_NULLS_A) {
      for (int slot = VW_SLOT_NULLS_A_FIRST; slot <= VW_SLOT_NULLS_A_LAST; ++slot) {
        table[slot] = nullptr;
      }
    }
    if (n >= VW_RTNS_N_FOR_NULLS_B) {
      for (int slot = VW_SLOT_NULLS_B_FIRST; slot <= VW_SLOT_NULLS_B_LAST; ++slot) {
        table[slot] = nullptr;
      }
    }
  }
  for (int slot = VW_SLOT_ALWAYS_NULL_FIRST; slot < VW_RTN_TABLE_SIZE; ++slot)
    table[slot] = nullptr;
}

VW_EXPORT int32_t VwStreamOpen(WpgFile* file, uint16_t file_id, void*, VwFileInfo* info,
                               WpgProc* proc) {
  return WpgOpen(file, file_id, info, proc);
}

// A section may be set up again before the close; it leaves a stream that has ended ended.
VW_EXPORT int32_t VwStreamSection(WpgFile* file, WpgProc* proc) {
  if (!Allows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
  const int32_t result =
      WpgIsDrawing(proc->file_id) ? WpgDrawingSection(file, proc) : WpgBitmapSection(file, proc);
  if (result == 0) Advance(proc, WpgStreamState::kSectioned);
  return result;
}

// Reads after the end of the section stay allowed: a drawing reports its end again, a bitmap
// decodes on from where the input stands, and a point saved earlier may have been restored.
VW_EXPORT int32_t VwStreamRead(WpgFile* file, WpgProc* proc) {
  if (!Allows(proc, WpgStreamState::kSectioned)) return VW_OUT_OF_ORDER;
  const bool drawing = WpgIsDrawing(proc->file_id);
  const WpgReadEnd end = drawing ? WpgReadDrawing(file, proc) : WpgReadBitmap(file, proc);
  if (end == WpgReadEnd::kPaused) return 0;
  Advance(proc, WpgStreamState::kEnded);
  return drawing ? VW_READ_END_OF_DRAWING : 0;
}

VW_EXPORT int32_t VwStreamTell(WpgFile*, WpgProc* proc) {
  if (!Allows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
  proc->resume.position = WpgPosition(proc);
  return 0;
}

VW_EXPORT int32_t VwStreamSeek(WpgFile* file, WpgProc* proc) {
  if (!Allows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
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
      return Answer<uint16_t>(out, VW_INFO_4_ANSWER);
    case VW_INFO_5:
      return Answer<uint16_t>(out, VW_INFO_5_ANSWER);
    case VW_INFO_ID_COUNT:
      return Answer<uint16_t>(out, std::size(WpgId));
    case VW_INFO_IDS: {
      const uint16_t ids[std::size(WpgId)] = {WpgId[0].file_id, WpgId[1].file_id, WpgId[2].file_id};
      return Answer(out, ids);
    }
    case VW_INFO_BUILD_DATE:
      static_assert(sizeof __DATE__ == VW_INFO_DATE_SIZE);
      return AnswerText(out, __DATE__, VW_INFO_DATE_SIZE);
    case VW_INFO_BUILD_TIME:
      static_assert(sizeof __TIME__ == VW_INFO_TIME_SIZE);
      return AnswerText(out, __TIME__, VW_INFO_TIME_SIZE);
    case VW_INFO_10:
      return Answer<uint16_t>(out, VW_INFO_10_ANSWER);
    case VW_INFO_11:
      return Answer<uint16_t>(out, VW_INFO_11_ANSWER);
    case VW_INFO_12:
      return Answer<uint32_t>(out, VW_INFO_12_ANSWER);
    case VW_INFO_13:
      return Answer<uint32_t>(out, VW_INFO_13_ANSWER);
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
    if (slot != wpg_so::kNoSlot) proc->so_table[slot] = wpg_so::DummySlot();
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
  proc->so_table[slot] = routine != nullptr ? routine : wpg_so::DummySlot();
}

}  // extern "C"
