// The converter's scene and its SVG, PNG and PDF output, fed with SO calls directly (no module):
// page and flip, fills, pens, transforms, text, character sets, embedded bitmaps and the limits
// on hostile sizes.
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "cairo_renderer.h"
#include "instance.h"
#include "paint.h"
#include "png_image.h"
#include "scene_builder.h"
#include "svg_writer.h"

namespace wpgtest {
namespace {

using wpgconv::Scene;
using wpgconv::SceneBuilder;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF,
                   kBlack = 0;

// A 2 x 2 bitmap of depth 1 (0 black, 1 white), as a bitmap stream of its own would give it.
void DecodeCheckerboard(const wpgkit::EmbedRange&, wpgconv::ImageItem&, wpgconv::Bitmap& b,
                        std::vector<std::string>&) {
  b.have_header = true;
  b.width = 2;
  b.height = 2;
  b.bits_per_pixel = 1;
  b.line_bytes = 1;
  b.rows = {0x40, 0x80};
  b.rows_received = 2;
}

// A drawing of one inch square (96 x 96 pixels at the default resolution), its items collected.
class Page {
 public:
  explicit Page(wpgconv::Limits limits = {}, wpgconv::EmbedDecoder decode = DecodeCheckerboard)
      : collect_(scene_), builder_(scene_, collect_, {limits, {}}, std::move(decode)) {
    builder_.BeginStream();
    builder_.OnSectionKind(VW_SECTION_DRAWING, 0, 0);
    header_.size = 48;
    header_.width = 1200;
    header_.height = 1200;
    header_.background_colour = kWhite;
    header_.second_colour = kWhite;
  }
  SceneBuilder& b() { return builder_; }
  VwVectorHeader& header() { return header_; }
  void Start() { builder_.OnDrawHeader(&header_); }
  void Pen(int32_t style, int32_t width, uint32_t colour) {
    const VwPen pen{style, width, width, colour};
    builder_.OnDrawAttr(VW_ATTR_PEN, sizeof pen, &pen);
  }
  void Brush(int32_t style, uint32_t colour, uint32_t hatch = 0) {
    const VwBrush brush{style, colour, hatch};
    builder_.OnDrawAttr(VW_ATTR_BRUSH, sizeof brush, &brush);
  }
  void Item(uint32_t item, std::vector<int32_t> v) {
    builder_.OnDrawItem(item, static_cast<uint32_t>(v.size() * 4), v.empty() ? nullptr : v.data());
  }
  void Transform(uint32_t flags, int32_t tx, int32_t ty) {
    VwTransform t{};
    t.always_one = 1;
    t.flags = flags;
    t.translate_x = tx;
    t.translate_y = ty;
    builder_.OnDrawAttr(VW_ATTR_TRANSFORM, sizeof t, &t);
  }
  Scene& Finish() {
    builder_.Finish();
    return scene_;
  }

