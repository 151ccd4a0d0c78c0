// WPG 2 drawings built with the project's builder and converted through both modules as a user
// converts a file: the page from the drawing's units and extent, object matrices composed with
// groups, every kind of sub-path with its closure and fill rule, pen and brush details, bitmaps
// of direct colour, a WPG 1 file drawn in its capsule, and one warning per kind of thing that is
// not drawn.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "both_modules.h"
#include "convert.h"
#include "png_image.h"
#include "showcase.h"
#include "wpgkit/builder.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgtest {
namespace {

using wpgconv::OutputFormat;
using wpgkit::Point;
using wpgkit::Wpg2Builder;
using wpgkit::Wpg2Object;

constexpr uint16_t kFrame = wpgkit::kWpg2FlagFrame;
constexpr uint16_t kFill = wpgkit::kWpg2FlagFill;
constexpr uint16_t kClose = wpgkit::kWpg2FlagClose;

struct Converted {
  wpgconv::ConvertResult result;
  std::vector<uint8_t> bytes;
  std::string text() const { return {bytes.begin(), bytes.end()}; }
};

Converted Convert(std::span<const uint8_t> input, OutputFormat format = OutputFormat::kSvg,
                  const wpgconv::RenderOptions& render = {}) {
  ResetPalettes();
  wpgkit::MemorySource source(input);
  wpgconv::ConvertOptions options;
  options.format = format;
  options.render = render;
  Converted c;
  c.result = wpgconv::ConvertSource(BothModules(), source, "drawing", options, c.bytes);
  EXPECT_EQ(c.result.exit_code, wpgconv::kExitOk) << c.result.message;
  return c;
}
Converted Convert(const Wpg2Builder& b, OutputFormat format = OutputFormat::kSvg,
                  const wpgconv::RenderOptions& render = {}) {
  return Convert(b.bytes(), format, render);
}

// A drawing of two inches square at 1200 units per inch, its origin at the lower left corner:
// a point (x, y) lies at (x, 2400 - y) on the page.
Wpg2Builder TwoInches() {
  Wpg2Builder b;
  b.Prefix().Start({0, 0, 2400, 2400});
  return b;
}

// The `d` of every path element of an SVG, in order.
std::vector<std::string> PathData(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex path("<path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

// The path elements of an SVG, whole.
std::vector<std::string> Paths(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex path("<path [^>]*/>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it) {
    out.push_back(it->str());
  }
  return out;
}

class Wpg2Drawings : public HostTest {};

TEST_F(Wpg2Drawings, ThePageIsTheExtentInTheDrawingsUnits) {
  // 600 units per inch, the extent from (100, 200) to (700, 800): a page of one inch, with a
  // line from its top left corner to its bottom right one.
  Wpg2Builder b;
  const Point diagonal[] = {{100, 800}, {700, 200}};
  b.Prefix().Start({100, 200, 700, 800}, 0, 600).PenSize(6, 6).Polyline({kFrame}, diagonal);
  const std::string svg = Convert(b.End()).text();
  EXPECT_NE(svg.find("width=\"1in\" height=\"1in\" viewBox=\"0 0 1200 1200\""), std::string::npos)
      << svg;
  ASSERT_EQ(PathData(svg), std::vector<std::string>{"M0,0L1200,1200"});
  // The pen's width is in the drawing's units too.
  EXPECT_NE(svg.find("stroke-width=\"12\""), std::string::npos);
}

TEST_F(Wpg2Drawings, ObjectMatricesComposeWithTheirGroups) {
  // x' = sx x + kx y + tx, y' = ky x + sy y + ty; a group's matrix applies after its objects'.
  Wpg2Object scaled{kFrame | wpgkit::kWpg2FlagScale | wpgkit::kWpg2FlagTranslate};
  scaled.sx = 2;
  scaled.sy = 3;
  scaled.tx = 100;
  scaled.ty = 50.5;
  Wpg2Object skew_x{kFrame | wpgkit::kWpg2FlagSkew}, skew_y = skew_x;
  skew_x.kx = 0.5;
  skew_y.ky = 0.5;
  // A quarter turn as the files store a rotation: sx = sy = cos, kx = sin, ky = -sin.
  Wpg2Object turned{kFrame | wpgkit::kWpg2FlagRotate};
  turned.angle = 90;
  turned.sx = turned.sy = 0;
  turned.kx = 1;
  turned.ky = -1;
  Wpg2Object moved{wpgkit::kWpg2FlagTranslate};
  moved.tx = 1000;
  struct Case {
    const char* what;
    Wpg2Object object;
    bool in_group;
    const char* path;  // of the points (100, 100) and (100, 200)
  } cases[] = {
      {"scaled and moved", scaled, false, "M300,2049.5L300,1749.5"},
      {"skewed across", skew_x, false, "M150,2300L200,2200"},
      {"skewed upward", skew_y, false, "M100,2250L100,2150"},
      {"turned", turned, false, "M100,2500L200,2500"},
      {"scaled in a moved group", scaled, true, "M1300,2049.5L1300,1749.5"},
  };
  for (const Case& c : cases) {
    Wpg2Builder b = TwoInches();
    if (c.in_group) b.Group(moved, {0, 0, 2400, 2400}, 1);
    const Point points[] = {{100, 100}, {100, 200}};
    b.Polyline(c.object, points);
    EXPECT_EQ(PathData(Convert(b.End()).text()), std::vector<std::string>{c.path}) << c.what;
  }
}

TEST_F(Wpg2Drawings, ATaperBendsTheOutlineIntoStraightPieces) {
  // w = px x + 1: the right edge of the square comes half as far and half as high.
  Wpg2Object tapered{kFrame | wpgkit::kWpg2FlagTaper};
  tapered.px = 1.0 / 1024;
  const std::string svg =
      Convert(TwoInches().Rectangle(tapered, {0, 0, 1024, 1024}, 100, 100).End()).text();
  const std::vector<std::string> d = PathData(svg);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].find('C'), std::string::npos) << d[0];
  // The right edge, from (1024, 100) to (1024, 924) between the corners' roundings, at half
  // its distance and height.
  EXPECT_NE(d[0].find("L512,2350L512,1938"), std::string::npos) << d[0];
}

TEST_F(Wpg2Drawings, EverySubpathKindWithItsClosure) {
  const Point three[] = {{0, 0}, {600, 600}, {1200, 0}};
  const Point controls[] = {{0, 0}, {600, 1200}, {1200, 1200}, {1800, 0}};
  const wpgkit::Wpg2Node nodes[] = {{{0, 0}, {0, 0}, {0, 600}}, {{1200, 600}, {1200, 0}, {0, 0}}};
  struct Case {
    const char* what;
    std::function<void(Wpg2Builder&)> shape;
    const char* path;  // a regular expression over the path's `d`
  } cases[] = {
      {"open lines", [&](Wpg2Builder& b) { b.Polyline({kFrame}, three); },
       "M0,2400L600,1800L1200,2400"},
      {"closed lines", [&](Wpg2Builder& b) { b.Polyline({kFrame | kClose}, three); },
       "M0,2400L600,1800L1200,2400Z"},
      {"a polycurve", [&](Wpg2Builder& b) { b.Polycurve({kFrame}, nodes); },
       "M0,2400C0,1800 1200,1800 1200,2400"},
      {"a closed polycurve", [&](Wpg2Builder& b) { b.Polycurve({kFrame | kClose}, nodes); },
       "M0,2400C0,1800 1200,1800 1200,2400C0,2400 0,2400 0,2400Z"},
      // An open B-spline starts on its first point and ends on its last.
      {"an open polyspline", [&](Wpg2Builder& b) { b.Polyspline({kFrame}, controls); },
       "M0,2400(C[-0-9., ]+){4}C[-0-9.,]+ [-0-9.,]+ 1800,2400"},
      {"a closed polyspline", [&](Wpg2Builder& b) { b.Polyspline({kFrame | kClose}, controls); },
       "M[-0-9.,]+(C[-0-9., ]+){4}Z"},
      // Rectangles start at nine o'clock; rounded corners are quarter ellipses.
      {"a square rectangle",
       [&](Wpg2Builder& b) {
         b.Rectangle({kFrame}, {0, 0, 1200, 600});
       },
       "M0,2100L0,2400L1200,2400L1200,1800L0,1800Z"},
      {"a rectangle run clockwise",
       [&](Wpg2Builder& b) {
         b.Rectangle({kFrame | wpgkit::kWpg2FlagClockwise}, {0, 0, 1200, 600});
       },
       "M0,2100L0,1800L1200,1800L1200,2400L0,2400L0,2100Z"},
      {"a rounded rectangle",
       [&](Wpg2Builder& b) {
         b.Rectangle({kFrame}, {0, 0, 1200, 600}, 100, 50);
       },
       "M0,2100L0,2350C[-0-9., ]+ 100,2400L1100,2400C[-0-9., ]+ 1200,2350L1200,1850C[-0-9., ]+ "
       "1100,1800L100,1800C[-0-9., ]+ 0,1850Z"},
      // Arcs run counterclockwise from the first offset to the second; a quarter of the
      // ellipse is one cubic segment.
      {"an open arc",
       [&](Wpg2Builder& b) {
         b.Arc({kFrame}, {1200, 1200}, {600, 400}, {600, 0}, {0, 400});
       },
       "M1800,1200C[-0-9., ]+ 1200,800"},
      {"a chord",
       [&](Wpg2Builder& b) {
         b.Arc({kFrame | kClose}, {1200, 1200}, {600, 400}, {600, 0}, {0, 400}, 1);
       },
       "M1800,1200C[-0-9., ]+ 1200,800Z"},
      {"a wedge",
       [&](Wpg2Builder& b) {
         b.Arc({kFrame | kClose}, {1200, 1200}, {600, 400}, {600, 0}, {0, 400});
       },
       "M1800,1200C[-0-9., ]+ 1200,800L1200,1200Z"},
      {"a whole ellipse",
       [&](Wpg2Builder& b) {
         b.Arc({kFrame}, {1200, 1200}, {600, 400}, {1, 1}, {1, 1});
       },
       "M600,1200(C[-0-9., ]+){4}Z"},
      {"an arc run clockwise",
       [&](Wpg2Builder& b) {
         b.Arc({kFrame | wpgkit::kWpg2FlagClockwise}, {1200, 1200}, {600, 400}, {600, 0}, {0, 400});
       },
       "M1200,800C[-0-9., ]+ 1800,1200"},
  };
  for (const Case& c : cases) {
    Wpg2Builder b = TwoInches();
    c.shape(b);
    const std::vector<std::string> d = PathData(Convert(b.End()).text());
    ASSERT_EQ(d.size(), 1u) << c.what;
    EXPECT_TRUE(std::regex_match(d[0], std::regex(c.path))) << c.what << ": " << d[0];
  }
}

TEST_F(Wpg2Drawings, RenditionAndFillRule) {
  const Point square[] = {{0, 0}, {1200, 0}, {1200, 1200}, {0, 1200}};
  const Point hole[] = {{300, 300}, {900, 300}, {900, 900}, {300, 900}};
  Wpg2Builder b = TwoInches();
  b.BrushForeColour(0x0000FF).PenForeColour(0x00FF00);
  b.Polyline({kFrame | kClose}, square);
  b.Polyline({kFill | kClose}, square);
  b.Polyline({kFill | kClose | wpgkit::kWpg2FlagWinding}, square);
  // A compound polygon: one figure of both outlines, rendered by its own flags.
  b.CompoundPolygon({kFill | kFrame}, 2).Polyline({kClose}, square).Polyline({kClose}, hole);
  const std::vector<std::string> paths = Paths(Convert(b.End()).text());
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_NE(paths[0].find("fill=\"none\" stroke=\"#00ff00\""), std::string::npos) << paths[0];
  EXPECT_NE(paths[1].find("fill=\"#ff0000\" fill-rule=\"evenodd\" stroke=\"none\""),
            std::string::npos)
      << paths[1];
  EXPECT_NE(paths[2].find("fill=\"#ff0000\" stroke=\"none\""), std::string::npos) << paths[2];
  EXPECT_NE(paths[3].find("ZM300,2100"), std::string::npos) << paths[3];
  EXPECT_NE(paths[3].find("fill-rule=\"evenodd\" stroke=\"#00ff00\""), std::string::npos);
}

TEST_F(Wpg2Drawings, PenAndBrushDetails) {
  const Point line[] = {{0, 0}, {1200, 1200}, {2400, 0}};
  const double defined[] = {120, 60};
  struct Case {
    const char* what;
    std::function<void(Wpg2Builder&)> pen;
    const char* attributes;
  } cases[] = {
      {"a hairline", [](Wpg2Builder& b) { b.PenSize(0, 0); }, " stroke-width=\"12.5\""},
      {"a width, in drawing units", [](Wpg2Builder& b) { b.PenSize(30, 30); },
       " stroke-width=\"60\""},
      {"transparency: 0 opaque, 255 clear", [](Wpg2Builder& b) { b.PenForeColour(0x800000FF); },
       " stroke=\"#ff0000\" stroke-opacity=\"0.498039216\""},
      {"round caps and joins", [](Wpg2Builder& b) { b.LineCap(1, 1).LineJoin(3); },
       " stroke-linecap=\"round\" stroke-linejoin=\"round\""},
      {"square caps, mitred joins", [](Wpg2Builder& b) { b.LineCap(2, 2).LineJoin(2); },
       " stroke-linecap=\"square\"\\S"},
      {"a join left to the segments, bevelled", [](Wpg2Builder& b) { b.LineJoin(0); },
       " stroke-linejoin=\"bevel\""},
      // Built-in styles in 1200ths of an inch, a page unit each whatever the drawing's units;
      // defined ones in drawing units (600 per inch here, two page units each).
      {"a built-in dash style", [](Wpg2Builder& b) { b.PenStyle(3); },
       " stroke-dasharray=\"73 73\""},
      {"a defined dash style",
       [&](Wpg2Builder& b) { b.PenStyleDefinition(20, defined).PenStyle(20); },
       " stroke-dasharray=\"240 120\""},
  };
  for (const Case& c : cases) {
    Wpg2Builder b;
    b.Prefix().Start({0, 0, 1200, 1200}, 0, 600);
    c.pen(b);
    const std::string svg = Convert(b.Polyline({kFrame}, line).End()).text();
    const std::vector<std::string> paths = Paths(svg);
    ASSERT_EQ(paths.size(), 1u) << c.what;
    EXPECT_TRUE(std::regex_search(paths[0], std::regex(c.attributes)))
        << c.what << ": " << paths[0];
  }
  // A brush with transparency, in SVG and in the PNG: a quarter transparent red over white.
  const Point square[] = {{0, 0}, {2400, 0}, {2400, 2400}, {0, 2400}};
  Wpg2Builder b = TwoInches();
  b.BrushForeColour(0x400000FF).Polyline({kFill | kClose}, square).End();
  EXPECT_NE(Convert(b).text().find("fill=\"#ff0000\" fill-opacity=\"0.749019608\""),
            std::string::npos);
  const PngImage png(Convert(b, OutputFormat::kPng).bytes);
  EXPECT_EQ(png.At(96, 96), 0x4040FFu);
}

// A pen of width 0 is a pixel of the output whatever the drawing's units and the zoom: at
// 600 units per inch and zoom 4, an SVG stroke of 12.5 / 4 page units and one pixel of ink
// across a column of the PNG.
TEST_F(Wpg2Drawings, AHairlineIsAPixelAtEveryZoom) {
  const Point line[] = {{0, 600}, {1200, 600}};
  Wpg2Builder b;
  b.Prefix().Start({0, 0, 1200, 1200}, 0, 600).PenSize(0, 0).Polyline({kFrame}, line).End();
  wpgconv::RenderOptions zoomed;
  zoomed.zoom = 4;
  EXPECT_NE(Convert(b, OutputFormat::kSvg, zoomed).text().find("stroke-width=\"3.125\""),
            std::string::npos);
  const PngImage png(Convert(b, OutputFormat::kPng, zoomed).bytes);
  ASSERT_EQ(png.width(), 768);  // two inches at 96 pixels per inch, four times
  double ink = 0;
  for (int y = 0; y < png.height(); ++y) ink += 1 - (png.At(100, y) & 0xFF) / 255.0;
  EXPECT_NEAR(ink, 1, 0.2);
}

TEST_F(Wpg2Drawings, GradientsSpreadTheirColoursFromTheReference) {
  // Red at the reference, blue at the far edges of the two-inch square.
  const uint32_t colours[] = {0x0000FF, 0xFF0000};
  const uint16_t positions[] = {1};
  const Point square[] = {{0, 0}, {2400, 0}, {2400, 2400}, {0, 2400}};
  struct Case {
    const char* what;
    uint8_t kind;
    double angle;
    uint16_t reference_x, reference_y;  // from the top left corner
    std::pair<int, int> red, blue;      // pixels of the PNG
  } cases[] = {
      {"linear from the top", 1, 0, 0, 0, {96, 2}, {96, 189}},
      {"linear both ways from the middle", 1, 0, 0, 32767, {96, 96}, {96, 189}},
      {"linear turned a quarter, from the left", 1, 90, 0, 0, {2, 96}, {189, 96}},
      {"concentric circles about the top left", 3, 0, 0, 0, {2, 2}, {189, 189}},
      {"convergent circles toward the bottom right", 4, 0, 65535, 65535, {189, 189}, {2, 2}},
      {"concentric ellipses about the middle", 5, 0, 32767, 32767, {96, 96}, {2, 2}},
  };
  for (const Case& c : cases) {
    Wpg2Builder b = TwoInches();
    b.BrushGradient(c.angle, c.reference_x, c.reference_y, 0x40);
    b.BrushGradientColours(c.kind, colours, positions).Polyline({kFill | kClose}, square);
    const PngImage png(Convert(b.End(), OutputFormat::kPng).bytes);
    const auto [rx, ry] = c.red;
    const auto [bx, by] = c.blue;
    EXPECT_GT(png.At(rx, ry) & 0xFF, 0xE0u) << c.what;
    EXPECT_LT(png.At(rx, ry) >> 16, 0x20u) << c.what;
    EXPECT_GT(png.At(bx, by) >> 16, 0xE0u) << c.what;
    EXPECT_LT(png.At(bx, by) & 0xFF, 0x20u) << c.what;
  }
  // Three colours, the second at a quarter, with transparency; in SVG.
  const uint32_t three[] = {0x0000FF, 0x8000FF00, 0xFF0000};
  const uint16_t weights[] = {1, 3};
  Wpg2Builder b = TwoInches();
  b.BrushGradient(0, 0, 0, 0x40).BrushGradientColours(1, three, weights);
  const std::string svg = Convert(b.Polyline({kFill | kClose}, square).End()).text();
  EXPECT_NE(svg.find("<linearGradient id=\"gradient1\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" "
                     "y1=\"0\" x2=\"0\" y2=\"2400\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
                     "<stop offset=\"0.25\" stop-color=\"#00ff00\" stop-opacity=\"0.498039216\"/>"
                     "<stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient>"),
            std::string::npos)
      << svg;
  // Square bands are drawn as round ones, and said so.
  Wpg2Builder squares = TwoInches();
  squares.BrushGradientColours(7, colours, positions).Polyline({kFill | kClose}, square);
  EXPECT_EQ(Convert(squares.End()).result.warnings,
            std::vector<std::string>{
                "a gradient of square, rectangular or polygonal bands is drawn with round ones"});
}

TEST_F(Wpg2Drawings, PatternsTileTheirCellInForeAndBackColour) {
  // Pattern 1, the 50 % grey: a dot at the top left of every pair of pixels across, the next row
  // the other way; a pixel of the cell a pixel of the PNG, from the page's top left corner.
  const Point square[] = {{0, 0}, {2400, 0}, {2400, 2400}, {0, 2400}};
  Wpg2Builder b = TwoInches();
  b.BrushPattern(1).BrushForeColour(0x0000FF).BrushBackColour(0x80FF0000);
  b.Polyline({kFill | kClose}, square).End();
  const PngImage png(Convert(b, OutputFormat::kPng).bytes);
  EXPECT_EQ(png.At(0, 0), 0x0000FFu);
  EXPECT_EQ(png.At(1, 0), 0xFF8080u);  // half transparent blue over the white page
  EXPECT_EQ(png.At(0, 1), 0xFF8080u);
  EXPECT_EQ(png.At(17, 1), 0x0000FFu);
  const std::string svg = Convert(b).text();
  EXPECT_NE(svg.find("<pattern id=\"pattern1\" patternUnits=\"userSpaceOnUse\" width=\"200\" "
                     "height=\"200\"><rect width=\"200\" height=\"200\" fill=\"#0000ff\" "
                     "fill-opacity=\"0.498039216\"/><path d=\"M0 0h12.5v12.5h-12.5zM25 0h12.5"),
            std::string::npos)
      << svg;
  EXPECT_TRUE(Convert(b).result.warnings.empty());
}

TEST_F(Wpg2Drawings, BitmapsOfDirectColour) {
  // Two pixels each: red and green in 24 bits; red and a half transparent blue in 32.
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0};
  const uint8_t rgbt[] = {255, 0, 0, 0, 0, 0, 255, 128};
  Wpg2Builder b = TwoInches();
  b.Bitmap({}, {0, 1200, 2400, 2400}).BitmapData(2, 1, 8, 0, rgb);
  b.Bitmap({}, {0, 0, 2400, 1200}).BitmapData(2, 1, 9, 0, rgbt);
  const Converted c = Convert(b.End(), OutputFormat::kPng);
  EXPECT_TRUE(c.result.warnings.empty());
  const PngImage png(c.bytes);
  ASSERT_EQ(png.width(), 192);
  EXPECT_EQ(png.At(40, 40), 0x0000FFu);
  EXPECT_EQ(png.At(150, 40), 0x00FF00u);
  EXPECT_EQ(png.At(40, 150), 0x0000FFu);
  EXPECT_EQ(png.At(150, 150), 0xFF8080u);  // blue at 127 of 255 over the white page
}

