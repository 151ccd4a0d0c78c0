// Pen and brush attributes (records 1 and 2). Not translated yet.
#include "records.h"
#include "stream.h"

uint32_t WpgFillAttributes(WpgDrawCall&) { return 0; }
uint32_t WpgLineAttributes(WpgDrawCall&) { return 0; }
void WpgReportBrush(WpgProc*) {}
void WpgReportPen(WpgProc*) {}
