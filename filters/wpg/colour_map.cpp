// Colour map (record 14). Not translated yet.
#include "records.h"
#include "stream.h"

uint32_t WpgColourMap(WpgDrawCall&) { return 0; }