TEST_F(Wpg2Drawings, AWpg1FileInACapsuleIsDrawnInItsPlace) {
  // A WPG 1 page of one inch by a half with a rectangle over its left half, placed in the
  // upper inch of the page.
  const std::vector<uint8_t> wpg1 = wpgkit::WpgBuilder{}
                                        .FileHeader()
                                        .Start(1200, 600)
                                        .FillAttributes(1, 4)
                                        .LineAttributes(0, 0, 0)
                                        .Rectangle(0, 0, 600, 600)
                                        .End()
                                        .Take();
  const uint8_t wpg1_format[] = {1};
  Wpg2Builder b = TwoInches();
  b.ObjectCapsule({}, {0, 1200, 2400, 2400}, wpg1_format, 1).ObjectImage(wpg1);
  const Converted svg = Convert(b.End());
  EXPECT_TRUE(svg.result.warnings.empty());
  EXPECT_NE(svg.text().find("<rect x=\"0\" y=\"0\" width=\"600\" height=\"600\" fill=\"#aa0000\" "
                            "stroke=\"none\" transform=\"matrix(2 0 0 2 0 0)\"/>"),
            std::string::npos)
      << svg.text();
  const PngImage png(Convert(b, OutputFormat::kPng).bytes);
  EXPECT_EQ(png.At(40, 40), 0x0000AAu);
  EXPECT_EQ(png.At(150, 40), 0xFFFFFFu);
  EXPECT_EQ(png.At(40, 150), 0xFFFFFFu);
}

