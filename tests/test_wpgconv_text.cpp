// The converter's text: WordPerfect character sets 1 to 14 in Unicode, the font size a run's
// cell height gives, lines and spans laid out by Pango, and the SVG placing every span where
// the PNG draws it (checked through librsvg's rsvg-convert, skipped where it is missing).
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cairo_renderer.h"
#include "charset.h"
#include "instance.h"
#include "record_scan.h"
#include "scene_builder.h"
#include "showcase.h"
#include "svg_writer.h"
#include "text_layout.h"
#include "wpgkit/driver.h"

namespace wpgtest {
namespace {

using wpgconv::Scene;

constexpr uint32_t kWhite = 0xFFFFFF;

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) wpgconv::AppendUtf8(c, out);
  return out;
}

// A WordPerfect character stream.
class Stream {
 public:
  Stream& Text(std::string_view s) {
    bytes_.text(s);
    return *this;
  }
  // An extended character: character byte, set byte.
  Stream& Char(uint8_t set, uint8_t code) {
    bytes_.u8(0xC0).u8(code).u8(set).u8(0xC0);
    return *this;
  }
  Stream& On(uint8_t attribute) {
    bytes_.u8(0xC3).u8(attribute).u8(0xC3);
    return *this;
  }
  Stream& Off(uint8_t attribute) {
    bytes_.u8(0xC4).u8(attribute).u8(0xC4);
    return *this;
  }
  Stream& LineBreak() {
    bytes_.u8(10);
    return *this;
  }
  // Function code 0xD1 1: the height becomes 2 w / 5.
  Stream& FontChange(uint16_t w) {
    bytes_.u8(0xD1).u8(1).u16(0).u8(0).fill(27, 0).u16(w).u8(0).u16(0).u8(0).u8(0);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Attribute bytes of the on and off codes.
enum : uint8_t {
  kDouble = 0,
  kLarger = 1,
  kSmaller = 3,
  kSmallest = 4,
  kSuperscript = 5,
  kSubscript = 6,
  kDoubleUnderline = 11,
  kBold = 12,
  kUnderline = 14,
};

// Where a run stands and how it is turned, in drawing units and degrees.
struct RunPlace {
  int16_t x = 100, y = 2100, rotation = 0;
};

// A run's cell as record 13 gives it: its height and width, its typeface (6480 is Dia's Times)
// and its alignment.
struct Cell {
  int16_t height = 240;
  int16_t width = 0;
  uint16_t typeface = 6480;
  wpgkit::TextAlignment alignment = {};
};

// A drawing of 4 x 2 inches with one run.
std::vector<uint8_t> CellDrawing(const Stream& text, const Cell& cell, RunPlace at = {}) {
  WpgBuilder w;
  w.FileHeader().Start(4800, 2400);
  w.TextAttributes(cell.width, cell.height, cell.typeface, 0, at.rotation, cell.alignment);
  w.Text(at.x, at.y, text.bytes().span());
  w.End();
  return w.Take();
}

std::vector<uint8_t> RunDrawing(const Stream& text, int16_t cell, uint16_t typeface = 6480,
                                RunPlace at = {}) {
  return CellDrawing(text, {cell, 0, typeface}, at);
}

Scene SceneOf(const std::vector<uint8_t>& input) {
  const wpgkit::Module module = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  wpgkit::MemorySource source(input);
  Scene scene;
  wpgconv::BuildScene(module, source, 1507, scene);
  return scene;
}

const wpgconv::TextRun& OnlyRun(const Scene& scene) {
  for (const wpgconv::Item& item : scene.items) {
    if (const auto* run = std::get_if<wpgconv::TextRun>(&item)) return *run;
  }
  ADD_FAILURE() << "no text run";
  static const wpgconv::TextRun none;
  return none;
}

// The scene with the spans of its first run that `keep` does not take drawn in white.
template <class Keep>
Scene Only(const Scene& scene, Keep keep) {
  Scene out = scene;
  for (wpgconv::Item& item : out.items) {
    auto* run = std::get_if<wpgconv::TextRun>(&item);
    if (run == nullptr) continue;
    for (size_t l = 0; l < run->lines.size(); ++l) {
      for (size_t k = 0; k < run->lines[l].spans.size(); ++k) {
        if (!keep(l, k)) run->lines[l].spans[k].colour = kWhite;
      }
    }
    break;
  }
  return out;
}

std::string TextOf(const wpgconv::TextRun& run) {
  std::string text;
  for (const wpgconv::TextLine& line : run.lines) {
    for (const wpgconv::TextSpan& span : line.spans) text += span.utf8;
    text += "\n";
  }
  return text;
}

// The bounding box of the pixels that are not white, in pixels.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
  int height() const { return bottom - top + 1; }
};

struct Image {
  int width = 0, height = 0;
  Box ink;
};

Image ReadPng(const std::string& path) {
  Image image;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << path;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    image.width = cairo_image_surface_get_width(s);
    image.height = cairo_image_surface_get_height(s);
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < image.width; ++x) {
        const uint32_t p = row[x];
        // Premultiplied: a pixel over transparent white counts by its alpha.
        const bool ink = alpha ? (p >> 24) > 96 && std::min({p >> 16 & 0xFF, p >> 8 & 0xFF,
                                                             p & 0xFF}) < 0xA0 * (p >> 24) / 255
                               : std::min({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) < 0xA0;
        if (!ink) continue;
        image.ink.left = std::min(image.ink.left, x);
        image.ink.right = std::max(image.ink.right, x);
        image.ink.top = std::min(image.ink.top, y);
        image.ink.bottom = std::max(image.ink.bottom, y);
      }
    }
  }
  cairo_surface_destroy(s);
  return image;
}

