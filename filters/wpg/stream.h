// Opening and closing a stream, and the section and read entry points by file id.
#ifndef WPG_STREAM_H
#define WPG_STREAM_H

#include <cstdint>

#include "stream_state.h"
#include "wpg_proc.h"

// Checks the 16-byte header of a stand-alone file and moves to its first record; returns 0, or
// the result that refuses the file.
int32_t WpgReadFileHeader(WpgFile* file, WpgProc* proc);

// Drawing streams (ids 1507 and 5001). A drawing's section ends with its input.
int32_t WpgDrawingSection(WpgFile* file, WpgProc* proc);
WpgReadEnd WpgReadDrawing(WpgFile* file, WpgProc* proc);

// Bitmap streams (id 5010). A bitmap's section ends with its end report (break code 2).
int32_t WpgBitmapSection(WpgFile* file, WpgProc* proc);
WpgReadEnd WpgReadBitmap(WpgFile* file, WpgProc* proc);

inline bool WpgIsDrawing(uint16_t file_id) {
  return file_id == VW_ID_WPG_FILE || file_id == VW_ID_WPG_RECORDS;
}

#endif
