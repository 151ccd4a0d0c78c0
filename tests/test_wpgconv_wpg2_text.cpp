// WPG 2 text through the converter, on drawings built with the project's builder: the text
// functions as the spans, lines and steps of a run, a character of each WordPerfect 6 set, the
// place of text lines, blocks and paths on the page; the text setter's alignments, heights,
// justification, spacing, tabs and letters along a curved path; a family the machine lacks;
// the text drawn where it belongs in PNG and kept as text in SVG; the corpus's text line.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>

#include "both_modules.h"
#include "convert.h"
#include "png_image.h"
#include "scene_builder.h"
#include "text_layout.h"
#include "wpgkit/builder.h"
#include "wpgkit/source.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgtest {
namespace {

using wpgconv::OutputFormat;
using wpgconv::PlacedRun;
using wpgconv::PlacedSpan;
using wpgconv::Point2;
using wpgconv::TextRun;
using wpgconv::TextSpan;
using wpgconv::TextStep;
using wpgkit::Bytes;
using wpgkit::Point;
using wpgkit::Wp6Text;
using wpgkit::Wpg2Builder;
using wpgkit::Wpg2Object;
using wpgkit::Wpg2TextLine;

// A drawing of four inches square at 1200 units per inch: (x, y) lies at (x, 4800 - y) on the
// page.
Wpg2Builder Page(uint16_t units = 1200) {
  Wpg2Builder b;
  b.Prefix().Start({0, 0, 4.0 * units, 4.0 * units}, 0, units);
  return b;
}

wpgconv::Scene SceneOf(Wpg2Builder b) {
  ResetPalettes();
  b.End();
  wpgkit::MemorySource source(b.bytes());
  wpgconv::Scene scene;
  wpgconv::BuildScene(BothModules(), source, VW_ID_WPG2_FILE, scene);
  return scene;
}

std::vector<TextRun> Runs(const wpgconv::Scene& scene) {
  std::vector<TextRun> runs;
  for (const wpgconv::Item& item : scene.items) {
    if (const auto* run = std::get_if<TextRun>(&item)) runs.push_back(*run);
  }
  return runs;
}

// The one run of a drawing that holds `text` on a text line.
TextRun LineRun(const Wp6Text& text, const Wpg2TextLine& line = {{1200, 2400}}) {
  Wpg2Builder b = Page();
  b.TextLine({}, line).TextData(text);
  const std::vector<TextRun> runs = Runs(SceneOf(b));
  EXPECT_EQ(runs.size(), 1u);
  return runs.empty() ? TextRun{} : runs.front();
}

// The spans of a run that hold text, line after line.
std::vector<TextSpan> Spans(const TextRun& run) {
  std::vector<TextSpan> spans;
  for (const wpgconv::TextLine& line : run.lines) {
    for (const TextSpan& s : line.spans) {
      if (!s.utf8.empty()) spans.push_back(s);
    }
  }
  return spans;
}

std::string Texts(const TextRun& run) {
  std::string out;
  for (const TextSpan& s : Spans(run)) out += (out.empty() ? "" : "|") + s.utf8;
  return out;
}

wpgconv::TextSetter& Setter() {
  static std::unique_ptr<wpgconv::TextSetter> setter = [] {
    std::string error;
    auto s = wpgconv::NewTextSetter(error);
    EXPECT_NE(s, nullptr) << error;
    return s;
  }();
  return *setter;
}

struct Converted {
  wpgconv::ConvertResult result;
  std::string text;
  std::vector<uint8_t> bytes;
};
Converted Convert(Wpg2Builder b, OutputFormat format) {
  ResetPalettes();
  b.End();
  wpgkit::MemorySource source(b.bytes());
  wpgconv::ConvertOptions options;
  options.format = format;
  Converted c;
  c.result = wpgconv::ConvertSource(BothModules(), source, "drawing", options, c.bytes);
  EXPECT_EQ(c.result.exit_code, wpgconv::kExitOk) << c.result.message;
  c.text.assign(c.bytes.begin(), c.bytes.end());
  return c;
}

// Where a piece's baseline starts and where its advance ends, in run coordinates.
Point2 Start(const PlacedSpan& s) {
  return {s.frame.e, s.frame.f};
}
double End(const PlacedSpan& s) {
  return s.frame.e + s.width;
}

// The pieces of a placed run by their baselines, top to bottom.
std::vector<std::vector<PlacedSpan>> PlacedLines(const PlacedRun& placed) {
  std::map<double, std::vector<PlacedSpan>> by_baseline;
  for (const PlacedSpan& s : placed.spans) by_baseline[std::round(s.frame.f * 1000)].push_back(s);
  std::vector<std::vector<PlacedSpan>> lines;
  for (auto& [baseline, spans] : by_baseline) lines.push_back(std::move(spans));
  return lines;
}

class Wpg2TextConversion : public HostTest {};

TEST_F(Wpg2TextConversion, TextFunctionsMakeTheSpans) {
  struct Case {
    const char* name;
    Wp6Text text;
    std::function<void(const TextRun&)> check;
  };
  const Case cases[] = {
      {"words in the default size and face", Wp6Text().Words("Hi there"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "Hi there");
         const TextSpan s = Spans(r)[0];
         EXPECT_EQ(s.size, 200);  // 12 points, in 1200ths of an inch
         EXPECT_EQ(s.face->family, "");
         EXPECT_EQ(s.face->weight, 400);
         EXPECT_EQ(s.stretch, 1);
       }},
      {"a font face with its weight and slant",
       Wp6Text().FontFace(480, "Arial", "Bold Italic").Words("x"),
       [](const TextRun& r) {
         const TextSpan s = Spans(r).at(0);
         EXPECT_EQ(s.face->family, "Arial");
         EXPECT_EQ(s.face->weight, 700);
         EXPECT_TRUE(s.face->italic);
         EXPECT_EQ(s.size, 160);
       }},
      {"a font size, and one stretched across",
       Wp6Text().FontSize(720).Words("a").FontSize(720, 1440, 720).Words("b"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "a|b");
         EXPECT_EQ(Spans(r)[0].size, 240);
         EXPECT_EQ(Spans(r)[0].stretch, 1);
         EXPECT_EQ(Spans(r)[1].stretch, 2);
       }},
      {"bold and italic on and off",
       Wp6Text()
           .AttributeOn(wpgkit::kWp6Bold)
           .Words("a")
           .AttributeOn(wpgkit::kWp6Italic)
           .Words("b")
           .AttributeOff(wpgkit::kWp6Bold)
           .AttributeOff(wpgkit::kWp6Italic)
           .Words("c"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "a|b|c");
         EXPECT_EQ(Spans(r)[0].face->weight, 700);
         EXPECT_FALSE(Spans(r)[0].face->italic);
         EXPECT_TRUE(Spans(r)[1].face->italic);
         EXPECT_EQ(Spans(r)[2].face->weight, 400);
         EXPECT_FALSE(Spans(r)[2].face->italic);
       }},
      {"redline draws red", Wp6Text().Words("a").AttributeOn(wpgkit::kWp6Redline).Words("b"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "a|b");
         EXPECT_EQ(Spans(r)[1].colour, 0x0000FFu);
       }},
      {"small capitals: lower-case letters as capitals of 0.8 the size",
       Wp6Text().AttributeOn(wpgkit::kWp6SmallCaps).Words("Ab").Extended(1, 27),
       [](const TextRun& r) {
         // Set 1 code 27 is a small a with an acute accent.
         ASSERT_EQ(Texts(r), "A|B\xC3\x81");
         EXPECT_EQ(Spans(r)[0].size, 200);
         EXPECT_EQ(Spans(r)[1].size, 160);
       }},
      {"the relative size switched on last counts",
       Wp6Text()
           .AttributeOn(wpgkit::kWp6ExtraLarge)
           .Words("a")
           .AttributeOn(wpgkit::kWp6Fine)
           .Words("b")
           .AttributeOff(wpgkit::kWp6Fine)
           .Words("c"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "a|b|c");
         EXPECT_EQ(Spans(r)[0].size, 400);
         EXPECT_DOUBLE_EQ(Spans(r)[1].size, 120);
         EXPECT_EQ(Spans(r)[2].size, 400);
       }},
      {"the brush codes colour the letters",
       Wp6Text()
           .Words("a")
           .Rendition(wpgkit::kWp6BrushForeColour, Bytes{0, 0x11, 0x22, 0x33, 0x80})
           .Words("b"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "a|b");
         EXPECT_EQ(Spans(r)[1].colour, 0x332211u);
         EXPECT_EQ(Spans(r)[1].opacity, 127);
       }},
      {"an outline takes the pen",
       Wp6Text()
           .Rendition(wpgkit::kWp6PenForeColour, Bytes{0x00, 0x99, 0x00, 0x00})
           .AttributeOn(wpgkit::kWp6Outline)
           .Words("a"),
       [](const TextRun& r) {
         const TextSpan s = Spans(r).at(0);
         EXPECT_TRUE(s.outline);
         EXPECT_EQ(s.outline_colour, 0x009900u);
         EXPECT_GT(s.outline_width, 0);
       }},
      {"underlines pass over spaces, or not, and under tab gaps, or not",
       Wp6Text().UnderlineMode(false, false).Words("a").UnderlineMode(true, true).Words("b"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "a|b");
         EXPECT_FALSE(Spans(r)[0].underline_spaces);
         EXPECT_FALSE(Spans(r)[0].underline_tabs);
         EXPECT_TRUE(Spans(r)[1].underline_tabs);
       }},
      {"an overstrike's characters, each a span of one place",
       Wp6Text().Words("a").Overstrike(Bytes{'O', '/'}).Words("b"),
       [](const TextRun& r) {
         ASSERT_EQ(Texts(r), "a|O|/|b");
         EXPECT_EQ(Spans(r)[0].overstrike, 0);
         EXPECT_GT(Spans(r)[1].overstrike, 0);
         EXPECT_EQ(Spans(r)[1].overstrike, Spans(r)[2].overstrike);
         EXPECT_EQ(Spans(r)[3].overstrike, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(LineRun(c.text));
  }
  // The flags of the other attributes, each on for one span and off for the next.
  struct Flag {
    uint8_t attribute;
    bool TextSpan::*member;
  };
  const Flag flags[] = {{wpgkit::kWp6Underline, &TextSpan::underline},
                        {wpgkit::kWp6DoubleUnderline, &TextSpan::double_underline},
                        {wpgkit::kWp6Subscript, &TextSpan::subscript},
                        {wpgkit::kWp6Superscript, &TextSpan::superscript},
                        {wpgkit::kWp6Shadow, &TextSpan::shadow},
                        {wpgkit::kWp6Strikeout, &TextSpan::strikeout},
                        {wpgkit::kWp6Reverse, &TextSpan::reverse}};
  for (const Flag& f : flags) {
    SCOPED_TRACE(int(f.attribute));
    const TextRun r =
        LineRun(Wp6Text().AttributeOn(f.attribute).Words("a").AttributeOff(f.attribute).Words("b"));
    ASSERT_EQ(Texts(r), "a|b");
    EXPECT_TRUE(Spans(r)[0].*f.member);
    EXPECT_FALSE(Spans(r)[1].*f.member);
  }
}

TEST_F(Wpg2TextConversion, LineEndsJustificationSpacingAndSteps) {
  const TextRun r = LineRun(Wp6Text()
                                .Justification(VW_JUSTIFY_CENTRE)
                                .Words("one\rtwo ")
                                .LineSpacing(2)
                                .Words("x\nthree")
                                .Tab(0x90, 2400)
                                .Words("r")
                                .Advance(false, true, 120)
                                .Advance(true, false, -60)
                                .Words("s"));
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_FALSE(r.lines[0].paragraph_end);  // a soft return
  EXPECT_TRUE(r.lines[1].paragraph_end);   // a hard return
  EXPECT_TRUE(r.lines[2].paragraph_end);   // the text's end
  for (const wpgconv::TextLine& line : r.lines) EXPECT_EQ(line.justification, VW_JUSTIFY_CENTRE);
  // The spacing counts from the line where it comes on.
  EXPECT_EQ(r.lines[0].spacing, 1);
  EXPECT_EQ(r.lines[1].spacing, 2);
  EXPECT_EQ(r.lines[2].spacing, 2);
  const std::vector<TextSpan>& last = r.lines[2].spans;
  ASSERT_EQ(last.size(), 4u);  // three, the tab's r, the along advance alone, the across one's s
  EXPECT_EQ(last[1].utf8, "r");
  EXPECT_EQ(last[1].step.kind, TextStep::Kind::kTab);
  EXPECT_EQ(last[1].step.tab, uint32_t{VW_TAB_RIGHT});
  EXPECT_EQ(last[1].step.amount, 2400);
  EXPECT_EQ(last[2].utf8, "");
  EXPECT_EQ(last[2].step.kind, TextStep::Kind::kAdvance);
  EXPECT_TRUE(last[2].step.relative);
  EXPECT_FALSE(last[2].step.across);
  EXPECT_EQ(last[3].step.amount, -60);
  EXPECT_TRUE(last[3].step.across);
  EXPECT_FALSE(last[3].step.relative);
}

TEST_F(Wpg2TextConversion, ACharacterOfEachWordPerfect6Set) {
  Wp6Text text;
  const uint8_t characters[][2] = {{1, 54},  {2, 121}, {3, 28},  {4, 60}, {5, 0},
                                   {6, 40},  {7, 144}, {8, 0},   {9, 0},  {10, 39},
                                   {11, 20}, {12, 33}, {13, 72}, {14, 59}};
  for (const auto& [set, character] : characters) text.Extended(set, character);
  // The text's own bytes stand for letters: 20 an n with a tilde, 32 a sharp s; set 0 is ASCII.
  text.Byte(20).Byte(32).Extended(0, 'A');
  EXPECT_EQ(Texts(LineRun(text)),
            "\xC3\x8C\xC9\xB5\xE2\x95\xA9\xE2\x82\xA0\xE2\x99\xA1\xE2\x88\xAB\xE2\x8B\x83\xCE\x91"
            "\xD7\x90\xD1\x82\xEF\xBD\xB5\xE0\xBD\x80\xD8\xAC\xEF\xAD\x97\xC3\xB1\xC3\x9F"
            "A");
  // A code past the end of a set, and a set WordPerfect 6 does not define, are counted; the
  // characters of a typeface's name are not.
  Wpg2Builder b = Page();
  b.TextLine({}, {{0, 0}})
      .TextData(Wp6Text().FontFace(480, "Na\xFFme").Extended(3, 200).Extended(15, 1).Words("a"));
  const Converted c = Convert(b, OutputFormat::kSvg);
  EXPECT_NE(std::find(c.result.warnings.begin(), c.result.warnings.end(),
                      "2 characters could not be mapped to Unicode and were replaced by U+FFFD"),
            c.result.warnings.end())
      << ::testing::PrintToString(c.result.warnings);
}

TEST_F(Wpg2TextConversion, DefaultFontFromFontSettings) {
  Wpg2Builder b;
  b.Prefix().Start({0, 0, 4800, 4800}, 1).FontSettings(0, 480, "Courier", "Bold");
  b.TextLine({}, {{0, 0}}).TextData(Wp6Text().Words("a"));
  // Each object starts from the default, whatever the one before changed.
  b.TextLine({}, {{0, 0}}).TextData(Wp6Text().FontSize(960).Words("b"));
  b.TextLine({}, {{0, 0}}).TextData(Wp6Text().Words("c"));
  const std::vector<TextRun> runs = Runs(SceneOf(b));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(Spans(runs[0])[0].face->family, "Courier");
  EXPECT_EQ(Spans(runs[0])[0].face->weight, 700);
  EXPECT_EQ(Spans(runs[0])[0].size, 160);
  EXPECT_EQ(Spans(runs[1])[0].size, 320);
  EXPECT_EQ(Spans(runs[2])[0].size, 160);
}

// Where the run coordinates (1200ths of an inch from the text's origin, y down) fall on the
// page, for text lines and blocks under their records and matrices.
TEST_F(Wpg2TextConversion, ThePlaceOfLinesAndBlocks) {
  const Wpg2Object turned = wpgkit::Wpg2Turned(90, 1200, 2400);
  Wpg2Object skewed{wpgkit::kWpg2FlagSkew};
  skewed.kx = 0.5;
  Wpg2TextLine angled{{1200, 2400}};
  angled.angle = 90;
  struct Case {
    const char* name;
    std::function<void(Wpg2Builder&)> add;
    uint16_t units;
    Point2 origin, along, down;  // where run (0, 0), (100, 0) and (0, 100) go on the page
  };
  const Case cases[] = {
      {"a text line at its point",
       [](Wpg2Builder& b) {
         b.TextLine({}, {{1200, 2400}});
       },
       1200,
       {1200, 2400},
       {1300, 2400},
       {1200, 2500}},
      {"in a drawing of 600 units an inch",
       [](Wpg2Builder& b) {
         b.TextLine({}, {{600, 1200}});
       },
       600,
       {1200, 2400},
       {1300, 2400},
       {1200, 2500}},
      {"turned by its matrix",
       [&](Wpg2Builder& b) {
         b.TextLine(turned, {{0, 0}});
       },
       1200,
       {1200, 2400},
       {1200, 2500},
       {1100, 2400}},
      {"its baseline turned",
       [&](Wpg2Builder& b) { b.TextLine({}, angled); },
       1200,
       {1200, 2400},
       {1200, 2300},
       {1300, 2400}},
      {"skewed",
       [&](Wpg2Builder& b) {
         b.TextLine(skewed, {{1200, 2400}});
       },
       1200,
       {2400, 2400},
       {2500, 2400},
       {2350, 2500}},
      {"a block from its top left corner",
       [](Wpg2Builder& b) {
         b.TextBlock({}, {600, 1200, 3000, 3600});
       },
       1200,
       {600, 1200},
       {700, 1200},
       {600, 1300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wpg2Builder b = Page(c.units);
    c.add(b);
    b.TextData(Wp6Text().Words("a"));
    const std::vector<TextRun> runs = Runs(SceneOf(b));
    ASSERT_EQ(runs.size(), 1u);
    const wpgconv::Affine& t = runs[0].transform;
    for (const auto& [run, page] :
         {std::pair{Point2{0, 0}, c.origin}, std::pair{Point2{100, 0}, c.along},
          std::pair{Point2{0, 100}, c.down}}) {
      const Point2 p = t.Apply(run);
      EXPECT_NEAR(p.x, page.x, 1e-6);
      EXPECT_NEAR(p.y, page.y, 1e-6);
    }
  }
  Wpg2Builder b = Page();
  b.TextBlock({}, {600, 1200, 3000, 3600}).TextData(Wp6Text().Words("a"));
  const TextRun block = Runs(SceneOf(b)).at(0);
  EXPECT_EQ(block.object->kind, wpgconv::TextObject::Kind::kBlock);
  EXPECT_EQ(block.object->width, 2400);
  EXPECT_EQ(block.object->height, 2400);
}

// The pieces of a text line's run as set, for each alignment along the line and each height
// it may stand at.
TEST_F(Wpg2TextConversion, EachAlignmentOfALine) {
  const Wp6Text words = Wp6Text().FontFace(480, "DejaVu Sans").Words("Wide words");
  double width = 0;
  for (uint8_t h : {0, 1, 2}) {
    SCOPED_TRACE(int(h));
    const PlacedRun placed = Setter().Place(LineRun(words, {{1200, 2400}, 0, h, 3}));
    ASSERT_FALSE(placed.spans.empty());
    const double start = Start(placed.spans.front()).x, end = End(placed.spans.back());
    if (h == 0) width = end;
    EXPECT_NEAR(end - start, width, 1e-6);
    const double expected[] = {0, -width / 2, -width};
    EXPECT_NEAR(start, expected[h], 1e-6);
  }
  EXPECT_GT(width, 500);
  // Top, capitals, small letters, baseline, bottom: the baseline below the point, less each
  // time, then above it.
  std::vector<double> baselines;
  for (uint8_t v = 0; v <= 4; ++v) {
    baselines.push_back(
        Start(Setter().Place(LineRun(words, {{1200, 2400}, 0, 0, v})).spans.at(0)).y);
  }
  EXPECT_GT(baselines[0], baselines[1]);
  EXPECT_GT(baselines[1], baselines[2]);
  EXPECT_GT(baselines[2], 0);
  EXPECT_EQ(baselines[3], 0);
  EXPECT_LT(baselines[4], 0);
}

// Mirrored along its baseline a line reads backwards about its middle, each piece turned over
// left to right; mirrored over it, upside down through the reference point.
TEST_F(Wpg2TextConversion, MirrorsOfALine) {
  const Wp6Text words =
      Wp6Text().FontFace(480, "DejaVu Sans").Words("ab").FontSize(600).Words("cd");
  const PlacedRun plain = Setter().Place(LineRun(words, {{1200, 2400}, 0, 1, 3}));
  const PlacedRun along = Setter().Place(LineRun(words, {{1200, 2400}, 0x4000, 1, 3}));
  const PlacedRun over = Setter().Place(LineRun(words, {{1200, 2400}, 0x8000, 1, 3}));
  ASSERT_EQ(plain.spans.size(), 2u);
  ASSERT_EQ(along.spans.size(), 2u);
  ASSERT_EQ(over.spans.size(), 2u);
  const double left = Start(plain.spans[0]).x, right = End(plain.spans[1]);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    // Along: each piece starts where it ended, left and right exchanged about the middle.
    EXPECT_NEAR(Start(along.spans[k]).x, left + right - Start(plain.spans[k]).x, 1e-6);
    EXPECT_EQ(along.spans[k].frame.a, -1);
    EXPECT_EQ(along.spans[k].frame.d, 1);
    // Over: the same place along, upside down.
    EXPECT_NEAR(Start(over.spans[k]).x, Start(plain.spans[k]).x, 1e-6);
    EXPECT_EQ(over.spans[k].frame.a, 1);
    EXPECT_EQ(over.spans[k].frame.d, -1);
  }
}

TEST_F(Wpg2TextConversion, EachJustificationOfABlock) {
  // A box two inches wide: a paragraph of two lines, the first ending in a soft return, and a
  // paragraph of one line.
  const auto lines = [](uint8_t justification) {
    Wpg2Builder b = Page();
    b.TextBlock({}, {0, 0, 2400, 2400})
        .TextData(Wp6Text()
                      .FontFace(480, "DejaVu Sans")
                      .Justification(justification)
                      .Words("one two\rthree four\nfive six"));
    return PlacedLines(Setter().Place(Runs(SceneOf(b)).at(0)));
  };
  for (uint8_t j : {VW_JUSTIFY_LEFT, VW_JUSTIFY_CENTRE, VW_JUSTIFY_RIGHT, VW_JUSTIFY_FULL,
                    VW_JUSTIFY_FULL_ALL_LINES}) {
    SCOPED_TRACE(int(j));
    const auto set = lines(j);
    ASSERT_EQ(set.size(), 3u);
    for (size_t k = 0; k < set.size(); ++k) {
      const double start = Start(set[k].front()).x, end = End(set[k].back());
      EXPECT_LE(end - start, 2400 + 1e-6);
      // The last line of a paragraph is not stretched, but by full justification of all lines.
      const bool stretched = j == VW_JUSTIFY_FULL_ALL_LINES || (j == VW_JUSTIFY_FULL && k == 0);
      const bool at_left = j == VW_JUSTIFY_LEFT || j == VW_JUSTIFY_FULL || stretched;
      if (at_left) {
        EXPECT_NEAR(start, 0, 1e-6);
      }
      if (j == VW_JUSTIFY_CENTRE) {
        EXPECT_NEAR(start + end, 2400, 1e-6);
      }
      if (j == VW_JUSTIFY_RIGHT || stretched) {
        // A stretched line's last space reaches its last word to the edge.
        const double last_end = End(set[k].back());
        EXPECT_NEAR(last_end, 2400, 1e-6);
      } else if (j != VW_JUSTIFY_CENTRE) {
        EXPECT_LT(End(set[k].back()), 2300);
      }
    }
  }
}

TEST_F(Wpg2TextConversion, LinesAreSpacedByTheirLeadingAndSpacing) {
  const auto baselines = [](double spacing) {
    Wpg2Builder b = Page();
    b.TextBlock({}, {0, 0, 2400, 2400})
        .TextData(Wp6Text().FontFace(720, "DejaVu Sans").LineSpacing(spacing).Words("a\nb"));
    const auto lines = PlacedLines(Setter().Place(Runs(SceneOf(b)).at(0)));
    EXPECT_EQ(lines.size(), 2u);
    return std::pair{Start(lines.at(0).at(0)).y, Start(lines.at(1).at(0)).y};
  };
  const auto [first, second] = baselines(1);
  // No shoulder above the first line: its baseline is its ascent below the box's top; single
  // spacing is a line's height and a sixteenth of its size.
  EXPECT_GT(first, 0.7 * 240);
  EXPECT_LT(first, 240);
  const double single = second - first;
  EXPECT_GT(single, 240 * (1 + 1.0 / 16));
  const auto [first_2, second_2] = baselines(2);
  EXPECT_EQ(first_2, first);
  EXPECT_NEAR(second_2 - first_2, 2 * single, 1e-6);
}

TEST_F(Wpg2TextConversion, TabsPlaceWhatFollowsThem) {
  const auto piece = [](const Wp6Text& text, const std::string& word) {
    Wpg2Builder b = Page();
    b.TextBlock({}, {0, 0, 4800, 2400}).TextData(text);
    const TextRun run = Runs(SceneOf(b)).at(0);
    const PlacedRun placed = Setter().Place(run);
    for (PlacedSpan s : placed.spans) {
      if (s.text() != word) continue;
      s.span = nullptr;  // the run's, which ends here
      return s;
    }
    ADD_FAILURE() << word;
    return PlacedSpan{};
  };
  const Wp6Text face = Wp6Text().FontFace(480, "DejaVu Sans");
  const PlacedSpan left = piece(Wp6Text(face).Words("a").Tab(0x10, 1200).Words("x"), "x");
  EXPECT_NEAR(Start(left).x, 1200, 1e-6);
  const PlacedSpan right = piece(Wp6Text(face).Words("a").Tab(0x90, 2400).Words("x"), "x");
  EXPECT_NEAR(End(right), 2400, 1e-6);
  const PlacedSpan centre = piece(Wp6Text(face).Words("a").Tab(0x50, 1800).Words("x"), "x");
  EXPECT_NEAR(Start(centre).x + End(centre), 3600, 1e-6);
  // A decimal tab puts the alignment character at its position: what stands before it ends
  // there.
  const PlacedSpan decimal = piece(Wp6Text(face).Tab(0xD0, 2000, '.').Words("12.5"), "12.5");
  const PlacedSpan twelve = piece(Wp6Text(face).Words("12"), "12");
  EXPECT_NEAR(Start(decimal).x + twelve.width, 2000, 1e-3);
  // A flush right tab ends the text at the box's right edge.
  const PlacedSpan flush = piece(Wp6Text(face).Words("a").Tab(0x80, 0).Words("x"), "x");
  EXPECT_NEAR(End(flush), 4800, 1e-6);
}

// A circle of an inch's radius about the page's centre, run clockwise from nine o'clock, with
// text along it; the letters stand on it one by one, turned to it.
TEST_F(Wpg2TextConversion, TextOnACurvedPath) {
  for (const bool display : {false, true}) {
    SCOPED_TRACE(display);
    Wpg2Builder b = Page();
    b.TextPath({}, (display ? 0x8000 : 0) | 3, 0, 2);
    b.Arc({wpgkit::kWpg2FlagClockwise}, {2400, 2400}, {1200, 1200}, {1, 0}, {1, 0});
    b.TextLine({}, {{0, 0}}).TextData(Wp6Text().FontFace(480, "DejaVu Sans").Words("Round"));
    const wpgconv::Scene scene = SceneOf(b);
    const TextRun run = Runs(scene).at(0);
    EXPECT_EQ(run.object->kind, wpgconv::TextObject::Kind::kPath);
    const PlacedRun placed = Setter().Place(run);
    ASSERT_EQ(placed.spans.size(), 5u);
    double previous = 0;
    for (size_t k = 0; k < placed.spans.size(); ++k) {
      const PlacedSpan& s = placed.spans[k];
      // The middle of the letter's advance lies on the circle, and its baseline along it.
      const Point2 middle = s.frame.Apply({s.width / 2 / s.span->stretch, 0});
      const double dx = middle.x - 2400, dy = middle.y - 2400;
      EXPECT_NEAR(std::hypot(dx, dy), 1200, 1);
      EXPECT_NEAR(s.frame.a * dx + s.frame.b * dy, 0, 5e-3 * 1200);
      // Clockwise on the page from nine o'clock: over the top, left to right.
      const double angle = std::atan2(-dy, dx);
      if (k > 0) {
        EXPECT_LT(angle, previous);
      }
      previous = angle;
      EXPECT_LT(dy, 0);
    }
    const size_t shapes = std::count_if(scene.items.begin(), scene.items.end(), [](const auto& i) {
      return std::holds_alternative<wpgconv::Shape>(i);
    });
    EXPECT_EQ(shapes, display ? 1u : 0u);
    // The SVG keeps the letters as text, each in its own place.
    const std::string svg = Convert(b, OutputFormat::kSvg).text;
    const std::regex text_element("<text ");
    EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), text_element),
                            std::sregex_iterator()),
              5);
    for (const char* letter : {">R<", ">o<", ">u<", ">n<", ">d<"}) {
      EXPECT_NE(svg.find(letter), std::string::npos) << letter;
    }
  }
}

