#include "page_png.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cairo_handles.h"

namespace wpgconv {

namespace {

// libpng's zlib output buffer: every IDAT chunk but the last holds this many bytes.
constexpr size_t kChunkBytes = 8192;
// Image data of at most this many bytes gets a narrower zlib window from libpng.
constexpr size_t kNarrowedWindow = 16384;
constexpr int kFilters = 5;  // none, sub, up, average, Paeth

void PutBigEndian(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v >> 24);
  at[1] = uint8_t(v >> 16);
  at[2] = uint8_t(v >> 8);
  at[3] = uint8_t(v);
}

void WriteChunk(wpgkit::Output& out, const char (&type)[5], const uint8_t* data, size_t size) {
  uint8_t head[8];
  PutBigEndian(head, static_cast<uint32_t>(size));
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(type[i]);
  uLong crc = crc32(0, head + 4, 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  uint8_t tail[4];
  PutBigEndian(tail, static_cast<uint32_t>(crc));
  out.Write(head, sizeof head);
  if (size > 0) out.Write(data, size);
  out.Write(tail, sizeof tail);
}

// A row of the page as cairo hands it to libpng: red, green, blue, and for a page with alpha
// the alpha, the colours taken back out of it.
void RowBytes(const uint32_t* pixels, int width, bool alpha, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const uint32_t p = pixels[x];
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (!alpha) {
      out[0] = uint8_t(r);
      out[1] = uint8_t(g);
      out[2] = uint8_t(b);
      out += 3;
      continue;
    }
    const uint32_t a = p >> 24;
    if (a == 0) {
      out[0] = out[1] = out[2] = out[3] = 0;
    } else {
      out[0] = uint8_t((r * 255 + a / 2) / a);
      out[1] = uint8_t((g * 255 + a / 2) / a);
      out[2] = uint8_t((b * 255 + a / 2) / a);
      out[3] = uint8_t(a);
    }
    out += 4;
  }
}

// The row under each filter, after its filter byte, and what libpng weighs it by: the sum of
// its bytes taken as signed; the least weight wins, the first of equals.
class RowFilters {
 public:
  explicit RowFilters(size_t bytes) {
    for (int f = 0; f < kFilters; ++f) {
      rows_[f].assign(bytes + 1, 0);
      rows_[f][0] = uint8_t(f);
    }
  }

  // The filtered row libpng would write for `row` under `above` (zeros for the first row),
  // filter byte first.
  const std::vector<uint8_t>& Best(const uint8_t* row, const uint8_t* above, size_t n, int bpp) {
    std::array<uint32_t, kFilters> weight{};
    uint8_t* none = rows_[0].data() + 1;
    uint8_t* sub = rows_[1].data() + 1;
    uint8_t* up = rows_[2].data() + 1;
    uint8_t* average = rows_[3].data() + 1;
    uint8_t* paeth = rows_[4].data() + 1;
    const auto i = static_cast<size_t>(bpp);
    for (size_t x = 0; x < n; ++x) {
      const int v = row[x], b = above[x];
      const int a = x >= i ? row[x - i] : 0, c = x >= i ? above[x - i] : 0;
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      none[x] = uint8_t(v);
      sub[x] = uint8_t(v - a);
      up[x] = uint8_t(v - b);
      average[x] = uint8_t(v - ((a + b) >> 1));
      paeth[x] = uint8_t(v - predicted);
    }
    for (int f = 0; f < kFilters; ++f) {
      const uint8_t* bytes = rows_[f].data() + 1;
      uint32_t sum = 0;
      for (size_t x = 0; x < n; ++x) sum += uint32_t(std::abs(int(int8_t(bytes[x]))));
      weight[size_t(f)] = sum;
    }
    // A row of one pixel has no left neighbours to filter by: libpng tries none and up alone.
    const bool one_pixel = n == i;
    int best = 0;
    for (int f = 1; f < kFilters; ++f) {
      if (one_pixel && f != 2) continue;
      if (weight[size_t(f)] < weight[size_t(best)]) best = f;
    }
    return rows_[best];
  }

