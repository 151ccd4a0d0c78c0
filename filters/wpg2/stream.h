// The prefix of a WPG 2 stream, and the section and read entry points by file id.
#ifndef WPG2_STREAM_H
#define WPG2_STREAM_H

#include <cstdint>

#include "stream_state.h"
#include "wpg2_proc.h"

// Checks the 26-byte prefix of a stand-alone file and moves to its first record; returns 0, or
// the result that refuses the file.
int32_t Wpg2ReadPrefix(WpgFile* file, Wpg2Proc* proc);

int32_t Wpg2DrawingSection(WpgFile* file, Wpg2Proc* proc);
WpgReadEnd Wpg2ReadDrawing(WpgFile* file, Wpg2Proc* proc);
int32_t Wpg2BitmapSection(WpgFile* file, Wpg2Proc* proc);
WpgReadEnd Wpg2ReadBitmap(WpgFile* file, Wpg2Proc* proc);

inline bool Wpg2IsDrawing(uint16_t file_id) {
  return file_id == VW_ID_WPG2_FILE || file_id == VW_ID_WPG2_RECORDS;
}

#endif