TEST_F(Wpg2TextConversion, AFamilyTheMachineLacksFallsBackOnce) {
  Wpg2Builder b = Page();
  for (const char* face :
       {"Nonesuch Grotesk", "DejaVu Sans", "Nonesuch Grotesk", "Nonesuch Roman", "Nonesuch Mono"}) {
    b.TextLine({}, {{600, 600}}).TextData(Wp6Text().FontFace(480, face).Words("a"));
  }
  const std::vector<std::string> expected = {
      "the font family Nonesuch Grotesk is not installed; its text is drawn in sans-serif",
      "the font family Nonesuch Roman is not installed; its text is drawn in serif",
      "the font family Nonesuch Mono is not installed; its text is drawn in monospace"};
  for (const OutputFormat format : {OutputFormat::kSvg, OutputFormat::kPng}) {
    SCOPED_TRACE(int(format));
    EXPECT_EQ(Convert(b, format).result.warnings, expected);
  }
  // The family is still named first, the generic family's fonts after it.
  const PlacedRun placed = Setter().Place(Runs(SceneOf(b)).at(0));
  ASSERT_FALSE(placed.spans.empty());
  EXPECT_EQ(placed.spans[0].families->names.front(), "Nonesuch Grotesk");
  EXPECT_EQ(placed.spans[0].families->names.back(), "sans-serif");
  EXPECT_EQ(placed.spans[0].families->css.rfind("'Nonesuch Grotesk', ", 0), 0u);
}

