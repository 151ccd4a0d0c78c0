/*
 * Encodes a bitmap with libpng, appending the file to a byte vector. EncodePngWithLibpng supplies
 * a callback that fills one output row at a time, and WritePng passes each row to libpng through a
 * single reused buffer. An error inside libpng jumps back to WritePng, which returns false with
 * the message; bytes already appended stay in the vector.
 */
#include "png_libpng.h"

#include <png.h>

#include <csetjmp>
#include <functional>

namespace wpgconv {

namespace {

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
  // libpng requires that an error handler does not return, so control goes back to the setjmp in
  // WritePng.
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Writes an RGB PNG, or an RGBA one with `alpha`, whose rows `row(y, buffer)` fills.
bool WritePng(uint32_t width, uint32_t height, bool alpha,
              const std::function<void(uint32_t, std::vector<uint8_t>&)>& row,
              std::vector<uint8_t>& out, std::string& error) {
  PngWriter writer{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) {
    error = "cannot start a PNG";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Made before setjmp, so that a jump back skips neither its construction nor its destructor.
  std::vector<uint8_t> buffer(size_t{width} * (alpha ? 4 : 3));
  // setjmp gives 0 when first passed and 1 when OnError jumps here, so this branch serves both a
  // failed start and any later error.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    error = writer.error.empty() ? "cannot write a PNG" : writer.error;
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // WriteData and OnError both fetch the writer through this pointer, so it is set before the
  // calls that write or check.
  png_set_write_fn(png, &writer, WriteData, Flush);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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

bool EncodePngWithLibpng(const Bitmap& bitmap, std::vector<uint8_t>& out, std::string& error,
                         uint32_t repeat_x, uint32_t repeat_y) {
  const uint32_t width = bitmap.width * repeat_x;
  const bool alpha = bitmap.has_alpha();
  const size_t step = alpha ? 4 : 3;
  return WritePng(
      width, bitmap.height * repeat_y, alpha,
      [&](uint32_t y, std::vector<uint8_t>& buffer) {
        for (uint32_t x = 0; x < width; ++x) {
          // Division repeats the pixels: with repeat_x 2, output columns 4 and 5 both read pixel
          // 2.
          const uint32_t c = bitmap.Pixel(x / repeat_x, y / repeat_y);
          uint8_t* p = buffer.data() + size_t{x} * step;
          p[0] = static_cast<uint8_t>(c);
          p[1] = static_cast<uint8_t>(c >> 8);
          p[2] = static_cast<uint8_t>(c >> 16);
          if (alpha) p[3] = bitmap.Alpha(x / repeat_x, y / repeat_y);
        }
      },
      out, error);
}

}  // namespace wpgconv
