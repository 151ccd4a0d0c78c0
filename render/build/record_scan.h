// The host's own look at the records of an input, by their framing alone: what the filter
// passes over without a report (embedded PostScript), and the first word of a bitmap record,
// which holds the turn and the mirroring of its image.
#ifndef WPGCONV_RECORD_SCAN_H
#define WPGCONV_RECORD_SCAN_H

#include <cstdint>

#include "scene.h"
#include "wpgkit/driver.h"

namespace wpgconv {

// What the records of a drawing hold that the filter does not report.
struct RecordCensus {
  uint64_t postscript = 0;  // embedded PostScript objects
};

// Walks the records of a drawing of `file_id` from its first record to the end record or the
// end of the input.
RecordCensus TakeCensus(wpgkit::Source& source, uint16_t file_id);

// How the bitmap record at `offset` asks for its image to be turned: for record 20, its first
// word holds a clockwise angle in whole degrees (the low 12 bits), bit 13 for a flip top to
// bottom and bit 15 for a mirror left to right. Record 11 has no such word.
Orientation OrientationOf(wpgkit::Source& source, uint64_t offset);

}  // namespace wpgconv

#endif