 private:
  Scene scene_;
  wpgconv::CollectingSink collect_;
  SceneBuilder builder_;
  VwVectorHeader header_{};
};

// What rendering reported; a base of Pixels, so that it exists before the rendering.
struct RenderWarnings {
  std::vector<std::string> warnings_;
};

// Renders to PNG and reads the pixels back.
class Pixels : private RenderWarnings, public PngImage {
 public:
  explicit Pixels(const Scene& scene, wpgconv::RenderOptions options = {})
      : PngImage(Render(scene, options, warnings_)) {}
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  static std::vector<uint8_t> Render(const Scene& scene, const wpgconv::RenderOptions& options,
                                     std::vector<std::string>& warnings) {
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_TRUE(
        wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPng, options, png, warnings, error))
        << error;
    return png;
  }
};

std::string Svg(const Scene& scene, bool transparent = false) {
  wpgconv::RenderOptions options;
  options.transparent = transparent;
  return wpgconv::WriteSvg(scene, options);
}

// The bytes the first characters of a base64 text stand for.
std::string Base64Prefix(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t v = kAlphabet.find(c);
    if (v == std::string::npos) break;
    bits = bits << 6 | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Render : public HostTest {};

// The SVG's numbers are printf's %.9g to the character: whole numbers, numbers of two decimal
// places (written from integers), and any other, near the edges of each.
TEST(SvgNumbers, AsPrintfWritesThem) {
  std::vector<double> values = {
      0,         -0.0,       1e-10,     -1e-10, 0.004,      0.005,       0.01,
      0.05,      0.1,        0.25,      -0.5,   -1.05,      2710.8,      2710.85,
      -3955.08,  12.345,     1.0 / 3,   2.675,  1e6 + 0.01, 9999999.99,  1e7 - 1,
      1e7 + 0.5, 1e7 + 0.25, 123456789, 1e9,    -1e9 + 1,   1234567.891, 3.14159265358979,
      1e-5,      6.02e23};
  for (int i = -200000; i <= 200000; i += 7) values.push_back(i / 100.0);
  for (int i = 0; i < 2000; ++i) values.push_back(std::ldexp(i * 0.6180339887, i % 40 - 10));
  for (double v : values) {
    std::string ours;
    wpgconv::AppendNum(ours, v);
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.9g", std::abs(v) < 1e-9 ? 0.0 : v);
    ASSERT_EQ(ours, printed) << "for " << v;
  }
}

TEST_F(Render, PageIsTheHeaderSizeWithYFlipped) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_NONE, 0, 0);
  p.Brush(VW_BRUSH_SOLID, kRed);
  p.Item(VW_ITEM_RECTANGLE, {0, 0, 600, 600});  // the lower left quarter
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  EXPECT_EQ(px.width(), 96);
  EXPECT_EQ(px.height(), 96);
  EXPECT_EQ(px.At(10, 80), kRed);
  EXPECT_EQ(px.At(10, 10), kWhite);
  EXPECT_EQ(px.At(80, 80), kWhite);
  const std::string svg = Svg(scene);
  EXPECT_TRUE(Contains(svg, "width=\"1in\" height=\"1in\" viewBox=\"0 0 1200 1200\""));
  EXPECT_TRUE(Contains(
      svg,
      "<rect x=\"0\" y=\"600\" width=\"600\" height=\"600\" fill=\"#ff0000\" stroke=\"none\"/>"));
}

TEST_F(Render, BackgroundColourOrTransparent) {
  Page p;
  p.header().background_colour = kGreen;
  p.Start();
  const Scene& scene = p.Finish();
  EXPECT_EQ(Pixels(scene).At(50, 50), kGreen);
  wpgconv::RenderOptions transparent;
  transparent.transparent = true;
  EXPECT_EQ(Pixels(scene, transparent).Alpha(50, 50), 0u);
  EXPECT_TRUE(Contains(Svg(scene), "fill=\"#00ff00\""));
  EXPECT_FALSE(Contains(Svg(scene, true), "#00ff00"));
}

TEST_F(Render, ClosedShapesAreFilledAndOutlinedOpenOnesOnlyStroked) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_SOLID, 120, kBlack);
  p.Brush(VW_BRUSH_SOLID, kRed);
  p.Item(VW_ITEM_ELLIPSE, {100, 100, 1100, 1100});
  p.Item(VW_ITEM_PATH_BEGIN, {1, 3});
  p.Item(VW_ITEM_PATH_POINTS, {0, 1150, 600, 1150, 1200, 1150});
  p.Item(VW_ITEM_PATH_END, {});
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  EXPECT_EQ(px.At(48, 48), kRed);    // inside the ellipse
  EXPECT_EQ(px.At(4, 92), kWhite);   // outside it, in the box's corner
  EXPECT_EQ(px.At(48, 91), kBlack);  // on its outline
  EXPECT_EQ(px.At(20, 4), kBlack);   // the polyline across the top
  const std::string svg = Svg(scene);
  EXPECT_TRUE(Contains(svg,
                       "<ellipse cx=\"600\" cy=\"600\" rx=\"500\" ry=\"500\" fill=\"#ff0000\" "
                       "stroke=\"#000000\" stroke-width=\"120\"/>"));
  EXPECT_TRUE(Contains(svg, "<polyline points=\"0,50 600,50 1200,50\" fill=\"none\""));
}

