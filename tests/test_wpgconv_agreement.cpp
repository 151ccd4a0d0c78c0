// The three renderings of a drawing agree: the PNG of `wpgconv convert`, its SVG rasterised by
// librsvg (rsvg-convert) and its SVG shown by a browser (headless Chromium, a screenshot of a
// page holding the SVG at the PNG's size), for the showcase, the WPG 2 showcase, the WPG 2 text
// showcase and every file of WPG_CORPUS_DIR, of either version.
//
// Each image is flattened onto white and smoothed by a 3 x 3 box. Each pixel is then measured
// against the closest colour the other image has within one pixel of it, both ways; what
// differs by less than kNoise of full scale counts for nothing, and the disagreement is the
// root mean square of the rest over every pixel. A shift by a pixel and the renderers' own
// anti-aliasing cost nothing, a shape drawn in one and not the other costs its area. A page of
// fewer than kLeastSide pixels a side is compared at the zoom that makes it that large.
//
// kAgreement is the threshold, calibrated on the showcase and the corpus: renderings that
// agree came to at most 0.013 (a line of text running off the page, placed a little
// differently by Chromium), a shape of the showcase left out to at least 0.021 (a pie of an
// inch, 2 % of the page), a mirror image to 0.25. The first test holds the calibration.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>

#include "cairo_renderer.h"
#include "cli_run.h"
#include "instance.h"
#include "png_image.h"
#include "scene_builder.h"
#include "showcase.h"

namespace wpgtest {
namespace {

// The largest disagreement of renderings that agree.
constexpr double kAgreement = 0.016;
// Pages are compared at least this many pixels a side.
constexpr int kLeastSide = 160;
// Differences of a pixel up to this fraction of full scale are the renderers' own (their
// anti-aliasing, their placing of glyphs within a pixel) and count for nothing.
constexpr double kNoise = 0.1;

// An image as red, green and blue values from 0 to 255, flattened onto white.
struct Raster {
  int width = 0, height = 0;
  std::vector<float> rgb;  // width * height * 3
  float At(int x, int y, int c) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)];
  }
};

Raster Flattened(const PngImage& image) {
  Raster r;
  r.width = image.width();
  r.height = image.height();
  r.rgb.resize(size_t(r.width) * size_t(r.height) * 3);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      // Premultiplied: what is not covered shows the white beneath.
      const uint32_t c = image.At(x, y);
      const auto uncovered = float(255 - image.Alpha(x, y));
      float* out = &r.rgb[(size_t(y) * size_t(r.width) + size_t(x)) * 3];
      for (int k = 0; k < 3; ++k) out[k] = float((c >> (8 * k)) & 0xFF) + uncovered;
    }
  }
  return r;
}

Raster LoadPng(const std::string& path) {
  return Flattened(PngImage::FromFile(path));
}

// How far pixel (x, y) of `a` is from the closest colour `b` has within a pixel of it: the
// root mean square over the channels, as a fraction of full scale, less kNoise.
double Distance(const Raster& a, const Raster& b, int x, int y) {
  auto between = [&](int bx, int by) {
    double d = 0;
    for (int c = 0; c < 3; ++c) {
      const double e = (a.At(x, y, c) - b.At(bx, by, c)) / 255.0;
      d += e * e;
    }
    return std::sqrt(d / 3);
  };
  // Most pixels match where they are; only the others look around.
  double best = between(x, y);
  for (int dy = -1; dy <= 1 && best > kNoise; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) best = std::min(best, between(x + dx, y + dy));
  }
  return std::max(0.0, best - kNoise);
}

// A 3 x 3 box over the image, edges repeated: a pass across, then one down.
Raster Smoothed(const Raster& in) {
  auto pass = [](const Raster& from, int step_x, int step_y) {
    Raster out = from;
    for (int y = 0; y < from.height; ++y) {
      for (int x = 0; x < from.width; ++x) {
        float* o = &out.rgb[(size_t(y) * size_t(from.width) + size_t(x)) * 3];
        for (int c = 0; c < 3; ++c) {
          o[c] = (from.At(x - step_x, y - step_y, c) + from.At(x, y, c) +
                  from.At(x + step_x, y + step_y, c)) /
                 3;
        }
      }
    }
    return out;
  };
  return pass(pass(in, 1, 0), 0, 1);
}

