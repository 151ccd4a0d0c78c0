// Text records (12, 13, 24). Not translated yet.
#include "records.h"
#include "stream.h"

uint32_t WpgTextRecord(WpgDrawCall&) { return 0; }
uint32_t WpgTextAttributes(WpgDrawCall&) { return 0; }
uint32_t WpgTextWithSize(WpgDrawCall&) { return 0; }