TEST_F(Render, EveryItemKindBecomesOneElement) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_DASHED, 0, kBlue);
  p.Brush(VW_BRUSH_HOLLOW, kRed);
  p.Item(VW_ITEM_LINE, {0, 0, 1200, 1200});
  p.Item(VW_ITEM_PATH_BEGIN, {2, 3});
  p.Item(VW_ITEM_PATH_POINTS, {0, 0, 100, 0, 100, 100});
  p.Item(VW_ITEM_PATH_END, {});
  p.Item(VW_ITEM_PATH_BEGIN, {3, 4});
  p.Item(VW_ITEM_PATH_POINTS, {0, 0, 100, 100, 200, 100, 300, 0});
  p.Item(VW_ITEM_PATH_END, {});
  p.Item(VW_ITEM_PATH_BEGIN, {3, 3});  // too few points for a curve
  p.Item(VW_ITEM_PATH_POINTS, {0, 0, 100, 100, 200, 0});
  p.Item(VW_ITEM_PATH_END, {});
  p.Item(VW_ITEM_ARC, {0, 0, 200, 200, 0, 900});
  p.Item(VW_ITEM_ARC_FLAG1, {0, 0, 200, 200, 0, 900});
  p.Item(VW_ITEM_ARC_FLAG0, {0, 0, 200, 200, 0, 900});
  p.Item(VW_ITEM_THREE_POINT, {0, 600, 600, 1200, 1200, 600});
  const std::string svg = Svg(p.Finish());
  EXPECT_TRUE(Contains(svg, "<line x1=\"0\" y1=\"1200\" x2=\"1200\" y2=\"0\" fill=\"none\""));
  EXPECT_TRUE(Contains(svg, "<polygon points=\"0,1200 100,1200 100,1100\" fill=\"none\""));
  EXPECT_TRUE(Contains(svg, "<path d=\"M0,1200 C100,1100 200,1100 300,1200\""));
  EXPECT_TRUE(Contains(svg, "<polyline points=\"0,1200 100,1100 200,1200\""));
  // Quarter arcs from 0 to 90 degrees, counter-clockwise: from the right to the top.
  EXPECT_TRUE(Contains(svg, "<path d=\"M200,1100 A100 100 0 0 0 100,1000\" fill=\"none\""));
  EXPECT_TRUE(Contains(svg, "<path d=\"M200,1100 A100 100 0 0 0 100,1000 Z\""));
  EXPECT_TRUE(Contains(svg, "<path d=\"M200,1100 A100 100 0 0 0 100,1000 L100,1100 Z\""));
  // The arc through (0,600), (600,1200), (1200,600): the upper half of a circle of 600.
  EXPECT_TRUE(Contains(svg, "<path d=\"M0,600 A600 600 0 0 1 1200,600\""));
  // A hairline is a pixel of the page at 96 dots per inch, whatever the renderer.
  EXPECT_TRUE(Contains(svg, "stroke=\"#0000ff\" stroke-width=\"12.5\""));
  EXPECT_FALSE(Contains(svg, "vector-effect"));
  EXPECT_TRUE(Contains(svg, "stroke-dasharray=\"75 37.5\""));
}

TEST_F(Render, ArcOfAHugeCircleIsDrawnWhereItCanBeSeen) {
  // Three points almost on one line: the circle through them has a radius of 66671 units, and
  // the arc goes from the first point away through the second, round the whole circle, and
  // back to the third. On the page that is the line from the left edge to the first point and
  // from the third to the right edge; nothing between the first and the third.
  const wpgconv::Point2 p1{300, 600}, p2{100, 602}, p3{1100, 598};
  const auto arc = wpgconv::CircleThrough(p1, p2, p3);
  ASSERT_TRUE(arc);
  EXPECT_GT(arc->radius, 60000);
  const auto parts = wpgconv::ArcPartsInside(*arc, {-10, -10, 1210, 1210});
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts.front().first, 0);
  EXPECT_EQ(parts.back().second, arc->sweep);
  EXPECT_LT(parts.front().second * arc->radius, 400);  // the first point to the left edge
  EXPECT_LT((arc->sweep - parts.back().first) * arc->radius, 200);  // the right edge to the third
  // An arc that lies on the page is one part, the whole of it.
  const auto small = wpgconv::CircleThrough({0, 600}, {600, 1200}, {1200, 600});
  ASSERT_TRUE(small);
  const auto whole = wpgconv::ArcPartsInside(*small, {-10, -10, 1210, 1210});
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0], std::make_pair(0.0, small->sweep));

  Page p;
  p.Start();
  p.Pen(VW_PEN_SOLID, 48, kBlack);
  p.Item(VW_ITEM_THREE_POINT, {300, 600, 100, 602, 1100, 598});
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  EXPECT_EQ(px.At(8, 48), kBlack);   // the second point
  EXPECT_EQ(px.At(94, 48), kBlack);  // beyond the third point
  EXPECT_EQ(px.At(56, 48), kWhite);  // between the first and the third
  std::vector<uint8_t> pdf;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPdf, {}, pdf, warnings, error))
      << error;
}

