// The page's PNG writer gives the bytes of cairo's own writer: on pages of every size and kind
// of content, opaque, with alpha and with alpha left opaque, and on the PNGs of the showcase and
// of every file of the corpus.
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "convert.h"
#include "instance.h"
#include "page_png.h"
#include "showcase.h"
#include "wpgkit/output.h"

namespace wpgtest {
namespace {

std::vector<uint8_t> ByCairo(cairo_surface_t* page) {
  std::vector<uint8_t> bytes;
  cairo_surface_write_to_png_stream(
      page,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  return bytes;
}

std::vector<uint8_t> Ours(cairo_surface_t* page) {
  std::vector<uint8_t> bytes;
  wpgkit::MemoryOutput out(bytes);
  EXPECT_EQ(wpgconv::WritePagePng(page, out), CAIRO_STATUS_SUCCESS);
  return bytes;
}

void PaintWhite(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
}

// A page of `width` x `height` with what `content` names drawn on it.
cairo_surface_t* Page(cairo_format_t format, int width, int height, int content, uint32_t seed) {
  cairo_surface_t* page = cairo_image_surface_create(format, width, height);
  cairo_t* cr = cairo_create(page);
  std::mt19937 rng(seed);
  auto real = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  switch (content) {
    case 0:  // white, or transparent
      if (format == CAIRO_FORMAT_RGB24) PaintWhite(cr);
      break;
    case 1: {  // noise, with any alpha
      cairo_surface_flush(page);
      uint8_t* data = cairo_image_surface_get_data(page);
      const int stride = cairo_image_surface_get_stride(page);
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
          const uint32_t a = rng() & 0xFF, c = rng();
          // Premultiplied: no colour above the alpha.
          const auto scale = [a](uint32_t v) { return (v & 0xFF) * a / 255; };
          row[x] = format == CAIRO_FORMAT_RGB24
                       ? c & 0xFFFFFF
                       : a << 24 | scale(c >> 16) << 16 | scale(c >> 8) << 8 | scale(c);
        }
      }
      cairo_surface_mark_dirty(page);
      break;
    }
    default: {  // gradients and antialiased shapes, over white when `content` is 2
      if (content == 2) PaintWhite(cr);
      for (int i = 0; i < 12; ++i) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, width, real(0, height));
        cairo_pattern_add_color_stop_rgba(g, 0, real(0, 1), real(0, 1), real(0, 1), real(0.2, 1));
        cairo_pattern_add_color_stop_rgba(g, 1, real(0, 1), real(0, 1), real(0, 1), real(0.2, 1));
        cairo_set_source(cr, g);
        cairo_arc(cr, real(0, width), real(0, height), real(1, width / 2.0 + 1), 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_set_source_rgba(cr, real(0, 1), real(0, 1), real(0, 1), real(0.3, 1));
        cairo_set_line_width(cr, real(0.3, 9));
        cairo_move_to(cr, real(0, width), real(0, height));
        cairo_line_to(cr, real(0, width), real(0, height));
        cairo_stroke(cr);
      }
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(page);
  return page;
}

TEST(PagePng, CairosBytesOnPagesOfEverySizeAndContent) {
  struct Size {
    int width, height;
  };
  // Pages too small for the full zlib window (which cairo's writer takes), one row, one
  // column, odd widths, and larger pages of many IDAT chunks.
  constexpr Size kSizes[] = {{1, 1},    {40, 40},  {100, 60}, {331, 97},
                             {1, 9000}, {5000, 2}, {960, 768}};
  uint32_t seed = 1;
  for (const cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
    for (const Size size : kSizes) {
      for (int content = 0; content < 4; ++content) {
        cairo_surface_t* page = Page(format, size.width, size.height, content, ++seed);
        EXPECT_TRUE(Ours(page) == ByCairo(page))
            << (format == CAIRO_FORMAT_RGB24 ? "RGB24 " : "ARGB32 ") << size.width << " x "
            << size.height << ", content " << content;
        cairo_surface_destroy(page);
      }
    }
  }
}

// The pixels of a PNG as cairo reads them back.
cairo_surface_t* Decoded(const std::vector<uint8_t>& png) {
  struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
  } reader{&png};
  return cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
}

// Converts to PNG, transparent or not, and holds the writers to each other on the page.
void ExpectCairosBytes(const std::vector<uint8_t>& input, const std::string& name) {
  static const wpgkit::Module module = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  for (const bool transparent : {false, true}) {
    wpgkit::MemorySource source(input);
    wpgconv::ConvertOptions options;
    options.format = wpgconv::OutputFormat::kPng;
    options.render.transparent = transparent;
    std::vector<uint8_t> png;
    if (wpgconv::ConvertSource(module, source, "input", options, png).exit_code != 0) continue;
    cairo_surface_t* page = Decoded(png);
    ASSERT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS) << name;
    EXPECT_TRUE(Ours(page) == ByCairo(page)) << name << (transparent ? ", transparent" : "");
    cairo_surface_destroy(page);
  }
}

class PagePngOfDrawings : public HostTest {};

TEST_F(PagePngOfDrawings, CairosBytesOnTheShowcaseAndTheCorpus) {
  ExpectCairosBytes(wpgconv::ShowcaseDrawing(), "showcase");
  const char* dir = std::getenv("WPG_CORPUS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".wpg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    ExpectCairosBytes({std::istreambuf_iterator<char>(in), {}}, entry.path().filename());
  }
}

}  // namespace
}  // namespace wpgtest