// The disagreement of two images of one size (1 when the sizes differ): both smoothed, each
// pixel's distance taken both ways, then the root mean square over the pixels.
double Disagreement(const Raster& a_in, const Raster& b_in) {
  if (a_in.width != b_in.width || a_in.height != b_in.height || a_in.rgb.empty()) return 1;
  const Raster a = Smoothed(a_in), b = Smoothed(b_in);
  double sum = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const double d = std::max(Distance(a, b, x, y), Distance(b, a, x, y));
      sum += d * d;
    }
  }
  return std::sqrt(sum / (double(a.width) * double(a.height)));
}

// The image without its last column and row when those hold only part of a pixel of the page,
// which each renderer rounds its own way.
Raster WholePixels(const Raster& in, bool last_column_partial, bool last_row_partial) {
  Raster out;
  out.width = std::max(1, in.width - (last_column_partial ? 1 : 0));
  out.height = std::max(1, in.height - (last_row_partial ? 1 : 0));
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    std::copy_n(&in.rgb[size_t(y) * size_t(in.width) * 3], size_t(out.width) * 3,
                &out.rgb[size_t(y) * size_t(out.width) * 3]);
  }
  return out;
}

Raster Transformed(const Raster& in, const std::function<std::pair<int, int>(int, int)>& from) {
  Raster out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const auto [sx, sy] = from(x, y);
      for (int c = 0; c < 3; ++c) {
        out.rgb[(size_t(y) * size_t(in.width) + size_t(x)) * 3 + size_t(c)] = in.At(sx, sy, c);
      }
    }
  }
  return out;
}

// The PNG of a scene, as the converter renders it.
Raster Render(const wpgconv::Scene& scene) {
  std::vector<uint8_t> png;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPng, {}, png, warnings, error));
  return Flattened(PngImage(png));
}

wpgconv::Scene ShowcaseScene() {
  const wpgkit::Module module = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  wpgkit::MemorySource source(wpgconv::ShowcaseDrawing());
  wpgconv::Scene scene;
  wpgconv::BuildScene(module, source, VW_ID_WPG_FILE, scene);
  return scene;
}

class Agreement : public HostTest {};

TEST_F(Agreement, ThresholdTellsAShiftFromAMirrorOrAMissingShape) {
  wpgconv::Scene scene = ShowcaseScene();
  const Raster png = Render(scene);
  ASSERT_GT(png.width, 0);
  const int w = png.width;
  const Raster shifted = Transformed(png, [](int x, int y) { return std::pair{x - 1, y - 1}; });
  const Raster mirrored = Transformed(png, [w](int x, int y) { return std::pair{w - 1 - x, y}; });
  EXPECT_LT(Disagreement(png, shifted), kAgreement);
  EXPECT_GT(Disagreement(png, mirrored), kAgreement);
  // Each shape of the showcase's first row left out in turn: a rectangle, an ellipse, a
  // polygon and a pie of about an inch.
  for (size_t i = 0; i < 4; ++i) {
    wpgconv::Scene missing = scene;
    missing.items.erase(missing.items.begin() + static_cast<ptrdiff_t>(i));
    EXPECT_GT(Disagreement(png, Render(missing)), kAgreement) << "without item " << i;
  }
}

std::string Number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