TEST_F(Render, HatchesArePaintedInTheBrushColourOverTheBackground) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_NONE, 0, 0);
  p.Brush(VW_BRUSH_HATCHED, kBlue, VW_HATCH_HORIZONTAL);  // the fourth row of every 8 x 8 cell
  p.Item(VW_ITEM_RECTANGLE, {0, 0, 1200, 1200});
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  EXPECT_EQ(px.At(20, 3), kBlue);
  EXPECT_EQ(px.At(20, 11), kBlue);
  EXPECT_EQ(px.At(20, 4), kWhite);
  EXPECT_TRUE(Contains(Svg(scene), "<pattern id=\"pattern1\" patternUnits=\"userSpaceOnUse\""));
  EXPECT_TRUE(Contains(Svg(scene), "fill=\"url(#pattern1)\""));
}

TEST_F(Render, PatternRowsFromThePatternRoutine) {
  Page p;
  p.Start();
  VwPatternRecord record{
      0, 8, 8, 2, 1, 1, {0x00FE, 0x007D, 0x0083, 0x00EF, 0x00EF, 0x00D7, 0x0038, 0x00FE}};
  uint32_t handle = 0;
  p.b().OnPattern(1, sizeof record, 1, &record, &handle);
  EXPECT_EQ(handle, 1u);
  const uint32_t back = kGreen;
  p.b().OnDrawAttr(VW_ATTR_BACK_COLOUR, 4, &back);
  p.Pen(VW_PEN_NONE, 0, 0);
  p.Brush(VW_BRUSH_PATTERN, kRed, handle);
  p.Item(VW_ITEM_RECTANGLE, {0, 0, 1200, 1200});
  const Pixels px(p.Finish());
  EXPECT_EQ(px.At(0, 0), kRed);  // row 0 is 0xFE: seven set bits, then a clear one
  EXPECT_EQ(px.At(6, 0), kRed);
  EXPECT_EQ(px.At(7, 0), kGreen);
  EXPECT_EQ(px.At(8, 1), kGreen);  // row 1 is 0x7D: the first bit clear
  EXPECT_EQ(px.At(9, 1), kRed);
}

