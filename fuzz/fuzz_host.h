// A host for fuzzing: drives one input through the module's entry points like a real host,
// with the host's behaviour (break answers, allocation failures, save and restore points, a
// second open, embedded bitmaps opened again) chosen by the last bytes of the input. After the
// run it aborts if any host resource is left held.
#ifndef WPG_FUZZ_HOST_H
#define WPG_FUZZ_HOST_H

#include <cstddef>
#include <cstdint>

// Runs `data` as an input of `file_id` with the host behaviour taken from its tail.
void FuzzRunInput(uint16_t file_id, const uint8_t* data, size_t size);

#endif