// The size an SVG asks to be shown at, in pixels of 1/96 inch: its root's width and height.
std::pair<double, double> SvgPixels(const std::string& svg) {
  auto length = [&svg](const std::string& attribute) {
    std::smatch m;
    const std::regex pattern(" " + attribute + "=\"([0-9.eE+-]+)(in)?\"");
    if (!std::regex_search(svg, m, pattern)) return 0.0;
    return std::stod(m[1].str()) * (m[2].matched ? 96 : 1);
  };
  return {length("width"), length("height")};
}

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Renders inputs three ways in the scratch directory.
class ThreeWay : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (!HaveTool("rsvg-convert") || !HaveTool("chromium")) {
      GTEST_SKIP() << "rsvg-convert or chromium is not installed";
    }
  }

  // Converts `input` to PNG and SVG with the program, then shows the SVG at the PNG's size
  // in librsvg and in Chromium, and checks that the three agree. False when the program
  // refuses the input.
  bool ExpectAgreement(const std::string& input, const std::string& name) {
    for (const char* out : {"out.png", "out.svg"}) {
      if (Wpgconv("convert '" + input + "' " + out).code != 0) return false;
    }
    Raster ours = LoadPng(Path("out.png"));
    // A page of a few pixels is compared larger: at its own size each edge of a letter or of
    // a bitmap's pixel is a large share of it, and renderers place those their own ways.
    const int least = std::min(ours.width, ours.height);
    if (least > 0 && least < kLeastSide) {
      const std::string zoom = " --zoom " + std::to_string((kLeastSide + least - 1) / least);
      for (const char* out : {"out.png", "out.svg"}) {
        if (Wpgconv("convert '" + input + "' " + out + zoom).code != 0) return false;
      }
      ours = LoadPng(Path("out.png"));
    }
    if (ours.width == 0) {
      ADD_FAILURE() << name << ": the PNG cannot be read";
      return true;
    }
    // The SVG is shown at the scale of the PNG, whose last row and column hold what is left
    // of the page: at its own size (in inches, 96 pixels each) when the PNG is that size
    // rounded up, else stretched over the PNG.
    const auto [svg_w, svg_h] = SvgPixels(Slurp(Path("out.svg")));
    const double shown_w = std::ceil(svg_w - 1e-6) == ours.width ? svg_w : ours.width;
    const double shown_h = std::ceil(svg_h - 1e-6) == ours.height ? svg_h : ours.height;
    EXPECT_EQ(Shell("rsvg-convert -w " + Number(shown_w) + " -h " + Number(shown_h) +
                    " out.svg -o rsvg.png")
                  .code,
              0)
        << name;
    // A page that holds the SVG as an image at that size, screenshotted at the PNG's size.
    const std::string size_w = std::to_string(ours.width), size_h = std::to_string(ours.height);
    std::ofstream(Path("page.html"))
        << "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;overflow:hidden;"
           "background:#fff}img{display:block;width:"
        << Number(shown_w) << "px;height:" << Number(shown_h)
        << "px}</style></head><body><img src=\"out.svg\"></body></html>";
    const std::string chromium =
        std::string("rm -rf profile; timeout 120 chromium --headless --disable-gpu") +
        (geteuid() == 0 ? " --no-sandbox" : "") +
        " --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=profile"
        " --window-size=" +
        size_w + "," + size_h + " --screenshot=browser.png 'file://" + Path("page.html") + "'";
    // A browser starting beside a loaded machine's other tests may fail once; a second start
    // tells that from a real failure.
    if (Shell(chromium).code != 0 || access(Path("browser.png").c_str(), R_OK) != 0) {
      EXPECT_EQ(Shell(chromium).code, 0) << name;
    }
    // A page of a fraction of a pixel more than whole ones ends in a row or column that each
    // renderer covers its own way (a browser lays the image out on whole pixels): they are
    // left out.
    const bool partial_w = shown_w == svg_w && svg_w != ours.width;
    const bool partial_h = shown_h == svg_h && svg_h != ours.height;
    const auto whole = [&](const Raster& r) { return WholePixels(r, partial_w, partial_h); };
    const Raster compared = whole(ours);
    const double with_rsvg = Disagreement(compared, whole(LoadPng(Path("rsvg.png"))));
    const double with_browser = Disagreement(compared, whole(LoadPng(Path("browser.png"))));
    std::printf("%s: librsvg %.4f, Chromium %.4f\n", name.c_str(), with_rsvg, with_browser);
    if (const char* keep = std::getenv("WPG_AGREEMENT_KEEP")) {
      const std::string to = "'" + std::string(keep) + "/" + name;
      Shell("cp out.png " + to + ".png'; cp rsvg.png " + to + ".librsvg.png'; cp browser.png " +
            to + ".chromium.png'");
    }
    EXPECT_LT(with_rsvg, kAgreement) << name << ": the PNG and the SVG in librsvg";
    EXPECT_LT(with_browser, kAgreement) << name << ": the PNG and the SVG in Chromium";
    return true;
  }
};

TEST_F(ThreeWay, Showcase) {
  WriteBytes(Path("showcase.wpg"), wpgconv::ShowcaseDrawing());
  EXPECT_TRUE(ExpectAgreement(Path("showcase.wpg"), "showcase"));
}

TEST_F(ThreeWay, Wpg2Showcase) {
  WriteBytes(Path("showcase2.wpg"), wpgconv::Wpg2ShowcaseDrawing());
  EXPECT_TRUE(ExpectAgreement(Path("showcase2.wpg"), "WPG 2 showcase"));
}

TEST_F(ThreeWay, Wpg2TextShowcase) {
  WriteBytes(Path("text2.wpg"), wpgconv::Wpg2TextShowcaseDrawing());
  EXPECT_TRUE(ExpectAgreement(Path("text2.wpg"), "WPG 2 text showcase"));
}

TEST_F(ThreeWay, CorpusFiles) {
  const char* corpus = std::getenv("WPG_CORPUS_DIR");
  if (corpus == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  int compared = 0;
  for (const std::string& name : Names(corpus)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".wpg") continue;
    if (ExpectAgreement(std::string(corpus) + "/" + name, name)) ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace wpgtest
