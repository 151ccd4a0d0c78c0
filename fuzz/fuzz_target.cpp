// A fuzz target: the input as a stream of file id WPG_FUZZ_FILE_ID of the module the program
// links (libvs_wpg.so's or libvs_wpg2.so's static copy), whose drawings embed bitmap streams of
// id WPG_FUZZ_BITMAP_ID. The build makes one program of it per module and file id:
//   fuzz_wpg_file 1507, fuzz_wpg_records 5001, fuzz_wpg_bitmap 5010 (the WPG 1 module),
//   fuzz_wpg2_file 1508, fuzz_wpg2_records 5002, fuzz_wpg2_bitmap 5011 (the WPG 2 module).
// See fuzz_host.h for how the last bytes of an input choose the host's behaviour.
#include "fuzz_host.h"
#include "vs/vs_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRunInput({VwGetRtns, WpgConst, WPG_FUZZ_BITMAP_ID}, WPG_FUZZ_FILE_ID, data, size);
  return 0;
}