class Text : public ScratchDirTest {
 protected:
  void Write(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // The scene's PNG at `dpi`, read back.
  Image Png(const Scene& scene, double dpi, std::vector<std::string>* warnings = nullptr) {
    wpgconv::RenderOptions options;
    options.dpi = dpi;
    std::vector<uint8_t> png;
    std::vector<std::string> w;
    std::string error;
    EXPECT_TRUE(wpgconv::RenderCairo(scene, wpgconv::RasterFormat::kPng, options, png, w, error))
        << error;
    if (warnings != nullptr) *warnings = w;
    Write(Path("page.png"), std::string(png.begin(), png.end()));
    return ReadPng(Path("page.png"));
  }

  // The scene's SVG rendered by rsvg-convert at the given pixel size.
  Image SvgThroughLibrsvg(const Scene& scene, int width, int height) {
    Write(Path("page.svg"), wpgconv::WriteSvg(scene, {}));
    const std::string command = "rsvg-convert -w " + std::to_string(width) + " -h " +
                                std::to_string(height) + " '" + Path("page.svg") + "' -o '" +
                                Path("svg.png") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadPng(Path("svg.png"));
  }
};

// The same ink box within two pixels on every side.
void ExpectNear(const Box& svg, const Box& png, const std::string& what = "") {
  EXPECT_NEAR(svg.left, png.left, 2) << what;
  EXPECT_NEAR(svg.right, png.right, 2) << what;
  EXPECT_NEAR(svg.top, png.top, 2) << what;
  EXPECT_NEAR(svg.bottom, png.bottom, 2) << what;
}

bool HaveLibrsvg() {
  return std::system("rsvg-convert --version >/dev/null 2>&1") == 0;
}

// A dozen characters of every WordPerfect set, as the published character charts of
// WordPerfect 5.x show them.
TEST(CharacterSets, WordPerfectSetsInUnicode) {
  struct Case {
    uint8_t set, code;
    std::u32string_view text;
  } cases[] = {
      {1, 23, U"ß"},    {1, 26, U"Á"},     {1, 40, U"É"},      {1, 56, U"Ñ"},      {1, 62, U"Ö"},
      {1, 70, U"Ü"},    {1, 98, U"Č"},     {1, 106, U"Ě"},     {1, 152, U"Ł"},     {1, 170, U"Ř"},
      {1, 176, U"Š"},   {1, 206, U"Ž"},    {2, 2, U"˚"},       {2, 6, U"‗"},       {2, 7, U"_"},
      {2, 8, U"ĸ"},     {2, 11, U"‘"},     {2, 14, U"˛"},      {2, 19, U"’"},      {2, 26, U"′"},
      {2, 27, U"‴"},    {2, 0, U"\u0323"}, {2, 15, U"\u0327"}, {2, 24, U"\u0306"}, {3, 0, U"░"},
      {3, 1, U"▒"},     {3, 2, U"▓"},      {3, 3, U"█"},       {3, 8, U"─"},       {3, 9, U"│"},
      {3, 10, U"┌"},    {3, 18, U"┼"},     {3, 19, U"═"},      {3, 20, U"║"},      {3, 21, U"╔"},
      {3, 29, U"╬"},    {4, 3, U"•"},      {4, 5, U"¶"},       {4, 6, U"§"},       {4, 7, U"¡"},
      {4, 8, U"¿"},     {4, 11, U"£"},     {4, 12, U"¥"},      {4, 17, U"½"},      {4, 23, U"©"},
      {4, 33, U"–"},    {4, 34, U"—"},     {4, 41, U"™"},      {5, 0, U"♥"},       {5, 1, U"♦"},
      {5, 2, U"♣"},     {5, 3, U"♠"},      {5, 4, U"♂"},       {5, 5, U"♀"},       {5, 7, U"☺"},
      {5, 9, U"♪"},     {5, 14, U"√"},     {5, 23, U"✓"},      {5, 27, U"♯"},      {5, 30, U"☎"},
      {6, 0, U"−"},     {6, 1, U"±"},      {6, 2, U"≤"},       {6, 8, U"÷"},       {6, 13, U"≈"},
      {6, 19, U"∞"},    {6, 36, U"°"},     {6, 39, U"×"},      {6, 40, U"∫"},      {6, 43, U"∇"},
      {6, 44, U"∂"},    {6, 99, U"≠"},     {7, 0, U"⌠"},       {7, 1, U"⌡"},       {7, 4, U"√"},
      {7, 6, U"∑"},     {7, 7, U"∏"},      {7, 8, U"∐"},       {7, 9, U"∫"},       {7, 10, U"∮"},
      {7, 25, U"⎧"},    {7, 104, U"⎛"},    {7, 119, U"⎣"},     {7, 156, U"⊕"},     {8, 0, U"Α"},
      {8, 1, U"α"},     {8, 3, U"β"},      {8, 7, U"γ"},       {8, 9, U"δ"},       {8, 24, U"Μ"},
      {8, 25, U"μ"},    {8, 33, U"π"},     {8, 36, U"Σ"},      {8, 37, U"σ"},      {8, 50, U"Ω"},
      {8, 51, U"ω"},    {9, 0, U"א"},      {9, 1, U"ב"},       {9, 2, U"ג"},       {9, 3, U"ד"},
      {9, 4, U"ה"},     {9, 5, U"ו"},      {9, 12, U"ל"},      {9, 14, U"מ"},      {9, 20, U"פ"},
      {9, 25, U"ש"},    {9, 26, U"ת"},     {9, 27, U"־"},      {10, 0, U"А"},      {10, 1, U"а"},
      {10, 2, U"Б"},    {10, 12, U"Ё"},    {10, 14, U"Ж"},     {10, 15, U"ж"},     {10, 20, U"Й"},
      {10, 48, U"Ч"},   {10, 52, U"Щ"},    {10, 56, U"Ы"},     {10, 62, U"Ю"},     {10, 64, U"Я"},
      {11, 0, U"ぁ"},   {11, 1, U"ぃ"},    {11, 5, U"こ"},     {11, 92, U"。"},    {11, 93, U"、"},
      {11, 97, U"ー"},  {11, 112, U"ア"},  {11, 113, U"イ"},   {11, 114, U"ウ"},   {11, 115, U"エ"},
      {11, 116, U"オ"}, {11, 182, U"ン"},  {13, 37, U"،"},     {13, 38, U"؛"},     {13, 39, U"؟"},
      {13, 41, U"١"},   {13, 50, U"٠"},    {13, 52, U"ا"},     {13, 54, U"ب"},     {13, 58, U"ت"},
      {13, 66, U"ج"},   {13, 130, U"ل"},   {13, 134, U"م"},    {13, 150, U"ي"},    {14, 28, U"°"},
      {14, 42, U"۴"},   {14, 44, U"۶"},    {14, 56, U"پ"},     {14, 84, U"ڃ"},     {14, 112, U"ڊ"},
      {14, 126, U"ژ"},  {14, 140, U"ڤ"},   {14, 164, U"گ"},    {14, 168, U"ګ"},    {14, 182, U"ڵ"},
      {14, 210, U"ێ"},
  };
  for (const Case& c : cases) {
    wpgconv::CharsetMapper mapper;
    std::string out;
    mapper.Append(VW_CHARSET_WORDPERFECT + c.set, c.code, out);
    EXPECT_EQ(out, Utf8(c.text)) << "set " << int(c.set) << " code " << int(c.code);
    EXPECT_EQ(mapper.unmapped(), 0u);
  }
}

TEST(CharacterSets, SequencesAreInUnicodeOrder) {
  struct Case {
    uint8_t set, code;
    std::u32string_view text;
  } cases[] = {
      {1, 212, U"D\u0304"},        // a macron the tool puts before its letter
      {1, 156, U"\u02BCN"},        // apostrophe N
      {10, 110, U"А\u0301"},       // Cyrillic A with an acute accent
      {9, 111, U"ש\u05BC\u05C2"},  // shin with dagesh and sin dot, marks in canonical order
  };
  for (const Case& c : cases) {
    wpgconv::CharsetMapper mapper;
    std::string out;
    mapper.Append(VW_CHARSET_WORDPERFECT + c.set, c.code, out);
    EXPECT_EQ(out, Utf8(c.text)) << "set " << int(c.set) << " code " << int(c.code);
  }
}

TEST(CharacterSets, CodesWithoutAnEquivalentAreReplacedAndCounted) {
  struct Case {
    uint32_t charset, code;
  } cases[] = {
      {VW_CHARSET_WORDPERFECT + 12, 0x41},  // set 12 is defined by the user
      {VW_CHARSET_WORDPERFECT + 2, 12},     // holes of sets 2 and 7
      {VW_CHARSET_WORDPERFECT + 7, 5},
      {VW_CHARSET_WORDPERFECT + 1, 242},  // past the end of set 1
      {VW_CHARSET_WORDPERFECT + 1, 0x1234},
      {VW_CHARSET_WORDPERFECT + 15, 0x41},  // no such set
      {VW_CHARSET_WORDPERFECT, 200},        // set 0 is ASCII
  };
  wpgconv::CharsetMapper mapper;
  std::string out;
  for (const Case& c : cases) mapper.Append(c.charset, c.code, out);
  EXPECT_EQ(mapper.unmapped(), std::size(cases));
  std::string replacements;
  for (size_t i = 0; i < std::size(cases); ++i) replacements += Utf8(U"\uFFFD");
  EXPECT_EQ(out, replacements);
}

// Every character the tables map has a glyph in the installed fonts (through the fallback of
// each generic family) and leaves ink.
TEST(CharacterSets, EveryMappedCharacterHasAGlyphWithInk) {
  struct Sample {
    uint32_t charset, code;
  };
  std::vector<Sample> samples = {
      {VW_CHARSET_DOUBLE_A, 0x82A0}, {VW_CHARSET_DOUBLE_B, 0xB0A1}, {VW_CHARSET_DOUBLE_C, 0xA440}};
  for (uint32_t set = 1; set <= 14; ++set) {
    for (uint32_t code = 0; code < 256; ++code)
      samples.push_back({VW_CHARSET_WORDPERFECT + set, code});
  }
  std::string error;
  const std::unique_ptr<wpgconv::TextSetter> setter = wpgconv::NewTextSetter(error);
  ASSERT_NE(setter, nullptr) << error;
  int mapped = 0;
  for (const char* family : {"serif", "sans-serif", "monospace"}) {
    for (const Sample& s : samples) {
      wpgconv::CharsetMapper mapper;
      wpgconv::TextSpan span;
      mapper.Append(s.charset, s.code, span.utf8);
      if (mapper.unmapped() != 0) continue;
      ++mapped;
      span.size = 48;
      span.lang = wpgconv::LanguageOfCharset(s.charset);
      wpgconv::TextRun run;
      run.family = family;
      run.lines = {{48, {span}}};
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 160, 96);
      cairo_t* cr = cairo_create(surface);
      cairo_translate(cr, 48, 64);
      const wpgconv::PlacedRun placed = setter->Draw(cr, run);
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      int ink = 0;
      const unsigned char* data = cairo_image_surface_get_data(surface);
      for (int i = 0; i < cairo_image_surface_get_stride(surface) * 96; ++i) ink += data[i] > 64;
      cairo_surface_destroy(surface);
      EXPECT_EQ(placed.missing_glyphs, 0)
          << family << " " << std::hex << s.charset << " " << s.code;
      EXPECT_GT(ink, 0) << family << " " << std::hex << s.charset << " " << s.code;
    }
  }
  EXPECT_GT(mapped, 3 * 1500);
}

