// Drawings built with the project's builder and converted through the module as a user
// converts a file: the drawing ends at its end record, closed outlines (record 31) and arcs
// with a brush are filled, the page's last row and column are painted, bitmaps are turned as
// their record says, a drawing that is one bitmap keeps its pixels, and what the output
// leaves out is said once per kind.
#include <regex>

#include "convert.h"
#include "instance.h"
#include "png_image.h"
#include "trace.h"

namespace wpgtest {
namespace {

using wpgconv::OutputFormat;

// Entries of the initial palette.
enum : uint8_t { kBlackIndex = 0, kBlueIndex = 1, kGreenIndex = 2, kRedIndex = 4 };
constexpr uint32_t kBlack = 0x000000, kBlue = 0xAA0000, kGreen = 0x00AA00, kRed = 0x0000AA,
                   kWhite = 0xFFFFFF;
// Fill and line styles of records 1 and 2.
enum : uint8_t { kFillHollow = 0, kFillSolid = 1 };
enum : uint8_t { kLineNone = 0, kLineSolid = 1 };

struct Converted {
  wpgconv::ConvertResult result;
  std::vector<uint8_t> bytes;
  std::string text() const { return {bytes.begin(), bytes.end()}; }
  PngImage png() const { return PngImage(bytes); }
};

Converted Convert(const std::vector<uint8_t>& input, OutputFormat format,
                  wpgconv::RenderOptions render = {}) {
  const wpgkit::Module module = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  wpgkit::MemorySource source(input);
  wpgconv::ConvertOptions options;
  options.format = format;
  options.render = render;
  Converted c;
  c.result = wpgconv::ConvertSource(module, source, "drawing", options, c.bytes);
  EXPECT_EQ(c.result.exit_code, wpgconv::kExitOk) << c.result.message;
  return c;
}

// A drawing of one inch square: 96 x 96 pixels at the default resolution.
WpgBuilder Inch() {
  WpgBuilder w;
  w.FileHeader().Start(1200, 1200);
  return w;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Drawings : public HostTest {};

TEST_F(Drawings, TheDrawingEndsAtItsEndRecord) {
  // Leftovers of an earlier save after the end record: a black page and a bitmap over it.
  const uint8_t black_row[] = {0x81, kBlackIndex};
  const std::vector<uint8_t> input = Inch()
                                         .LineAttributes(kLineNone, kBlackIndex, 0)
                                         .FillAttributes(kFillSolid, kRedIndex)
                                         .Rectangle(0, 0, 600, 600)
                                         .End()
                                         .FillAttributes(kFillSolid, kBlackIndex)
                                         .Rectangle(0, 0, 1200, 1200)
                                         .Bitmap20(0, 0, 1200, 1200, 1, 1, 8, black_row)
                                         .End()
                                         .Take();
  const Converted png = Convert(input, OutputFormat::kPng);
  const PngImage image = png.png();
  EXPECT_EQ(image.At(10, 80), kRed);
  EXPECT_EQ(image.At(80, 10), kWhite);
  EXPECT_TRUE(png.result.warnings.empty());
  const std::string svg = Convert(input, OutputFormat::kSvg).text();
  EXPECT_EQ(Count(svg, "<rect"), 2u);  // the page and the red square
  EXPECT_EQ(Count(svg, "<image"), 0u);
  // The trace still shows everything the filter reports, answering 0 at the end report.
  Lines trace;
  wpgkit::MemorySource source(input);
  wpgconv::RunTrace(wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst), source, {},
                    [&](const std::string& l) { trace.push_back(l); });
  size_t rectangles = 0;
  for (const std::string& l : trace) rectangles += l.rfind("38 777 ", 0) == 0;
  EXPECT_EQ(rectangles, 2u);
}

TEST_F(Drawings, PathsOfKindFourAreClosedFilledShapes) {
  // A dome of one cubic segment closed by its base, and a square of five points (not 3k + 1):
  // both with a red brush and the null pen.
  const wpgkit::Point dome[] = {{100, 650}, {100, 1150}, {1100, 1150}, {1100, 650}};
  const wpgkit::Point square[] = {{200, 100}, {1000, 100}, {1000, 500}, {200, 500}, {200, 100}};
  const std::vector<uint8_t> input = Inch()
                                         .LineAttributes(kLineNone, kBlackIndex, 0)
                                         .FillAttributes(kFillSolid, kRedIndex)
                                         .Path(31, dome)
                                         .Path(31, square)
                                         .End()
                                         .Take();
  const PngImage image = Convert(input, OutputFormat::kPng).png();
  EXPECT_EQ(image.At(48, 30), kRed);  // inside the dome
  EXPECT_EQ(image.At(48, 75), kRed);  // inside the square
  EXPECT_EQ(image.At(48, 55), kWhite);
  const std::string svg = Convert(input, OutputFormat::kSvg).text();
  EXPECT_TRUE(std::regex_search(svg, std::regex("<path d=\"M100,550 C[^\"]* Z\" fill=\"#aa0000\" "
                                                "stroke=\"none\"")));
  EXPECT_TRUE(std::regex_search(svg, std::regex("<polygon points=\"[^\"]*\" fill=\"#aa0000\"")));
}

TEST_F(Drawings, AnArcWithABrushFillsItsPieAndStrokesOnlyTheArc) {
  // The quarter from 0 to 90 degrees of a circle of 500 about the middle, with a thick pen.
  const std::vector<uint8_t> input = Inch()
                                         .LineAttributes(kLineSolid, kBlackIndex, 60)
                                         .FillAttributes(kFillSolid, kBlueIndex)
                                         .Ellipse(600, 600, 500, 500, 0, 0, 90)
                                         .FillAttributes(kFillHollow, kBlueIndex)
                                         .Ellipse(600, 600, 300, 300, 0, 180, 270)
                                         .End()
                                         .Take();
  const PngImage image = Convert(input, OutputFormat::kPng).png();
  EXPECT_EQ(image.At(64, 32), kBlue);   // inside the quarter
  EXPECT_EQ(image.At(68, 46), kBlue);   // just above its horizontal radius: not stroked
  EXPECT_EQ(image.At(76, 20), kBlack);  // on the arc
  EXPECT_EQ(image.At(32, 32), kWhite);  // another quarter
  EXPECT_EQ(image.At(38, 58), kWhite);  // inside the hollow arc's quarter
  const std::string svg = Convert(input, OutputFormat::kSvg).text();
  EXPECT_TRUE(std::regex_search(
      svg,
      std::regex("<path d=\"M1100,600 A[^\"]* L600,600 Z\" fill=\"#0000aa\" stroke=\"none\"")));
  EXPECT_TRUE(std::regex_search(
      svg, std::regex("<path d=\"M1100,600 A[^\"]*\" fill=\"none\" stroke=\"#000000\"")));
  EXPECT_EQ(Count(svg, "<path"), 3u);
}

TEST_F(Drawings, EveryPixelOfThePageIsPainted) {
  // 1201 units are 96.08 pixels: the last row and column are covered by a twelfth.
  const std::vector<uint8_t> input = WpgBuilder{}.FileHeader().Start(1201, 1201).End().Take();
  const PngImage image = Convert(input, OutputFormat::kPng).png();
  ASSERT_EQ(image.width(), 97);
  ASSERT_EQ(image.height(), 97);
  wpgconv::RenderOptions transparent;
  transparent.transparent = true;
  const PngImage clear = Convert(input, OutputFormat::kPng, transparent).png();
  for (int i = 0; i < 97; ++i) {
    EXPECT_EQ(image.At(96, i), kWhite) << i;
    EXPECT_EQ(image.At(i, 96), kWhite) << i;
    EXPECT_EQ(clear.Alpha(96, i), 0u) << i;
    EXPECT_EQ(clear.Alpha(i, 96), 0u) << i;
  }
}

TEST_F(Drawings, ABitmapIsTurnedAndMirroredAsItsRecordSays) {
  // A 2 x 2 bitmap, black and red above blue and green, placed over the middle of the page.
  const std::vector<std::vector<uint8_t>> rows = {{kBlackIndex, kRedIndex},
                                                  {kBlueIndex, kGreenIndex}};
  const std::vector<uint8_t> pixels = wpgkit::EncodeRows(rows, 8);
  struct Case {
    uint16_t word;
    uint32_t top_left, top_right, bottom_left, bottom_right;
  } cases[] = {
      {0, kBlack, kRed, kBlue, kGreen},
      {90, kBlue, kBlack, kGreen, kRed},  // a quarter turn clockwise
      {180, kGreen, kBlue, kRed, kBlack},
      {270, kRed, kGreen, kBlack, kBlue},
      {450, kBlue, kBlack, kGreen, kRed},     // whole turns count for nothing
      {0x8000, kRed, kBlack, kGreen, kBlue},  // mirrored left to right
      {0x2000, kBlue, kGreen, kBlack, kRed},  // flipped top to bottom
      {0x805A, kGreen, kRed, kBlue, kBlack},  // mirrored, then a quarter turn
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> input =
        Inch().Bitmap20(200, 200, 1000, 1000, 2, 2, 8, pixels, c.word).End().Take();
    const PngImage image = Convert(input, OutputFormat::kPng).png();
    EXPECT_EQ(image.At(32, 32), c.top_left) << c.word;
    EXPECT_EQ(image.At(64, 32), c.top_right) << c.word;
    EXPECT_EQ(image.At(32, 64), c.bottom_left) << c.word;
    EXPECT_EQ(image.At(64, 64), c.bottom_right) << c.word;
    const std::string svg = Convert(input, OutputFormat::kSvg).text();
    EXPECT_EQ(
        svg.find("<image") != std::string::npos && svg.find("transform=") == std::string::npos,
        c.word == 0)
        << c.word;
  }
}

TEST_F(Drawings, ADrawingThatIsOneBitmapKeepsItsPixels) {
  // An image tool's file: a page of 64 x 48 units (about 5 x 4 pixels at 96 per inch) filled
  // by one bitmap of 640 x 480 pixels, black on its left half.
  std::vector<std::vector<uint8_t>> rows(480, std::vector<uint8_t>(80, 0xFF));
  for (auto& row : rows) std::fill(row.begin(), row.begin() + 40, 0x00);
  const std::vector<uint8_t> pixels = wpgkit::EncodeRows(rows, 1);
  const std::vector<uint8_t> input =
      WpgBuilder{}.FileHeader().Start(64, 48).Bitmap11(640, 480, 1, pixels).End().Take();
  const PngImage own = Convert(input, OutputFormat::kPng).png();
  EXPECT_EQ(own.width(), 640);
  EXPECT_EQ(own.height(), 480);
  EXPECT_EQ(own.At(319, 240), kBlack);
  EXPECT_EQ(own.At(320, 240), kWhite);
  // A width stretches from the bitmap's pixels; an explicit resolution wins; SVG and PDF
  // keep the page's size.
  wpgconv::RenderOptions width;
  width.width = 320;
  const PngImage half = Convert(input, OutputFormat::kPng, width).png();
  EXPECT_EQ(half.width(), 320);
  EXPECT_EQ(half.height(), 240);
  wpgconv::RenderOptions dpi;
  dpi.dpi = 96;
  const PngImage page = Convert(input, OutputFormat::kPng, dpi).png();
  EXPECT_EQ(page.width(), 6);
  EXPECT_EQ(page.height(), 4);
  EXPECT_NE(Convert(input, OutputFormat::kSvg)
                .text()
                .find("width=\"0.0533333333in\" "
                      "height=\"0.04in\""),
            std::string::npos);
  EXPECT_NE(Convert(input, OutputFormat::kPdf).text().find("/MediaBox [ 0 0 3.84 2.88 ]"),
            std::string::npos);
  // A bitmap that leaves part of the page free is drawn on the page at its resolution.
  const std::vector<uint8_t> corner =
      Inch().Bitmap20(0, 0, 600, 600, 640, 480, 1, pixels).End().Take();
  EXPECT_EQ(Convert(corner, OutputFormat::kPng).png().width(), 96);
}

TEST_F(Drawings, WhatIsLeftOutIsSaidOncePerKind) {
  Bytes collapse;  // record 46: both scales 0
  collapse.u16(0x08).fixed(0).fixed(0);
  const uint8_t row[] = {0x81, 0};
  const std::vector<uint8_t> input = Inch()
                                         .Record(27, Bytes{}.text("%!PS showpage"))
                                         .Record(27, Bytes{}.text("%!PS showpage"))
                                         .Bitmap20(0, 0, 600, 600, 0, 1, 8, row)  // no width
                                         .Bitmap20(600, 0, 1200, 600, 0, 1, 8, row)
                                         .Record(46, collapse)
                                         .Rectangle(0, 0, 600, 600)
                                         .Record(46, collapse)
                                         .Rectangle(600, 600, 600, 600)
                                         .Rectangle(1300, 0, 500, 500)     // right of the page
                                         .Ellipse(600, 2000, 100, 100)     // above it
                                         .Rectangle(1100, 1100, 500, 500)  // partly on it
                                         .End()
                                         .Take();
  for (OutputFormat format : {OutputFormat::kSvg, OutputFormat::kPng, OutputFormat::kPdf}) {
    const std::vector<std::string> warnings = Convert(input, format).result.warnings;
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"a bitmap has no width, height or depth",
                                        "2 embedded PostScript objects are not drawn",
                                        "2 embedded bitmaps have no pixels to show and are not "
                                        "drawn",
                                        "2 items under a transform that collapses them are "
                                        "not drawn",
                                        "2 shapes and bitmaps lie wholly outside the page and "
                                        "are not seen"}))
        << wpgconv::ExtensionOf(format);
  }
  const std::vector<uint8_t> empty = Inch().End().Take();
  EXPECT_EQ(Convert(empty, OutputFormat::kPng).result.warnings,
            (std::vector<std::string>{"the drawing has nothing to draw: the page is empty"}));
}

}  // namespace
}  // namespace wpgtest
