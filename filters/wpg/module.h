// What the common entry points (filters/common/entry_points.cpp) need of the WPG 1 module: its
// instance block, resume data and owned size, and its stream functions.
#ifndef WPG_MODULE_H
#define WPG_MODULE_H

#include "stream.h"
#include "wpg_proc.h"

struct ThisModule {
  using ResumeData = WpgResumeData;
  static constexpr uint16_t kOwnedSize = kWpgOwnedSize;

  static int32_t Open(WpgFile* file, uint16_t id, VwFileInfo* info, WpgProc* proc) {
    return WpgOpen(file, id, info, proc);
  }
  static void Close(WpgFile* file, WpgProc* proc) { WpgClose(file, proc); }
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
