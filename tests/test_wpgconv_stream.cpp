// Streaming conversion through the modules: the bytes written as the items come are the bytes of
// the collected scene written at once, and a PNG drawn in bands side by side is the PNG of one
// surface, for both showcases, a drawing of every record kind of WPG 1 and the corpus; an
// embedded bitmap is drawn in its place among the items, with the colours in force where the
// drawing places it.
#include <cairo.h>

#include <cmath>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "both_modules.h"
#include "cairo_renderer.h"
#include "convert.h"
#include "instance.h"
#include "scene_builder.h"
#include "showcase.h"
#include "svg_writer.h"
#include "wpgkit/builder.h"

namespace wpgtest {
namespace {

using wpgconv::OutputFormat;

constexpr OutputFormat kFormats[] = {OutputFormat::kSvg, OutputFormat::kPng, OutputFormat::kPdf};

std::vector<uint8_t> Streamed(const std::vector<uint8_t>& input, OutputFormat format,
                              int& exit_code, uint64_t pdf_slice_bytes = 0) {
  ResetPalettes();
  wpgkit::MemorySource source(input);
  wpgconv::ConvertOptions options;
  options.format = format;
  options.render.pdf_slice_bytes = pdf_slice_bytes;
  std::vector<uint8_t> out;
  exit_code = wpgconv::ConvertSource(BothModules(), source, "input", options, out).exit_code;
  return out;
}

// The PNG of one surface drawing every item, against which the bands are held.
std::vector<uint8_t> OneSurfacePng(const std::vector<uint8_t>& input) {
  ResetPalettes();
  wpgkit::MemorySource source(input);
  wpgconv::ConvertOptions options;
  options.format = OutputFormat::kPng;
  options.render.bands = 1;
  std::vector<uint8_t> out;
  wpgconv::ConvertSource(BothModules(), source, "input", options, out);
  return out;
}

std::vector<uint8_t> Collected(const std::vector<uint8_t>& input, OutputFormat format) {
  ResetPalettes();
  wpgkit::MemorySource source(input);
  wpgconv::Scene scene;
  wpgconv::BuildScene(BothModules(), source, wpgkit::ChooseModule(input).file_id, scene);
  std::vector<uint8_t> out;
  std::vector<std::string> warnings;
  std::string error;
  switch (format) {
    case OutputFormat::kSvg: {
      const std::string svg = wpgconv::WriteSvg(scene, {});
      out.assign(svg.begin(), svg.end());
      break;
    }
    case OutputFormat::kPng:
      if (!scene.drawing) {
        EXPECT_TRUE(wpgconv::EncodePng(scene.own_bitmap, out, error)) << error;
        break;
      }
      EXPECT_TRUE(
          wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPng, {}, out, warnings, error));
      break;
    case OutputFormat::kPdf:
      EXPECT_TRUE(
          wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPdf, {}, out, warnings, error));
      break;
  }
  return out;
}

void ExpectStreamedAsCollected(const std::vector<uint8_t>& input, const std::string& name) {
  for (const OutputFormat format : kFormats) {
    int exit_code = 0;
    const std::vector<uint8_t> streamed = Streamed(input, format, exit_code);
    if (exit_code != wpgconv::kExitOk) continue;  // refused inputs have no output to compare
    EXPECT_FALSE(streamed.empty()) << name;
    EXPECT_TRUE(streamed == Collected(input, format))
        << name << " as " << wpgconv::ExtensionOf(format);
    if (format == OutputFormat::kPng) {
      EXPECT_TRUE(streamed == OneSurfacePng(input))
          << name << ": the bands differ from one surface";
    }
  }
}

// Every record kind a drawing has, with colour maps between bitmaps, patterns, gradients and
// transforms.
std::vector<uint8_t> EveryRecordKind() {
  const std::array<uint8_t, 3> grey[] = {{80, 80, 80}, {200, 40, 40}};
  const uint8_t rows[] = {0x02, 0x01, 0x00, 0x02, 0x00, 0x01};  // literals: 01 00, 00 01
  const uint8_t text[] = {'a', '<', 'b', 13, 'c'};
  wpgkit::WpgBuilder b;
  b.FileHeader().Start(4800, 3600).ColourMap(0, grey);
  b.LineAttributes(1, 1, 20).FillAttributes(1, 3).Rectangle(100, 100, 1000, 800);
  b.Bitmap20(200, 200, 1200, 1200, 2, 2, 8, rows);
  b.FillAttributes(2, 5).Ellipse(2400, 1800, 600, 400);
  b.ColourMap(1, grey).Line(0, 0, 4800, 3600);
  b.Bitmap20(2000, 200, 3000, 1200, 2, 2, 8, rows);
  b.Ellipse(1200, 2400, 500, 300, 0, 30, 200, 1).ThreePoint({0, 0}, {600, 900}, {1200, 0});
  b.TextAttributes(0, 200, 3408, 2, 0).Text(300, 3000, text);
  const wpgkit::Point path[] = {{100, 100}, {900, 300}, {1500, 100}, {2100, 900}};
  b.Path(8, path).CurvedPolyline(path);
  // Rectangles turned across the page: under a rotation the two corners not given reach
  // furthest up and down.
  b.LineAttributes(1, 2, 1).FillAttributes(1, 4);
  for (const double degrees : {30.0, 60.0, 120.0}) {
    const double r = degrees * std::numbers::pi / 180;
    wpgkit::Bytes turn;  // scale and skew terms of the rotation, and a translation
    turn.u16(0x10 | 0x02).i16(static_cast<int16_t>(degrees));
    turn.fixed(std::cos(r)).fixed(std::cos(r)).fixed(-std::sin(r)).fixed(std::sin(r));
    turn.u16(0).i16(2400).u16(0).u16(0).i16(1800).u16(0);
    b.Record(46, turn).Rectangle(-1200, -600, 2400, 1200);
  }
  return b.End().Take();
}

