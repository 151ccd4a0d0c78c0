// The exported entry points, alike in both modules: each module compiles this file with its own
// module.h (ThisModule: its instance block, resume data, owned size and stream functions) and
// defines its own identity beside it (the file ids, the version, the named lock). Every stream
// entry point checks the stream's state before it runs (stream_state.h).
#include <cstring>

#include "boundary.h"
#include "module.h"
#include "reader.h"

#ifndef WPG_VERSION
#define WPG_VERSION "0.0.0"
#endif

namespace {

// One zero byte, so that the text `version` points to reads as empty; the version follows it.
constexpr char kVersionText[] = "\0TARN_VER=" WPG_VERSION;

}  // namespace

extern "C" {

const char* version = kVersionText;

VW_EXPORT void VwGetRtns(VwRtn* table, uint16_t n) {
  WpgFillEntryTable(table, n);
}

VW_EXPORT int32_t VwStreamOpen(WpgFile* file, uint16_t file_id, void*, VwFileInfo* info,
                               WpgProc* proc) {
  return ThisModule::Open(file, file_id, info, proc);
}

// A section may be set up again before the close; it leaves a stream that has ended ended.
VW_EXPORT int32_t VwStreamSection(WpgFile* file, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kOpen)) return VW_OUT_OF_ORDER;
  const int32_t result = ThisModule::IsDrawing(proc->file_id)
                             ? ThisModule::DrawingSection(file, proc)
                             : ThisModule::BitmapSection(file, proc);
  if (result == 0) WpgAdvance(proc, WpgStreamState::kSectioned);
  return result;
}

// Reads after the end of the section stay allowed: a drawing reports its end again, a bitmap
// decodes on from where the input stands, and a point saved earlier may have been restored.
VW_EXPORT int32_t VwStreamRead(WpgFile* file, WpgProc* proc) {
  if (!WpgAllows(proc, WpgStreamState::kSectioned)) return VW_OUT_OF_ORDER;
  const bool drawing = ThisModule::IsDrawing(proc->file_id);
  const WpgReadEnd end =
      drawing ? ThisModule::ReadDrawing(file, proc) : ThisModule::ReadBitmap(file, proc);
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
  ThisModule::Close(file, proc);
}

VW_EXPORT void VwStreamReadRecord(WpgFile*, WpgProc*) {}

VW_EXPORT int32_t VwDoSpecial(WpgFile*, WpgProc*) {
  return 0;
}

VW_EXPORT void VwGetSectionData(WpgFile*, void*, WpgProc*) {}

VW_EXPORT void VwSetSectionData(WpgFile*, const void*, WpgProc*) {}

VW_EXPORT int32_t VwGetInfo(void* out, uint16_t item) {
  static constexpr WpgModuleInfo kInfo{sizeof(ThisModule::ResumeData), ThisModule::kOwnedSize,
                                       sizeof WpgConst, WpgId};
  return WpgAnswerInfo(out, item, kInfo);
}

VW_EXPORT void VwGetData(void* data, WpgProc* proc) {
  std::memcpy(data, &proc->resume, sizeof proc->resume);
}

VW_EXPORT void VwSetData(const void* data, WpgProc* proc) {
  std::memcpy(&proc->resume, data, sizeof proc->resume);
  ThisModule::Restored(proc);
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
