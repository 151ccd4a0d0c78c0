// Decoded bitmaps: the scanlines of a bitmap stream kept as the module sends them (packed at
// their bit depth), the colour of each pixel by the stream's palette or, at 24 and 32 bits, its
// own bytes, and their PNG encoding.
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
  uint32_t bits_per_pixel = 0;  // 1 to 8 indexed or grey; 24 red, green, blue; 32 and alpha
  uint32_t line_bytes = 0;
  std::vector<uint32_t> palette;  // colour values: red in the low byte
  std::vector<uint8_t> rows;      // rows_received lines of line_bytes bytes
  uint32_t rows_received = 0;

  // Something to draw: a header with sizes, and at least one line.
  bool usable() const {
    return have_header && !skipped && width > 0 && height > 0 && bits_per_pixel > 0 &&
           rows_received > 0;
  }
  // Whether the pixels carry their opacity (32 bits: red, green, blue, alpha).
  bool has_alpha() const { return bits_per_pixel == 32; }
  // The colour value of a pixel; lines that never came are white.
  uint32_t Pixel(uint32_t x, uint32_t y) const;
  // The opacity of a pixel, 255 opaque; 255 for a bitmap without alpha.
  uint8_t Alpha(uint32_t x, uint32_t y) const;
  // The mean colour of the pixels [x0, x1) x [y0, y1), rounded.
  uint32_t Mean(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) const;
  // The same with the mean opacity in the top byte, each pixel's colour weighed by its opacity.
  uint32_t MeanWithAlpha(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) const;
};

// Encodes the bitmap as an 8-bit RGB PNG (RGBA for a bitmap with alpha), one line at a time, each
// pixel repeated `repeat_x` times across and `repeat_y` times down. The encoder is the PNG part
// (libpng), loaded on first use; false, with `error`, when the part cannot be had or the encoding
// fails.
bool EncodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
               uint32_t repeat_x = 1, uint32_t repeat_y = 1);

}  // namespace wpgconv

#endif