// A run laid out and detached from the text setter draws through cairo alone what the setter
// draws: text of both directions, fonts found by fallback, combining marks, bold and italic,
// scripts and underlines, several lines, turned and not. A run with a character no font has
// (which the setter draws as a box) or at a size FreeType cannot render stays with the setter.
TEST_F(Text, DetachedRunDrawsWhatTheSetterDraws) {
  std::string error;
  const std::unique_ptr<wpgconv::TextSetter> setter = wpgconv::NewTextSetter(error);
  ASSERT_NE(setter, nullptr) << error;
  auto span = [](std::u32string_view text, double size, std::string lang = "") {
    wpgconv::TextSpan s;
    s.utf8 = Utf8(text);
    s.size = size;
    s.colour = 0x3050A0;
    s.lang = std::move(lang);
    return s;
  };
  wpgconv::TextSpan bold = span(U"bold Wavy AV", 300), script = span(U"2", 300);
  bold.bold = bold.italic = bold.underline = true;
  script.superscript = true;
  wpgconv::TextSpan twice = span(U"fi ffl gjpq", 180);
  twice.double_underline = true;
  const std::vector<std::vector<wpgconv::TextLine>> runs = {
      {{240, {span(U"Plain, x", 240), bold, script}}, {180, {twice}}},
      {{300,
        {span(U"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8", 300, "ja"),
         span(U"\uD55C\uAD6D\uC5B4", 300, "ko")}}},
      {{260, {span(U"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 abc", 260)}}},
      {{220, {span(U"e\u0301 A\u030A \u03A9\u03BC\u03AD\u03B3\u03B1 \u2192\u2211\u222B", 220)}}}};
  // The page's scale at 96 per inch, and turned and enlarged.
  const double turn = 0.5;
  const cairo_matrix_t matrices[] = {{0.08, 0, 0, 0.08, 17.3, 40.5},
                                     {0.3 * std::cos(turn), 0.3 * std::sin(turn),
                                      -0.3 * std::sin(turn), 0.3 * std::cos(turn), 60.25, 30}};
  auto draw = [](const cairo_matrix_t& m, auto&& how) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_matrix(cr, &m);
    how(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * 200);
    cairo_surface_destroy(surface);
    return pixels;
  };
  for (const auto& lines : runs) {
    wpgconv::TextRun run;
    run.family = "sans-serif";
    run.lines = lines;
    for (const cairo_matrix_t& m : matrices) {
      const auto by_setter = draw(m, [&](cairo_t* cr) { setter->Draw(cr, run); });
      std::unique_ptr<wpgconv::LaidText> laid = setter->Lay(run);
      ASSERT_TRUE(laid->Detach({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, 320, 200))
          << run.lines[0].spans[0].utf8;
      EXPECT_TRUE(draw(m, [&](cairo_t* cr) { laid->Draw(cr); }) == by_setter)
          << run.lines[0].spans[0].utf8;
      int ink = 0;
      for (unsigned char v : by_setter) ink += v < 128;
      EXPECT_GT(ink, 100);
    }
  }
  wpgconv::TextRun unknown;
  unknown.lines = {{240, {span(U"a\U0010FFFDb", 240)}}};
  const std::unique_ptr<wpgconv::LaidText> boxed = setter->Lay(unknown);
  EXPECT_EQ(boxed->placed().missing_glyphs, 1);
  EXPECT_FALSE(boxed->Detach({0.08, 0, 0, 0.08, 0, 0}, 320, 200));
  wpgconv::TextRun huge;
  huge.lines = {{240, {span(U"ab", 240)}}};
  EXPECT_FALSE(setter->Lay(huge)->Detach({4000, 0, 0, 4000, 0, 0}, 320, 200));
  EXPECT_TRUE(setter->Lay(huge)->Detach({0.08, 0, 0, 0.08, 0, 0}, 320, 200));
}

