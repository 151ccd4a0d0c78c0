// WordPerfect character stream decoding. Not translated yet.
#include "records.h"
#include "stream.h"

void WpgPutText(uint32_t, WpgFile*, WpgProc*) {}
void WpgResetTextSize(WpgProc* proc) { proc->size_factor = 10; }
void WpgResetTextCharset(WpgProc* proc) { proc->current_charset = 0x30100; }
