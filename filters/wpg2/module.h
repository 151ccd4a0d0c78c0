// What the common entry points (filters/common/entry_points.cpp) and the common open
// (stream_open.h) need of the WPG 2 module: its instance block, resume data and owned size, its
// file ids, and its stream functions.
#ifndef WPG2_MODULE_H
#define WPG2_MODULE_H

#include "stream.h"
#include "stream_open.h"
#include "wpg2_proc.h"

struct ThisModule {
  using ResumeData = Wpg2ResumeData;
  static constexpr uint16_t kOwnedSize = kWpg2OwnedSize;
  static constexpr uint16_t kFileId = VW_ID_WPG2_FILE;
  static constexpr uint16_t kRecordsId = VW_ID_WPG2_RECORDS;
  static constexpr uint16_t kBitmapId = VW_ID_WPG2_BITMAP;
  // The source line the host's bail-out frames name for the open's guarded region.
  static constexpr int32_t kOpenRegionLine = 131;

  static int32_t ReadFileHeader(WpgFile* file, WpgProc* proc) { return Wpg2ReadPrefix(file, proc); }
  static int32_t Open(WpgFile* file, uint16_t id, VwFileInfo* info, WpgProc* proc) {
    return WpgOpenStream<ThisModule>(file, id, info, proc);
  }
  static void Close(WpgFile*, WpgProc* proc) { WpgCloseStream(proc); }
  static bool IsDrawing(uint16_t id) { return Wpg2IsDrawing(id); }
  static int32_t DrawingSection(WpgFile* file, WpgProc* proc) {
    return Wpg2DrawingSection(file, proc);
  }
  static int32_t BitmapSection(WpgFile* file, WpgProc* proc) {
    return Wpg2BitmapSection(file, proc);
  }
  static WpgReadEnd ReadDrawing(WpgFile* file, WpgProc* proc) {
    return Wpg2ReadDrawing(file, proc);
  }
  static WpgReadEnd ReadBitmap(WpgFile* file, WpgProc* proc) { return Wpg2ReadBitmap(file, proc); }
  // A depth beyond the stack would index past it; such data was not saved by this module.
  static void Restored(WpgProc* proc) {
    if (proc->resume.depth > kWpg2MaxDepth) proc->resume.depth = kWpg2MaxDepth;
  }
};

#endif
