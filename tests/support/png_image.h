// Test support for the reference host's output: a PNG read back with cairo, from bytes or from
// a file, with the colour and the coverage of each pixel.
#ifndef WPG_TEST_PNG_IMAGE_H
#define WPG_TEST_PNG_IMAGE_H

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace wpgtest {

class PngImage {
 public:
  explicit PngImage(const std::vector<uint8_t>& png) : png_(png) {
    surface_ = cairo_image_surface_create_from_png_stream(&PngImage::Read, this);
  }
  static PngImage FromFile(const std::string& path) {
    PngImage image;
    image.surface_ = cairo_image_surface_create_from_png(path.c_str());
    return image;
  }
  ~PngImage() { cairo_surface_destroy(surface_); }
  PngImage(PngImage&& other) noexcept : surface_(other.surface_) { other.surface_ = nullptr; }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return ok() ? cairo_image_surface_get_width(surface_) : 0; }
  int height() const { return ok() ? cairo_image_surface_get_height(surface_) : 0; }
  // The colour value (red in the low byte) at a pixel, as cairo holds it (premultiplied).
  uint32_t At(int x, int y) const {
    const uint32_t argb = Word(x, y);
    return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
  }
  // How much of a pixel is covered, 0 to 255.
  uint32_t Alpha(int x, int y) const {
    return cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32 ? Word(x, y) >> 24 : 255;
  }

 private:
  PngImage() = default;
  uint32_t Word(int x, int y) const {
    const auto* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x];
  }
  static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<PngImage*>(closure);
    if (self->read_ + length > self->png_.size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(self->png_.begin() + static_cast<ptrdiff_t>(self->read_), length, data);
    self->read_ += length;
    return CAIRO_STATUS_SUCCESS;
  }

  std::vector<uint8_t> png_;
  size_t read_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace wpgtest

#endif
