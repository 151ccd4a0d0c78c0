// Bitmap records in drawings. Not translated yet.
#include "records.h"
#include "stream.h"

uint32_t WpgBitmapRecord(WpgDrawCall&) { return 0; }
uint32_t WpgBitmapCompanion(WpgDrawCall&) { return 0; }