// The pixels of a colour, red here, within a rectangle of the page, and their extent.
struct Extent {
  int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Extent RedPixels(const PngImage& png) {
  Extent e;
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) {
      const uint32_t c = png.At(x, y);
      if ((c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) {
        ++e.count;
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
      }
    }
  }
  return e;
}

TEST_F(Wpg2TextConversion, TheTextIsDrawnWhereItBelongs) {
  // A red line centred on the page's centre, and a red block turned a quarter, by a matrix.
  const Wp6Text red = Wp6Text()
                          .FontFace(720, "DejaVu Sans")
                          .Rendition(wpgkit::kWp6BrushForeColour, Bytes{0, 0xFF, 0, 0, 0});
  Wpg2Builder line = Page();
  line.TextLine({}, {{2400, 2400}, 0, 1, 3}).TextData(Wp6Text(red).Words("Centred"));
  const Extent centred = RedPixels(PngImage(Convert(line, OutputFormat::kPng).bytes));
  ASSERT_GT(centred.count, 100);
  EXPECT_NEAR((centred.left + centred.right) / 2.0, 192, 6);  // 96 pixels an inch
  EXPECT_LE(centred.bottom, 194);                             // on the baseline
  EXPECT_GT(centred.right - centred.left, 3 * (centred.bottom - centred.top));

  const Wpg2Object turned = wpgkit::Wpg2Turned(-90, 2400, 600);
  Wpg2Builder block = Page();
  block.TextBlock(turned, {0, 0, 3000, 600}).TextData(Wp6Text(red).Words("Turned block"));
  const Converted png = Convert(block, OutputFormat::kPng);
  const Extent upright = RedPixels(PngImage(png.bytes));
  ASSERT_GT(upright.count, 100);
  EXPECT_GT(upright.bottom - upright.top, 3 * (upright.right - upright.left));
  // The box's top left corner (0, 600) goes to (1800, 600): the block's top edge lies along
  // x = 1800 (144 pixels), its line to the right of it, its text rising from y = 600 (336
  // pixels from the top) upward.
  EXPECT_GE(upright.left, 144);
  EXPECT_LE(upright.right, 144 + 24);
  EXPECT_LE(upright.bottom, 336 + 1);
  EXPECT_GT(upright.bottom, 336 - 12);
  // The SVG says the same as text.
  const std::string svg = Convert(block, OutputFormat::kSvg).text;
  EXPECT_NE(svg.find(">Turned block</tspan>"), std::string::npos) << svg;
}

