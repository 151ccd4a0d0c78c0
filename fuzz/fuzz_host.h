// A host for fuzzing: drives one input through the module's entry points like a real host,
// with the host's behaviour (break answers, allocation failures, save and restore points, a
// second open, embedded bitmaps opened again) chosen by the last bytes of the input. After the
// run it aborts if any host resource is left held.
#ifndef WPG_FUZZ_HOST_H
#define WPG_FUZZ_HOST_H

#include <cstddef>
#include <cstdint>

#include "vs/vs_filter.h"

// The module a target drives, as a host holds it: its routine table, its process palette, and
// the file id of the bitmap streams its drawings embed (embedded ranges of other ids are not
// opened). The host calls the module only through its routine table, so that one host serves
// either module.
struct FuzzModule {
  VwGetRtnsFn get_rtns;
  uint8_t* palette;
  uint16_t bitmap_id;
};

// Runs `data` as an input of `file_id` with the host behaviour taken from its tail.
void FuzzRunInput(const FuzzModule& module, uint16_t file_id, const uint8_t* data, size_t size);

#endif