TEST_F(Wpg2Drawings, WhatIsNotDrawnIsSaidOncePerKind) {
  const uint8_t eps_format[] = {10};
  const Point line[] = {{0, 0}, {600, 600}};
  Wpg2Builder b = TwoInches();
  b.Polyline({kFrame}, line);
  b.ObjectCapsule({}, {0, 0, 600, 600}, eps_format, 1).ObjectImage(eps_format);
  b.ObjectCapsule({}, {0, 0, 600, 600}, eps_format, 1).ObjectImage(eps_format);
  b.Envelope(0, {0, 0, 600, 600}, 1).Polyline({kFrame}, line);
  const std::vector<std::string> warnings = Convert(b.End()).result.warnings;
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "2 object capsules in formats that are not read are not drawn",
                          "an envelope is drawn without its distortion"}));
}

// The PDF of each WPG 2 showcase shows what its PNG shows: poppler's pixels of the page at 96
// dots per inch are the PNG's within a pixel, as poppler lays edges, pattern dots and glyphs on
// the pixel grid its own way.
void ExpectPdfShowsPng(const std::vector<uint8_t>& drawing);
TEST_F(Wpg2Drawings, ThePdfShowsWhatThePngShows) {
  for (const auto& every : {wpgconv::Wpg2ShowcaseDrawing(), wpgconv::Wpg2TextShowcaseDrawing()}) {
    ExpectPdfShowsPng(every);
  }
}