 private:
  std::array<std::vector<uint8_t>, kFilters> rows_;
};

// The zlib stream of the image data, written out in IDAT chunks as each fills.
class ImageData {
 public:
  explicit ImageData(wpgkit::Output& out) : out_(out) {
    ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) == Z_OK;
    z_.next_out = buffer_.data();
    z_.avail_out = kChunkBytes;
  }
  ~ImageData() { deflateEnd(&z_); }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  bool ok() const { return ok_; }

  bool Add(const uint8_t* bytes, size_t size) {
    z_.next_in = const_cast<Bytef*>(bytes);
    z_.avail_in = static_cast<uInt>(size);
    while (ok_ && z_.avail_in > 0) Deflate(Z_NO_FLUSH);
    return ok_;
  }

  bool Finish() {
    while (ok_ && Deflate(Z_FINISH) != Z_STREAM_END) {
    }
    if (ok_ && z_.avail_out < kChunkBytes) {
      WriteChunk(out_, "IDAT", buffer_.data(), kChunkBytes - z_.avail_out);
    }
    return ok_;
  }

 private:
  int Deflate(int flush) {
    const int status = deflate(&z_, flush);
    ok_ = status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
    if (z_.avail_out == 0) {
      WriteChunk(out_, "IDAT", buffer_.data(), kChunkBytes);
      z_.next_out = buffer_.data();
      z_.avail_out = kChunkBytes;
    }
    return status;
  }

  wpgkit::Output& out_;
  z_stream z_{};
  std::array<uint8_t, kChunkBytes> buffer_{};
  bool ok_ = false;
};

// Whether some pixel of a page with alpha is not opaque: cairo writes an opaque page as RGB.
bool SeeThrough(const uint8_t* pixels, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      if ((row[x] >> 24) != 0xFF) return true;
    }
  }
  return false;
}

}  // namespace

cairo_status_t WritePagePng(cairo_surface_t* page, wpgkit::Output& out) {
  const cairo_format_t format = cairo_image_surface_get_format(page);
  const int width = cairo_image_surface_get_width(page);
  const int height = cairo_image_surface_get_height(page);
  const bool ours = cairo_surface_status(page) == CAIRO_STATUS_SUCCESS &&
                    (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32) && width > 0 &&
                    height > 0;
  if (!ours) return cairo_surface_write_to_png_stream(page, WriteToOutput, &out);
  cairo_surface_flush(page);
  const uint8_t* pixels = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  const bool alpha = format == CAIRO_FORMAT_ARGB32 && SeeThrough(pixels, width, height, stride);
  const int bpp = alpha ? 4 : 3;
  const size_t row_bytes = size_t(width) * size_t(bpp);
  if ((row_bytes + 1) * size_t(height) <= kNarrowedWindow) {
    return cairo_surface_write_to_png_stream(page, WriteToOutput, &out);
  }

  ImageData data(out);
  if (!data.ok()) return CAIRO_STATUS_NO_MEMORY;
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.Write(kSignature, sizeof kSignature);
  uint8_t header[13] = {};
  PutBigEndian(header, uint32_t(width));
  PutBigEndian(header + 4, uint32_t(height));
  header[8] = 8;              // bits per sample
  header[9] = alpha ? 6 : 2;  // colour type: RGB with or without alpha
  WriteChunk(out, "IHDR", header, sizeof header);
  // White for each sample, as cairo gives every PNG it writes.
  static constexpr uint8_t kWhite[] = {0, 0xFF, 0, 0xFF, 0, 0xFF};
  WriteChunk(out, "bKGD", kWhite, sizeof kWhite);

  std::vector<uint8_t> row(row_bytes), above(row_bytes, 0);
  RowFilters filters(row_bytes);
  for (int y = 0; y < height; ++y) {
    RowBytes(reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride)), width, alpha,
             row.data());
    const std::vector<uint8_t>& filtered = filters.Best(row.data(), above.data(), row_bytes, bpp);
    if (!data.Add(filtered.data(), filtered.size())) return CAIRO_STATUS_NO_MEMORY;
    row.swap(above);
  }
  if (!data.Finish()) return CAIRO_STATUS_NO_MEMORY;
  WriteChunk(out, "IEND", nullptr, 0);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace wpgconv