// A detached run drawn into strips of the page, each clipped to its rows as a band is, gives the
// pixels of the page drawn whole: also a long turned line, which cairo would otherwise composite
// in a strip otherwise than on the page, having dropped the glyphs ten ems away from the strip.
TEST_F(Text, DetachedRunDrawnInStripsGivesThePageWhole) {
  std::string error;
  const std::unique_ptr<wpgconv::TextSetter> setter = wpgconv::NewTextSetter(error);
  ASSERT_NE(setter, nullptr) << error;
  constexpr int kWidth = 240, kHeight = 480, kStrips = 16;
  auto draw = [](const cairo_matrix_t& m, int strips, const wpgconv::LaidText& laid) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int k = 0; k < strips; ++k) {
      cairo_save(cr);
      const int top = kHeight * k / strips, bottom = kHeight * (k + 1) / strips;
      cairo_rectangle(cr, 0, top, kWidth, bottom - top);
      cairo_clip(cr);
      cairo_set_matrix(cr, &m);
      laid.Draw(cr);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels(data,
                                      data + cairo_image_surface_get_stride(surface) * kHeight);
    cairo_surface_destroy(surface);
    return pixels;
  };
  for (const char* text :
       {"Wavy fields of text overlap AVAWAV rrrr", "fly LTAVATA Wolf 1234 xyz"}) {
    for (double degrees : {91.0, 272.0, 0.0}) {
      for (double size : {90.0, 210.0, 315.0, 390.0}) {
        wpgconv::TextRun run;
        run.family = "sans-serif";
        wpgconv::TextSpan span;
        span.utf8 = text;
        span.size = size;
        span.colour = 0x4030C0;
        run.lines = {{size, {span}}};
        const double turn = degrees * M_PI / 180, scale = 0.08;
        const cairo_matrix_t m{scale * std::cos(turn),       scale * std::sin(turn),
                               -scale * std::sin(turn),      scale * std::cos(turn),
                               degrees > 180 ? 110.3 : 20.7, degrees > 180 ? 460.4 : 30.2};
        std::unique_ptr<wpgconv::LaidText> laid = setter->Lay(run);
        ASSERT_TRUE(laid->Detach({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, kWidth, kHeight));
        const auto whole = draw(m, 1, *laid);
        EXPECT_TRUE(draw(m, kStrips, *laid) == whole)
            << text << " at " << degrees << " degrees, " << size;
      }
    }
  }
}