TEST_F(Render, AngledGradientsKeepTheirAngleOnWideShapes) {
  Page p;
  p.Start();
  VwBrush brush{VW_BRUSH_GRADIENT, kRed, 0};
  // 45 degrees, as the block holds it during the request.
  const VwGradient linear{VW_GRADIENT_ANGLED, 0, 0,
                          VW_GRADIENT_ANGLED_TURN - VW_GRADIENT_ANGLE_BIAS - 45};
  p.b().OnGradient(VW_GRADIENT_CODE, &linear, &brush.hatch);
  const uint32_t back = kBlue;
  p.b().OnDrawAttr(VW_ATTR_BACK_COLOUR, 4, &back);
  p.b().OnDrawAttr(VW_ATTR_BRUSH, sizeof brush, &brush);
  p.Pen(VW_PEN_NONE, 0, 0);
  p.Item(VW_ITEM_RECTANGLE, {0, 300, 1200, 900});  // twice as wide as it is high
  const Scene& scene = p.Finish();
  // The colour is the same along a line at right angles to the gradient's 45 degrees.
  const Pixels px(scene);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(px.At(30 + 10 * k, 30 + 10 * k), px.At(40, 40)) << k;
  EXPECT_NE(px.At(30, 50), px.At(50, 30));
  std::smatch m;
  const std::string svg = Svg(scene);
  ASSERT_TRUE(
      std::regex_search(svg, m,
                        std::regex("<linearGradient id=\"gradient1\" "
                                   "gradientUnits=\"userSpaceOnUse\" x1=\"([-0-9.]+)\" "
                                   "y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"")));
  const double dx = std::stod(m[3]) - std::stod(m[1]), dy = std::stod(m[4]) - std::stod(m[2]);
  EXPECT_GT(dx, 0);
  EXPECT_NEAR(dx, -dy, 1e-6);
}

TEST_F(Render, SharpCornersAreMitredUpToTenWidthsInEveryOutput) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_SOLID, 100, kBlack);
  p.Brush(VW_BRUSH_HOLLOW, 0);
  // Two Vs pointing down: of 20 degrees, whose mitre reaches 2.9 widths below the corner, and
  // of 8 degrees, whose mitre would reach 7.2 widths (past the limit) and is bevelled.
  p.Item(VW_ITEM_PATH_BEGIN, {1, 3});
  p.Item(VW_ITEM_PATH_POINTS, {124, 1300, 300, 300, 476, 1300});
  p.Item(VW_ITEM_PATH_END, {});
  p.Item(VW_ITEM_PATH_BEGIN, {1, 3});
  p.Item(VW_ITEM_PATH_POINTS, {830, 1300, 900, 300, 970, 1300});
  p.Item(VW_ITEM_PATH_END, {});
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  EXPECT_EQ(px.At(24, 84), kBlack);  // 150 units below the first corner
  EXPECT_EQ(px.At(72, 84), kWhite);  // and below the second
  EXPECT_TRUE(Contains(Svg(scene), "stroke-miterlimit=\"10\""));
}

TEST_F(Render, GradientRunsFromTheBrushColourToTheBackground) {
  Page p;
  p.Start();
  VwBrush brush{VW_BRUSH_GRADIENT, kRed, 0};
  // 0 degrees, as the block holds it during the request.
  const VwGradient linear{VW_GRADIENT_ANGLED, 0, 0,
                          VW_GRADIENT_ANGLED_TURN - VW_GRADIENT_ANGLE_BIAS};
  p.b().OnGradient(VW_GRADIENT_CODE, &linear, &brush.hatch);
  EXPECT_EQ(brush.hatch, 1u);
  const uint32_t back = kBlue;
  p.b().OnDrawAttr(VW_ATTR_BACK_COLOUR, 4, &back);
  p.b().OnDrawAttr(VW_ATTR_BRUSH, sizeof brush, &brush);
  p.Pen(VW_PEN_NONE, 0, 0);
  p.Item(VW_ITEM_RECTANGLE, {0, 0, 1200, 1200});
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  const uint32_t left = px.At(1, 48), right = px.At(94, 48);
  EXPECT_GT(left & 0xFF, 0xE0u);
  EXPECT_LT(left >> 16, 0x20u);
  EXPECT_GT(right >> 16, 0xE0u);
  EXPECT_LT(right & 0xFF, 0x20u);
  EXPECT_TRUE(Contains(Svg(scene),
                       "<linearGradient id=\"gradient1\" gradientUnits=\"userSpaceOnUse\" "
                       "x1=\"0\" y1=\"600\" x2=\"1200\" y2=\"600\"><stop offset=\"0\" "
                       "stop-color=\"#ff0000\"/><stop "
                       "offset=\"1\" stop-color=\"#0000ff\"/></linearGradient>"));
}

TEST_F(Render, TransformAppliesUntilItsRestore) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_NONE, 0, 0);
  p.Brush(VW_BRUSH_SOLID, kRed);
  p.Transform(VW_XF_TRANSLATE_X | VW_XF_TRANSLATE_Y, 600, 600);
  p.Item(VW_ITEM_RECTANGLE, {0, 0, 600, 600});
  p.Transform(VW_XF_RESTORE, 600, 600);
  p.Brush(VW_BRUSH_SOLID, kGreen);
  p.Item(VW_ITEM_RECTANGLE, {0, 0, 600, 600});
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  EXPECT_EQ(px.At(80, 10), kRed);    // moved to the upper right quarter
  EXPECT_EQ(px.At(10, 80), kGreen);  // the next rectangle is where it says
  EXPECT_EQ(px.At(80, 80), kWhite);
  EXPECT_TRUE(Contains(Svg(scene), "transform=\"matrix(1 0 0 1 600 -600)\""));
}

