// Extended attributes (record 36). Not translated yet.
#include "records.h"
#include "stream.h"

uint32_t WpgExtendedAttributes(WpgDrawCall&) { return 0; }
