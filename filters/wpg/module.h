// What the common entry points (filters/common/entry_points.cpp) and the common open
// (stream_open.h) need of the WPG 1 module: its instance block, resume data and owned size, its
// file ids, and its stream functions.
#ifndef WPG_MODULE_H
#define WPG_MODULE_H

#include "guard.h"
#include "stream.h"
#include "stream_open.h"
#include "wpg_proc.h"

struct ThisModule {
  using ResumeData = WpgResumeData;
  static constexpr uint16_t kOwnedSize = kWpgOwnedSize;
  static constexpr uint16_t kFileId = VW_ID_WPG_FILE;
  static constexpr uint16_t kRecordsId = VW_ID_WPG_RECORDS;
  static constexpr uint16_t kBitmapId = VW_ID_WPG_BITMAP;
  static constexpr int32_t kOpenRegionLine = kWpgOpenRegionLine;

  static int32_t ReadFileHeader(WpgFile* file, WpgProc* proc) {
    return WpgReadFileHeader(file, proc);
  }
  static int32_t Open(WpgFile* file, uint16_t id, VwFileInfo* info, WpgProc* proc) {
    return WpgOpenStream<ThisModule>(file, id, info, proc);
  }
  static void Close(WpgFile*, WpgProc* proc) { WpgCloseStream(proc); }
  static bool IsDrawing(uint16_t id) { return WpgIsDrawing(id); }
  static int32_t DrawingSection(WpgFile* file, WpgProc* proc) {
    return WpgDrawingSection(file, proc);
  }
  static int32_t BitmapSection(WpgFile* file, WpgProc* proc) {
    return WpgBitmapSection(file, proc);
  }
  static WpgReadEnd ReadDrawing(WpgFile* file, WpgProc* proc) { return WpgReadDrawing(file, proc); }
  static WpgReadEnd ReadBitmap(WpgFile* file, WpgProc* proc) { return WpgReadBitmap(file, proc); }
  // The resume data a host restored holds nothing the module must check.
  static void Restored(WpgProc*) {}
};

#endif