TEST_F(Render, RotationAboutACentre) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_NONE, 0, 0);
  p.Brush(VW_BRUSH_SOLID, kRed);
  VwTransform t{};
  t.always_one = 1;
  t.flags = VW_XF_ROTATE;
  t.centre_x = 600;
  t.centre_y = 600;
  t.angle = 900;  // a quarter turn counter-clockwise
  p.b().OnDrawAttr(VW_ATTR_TRANSFORM, sizeof t, &t);
  p.Item(VW_ITEM_RECTANGLE, {700, 500, 1200, 700});  // right of the centre
  const Pixels px(p.Finish());
  EXPECT_EQ(px.At(48, 10), kRed);  // now above it
  EXPECT_EQ(px.At(90, 48), kWhite);
}

void Font(Page& p, int32_t height, int32_t weight, int32_t face, int32_t angle = 0) {
  VwTextFont font{};
  font.height = height;
  font.weight = weight;
  font.face_code = face;
  font.angle = font.angle_2 = angle;
  p.b().OnDrawAttr(VW_ATTR_FONT, sizeof font, &font);
}

TEST_F(Render, TextRunsWithAttributesLinesAndCharacterSets) {
  Page p;
  p.Start();
  const uint32_t colour = kBlue;
  p.b().OnDrawAttr(VW_ATTR_COLOUR, 4, &colour);
  Font(p, 100, 400, 0x21, 300);
  p.Item(VW_ITEM_TEXT_POSITION, {100, 1000, 24, 6});
  p.Item(VW_ITEM_TEXT_BEGIN, {});
  p.b().OnChar('A');
  p.b().OnCharAttr(VW_CHAR_ATTR_SWITCH, VW_CHAR_BOLD, 1, 0);
  p.b().OnChar('<');
  p.b().OnCharAttr(VW_CHAR_ATTR_SWITCH, VW_CHAR_BOLD, 0, 0);
  p.b().OnCharAttr(VW_CHAR_ATTR_SWITCH, VW_CHAR_DOUBLE_UNDERLINE, 1, 0);
  p.b().OnChar('u');
  p.b().OnCharAttr(VW_CHAR_ATTR_SWITCH, VW_CHAR_DOUBLE_UNDERLINE, 0, 0);
  p.b().OnBreak(VW_BREAK_LINE, 0);
  p.b().OnCharAttr(VW_CHAR_ATTR_SIZE, 150, 0, 0);
  p.b().OnCharAttr(VW_CHAR_ATTR_SWITCH, VW_CHAR_SUPERSCRIPT, 1, 0);
  p.b().OnChar('2');
  p.b().OnCharSet(VW_CHARSET_DOUBLE_A);
  p.b().OnChar(0x82A0);  // HIRAGANA LETTER A in set A
  p.b().OnCharSet(VW_CHARSET_DOUBLE_B);
  p.b().OnChar(0xB0A1);  // HANGUL SYLLABLE GA in set B
  p.b().OnCharSet(VW_CHARSET_DOUBLE_C);
  p.b().OnChar(0xA440);  // CJK ideograph one in set C
  p.b().OnCharSet(VW_CHARSET_WORDPERFECT + 1);
  p.b().OnChar(0x41);  // o with a grave accent in WordPerfect set 1
  p.b().OnCharSet(VW_CHARSET_WORDPERFECT + 12);
  p.b().OnChar(0x41);  // set 12 has no Unicode equivalents
  p.Item(VW_ITEM_TEXT_END, {});
  const Scene& scene = p.Finish();
  EXPECT_EQ(scene.unmapped_characters, 1u);
  const auto& run = std::get<wpgconv::TextRun>(scene.items.back());
  ASSERT_EQ(run.lines.size(), 2u);
  std::vector<std::string> texts, langs;
  for (const auto& line : run.lines) {
    for (const auto& span : line.spans) {
      texts.push_back(span.utf8);
      langs.push_back(span.lang);
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"A", "<", "u", "2", "\u3042", "\uac00", "\u4e00",
                                             "\u00f2\ufffd"}));
  EXPECT_EQ(langs, (std::vector<std::string>{"", "", "", "", "ja", "ko", "zh-TW", ""}));
  EXPECT_EQ(run.lines[1].size, 100);  // the size in force at the line break

  // Each span is a tspan at its own point, in the same families the PNG uses; decorations are
  // bars under the text, the rotation turns about the run's position.
  const std::string svg = Svg(scene);
  EXPECT_TRUE(Contains(svg, "<g transform=\"translate(100 200) rotate(-30)\">"));
  const std::string sans = "font-family=\"'DejaVu Sans', IPAGothic, sans-serif\"";
  EXPECT_TRUE(Contains(svg, "<tspan x=\"0\" y=\"0\" " + sans));
  EXPECT_TRUE(Contains(svg, "font-weight=\"bold\" fill=\"#0000ff\">&lt;</tspan>"));
  EXPECT_TRUE(Contains(svg, "NanumGothic, sans-serif\"")) << svg;
  EXPECT_TRUE(Contains(svg, "fill=\"#0000ff\" xml:lang=\"zh-TW\">\u4e00</tspan>"));
  size_t bars = 0;
  for (size_t at = svg.find("<rect", svg.find("</text>")); at != std::string::npos;
       at = svg.find("<rect", at + 1)) {
    ++bars;
  }
  EXPECT_EQ(bars, 2u);  // the double underline
  EXPECT_FALSE(Contains(svg, "font-size=\"0\""));
}

