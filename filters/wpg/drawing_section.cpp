// Drawing section header. Not translated yet.
#include "records.h"
#include "stream.h"

int32_t WpgDrawingSection(WpgFile*, WpgProc*) { return 0; }