// The cell height is one line of the font: lines of one size are one cell apart, and the
// letters that reach highest and lowest fill more than half a cell without leaving it.
TEST_F(Text, CellHeightIsOneLineOfTheFont) {
  const int16_t cell = 240;  // 30 pixels at 150 dots per inch
  const double pixels = cell * 150.0 / 1200;
  for (uint16_t typeface : {6480, 3408, 0}) {  // serif, sans-serif bold, sans-serif
    Stream lines;
    lines.Text("H").LineBreak().Text("H");
    const Scene two = SceneOf(RunDrawing(lines, cell, typeface));
    const Box first = Png(Only(two, [](size_t l, size_t) { return l == 0; }), 150).ink;
    const Box second = Png(Only(two, [](size_t l, size_t) { return l == 1; }), 150).ink;
    // The bottom of an H is on its baseline.
    EXPECT_NEAR(second.bottom - first.bottom, pixels, 1.0) << typeface;
    Stream tall;
    tall.Char(1, 34).Text("g|");  // Åg|
    const Box ink = Png(SceneOf(RunDrawing(tall, cell, typeface)), 150).ink;
    EXPECT_LE(ink.height(), pixels + 1) << typeface;
    EXPECT_GE(ink.height(), pixels * 0.6) << typeface;
  }
}

// A run whose font block says height 0 takes its sizes from the character stream, and its
// lines stand apart by those sizes in PNG and SVG alike.
TEST_F(Text, SizesFromTheStreamSpaceTheLinesOfARunWithoutAHeight) {
  Stream text;
  text.FontChange(600).Text("Hx").LineBreak().Text("Hx");  // a height of 240
  const Scene scene = SceneOf(RunDrawing(text, 0));
  const wpgconv::TextRun& run = OnlyRun(scene);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.height, 0);
  const Image page = Png(scene, 150);
  const Box first = Png(Only(scene, [](size_t l, size_t) { return l == 0; }), 150).ink;
  const Box second = Png(Only(scene, [](size_t l, size_t) { return l == 1; }), 150).ink;
  EXPECT_NEAR(second.bottom - first.bottom, 30, 1.0);
  EXPECT_EQ(wpgconv::WriteSvg(scene, {}).find("font-size=\"0\""), std::string::npos);
  if (HaveLibrsvg()) {
    ExpectNear(SvgThroughLibrsvg(scene, page.width, page.height).ink, page.ink);
  }
}

// A run turns about its position: turned by 90 degrees its text runs upwards from there, in
// the PNG and in the SVG.
TEST_F(Text, TurnedRunTurnsAboutItsPosition) {
  Stream text;
  text.Text("HHHHHH");
  const Scene scene = SceneOf(RunDrawing(text, 240, 6480, {2400, 600, 90}));
  const Image page = Png(scene, 150);
  // The position is at pixel (300, 225) of the 600 x 300 page: the letters stand left of it
  // (their baseline is the vertical through it) and above it, about six advances high.
  EXPECT_LE(page.ink.bottom, 225);
  EXPECT_GE(page.ink.bottom, 220);
  EXPECT_LE(page.ink.right, 300);
  EXPECT_GE(page.ink.right, 298);
  EXPECT_LT(page.ink.left, 290);
  EXPECT_NEAR(page.ink.bottom - page.ink.top, 6 * 0.52 * 30, 6);
  if (HaveLibrsvg()) {
    ExpectNear(SvgThroughLibrsvg(scene, page.width, page.height).ink, page.ink);
  }
}

// The showcase's first run says "Plain, bold, italic": only the word bold is bold.
TEST_F(Text, ShowcasePlainIsPlain) {
  const Scene scene = SceneOf(wpgconv::ShowcaseDrawing());
  const wpgconv::TextRun& run = OnlyRun(scene);
  EXPECT_LT(run.weight, 600);
  ASSERT_FALSE(run.lines.empty());
  std::string bold;
  for (const wpgconv::TextSpan& span : run.lines[0].spans) {
    if (span.bold) bold += span.utf8;
  }
  EXPECT_EQ(bold, "bold");
}

