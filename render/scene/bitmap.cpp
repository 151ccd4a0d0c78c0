/*
 * Reads colours and opacities out of packed scanlines, and averages them over rectangles of
 * pixels. Pixel finds the line, has Sample unpack the raw value, and turns that into a colour by
 * the palette or as grey; Mean and MeanWithAlpha are built on it. Colours hold red in the low
 * byte, then green and blue.
 */
#include "bitmap.h"

#include "vs/vs_payloads.h"

namespace wpgconv {

namespace {

// Stretches a sample to 0 to 255 and copies it to all three channels: a 4-bit 5 gives 5 * 255 / 15
// = 85, or 0x555555.
uint32_t Grey(uint32_t v, uint32_t bits) {
  const uint32_t max = (1u << bits) - 1;
  const uint32_t g = max == 0 ? 0 : v * 255 / max;
  return g | g << 8 | g << 16;
}

// Reads the bits of pixel x of a packed line, the highest bits of a byte first.
uint32_t Sample(const uint8_t* line, uint32_t x, uint32_t bits) {
  if (bits == 8) return line[x];
  if (bits == 24 || bits == 32) {
    const uint8_t* p = line + size_t{x} * (bits / 8);
    return p[0] | p[1] << 8 | p[2] << 16;
  }
  if (bits == 4) return (x % 2 == 0) ? line[x / 2] >> 4 : line[x / 2] & 0x0F;
  // Gathers the value bit by bit, as it may straddle two bytes at depths such as 3. At 1 bit,
  // pixel 10 is in byte 1, shifted down by 5.
  const uint64_t bit = uint64_t{x} * bits;
  uint32_t v = 0;
  for (uint32_t i = 0; i < bits; ++i) {
    const uint64_t at = bit + i;
    v = v << 1 | ((line[at / 8] >> (7 - at % 8)) & 1);
  }
  return v;
}

}  // namespace

uint32_t Bitmap::Pixel(uint32_t x, uint32_t y) const {
  if (y >= rows_received || x >= width || line_bytes == 0) return VW_COLOUR_WHITE;
  const uint8_t* line = rows.data() + size_t{y} * line_bytes;
  const uint32_t v = Sample(line, x, bits_per_pixel);
  if (bits_per_pixel >= 24) return v;
  // An index past the palette's end gives black.
  if (!palette.empty()) return v < palette.size() ? palette[v] : 0;
  if (bits_per_pixel == 1) return v != 0 ? VW_COLOUR_WHITE : 0;
  return Grey(v, bits_per_pixel);
}

uint8_t Bitmap::Alpha(uint32_t x, uint32_t y) const {
  if (!has_alpha() || y >= rows_received || x >= width) return 255;
  return rows[size_t{y} * line_bytes + size_t{x} * 4 + 3];
}

uint32_t Bitmap::MeanWithAlpha(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) const {
  uint64_t sum[3] = {0, 0, 0}, alpha = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t c = Pixel(x, y), a = Alpha(x, y);
      for (int k = 0; k < 3; ++k) sum[k] += ((c >> (8 * k)) & 0xFF) * a;
      alpha += a;
    }
  }
  const uint64_t n = uint64_t{x1 - x0} * (y1 - y0);
  // With no opacity at all there is no colour to weigh, and the division by alpha below would be
  // by zero.
  if (alpha == 0 || n == 0) return 0;
  uint32_t mean = static_cast<uint32_t>((alpha + n / 2) / n) << 24;
  for (int k = 0; k < 3; ++k) {
    // Dividing by the summed opacity keeps clear pixels from tinting the colour: an opaque red and
    // a fully clear blue pixel give 0x800000FF, pure red at opacity 128.
    mean |= static_cast<uint32_t>((sum[k] + alpha / 2) / alpha) << (8 * k);
  }
  return mean;
}

uint32_t Bitmap::Mean(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) const {
  if (x1 <= x0 + 1 && y1 <= y0 + 1) return Pixel(x0, y0);
  uint64_t sum[3] = {0, 0, 0};
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t c = Pixel(x, y);
      for (int k = 0; k < 3; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
    }
  }
  const uint64_t n = uint64_t{x1 - x0} * (y1 - y0);
  uint32_t mean = 0;
  // Adding half of n rounds to the nearest: a sum of 5 over 2 pixels gives 3.
  for (int k = 0; k < 3; ++k) mean |= static_cast<uint32_t>((sum[k] + n / 2) / n) << (8 * k);
  return mean;
}

}  // namespace wpgconv