void ExpectPdfShowsPng(const std::vector<uint8_t>& every) {
  const Converted pdf = Convert(every, OutputFormat::kPdf);
  const PngImage png(Convert(every, OutputFormat::kPng).bytes);
  char dir[] = "/tmp/wpgconv-pdf-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string base = dir;
  std::ofstream(base + "/page.pdf", std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf.bytes.data()),
             static_cast<std::streamsize>(pdf.bytes.size()));
  const bool rendered =
      std::system(("pdftoppm -r 96 -png " + base + "/page.pdf " + base + "/page >/dev/null 2>&1")
                      .c_str()) == 0;
  const PngImage poppler = PngImage::FromFile(base + "/page-1.png");
  std::filesystem::remove_all(base);
  if (!rendered) GTEST_SKIP() << "pdftoppm is not installed";
  ASSERT_EQ(poppler.width(), png.width());
  ASSERT_EQ(poppler.height(), png.height());
  // A pixel is far off when no pixel of the other within one of it is near its colour.
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 96) return false;
    }
    return true;
  };
  int far = 0;
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int px = std::clamp(x + dx, 0, png.width() - 1);
          const int py = std::clamp(y + dy, 0, png.height() - 1);
          found = near(png.At(x, y), poppler.At(px, py));
        }
      }
      far += found ? 0 : 1;
    }
  }
  EXPECT_LT(far, png.width() * png.height() / 1000) << far << " pixels far off";
}

}  // namespace
}  // namespace wpgtest
