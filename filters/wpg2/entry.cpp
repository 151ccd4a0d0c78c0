// The WPG 2 module's exported boundary: the same entry points, routine table and exported data
// as the WPG 1 module, with this module's file ids, instance block and module information.
// What both modules do alike lies in filters/common (boundary.h).
#include <cstring>

#include "boundary.h"
#include "guarded_region.h"
#include "reader.h"
#include "stream.h"

#ifndef WPG_VERSION
#define WPG_VERSION "0.0.0"
#endif

// The named lock of this module and the source path its bail-out frames name.
extern const char kWpgLockName[] = "Filters.WPG2.ACC";
extern const char kWpgSourcePath[] = "filters/wpg2/vs_wpg2";

namespace {

// One zero byte, so that the text `version` points to reads as empty; the version follows it.
constexpr char kVersionText[] = "\0TARN_VER=" WPG_VERSION;

}  // namespace

extern "C" {

const WpgIdEntry WpgId[3] = {
    {VW_ID_WPG2_FILE, VW_ID_FLAGS, "WordPerfect Graphic 2 (WPG)"},
    {VW_ID_WPG2_RECORDS, VW_ID_FLAGS, "WordPerfect Graphic 2 (WPG)"},
    {VW_ID_WPG2_BITMAP, VW_ID_FLAGS, "WPG2 Embedded Bitmap (WPG)"},
};

const char* version = kVersionText;

VW_EXPORT void VwGetRtns(VwRtn* table, uint16_t n) {
  WpgFillEntryTable(table, n);
}

VW_EXPORT int32_t VwStreamOpen(WpgFile* file, uint16_t file_id, void*, VwFileInfo* info,
                               WpgProc* proc) {
  return Wpg2Open(file, file_id, info, proc);
}

VW_EXPORT int32_t VwStreamSection(WpgFile* file, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
  const int32_t result =
      Wpg2IsDrawing(proc->file_id) ? Wpg2DrawingSection(file, proc) : Wpg2BitmapSection(file, proc);
  if (result == 0) WpgAdvance(proc, WpgStreamState::kSectioned);
  return result;
}

VW_EXPORT int32_t VwStreamRead(WpgFile* file, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kSectioned)) return VW_OUT_OF_ORDER;
  const bool drawing = Wpg2IsDrawing(proc->file_id);
  const Wpg2ReadEnd end = drawing ? Wpg2ReadDrawing(file, proc) : Wpg2ReadBitmap(file, proc);
  if (end == Wpg2ReadEnd::kPaused) return 0;
  WpgAdvance(proc, WpgStreamState::kEnded);
  return drawing ? VW_READ_END_OF_DRAWING : 0;
}

VW_EXPORT int32_t VwStreamTell(WpgFile*, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
  proc->resume.position = WpgPosition(proc);
  return 0;
}

VW_EXPORT int32_t VwStreamSeek(WpgFile* file, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
  return WpgSeek(file, proc->resume.position, kWpgSeekAbsolute, proc);
}

VW_EXPORT void VwStreamClose(WpgFile* file, WpgProc* proc) {
  Wpg2Close(file, proc);
}

VW_EXPORT void VwStreamReadRecord(WpgFile*, WpgProc*) {}

VW_EXPORT int32_t VwDoSpecial(WpgFile*, WpgProc*) {
  return 0;
}

VW_EXPORT void VwGetSectionData(WpgFile*, void*, WpgProc*) {}

VW_EXPORT void VwSetSectionData(WpgFile*, const void*, WpgProc*) {}

VW_EXPORT int32_t VwGetInfo(void* out, uint16_t item) {
  static constexpr WpgModuleInfo kInfo{sizeof(Wpg2ResumeData), kWpg2OwnedSize, sizeof WpgConst,
                                       WpgId};
  return WpgAnswerInfo(out, item, kInfo);
}

VW_EXPORT void VwGetData(void* data, WpgProc* proc) {
  std::memcpy(data, &proc->resume, sizeof proc->resume);
}

VW_EXPORT void VwSetData(const void* data, WpgProc* proc) {
  std::memcpy(&proc->resume, data, sizeof proc->resume);
  // A depth beyond the stack would index past it; such data was not saved by this module.
  if (proc->resume.depth > kWpg2MaxDepth) proc->resume.depth = kWpg2MaxDepth;
}

VW_EXPORT void VwLocalUp(VwIo* io, WpgFile** file, WpgProc* proc) {
  *file = WpgNewFileRecord(io);
  WpgResetRoutines(proc);
}

VW_EXPORT void VwLocalDown(WpgFile* file, VwIo** io) {
  WpgFreeFileRecord(file, io);
}

VW_EXPORT WpgProc* VwAllocProc(void) {
  return WpgAllocProc<WpgProc>();
}

VW_EXPORT void VwFreeProc(WpgProc* proc) {
  WpgFreeProc(proc);
}

VW_EXPORT void VwSetUser(void* user_1, void* user_2, WpgProc* proc) {
  proc->user_1 = user_1;
  proc->user_2 = user_2;
}

VW_EXPORT void VwSetSoRtn(int16_t id, VwRtn routine, WpgProc* proc) {
  WpgSetRoutine(proc, id, routine);
}

}  // extern "C"