// A drawing whose run mixes sizes, weights, sub- and superscripts, underlines and characters
// of every set that has any: each span is drawn alone (the others in white) and its ink boxed.
// Spans follow each other on their line without overlapping, lines stand apart, and librsvg
// draws every span of the SVG where the PNG has it.
TEST_F(Text, MixedSpansOfEverySetStandApartAndTheSvgAgrees) {
  Stream s;
  // Sizes, weights, scripts, underlines.
  s.Text("Hm").On(kBold).Text("Hm").Off(kBold).On(kDouble).Text("Hm").Off(kDouble);
  s.Text("x").On(kSuperscript).Text("2").Off(kSuperscript).Text("H");
  s.On(kSubscript).Text("2").Off(kSubscript).Text("O").On(kSmallest).Text("mm").Off(kSmallest);
  s.On(kUnderline).Text("Hm").Off(kUnderline).On(kDoubleUnderline).Text("Hm");
  s.Off(kDoubleUnderline).LineBreak();
  // Sets 1 to 7, each in a span of its own.
  s.Char(1, 26).Char(1, 23).Char(1, 98).On(kBold).Char(2, 8).Char(2, 26).Off(kBold);
  s.On(kLarger).Char(3, 21).Char(3, 19).Char(3, 22).Off(kLarger);
  s.On(kBold).Char(4, 23).Char(4, 5).Char(4, 6).Off(kBold).Char(5, 0).Char(5, 7).Char(5, 9);
  s.On(kBold).Char(6, 2).Char(6, 19).Char(6, 1).Off(kBold).Char(7, 6).Char(7, 7).Char(7, 9);
  s.LineBreak();
  // Sets 8 to 11 and 13; right-to-left spans between left-to-right ones.
  s.Char(8, 1).Char(8, 3).Char(8, 7).On(kBold).Char(9, 0).Char(9, 1).Char(9, 2).Off(kBold);
  s.On(kSmaller).Char(10, 14).Char(10, 64).Char(10, 15).Off(kSmaller);
  s.On(kBold).Char(11, 112).Char(11, 113).Char(11, 114).Off(kBold);
  s.Char(13, 54).Char(13, 58).Char(13, 66).LineBreak();
  // Set 14 and the three double-byte sets.
  s.Char(14, 56).Char(14, 126).Char(14, 164).On(kBold).Text("Hm").Off(kBold);
  s.Char(37, 95).On(kLarger).Char(90, 94).Off(kLarger).On(kSuperscript).Char(166, 216);
  s.Off(kSuperscript);
  Scene scene = SceneOf(RunDrawing(s, 240));
  ASSERT_EQ(scene.unmapped_characters, 0u);
  const wpgconv::TextRun& run = OnlyRun(scene);
  EXPECT_EQ(TextOf(run), "HmHmHmx2H2OmmHmHm\n" +
                             Utf8(U"ÁßČĸ′╔═╗©¶§♥☺♪≤∞±∑∏∫\nαβγאבגЖЯжアイウبتج\n") + Utf8(U"پژگ") +
                             "Hm" + Utf8(U"あ가一\n"));

  std::vector<std::string> warnings;
  const Image whole = Png(scene, 150, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  const bool compare_svg = HaveLibrsvg();
  if (!compare_svg) std::printf("rsvg-convert is not installed: the SVG is not compared\n");

  std::vector<std::vector<Box>> lines;
  for (size_t l = 0; l < run.lines.size(); ++l) {
    lines.emplace_back();
    for (size_t k = 0; k < run.lines[l].spans.size(); ++k) {
      const Scene alone = Only(scene, [&](size_t l2, size_t k2) { return l2 == l && k2 == k; });
      const std::string what = "line " + std::to_string(l) + " span " + std::to_string(k) + " \"" +
                               run.lines[l].spans[k].utf8 + "\"";
      const Box png = Png(alone, 150).ink;
      ASSERT_FALSE(png.empty()) << what;
      lines.back().push_back(png);
      if (!compare_svg) continue;
      ExpectNear(SvgThroughLibrsvg(alone, whole.width, whole.height).ink, png, what);
    }
  }
  for (size_t l = 0; l < lines.size(); ++l) {
    for (size_t k = 1; k < lines[l].size(); ++k) {
      EXPECT_LE(lines[l][k - 1].right, lines[l][k].left + 1) << "line " << l << " span " << k;
    }
    if (l == 0) continue;
    int above = 0, top = INT_MAX;
    for (const Box& b : lines[l - 1]) above = std::max(above, b.bottom);
    for (const Box& b : lines[l]) top = std::min(top, b.top);
    EXPECT_LE(above, top + 1) << "line " << l;
  }
}

// The scene with every text run but the k-th drawn in white.
Scene OnlyRunNumber(const Scene& scene, size_t k) {
  Scene out = scene;
  size_t n = 0;
  for (wpgconv::Item& item : out.items) {
    auto* run = std::get_if<wpgconv::TextRun>(&item);
    if (run == nullptr || n++ == k) continue;
    for (wpgconv::TextLine& line : run->lines) {
      for (wpgconv::TextSpan& span : line.spans) span.colour = kWhite;
    }
  }
  return out;
}

// The em follows the cell's width: a cell twice the usual width (0.6 of its height) sets the
// run at twice the em, twice as long and as high, and one of the usual width or of none at all
// at the same em; librsvg draws the larger run where the PNG does.
TEST_F(Text, TheCellWidthScalesTheRunsEm) {
  Stream text;
  text.Text("Hamburgefons");
  constexpr double kStart = 100 * 150.0 / 1200;  // the run's position, in pixels
  auto png = [&](int16_t width) { return Png(SceneOf(CellDrawing(text, {240, width})), 150); };
  const Box usual = png(144).ink, none = png(0).ink;
  const Image wide = png(288);
  EXPECT_EQ(none.right, usual.right);
  EXPECT_EQ(none.height(), usual.height());
  EXPECT_NEAR(wide.ink.right - kStart, 2 * (usual.right - kStart), 2);
  EXPECT_NEAR(wide.ink.height(), 2 * usual.height(), 2);
  if (HaveLibrsvg()) {
    const Scene scene = SceneOf(CellDrawing(text, {240, 288}));
    ExpectNear(SvgThroughLibrsvg(scene, wide.width, wide.height).ink, wide.ink);
  }
}

// Record 13's alignment bytes place the run about its position: each line left of it, centred
// on it or right of it, and the top of the first line's cell, its capitals, its small letters,
// its baseline or the bottom of the last line's cell at its height. The SVG agrees.
TEST_F(Text, TheAlignmentBytesPlaceTheRunAboutItsPosition) {
  // The position is pixel (300, 150) of the 600 x 300 page at 150 dots per inch.
  static constexpr int kX = 300, kY = 150, kCell = 30;
  Stream one, two, small;
  one.Text("HxH");
  two.Text("HxH").LineBreak().Text("HxH");
  small.Text("xxx");
  struct Case {
    uint8_t horizontal, vertical;
    const Stream& text;
    std::function<void(const Box&)> check;
  };
  const Case cases[] = {
      {0, 3, one, [](const Box& b) { EXPECT_NEAR(b.left, kX, 2); }},
      {1, 3, one, [](const Box& b) { EXPECT_NEAR((b.left + b.right) / 2.0, kX, 1.5); }},
      {2, 3, one, [](const Box& b) { EXPECT_NEAR(b.right, kX, 2); }},
      {0, 3, one, [](const Box& b) { EXPECT_NEAR(b.bottom, kY, 1); }},
      {0, 1, one, [](const Box& b) { EXPECT_NEAR(b.top, kY, 1); }},
      {0, 2, small, [](const Box& b) { EXPECT_NEAR(b.top, kY, 1); }},
      {0, 0, two,
       [](const Box& b) {
         EXPECT_GT(b.top, kY);
         EXPECT_LT(b.bottom, kY + 2 * kCell);
       }},
      {0, 4, two,
       [](const Box& b) {
         EXPECT_LT(b.bottom, kY);
         EXPECT_GT(b.top, kY - 2 * kCell);
       }},
      {2, 4, two, [](const Box& b) { EXPECT_NEAR(b.right, kX, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << int(c.horizontal) << " " << int(c.vertical));
    const Scene scene = SceneOf(CellDrawing(
        c.text, {kCell * 8, 0, 0x1150, {c.horizontal, c.vertical}}, {kX * 8, 2400 - kY * 8}));
    const Image page = Png(scene, 150);
    c.check(page.ink);
    if (HaveLibrsvg()) ExpectNear(SvgThroughLibrsvg(scene, page.width, page.height).ink, page.ink);
  }
}

// A typeface number the host cannot name is drawn regular and sans-serif, as Dia draws the
// faces it has no number for; a number it can name keeps its family.
TEST_F(Text, TypefacesTheHostCannotNameAreRegularSansSerif) {
  Stream text;
  text.Text("Hm");
  for (uint16_t typeface : {0, 0x2345}) {
    const Scene scene = SceneOf(RunDrawing(text, 240, typeface));
    EXPECT_EQ(OnlyRun(scene).family, "sans-serif") << typeface;
    EXPECT_EQ(OnlyRun(scene).weight, 400) << typeface;
  }
  const Scene times = SceneOf(RunDrawing(text, 240, 0x1950));
  EXPECT_EQ(OnlyRun(times).family, "serif");
}

// Dia writes what is not ASCII as UTF-8. Read as WordPerfect text, 0xC2 and 0xC3 start function
// codes that swallow what follows them: a run whose bytes are UTF-8 holding such characters is
// read as UTF-8, and a warning says so. WordPerfect text with its function codes is never
// taken for UTF-8, nor are bytes that are not well-formed UTF-8.
TEST_F(Text, RunsWhoseBytesAreUtf8AreReadAsUtf8) {
  Stream czech;  // Příliš kůň: set 1's ř, í, š, ů, ň, and bold on and off
  czech.Text("P").Char(1, 171).Char(1, 49).Text("li").Char(1, 177);
  czech.On(kBold).Text(" k").Char(1, 197).Char(1, 159).Off(kBold);
  struct Case {
    Stream text;
    std::string drawn;
    bool utf8;
  };
  const Case cases[] = {
      {Stream().Text("A\xC2\xB0"
                     "C is hot; end"),
       Utf8(U"A°C is hot; end"), true},
      {Stream().Text("caf\xC3\xA9 ok"), Utf8(U"café ok"), true},
      {Stream().Text("\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC"), Utf8(U"été\n€"), true},
      {czech, Utf8(U"Příliš kůň"), false},
      {Stream().Text("caf\xA9 ok"), "caf ok", false},  // a byte that follows no lead
      {Stream().Text("ok caf\xC3"), "ok caf", false},  // a sequence cut short
  };
  for (const Case& c : cases) {
    const Scene scene = SceneOf(RunDrawing(c.text, 240));
    EXPECT_EQ(TextOf(OnlyRun(scene)), c.drawn + "\n") << c.drawn;
    const bool warned =
        std::find(scene.warnings.begin(), scene.warnings.end(),
                  "a text run was read as UTF-8, not as WordPerfect text") != scene.warnings.end();
    EXPECT_EQ(warned, c.utf8) << c.drawn;
  }
}

// A drawing cut from a WordPerfect document in Czech: each word a run of its own where the
// document set it, in Times at the cell's em, its accented letters in WordPerfect set 1 codes.
// Each word ends before the next one starts, and the line ends where the document's did.
TEST_F(Text, WordsSetWhereTheirDocumentSetThemStayApart) {
  // Times Roman's advances, in thousandths of an em, of the letters below (an accented letter
  // as its base letter).
  auto advance = [](char c) {
    switch (c) {
      case 'P':
        return 556;
      case 'i':
      case 'l':
      case 't':
        return 278;
      case 'r':
        return 333;
      case 's':
        return 389;
      case 'a':
      case 'c':
      case 'e':
      case 'z':
        return 444;
      case ' ':
        return 250;
      default:
        return 500;  // b, d, k, n, o, p, u, y
    }
  };
  struct Letter {
    char base;
    uint8_t set1;  // its code in WordPerfect set 1, or 0 for the plain letter
  };
  const std::vector<std::vector<Letter>> words = {
      {{'P', 0}, {'r', 171}, {'i', 49}, {'l', 0}, {'i', 0}, {'s', 177}},
      {{'z', 207},
       {'l', 0},
       {'u', 0},
       {'t', 183},
       {'o', 0},
       {'u', 0},
       {'c', 99},
       {'k', 0},
       {'y', 85}},
      {{'k', 0}, {'u', 197}, {'n', 159}},
      {{'u', 67}, {'p', 0}, {'e', 107}, {'l', 0}},
      {{'d', 105}, {'a', 27}, {'b', 0}, {'e', 0}, {'l', 0}, {'s', 0}, {'k', 0}, {'e', 41}},
      {{'o', 59}, {'d', 0}, {'y', 0}},
  };
  constexpr int16_t kCell = 274;  // 12 points at an em of 0.73 of the cell
  const double em = wpgconv::kEmOfCell * kCell;
  WpgBuilder w;
  w.FileHeader().Start(4800, 1200);
  w.TextAttributes(164, kCell, 0x1950, 0, 0);
  double x = 200;
  for (const std::vector<Letter>& word : words) {
    Stream text;
    double length = 0;
    for (const Letter& l : word) {
      if (l.set1 != 0) {
        text.Char(1, l.set1);
      } else {
        text.Text(std::string(1, l.base));
      }
      length += advance(l.base) * em / 1000;
    }
    w.Text(static_cast<int16_t>(x), 600, text.bytes().span());
    x += length + advance(' ') * em / 1000;
  }
  const Scene scene = SceneOf(w.End().Take());
  EXPECT_EQ(TextOf(OnlyRun(scene)), Utf8(U"Příliš\n"));
  std::vector<Box> ink;
  for (size_t k = 0; k < words.size(); ++k) ink.push_back(Png(OnlyRunNumber(scene, k), 150).ink);
  for (size_t k = 1; k < ink.size(); ++k) EXPECT_LT(ink[k - 1].right, ink[k].left) << k;
  const double end = (x - advance(' ') * em / 1000) * 150 / 1200;
  EXPECT_NEAR(ink.back().right, end, 0.03 * (end - 200 * 150 / 1200));
}

// The records of the runs are found in their order, each with the attributes of the record 13
// before it (record 24 with its own cell); a run the filter passes over is passed over, and a
// run asked for out of its order is not found, without losing the runs after it.
TEST(TextRecords, RunsAreFoundInTheOrderOfTheirRecords) {
  WpgBuilder w;
  w.FileHeader().Start(4800, 2400);
  w.TextAttributes(120, 200, 0x1150, 0, 0, {1, 3}).Text(10, 20, Bytes{}.text("a").span());
  w.Record(24, Bytes{}.u32(1).fill(20, 0));  // passed over: its leading double word is not 0
  w.TextAttributes(300, 200, 0x1950, 0, 0, {2, 0}).Text(30, 40, Bytes{}.text("bc").span());
  w.Text(50, 60, Bytes{}.text("d").span());
  w.Record(
      24, Bytes{}.u32(0).u16(0).u16(1).u16(70).u16(65535).u16(0).u16(0).i16(90).i16(150).u8(0).text(
              "e"));
  const std::vector<uint8_t> input = w.End().Take();
  wpgkit::MemorySource source(input);
  wpgconv::TextRecords records(source, 1507);
  const wpgconv::TextRecord* bc = records.Find(30, 40, 2);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->attributes.cell_width, 300);
  EXPECT_EQ(bc->attributes.typeface, 0x1950);
  EXPECT_EQ(bc->attributes.horizontal, 2);
  EXPECT_EQ(bc->attributes.vertical, 0);
  EXPECT_EQ(std::string(bc->bytes.begin(), bc->bytes.end()), "bc");
  EXPECT_EQ(records.Find(10, 20, 1), nullptr);  // behind the last run found
  const wpgconv::TextRecord* d = records.Find(50, 60, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->attributes.typeface, 0x1950);
  const wpgconv::TextRecord* e = records.Find(70, 65535, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->attributes.cell_width, 90);
  EXPECT_EQ(e->attributes.cell_height, 150);
  EXPECT_EQ(e->attributes.horizontal, 2);
}

}  // namespace
}  // namespace wpgtest
