// Drawings built with the project's builder and converted through the module as a user
// converts a file: the drawing ends at its end record, closed outlines (record 31) and arcs
// with a brush are filled, the page's last row and column are painted, bitmaps are turned as
// their record says, a drawing that is one bitmap keeps its pixels, hairlines are a pixel at
// every zoom in every output, and what the output leaves out is said once per kind and framed
// where it stands.
#include <cstdlib>
#include <fstream>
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
  // A width stretches from the bitmap's pixels; an explicit resolution wins; SVG and PDF keep
  // a page of a size of its own.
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
  // A header that gives the page in the bitmap's pixels, or gives none, makes the bitmap the
  // page in SVG and PDF too (one unit a pixel, as a bitmap of its own is written).
  for (uint16_t header : {640, 0}) {
    const std::vector<uint8_t> own_page = WpgBuilder{}
                                              .FileHeader()
                                              .Start(header, header == 0 ? 0 : 480)
                                              .Bitmap11(640, 480, 1, pixels)
                                              .End()
                                              .Take();
    const PngImage png = Convert(own_page, OutputFormat::kPng).png();
    EXPECT_EQ(png.width(), 640) << header;
    EXPECT_EQ(png.At(319, 240), kBlack) << header;
    EXPECT_EQ(png.At(320, 240), kWhite) << header;
    EXPECT_NE(Convert(own_page, OutputFormat::kSvg).text().find("width=\"640\" height=\"480\""),
              std::string::npos)
        << header;
    EXPECT_NE(Convert(own_page, OutputFormat::kPdf).text().find("/MediaBox [ 0 0 640 480 ]"),
              std::string::npos)
        << header;
  }
}

class Files : public ScratchDirTest {
 protected:
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Runs a tool on files of the scratch directory; false when it fails or is missing.
  bool Run(const std::string& command) const {
    return std::system(("cd '" + dir_ + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
  }
};

// How many pixels of ink a column of an image holds, its partly covered pixels in part.
double InkInColumn(const PngImage& image, int x) {
  double ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    const uint32_t c = image.At(x, y);
    const double covered = image.Alpha(x, y) / 255.0;
    ink +=
        covered * (1 - ((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF)) / (3 * 255.0 * covered));
  }
  return ink;
}

// A line of pen width 0 is the thinnest line: one pixel wide at every zoom, in the PNG, and in
// the SVG and the PDF as librsvg and poppler draw them at the PNG's size.
TEST_F(Files, HairlinesAreAPixelAtEveryZoomInEveryOutput) {
  const std::vector<uint8_t> input =
      Inch().LineAttributes(kLineSolid, kBlackIndex, 0).Line(0, 600, 1200, 600).End().Take();
  const bool rsvg = Run("rsvg-convert --version"), poppler = Run("pdftoppm -v");
  for (double zoom : {1.0, 4.0}) {
    SCOPED_TRACE(testing::Message() << "zoom " << zoom);
    wpgconv::RenderOptions render;
    render.zoom = zoom;
    const PngImage png = Convert(input, OutputFormat::kPng, render).png();
    const int column = png.width() / 3;
    EXPECT_NEAR(InkInColumn(png, column), 1, 0.2);
    Write("line.svg", Convert(input, OutputFormat::kSvg, render).bytes);
    if (rsvg && Run("rsvg-convert line.svg -o svg.png")) {
      EXPECT_NEAR(InkInColumn(PngImage::FromFile(Path("svg.png")), column), 1, 0.2);
    }
    Write("line.pdf", Convert(input, OutputFormat::kPdf, render).bytes);
    if (poppler && Run("pdftoppm -png -r 96 -singlefile line.pdf pdf")) {
      EXPECT_NEAR(InkInColumn(PngImage::FromFile(Path("pdf.png")), column), 1, 0.2);
    }
  }
  if (!rsvg || !poppler) std::printf("rsvg-convert or pdftoppm is missing: not all compared\n");
}

// An embedded PostScript object that gives its placement (record 27: a word and a double word,
// then its corners) leaves a thin dashed frame there, named in the SVG, beside the warning.
TEST_F(Drawings, EmbeddedPostScriptLeavesAFrameWhereItStands) {
  Bytes postscript;
  postscript.u16(0).u32(0).i16(300).i16(300).i16(900).i16(900).text("%!PS showpage");
  const std::vector<uint8_t> input =
      Inch().Rectangle(1000, 1000, 100, 100).Record(27, postscript).End().Take();
  const Converted png = Convert(input, OutputFormat::kPng);
  EXPECT_EQ(png.result.warnings,
            (std::vector<std::string>{"an embedded PostScript object is not drawn"}));
  // The frame runs from pixel 24 to 72 each way, dashed, in grey; inside it the page is white.
  const PngImage image = png.png();
  int grey = 0;
  for (int y = 24; y <= 72; ++y) grey += image.At(24, y) != kWhite;
  EXPECT_GT(grey, 10);
  EXPECT_LT(grey, 45);
  EXPECT_EQ(image.At(48, 48), kWhite);
  const std::string svg = Convert(input, OutputFormat::kSvg).text();
  EXPECT_NE(svg.find("<g><title>embedded PostScript, not drawn</title>\n<rect x=\"300\" "
                     "y=\"300\" width=\"600\" height=\"600\" fill=\"none\""),
            std::string::npos)
      << svg;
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
