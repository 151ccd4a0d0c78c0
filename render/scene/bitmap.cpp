#include "bitmap.h"

#include <png.h>

#include <csetjmp>
#include <functional>

#include "vs/vs_payloads.h"

namespace wpgconv {

namespace {

uint32_t Grey(uint32_t v, uint32_t bits) {
  const uint32_t max = (1u << bits) - 1;
  const uint32_t g = max == 0 ? 0 : v * 255 / max;
  return g | g << 8 | g << 16;
}

// Reads the bits of pixel x of a packed line, the highest bits of a byte first.
uint32_t Sample(const uint8_t* line, uint32_t x, uint32_t bits) {
  if (bits == 8) return line[x];
  if (bits == 4) return (x % 2 == 0) ? line[x / 2] >> 4 : line[x / 2] & 0x0F;
  const uint64_t bit = uint64_t{x} * bits;
  uint32_t v = 0;
  for (uint32_t i = 0; i < bits; ++i) {
    const uint64_t at = bit + i;
    v = v << 1 | ((line[at / 8] >> (7 - at % 8)) & 1);
  }
  return v;
}

struct PngWriter {
  std::vector<uint8_t>* out;
  std::string error;
};

void WriteData(png_structp png, png_bytep data, png_size_t n) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  w->out->insert(w->out->end(), data, data + n);
}
void Flush(png_structp) {}
void OnError(png_structp png, png_const_charp message) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  w->error = message;
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Writes an RGB PNG whose rows `row(y, buffer)` fills.
bool WritePng(uint32_t width, uint32_t height,
              const std::function<void(uint32_t, std::vector<uint8_t>&)>& row,
              std::vector<uint8_t>& out, std::string& error) {
  PngWriter writer{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) {
    error = "cannot start a PNG";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> buffer(size_t{width} * 3);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    error = writer.error.empty() ? "cannot write a PNG" : writer.error;
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &writer, WriteData, Flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    row(y, buffer);
    png_write_row(png, buffer.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

uint32_t Bitmap::Pixel(uint32_t x, uint32_t y) const {
  if (y >= rows_received || x >= width || line_bytes == 0) return VW_COLOUR_WHITE;
  const uint8_t* line = rows.data() + size_t{y} * line_bytes;
  const uint32_t v = Sample(line, x, bits_per_pixel);
  if (!palette.empty()) return v < palette.size() ? palette[v] : 0;
  if (bits_per_pixel == 1) return v != 0 ? VW_COLOUR_WHITE : 0;
  return Grey(v, bits_per_pixel);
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
  for (int k = 0; k < 3; ++k) mean |= static_cast<uint32_t>((sum[k] + n / 2) / n) << (8 * k);
  return mean;
}

bool EncodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
               uint32_t repeat_x, uint32_t repeat_y) {
  const uint32_t width = bitmap.width * repeat_x;
  return WritePng(
      width, bitmap.height * repeat_y,
      [&](uint32_t y, std::vector<uint8_t>& buffer) {
        for (uint32_t x = 0; x < width; ++x) {
          const uint32_t c = bitmap.Pixel(x / repeat_x, y / repeat_y);
          buffer[size_t{x} * 3] = static_cast<uint8_t>(c);
          buffer[size_t{x} * 3 + 1] = static_cast<uint8_t>(c >> 8);
          buffer[size_t{x} * 3 + 2] = static_cast<uint8_t>(c >> 16);
        }
      },
      out, error);
}

bool EncodeRgbPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                  std::vector<uint8_t>& out, std::string& error) {
  return WritePng(
      width, height,
      [&](uint32_t y, std::vector<uint8_t>& buffer) {
        std::copy_n(rgb.begin() + static_cast<ptrdiff_t>(size_t{y} * width * 3), size_t{width} * 3,
                    buffer.begin());
      },
      out, error);
}

}  // namespace wpgconv
