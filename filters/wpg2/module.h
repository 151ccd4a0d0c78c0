// What the common entry points (filters/common/entry_points.cpp) need of the WPG 2 module: its
// instance block, resume data and owned size, and its stream functions.
#ifndef WPG2_MODULE_H
#define WPG2_MODULE_H

#include "stream.h"
#include "wpg2_proc.h"

struct ThisModule {
  using ResumeData = Wpg2ResumeData;
  static constexpr uint16_t kOwnedSize = kWpg2OwnedSize;

  static int32_t Open(WpgFile* file, uint16_t id, VwFileInfo* info, WpgProc* proc) {
    return Wpg2Open(file, id, info, proc);
  }
  static void Close(WpgFile* file, WpgProc* proc) { Wpg2Close(file, proc); }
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
