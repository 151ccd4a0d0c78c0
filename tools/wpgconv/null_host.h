// The null host: routines that only fold their payload into a checksum, so that running an
// input measures the filter's own cost with nothing on top.
#ifndef WPGCONV_NULL_HOST_H
#define WPGCONV_NULL_HOST_H

#include <cstdint>

#include "wpgkit/driver.h"

namespace wpgconv {

struct NullResult {
  uint64_t calls = 0;
  uint64_t checksum = 0;
};

// Runs the input, and every bitmap it embeds, through the null host.
NullResult RunNull(const wpgkit::Module& module, wpgkit::Source& source, uint16_t file_id);

}  // namespace wpgconv

#endif
