// Decoded bitmaps: the scanlines of a bitmap stream kept as the module sends them (packed at
// their bit depth), the colour of each pixel by the stream's palette, and their PNG encoding.
#ifndef WPGCONV_BITMAP_H
#define WPGCONV_BITMAP_H

#include <cstdint>
#include <string>
#include <vector>

namespace wpgconv {

struct Bitmap {
  bool have_header = false;
  bool skipped = false;  // over the pixel limit: nothing was kept
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits_per_pixel = 0;
  uint32_t line_bytes = 0;
  std::vector<uint32_t> palette;  // colour values: red in the low byte
  std::vector<uint8_t> rows;      // rows_received lines of line_bytes bytes
  uint32_t rows_received = 0;

  // Something to draw: a header with sizes, and at least one line.
  bool usable() const {
    return have_header && !skipped && width > 0 && height > 0 && bits_per_pixel > 0 &&
           rows_received > 0;
  }
  // The colour value of a pixel; lines that never came are white.
  uint32_t Pixel(uint32_t x, uint32_t y) const;
  // The mean colour of the pixels [x0, x1) x [y0, y1), rounded.
  uint32_t Mean(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) const;
};

// Encodes the bitmap as an 8-bit RGB PNG, one line at a time, each pixel repeated `repeat_x`
// times across and `repeat_y` times down. The encoder is the PNG part (libpng), loaded on first
// use; false, with `error`, when the part cannot be had or the encoding fails.
bool EncodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
               uint32_t repeat_x = 1, uint32_t repeat_y = 1);

}  // namespace wpgconv

#endif