// FreeType fails glyphs stretched one way some 256 times the other, and cairo then the page:
// such text is drawn as its outlines.
TEST_F(Wpg2TextConversion, TextStretchedFarOneWayIsDrawn) {
  struct Case {
    double sx, sy, kx, ky;
  };
  const Case cases[] = {{300, 1, 0, 0}, {224.87, 0.866, 0.5, -0.5}, {1, 300, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sx);
    Wpg2Object stretched{wpgkit::kWpg2FlagScale | wpgkit::kWpg2FlagSkew |
                         wpgkit::kWpg2FlagTranslate};
    stretched.sx = c.sx;
    stretched.sy = c.sy;
    stretched.kx = c.kx;
    stretched.ky = c.ky;
    stretched.tx = 100;
    stretched.ty = 2400;
    Wpg2Builder b = Page();
    b.TextLine(stretched, {{0, 0}}).TextData(Wp6Text().FontFace(720, "DejaVu Sans").Words("Tw"));
    const PngImage png(Convert(b, OutputFormat::kPng).bytes);
    int dark = 0;
    for (int y = 0; y < png.height(); ++y) {
      for (int x = 0; x < png.width(); ++x) dark += (png.At(x, y) & 0xFF) < 0x80;
    }
    EXPECT_GT(dark, 50);
  }
}

// The corpus's WPG 2 text: "City.gif" centred under an icon, its page the viewport.
TEST_F(Wpg2TextConversion, TheCorpusTextLine) {
  const char* dir = std::getenv("WPG_CORPUS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  std::ifstream in(std::filesystem::path(dir) / "imagemagick-input-v2.wpg", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in), {}};
  ResetPalettes();
  wpgkit::MemorySource source(input);
  wpgconv::Scene scene;
  wpgconv::BuildScene(BothModules(), source, VW_ID_WPG2_FILE, scene);
  EXPECT_EQ(scene.width, 499);
  EXPECT_EQ(scene.height, 549);
  const std::vector<TextRun> runs = Runs(scene);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Texts(runs[0]), "City.gif");
  const Point2 at = runs[0].transform.Apply({0, 0});
  EXPECT_EQ(at.x, 249);
  EXPECT_EQ(at.y, 549 - 155);
  EXPECT_EQ(runs[0].align, wpgconv::TextAlign::kCentre);
  EXPECT_EQ(Spans(runs[0])[0].size, 100);  // 6 points
  EXPECT_EQ(Spans(runs[0])[0].face->family, "Helve-WP");
}

}  // namespace
}  // namespace wpgtest
