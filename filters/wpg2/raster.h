// The raster code of WPG 2 bitmap data: each raster of `bytes` bytes as the file codes it,
// uncompressed or run-length coded (compression 1) with its sample size, XOR, raster repeats
// and runs of 0x00 and 0xFF. Bitmap streams and pattern definitions decode through it.
#ifndef WPG2_RASTER_H
#define WPG2_RASTER_H

#include <cstdint>

#include "wpg2_proc.h"

struct Wpg2RasterInput {
  uint8_t compression;    // 0 uncompressed, 1 run-length coded; others read as uncompressed
  uint32_t end;           // input position where the coded data ends
  uint32_t* sample_size;  // bytes of a sample unit, 1 to 8, kept from raster to raster
};

// Decodes the next raster of `bytes` bytes, of which the first `stored` go to `out` (`previous`
// holds as many of the raster before it). Returns 0 when `out` holds the raster, or n > 0 when
// the code asks for n copies of the previous raster instead. Bytes the data does not give are
// 0; what the code writes past `bytes` is dropped, as packets end on raster boundaries.
uint32_t Wpg2DecodeRaster(WpgFile* file, Wpg2Proc* proc, const Wpg2RasterInput& in, uint8_t* out,
                          const uint8_t* previous, uint32_t bytes, uint32_t stored);

#endif