// FreeType renders no font above 65535 pixels an em; cairo then failed the whole page, and a
// PDF page given up that way wrote into freed memory. Text that large is filled as outlines.
TEST_F(Render, TextLargerThanAnyFontRendersIsDrawnAsOutlines) {
  Page p;
  p.Start();
  const uint32_t colour = kBlue;
  p.b().OnDrawAttr(VW_ATTR_COLOUR, 4, &colour);
  // A cell of 1455000 units: an em of about 100000 pixels at 96 per inch. The left stem of an
  // H covers the page: it begins a tenth of an em right of the run's position, and the page
  // lies a third of the letter's height above its baseline.
  Font(p, 1455000, 700, 0x21);
  p.Item(VW_ITEM_TEXT_POSITION, {-187500, 1200 - 375000, 0, 0});
  p.Item(VW_ITEM_TEXT_BEGIN, {});
  p.b().OnChar('H');
  p.Item(VW_ITEM_TEXT_END, {});
  const Scene& scene = p.Finish();
  const Pixels px(scene);
  for (const auto& [x, y] : {std::pair{0, 0}, {95, 0}, {48, 48}, {0, 95}, {95, 95}}) {
    EXPECT_EQ(px.At(x, y), kBlue) << x << "," << y;
  }
  EXPECT_TRUE(px.warnings().empty());
  std::vector<uint8_t> pdf;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPdf, {}, pdf, warnings, error))
      << error;
}

// The page's bitmap placed over the upper left quarter.
void EmbedCheckerboard(Page& p) {
  VwEmbedInfo info{};
  info.offset = 100;
  info.length = 50;
  p.b().OnEmbedInfo(&info);
  VwEmbedPlace place{};
  place.one = 1;
  place.two = 2;
  place.x = 0;
  place.y = 1200;
  place.width = 600;
  place.height = 600;
  p.b().OnEmbedPlace(0, 100, &place);
}

TEST_F(Render, EmbeddedBitmapInItsPlacement) {
  Page p;
  p.Start();
  EmbedCheckerboard(p);
  const Scene& scene = p.Finish();
  EXPECT_TRUE(scene.drawing);
  const Pixels px(scene);
  EXPECT_EQ(px.At(10, 10), kBlack);
  EXPECT_EQ(px.At(40, 10), kWhite);
  EXPECT_EQ(px.At(10, 40), kWhite);
  EXPECT_EQ(px.At(40, 40), kBlack);
  EXPECT_EQ(px.At(80, 80), kWhite);
  EXPECT_TRUE(Contains(Svg(scene),
                       "<image x=\"0\" y=\"0\" width=\"600\" height=\"600\" "
                       "preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" "
                       "style=\"image-rendering:pixelated\" "
                       "xlink:href=\"data:image/png;base64,iVBORw0KGgo"));
  // Shown at 48 x 48 pixels, the 2 x 2 bitmap is written with each pixel 24 times over, so
  // that a renderer that smooths images still shows its squares.
  const std::string svg = Svg(scene);
  const std::string header = Base64Prefix(svg.substr(svg.find("base64,") + 7, 32));
  ASSERT_EQ(header.size(), 24u);
  EXPECT_EQ(header.substr(12, 12), std::string("IHDR\0\0\0\x30\0\0\0\x30", 12));
}

