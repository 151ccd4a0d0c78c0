// Opening and closing a WPG 2 stream, and the section and read entry points by file id.
#ifndef WPG2_STREAM_H
#define WPG2_STREAM_H

#include <cstdint>

#include "stream_state.h"
#include "wpg2_proc.h"

int32_t Wpg2Open(WpgFile* file, uint16_t file_id, VwFileInfo* info, Wpg2Proc* proc);
void Wpg2Close(WpgFile* file, Wpg2Proc* proc);

int32_t Wpg2DrawingSection(WpgFile* file, Wpg2Proc* proc);
WpgReadEnd Wpg2ReadDrawing(WpgFile* file, Wpg2Proc* proc);
int32_t Wpg2BitmapSection(WpgFile* file, Wpg2Proc* proc);
WpgReadEnd Wpg2ReadBitmap(WpgFile* file, Wpg2Proc* proc);
void Wpg2ReleaseLineBuffer(Wpg2Proc* proc);
// Copies the process palette into the instance (inside the open's guarded region).
void Wpg2LoadProcessPalette(Wpg2Proc* proc);

inline bool Wpg2IsDrawing(uint16_t file_id) {
  return file_id == VW_ID_WPG2_FILE || file_id == VW_ID_WPG2_RECORDS;
}

#endif
