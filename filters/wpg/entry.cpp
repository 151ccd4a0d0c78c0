// The module's exported boundary: every entry point the host calls, the stream state that the
// stream entry points check before they run, module information, and the exported data WpgId
// and version. Nothing else leaves the shared object. What both modules do alike lies in
// filters/common (boundary.h).
#include <cstring>

#include "boundary.h"
#include "guarded_region.h"
#include "reader.h"
#include "so_call.h"
#include "stream.h"

#ifndef WPG_VERSION
#define WPG_VERSION "0.0.0"
#endif

// The named lock of this module and the source path its bail-out frames name.
extern const char kWpgLockName[] = "Filters.WPG.ACC";
extern const char kWpgSourcePath[] = "filters/wpg/vs_wpg";

namespace {

// One zero byte, so that the text `version` points to reads as empty; the version follows it.
constexpr char kVersionText[] = "\0TARN_VER=" WPG_VERSION;

}  // namespace

extern "C" {

const WpgIdEntry WpgId[3] = {
    {VW_ID_WPG_FILE, VW_ID_FLAGS, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_RECORDS, VW_ID_FLAGS, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_BITMAP, VW_ID_FLAGS, "WPG1 Embedded Bitmap (WPG)"},
};

const char* version = kVersionText;

VW_EXPORT void VwGetRtns(VwRtn* table, uint16_t n) {
  WpgFillEntryTable(table, n);
}

VW_EXPORT int32_t VwStreamOpen(WpgFile* file, uint16_t file_id, void*, VwFileInfo* info,
                               WpgProc* proc) {
  return WpgOpen(file, file_id, info, proc);
}

// A section may be set up again before the close; it leaves a stream that has ended ended.
VW_EXPORT int32_t VwStreamSection(WpgFile* file, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
  const int32_t result =
      WpgIsDrawing(proc->file_id) ? WpgDrawingSection(file, proc) : WpgBitmapSection(file, proc);
  if (result == 0) WpgAdvance(proc, WpgStreamState::kSectioned);
  return result;
}

// Reads after the end of the section stay allowed: a drawing reports its end again, a bitmap
// decodes on from where the input stands, and a point saved earlier may have been restored.
VW_EXPORT int32_t VwStreamRead(WpgFile* file, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kSectioned)) return VW_OUT_OF_ORDER;
  const bool drawing = WpgIsDrawing(proc->file_id);
  const WpgReadEnd end = drawing ? WpgReadDrawing(file, proc) : WpgReadBitmap(file, proc);
  if (end == WpgReadEnd::kPaused) return 0;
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
  WpgClose(file, proc);
}

VW_EXPORT void VwStreamReadRecord(WpgFile*, WpgProc*) {}

VW_EXPORT int32_t VwDoSpecial(WpgFile*, WpgProc*) {
  return 0;
}

VW_EXPORT void VwGetSectionData(WpgFile*, void*, WpgProc*) {}

VW_EXPORT void VwSetSectionData(WpgFile*, const void*, WpgProc*) {}

VW_EXPORT int32_t VwGetInfo(void* out, uint16_t item) {
  static constexpr WpgModuleInfo kInfo{sizeof(WpgResumeData), kWpgOwnedSize, sizeof WpgConst,
                                       WpgId};
  return WpgAnswerInfo(out, item, kInfo);
}

VW_EXPORT void VwGetData(void* data, WpgProc* proc) {
  std::memcpy(data, &proc->resume, sizeof proc->resume);
}

VW_EXPORT void VwSetData(const void* data, WpgProc* proc) {
  std::memcpy(&proc->resume, data, sizeof proc->resume);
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