TEST_F(Render, BitmapPixelsByDepthAndPalette) {
  wpgconv::Bitmap b;
  b.have_header = true;
  b.width = 3;
  b.height = 1;
  b.bits_per_pixel = 4;
  b.line_bytes = 2;
  for (uint32_t i = 0; i < 16; ++i) b.palette.push_back(i * 0x010101);
  b.rows = {0x12, 0xF0};
  b.rows_received = 1;
  EXPECT_EQ(b.Pixel(0, 0), 0x010101u);  // high nibble first
  EXPECT_EQ(b.Pixel(1, 0), 0x020202u);
  EXPECT_EQ(b.Pixel(2, 0), 0x0F0F0Fu);
  EXPECT_EQ(b.Pixel(0, 5), kWhite);  // a line that never came
  b.palette.clear();
  b.bits_per_pixel = 1;
  b.rows = {0xA0};
  b.line_bytes = 1;
  EXPECT_EQ(b.Pixel(0, 0), kWhite);
  EXPECT_EQ(b.Pixel(1, 0), kBlack);
}

TEST_F(Render, HostileBitmapSizesAreSkippedWithoutAllocating) {
  Scene scene;
  wpgconv::CollectingSink collect(scene);
  SceneBuilder b(scene, collect);
  b.BeginStream();
  b.OnSectionKind(VW_SECTION_BITMAP, 0, 0);
  VwBitmapHeader h{};
  h.width = 65535;
  h.height = 65535;
  h.bits_per_pixel = 8;
  b.OnBitmapHeader(&h);
  const uint8_t line[1] = {0};  // never read: the bitmap is skipped
  for (int i = 0; i < 1000; ++i) b.OnScanline(line);
  b.Finish();
  EXPECT_TRUE(scene.own_bitmap.skipped);
  EXPECT_EQ(scene.own_bitmap.rows.capacity(), 0u);
  ASSERT_FALSE(scene.warnings.empty());
  EXPECT_TRUE(Contains(scene.warnings.back(), "65535 x 65535"));
}

TEST_F(Render, PageOverTheLimitIsRenderedSmaller) {
  wpgconv::Limits limits;
  limits.max_pixels = 10000;
  Page p(limits);
  p.header().width = 65535;
  p.header().height = 65535;
  p.Start();
  wpgconv::RenderOptions options;
  options.limits = limits;
  const Pixels px(p.Finish(), options);
  EXPECT_LE(px.width() * px.height(), 10000);
  EXPECT_EQ(px.warnings().size(), 1u);
}

TEST_F(Render, PdfOpensAndIsTheSameEveryTime) {
  Page p;
  p.Start();
  p.Pen(VW_PEN_SOLID, 20, kBlack);
  p.Brush(VW_BRUSH_HATCHED, kBlue, VW_HATCH_DIAGONAL_CROSS);
  p.Item(VW_ITEM_ELLIPSE, {100, 100, 1100, 1100});
  EmbedCheckerboard(p);
  const Scene& scene = p.Finish();
  std::vector<uint8_t> first, second;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPdf, {}, first, warnings, error));
  ASSERT_TRUE(
      wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPdf, {}, second, warnings, error));
  ASSERT_GT(first.size(), 4u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "%PDF");
  EXPECT_EQ(first, second);
  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  char dir[] = "/tmp/wpgconv-pdf-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string pdf = std::string(dir) + "/page.pdf";
  std::ofstream(pdf, std::ios::binary)
      .write(reinterpret_cast<const char*>(first.data()),
             static_cast<std::streamsize>(first.size()));
  const std::string command = "pdftoppm -png -r 48 " + pdf + " " + dir +
                              "/page >/dev/null 2>&1 && test -s " + dir + "/page-1.png";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
}  // namespace wpgtest
