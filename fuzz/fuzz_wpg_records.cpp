// Fuzz target: the input as a stream of file id 5001, WPG records without a file header (see
// fuzz_host.h for how its last bytes choose the host's behaviour).
#include "fuzz_host.h"
#include "vs/vs_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRunInput(VW_ID_WPG_RECORDS, data, size);
  return 0;
}
