// The WPG 1 module's named lock "Filters.WPG.ACC" and its two guarded regions (the copy of the
// process palette at open, the write-back of a colour map).
#ifndef WPG_GUARD_H
#define WPG_GUARD_H

#include <cstdint>

#include "guarded_region.h"

// Source lines the host's bail-out frames name for the two guarded regions.
inline constexpr int32_t kWpgOpenRegionLine = 258;
inline constexpr int32_t kWpgColourMapRegionLine = 1204;

#endif
