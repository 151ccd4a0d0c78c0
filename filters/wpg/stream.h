// Opening and closing a stream, and the section and read entry points by file id.
#ifndef WPG_STREAM_H
#define WPG_STREAM_H

#include <cstdint>

#include "wpg_proc.h"

int32_t WpgOpen(WpgFile* file, uint16_t file_id, VwFileInfo* info, WpgProc* proc);
void WpgClose(WpgFile* file, WpgProc* proc);

// Drawing streams (ids 1507 and 5001).
int32_t WpgDrawingSection(WpgFile* file, WpgProc* proc);
int32_t WpgReadDrawing(WpgFile* file, WpgProc* proc);

// Bitmap streams (id 5010).
int32_t WpgBitmapSection(WpgFile* file, WpgProc* proc);
int32_t WpgReadBitmap(WpgFile* file, WpgProc* proc);
// Unlocks and frees the scanline buffer, if there is one.
void WpgReleaseLineBuffer(WpgProc* proc);

inline bool WpgIsDrawing(uint16_t file_id) {
  return file_id == VW_ID_WPG_FILE || file_id == VW_ID_WPG_RECORDS;
}

#endif