class Streaming : public HostTest {};

TEST_F(Streaming, StreamedOutputIsTheCollectedScenesOutput) {
  ExpectStreamedAsCollected(wpgconv::ShowcaseDrawing(), "showcase");
  ExpectStreamedAsCollected(EveryRecordKind(), "every record kind");
  ExpectStreamedAsCollected(wpgconv::Wpg2ShowcaseDrawing(), "WPG 2 showcase");
}

TEST_F(Streaming, CorpusStreamedAsCollected) {
  const char* dir = std::getenv("WPG_CORPUS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".wpg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in), {}};
    ExpectStreamedAsCollected(input, entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 0);
}

// The colour of the PNG pixel (red in the low byte) at (x, y).
uint32_t PixelAt(const std::vector<uint8_t>& png, int x, int y) {
  struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
  } reader{&png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes->begin() + static_cast<ptrdiff_t>(r->at), length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  const auto* data = cairo_image_surface_get_data(surface);
  const uint32_t argb =
      reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
  cairo_surface_destroy(surface);
  return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
}

TEST_F(Streaming, BitmapTakesItsPlaceAndTheColoursInForceThere) {
  // A one-inch page; a 1 x 1 bitmap of colour index 1 over the left half; then colour 1 turns
  // blue and a rectangle in colour 1 covers the bottom left quarter, over the bitmap.
  const std::array<uint8_t, 3> red[] = {{255, 0, 0}};
  const std::array<uint8_t, 3> blue[] = {{0, 0, 255}};
  const uint8_t pixel[] = {0x01, 0x01};  // one literal byte: index 1
  wpgkit::WpgBuilder b;
  b.FileHeader().Start(1200, 1200).ColourMap(1, red);
  b.Bitmap20(0, 0, 600, 1200, 1, 1, 8, pixel);
  b.LineAttributes(1, 1, 0);  // ends the bitmap's range before the colour map
  b.ColourMap(1, blue).FillAttributes(1, 1).Rectangle(0, 0, 600, 600);
  const std::vector<uint8_t> input = b.End().Take();
  int exit_code = 0;
  const std::vector<uint8_t> png = Streamed(input, OutputFormat::kPng, exit_code);
  ASSERT_EQ(exit_code, wpgconv::kExitOk);
  EXPECT_EQ(PixelAt(png, 20, 20), 0x0000FFu);  // the bitmap, red as colour 1 was where it stands
  EXPECT_EQ(PixelAt(png, 20, 80), 0xFF0000u);  // the rectangle drawn after it, blue
  EXPECT_EQ(PixelAt(png, 80, 20), 0xFFFFFFu);  // the page
}

// The pixels of a PDF's page as poppler renders them at 48 dots per inch, or nothing when
// poppler's tools are not installed.
std::vector<uint8_t> PopplerPixels(const std::vector<uint8_t>& pdf) {
  char dir[] = "/tmp/wpgconv-join-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string base = dir;
  std::ofstream(base + "/page.pdf", std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  const std::string command = "pdftoppm -r 48 -gray " + base + "/page.pdf " + base + "/page";
  std::vector<uint8_t> pixels;
  if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) {
    std::ifstream in(base + "/page-1.pgm", std::ios::binary);
    pixels.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(base);
  return pixels;
}

TEST_F(Streaming, LongPdfPageIsJoinedFromSlices) {
  // Every item a slice of its own: the page is the forms of all of them, painted in order.
  const std::vector<uint8_t> input = EveryRecordKind();
  int exit_code = 0;
  const std::vector<uint8_t> whole = Streamed(input, OutputFormat::kPdf, exit_code);
  ASSERT_EQ(exit_code, wpgconv::kExitOk);
  const std::vector<uint8_t> joined = Streamed(input, OutputFormat::kPdf, exit_code, 1);
  ASSERT_EQ(exit_code, wpgconv::kExitOk);
  const std::string text(joined.begin(), joined.end());
  EXPECT_EQ(text.rfind("%PDF-1.5\n", 0), 0u);
  EXPECT_NE(text.find("/Slice12 Do"), std::string::npos);
  EXPECT_NE(text.find("/FontFile2"), std::string::npos);  // the text's font, embedded
  EXPECT_NE(text.find("/Subtype /Image"), std::string::npos);
  const std::vector<uint8_t> a = PopplerPixels(whole), b = PopplerPixels(joined);
  if (a.empty()) GTEST_SKIP() << "pdftoppm is not installed";
  // The same page, but where poppler lays an outline on the pixel grid a little differently
  // inside a form: no pixel is far off.
  ASSERT_EQ(a.size(), b.size());
  size_t far = 0;
  for (size_t i = 0; i < a.size(); ++i) far += std::abs(int(a[i]) - int(b[i])) > 96;
  EXPECT_LT(far, a.size() / 200);
}

}  // namespace
}  // namespace wpgtest
