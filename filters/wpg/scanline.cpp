// Scanline decoding. Not translated yet.
#include "records.h"
#include "stream.h"

int32_t WpgReadBitmap(WpgFile*, WpgProc* proc) { (void)proc; return 0; }
