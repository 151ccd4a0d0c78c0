// Text of WPG 2 drawings: text lines, blocks and paths with where their text goes, the default
// font of Font Settings, and the WordPerfect 6 text streams of Text Data, function by function:
// characters and their sets, attributes, returns, typefaces and sizes, paragraph layout, tabs,
// advances, overstrike and the pen and brush codes a text holds; functions that are not whole
// passed over byte by byte, never misframing what follows; the corpus's text line.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using namespace wpgkit;  // the flag names
using wpgkit::Wp6Text;

class Wpg2Text : public HostTest {};

// Stands in for a shape wherever its position does not matter: the text path test that draws with
// it matches the shapes' lines by their prefix and never looks at the coordinates.
const Point kLine[] = {{1, 2}, {3, 4}};

// Spells an expected line as the recorder does, the routine's number and then its arguments in
// decimal with single spaces between, so results compare as plain strings: character 97 gives "1
// 97".
std::string Line(int routine, std::initializer_list<uint32_t> args) {
  std::string s = std::to_string(routine);
  for (uint32_t a : args) s += " " + std::to_string(a);
  return s;
}
std::string Set(uint32_t set) {
  return Line(SO_CHAR_SET, {set});
}
std::string Char(uint32_t code) {
  return Line(SO_CHAR, {code});
}
// The routine is given four arguments whichever kind of change it carries, so the unused last one
// is written out as 0; without it the strings would not match.
std::string Switch(uint32_t attribute, bool on) {
  return Line(SO_CHAR_ATTR, {VW_CHAR_ATTR_SWITCH, attribute, on ? 1u : 0u, 0});
}
std::string LineEnd(uint32_t kind) {
  return Item(VW_ITEM_TEXT_LINE_END, kind);
}
// The question whether to go on that follows a line end. It is expected after soft and hard line
// ends alike, while kObjectBreak follows each finished run of text.
const std::string kBreak = Line(SO_BREAK, {VW_BREAK_LINE, 0});
const std::string kObjectBreak = Line(SO_BREAK, {VW_BREAK_OBJECT, 0});
// The characters of plain bytes of the text stream, each set named where it changes: ASCII from
// 33 on as characters of set 0, 1 to 32 as bytes of the text.
Lines Plain(std::string_view bytes) {
  Lines out;
  // 0 stands for no set in force, the state a run begins in, so the first character has its set
  // named before it.
  uint32_t set = 0;
  for (char c : bytes) {
    // Plain char may be signed, and a byte from 128 on would then compare as negative and land in
    // the wrong set.
    const uint8_t b = static_cast<uint8_t>(c);
    // The space, 32, falls on the text side of the limit, so "a b" names a set three times: before
    // the a, before the space and again before the b.
    const uint32_t wanted = b > 32 ? VW_CHARSET_WP6 : VW_CHARSET_WP6_TEXT;
    if (wanted != set) out.push_back(Set(wanted));
    set = wanted;
    out.push_back(Char(b));
  }
  return out;
}

// The lines of a text line's run between its begin (and the text colour after it) and its end.
Lines RunOf(const Wp6Text& text) {
  // Wraps the stream in the smallest drawing that shows it, one text line with one Text Data, and
  // cuts the run out of everything the reader sends. The search takes the first begin and the
  // first end, so a second run in the drawing would go unseen.
  const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
    b.TextLine({}, {{0, 0}}).TextData(text);
  });
  const auto begin = std::find(lines.begin(), lines.end(), Item(VW_ITEM_TEXT_BEGIN));
  const auto end = std::find(lines.begin(), lines.end(), Item(VW_ITEM_TEXT_END));
  EXPECT_TRUE(begin != lines.end() && end != lines.end());
  // A function that returns a value cannot use the ASSERT macros, so the failure is recorded above
  // and this return keeps the iterators below from being used when a marker was not found.
  if (begin == lines.end() || end == lines.end()) return {};
  // Two lines are dropped at the front, the begin marker and the text colour. This counts on the
  // colour following every begin directly, even when the drawing sets no brush.
  return Lines(begin + 2, end);
}

// Text streams and the lines of their runs.
struct RunCase {
  const char* name;
  Wp6Text text;
  Lines expected;
};
// Each stream is read in a drawing of its own, so no set, typeface or size carries over from one
// case to the next and cases can be added or reordered freely.
void ExpectRuns(std::span<const RunCase> cases) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunOf(c.text), c.expected);
  }
}

VwTypeface Face(std::string_view name, uint32_t weight = 400, uint32_t slant = VW_SLANT_UPRIGHT) {
  // The value initialisation matters: the whole structure is compared, so the unused tail of the
  // name and any field not set here must be 0.
  VwTypeface f{};
  f.weight = weight;
  f.slant = slant;
  // The length doubles as the write position and is not checked against the array, so a caller
  // must pass at most VW_TYPEFACE_NAME_MAX characters; the test of long names cuts its string
  // first.
  for (char c : name) f.name[f.name_length++] = static_cast<uint8_t>(c);
  return f;
}

// The lines of the routines and codes given by their prefixes ("38 1108", "90"), in order.
Lines Keep(const Lines& lines, std::initializer_list<std::string_view> prefixes) {
  Lines out;
  for (const std::string& l : lines) {
    for (std::string_view p : prefixes) {
      // A prefix has to end where a number ends. "1" therefore keeps "1 97" but not a line whose
      // routine number merely starts with 1.
      if (l.rfind(p, 0) == 0 && (l.size() == p.size() || l[p.size()] == ' ')) {
        out.push_back(l);
        // One match is enough; going on would add a line twice if two prefixes fitted it.
        break;
      }
    }
  }
  return out;
}

TEST_F(Wpg2Text, TextObjectsSayWhereTheirTextGoes) {
  const Wp6Text hi = Wp6Text().Text("Hi");
  // Builds the begin of a text line object. Type 28 is record 0x1C, the one the too short case
  // below writes by hand. The box fields stay 0, since a line is placed by a point.
  const auto line_object = [](uint32_t flags, uint32_t horizontal, uint32_t vertical,
                              int32_t angle) {
    VwTextObject t{};
    t.record_type = 28;
    t.flags = flags;
    t.x = 100;
    t.y = 200;
    t.horizontal = horizontal;
    t.vertical = vertical;
    t.baseline_angle = angle;
    return Item(VW_ITEM_TEXT_OBJECT_BEGIN, t);
  };
  // A block is placed by its box instead of a point, so x and y stay 0, and its text is expected
  // to start at the top though the record is given no alignment.
  VwTextObject block{};
  block.record_type = 29;
  block.left = 10;
  block.bottom = 20;
  block.right = 300;
  block.top = 400;
  block.vertical = VW_TEXT_TOP;
  // The rotation makes the reader send a matrix ahead of the block. The text lines in the other
  // cases have no transform, so no matrix is expected for them.
  Wpg2Object turned{kWpg2FlagRotate};
  turned.angle = 90;
  struct Case {
    const char* name;
    std::function<void(Wpg2Builder&)> records;
    Lines expected;
  };
  const Case cases[] = {
      {"a text line left on the baseline",
       [&](Wpg2Builder& b) {
         b.TextLine({}, {{100, 200}}).TextData(hi);
       },
       {line_object(0, VW_JUSTIFY_LEFT, VW_TEXT_BASELINE, 0), Item(VW_ITEM_TEXT_OBJECT_END)}},
      {"centred at the x-line, turned by 30 degrees, mirrored both ways",
       [&](Wpg2Builder& b) {
         // After the position come the flags, the alignment across, the alignment up and the
         // angle. The two top bits of 0xC000 become the two mirror flags, and 30 degrees arrive as
         // 16.16 fixed point, 30 * 65536 = 1966080.
         b.TextLine({}, {{100, 200}, 0xC000, 1, 2, 30}).TextData(hi);
       },
       {line_object(VW_TEXT_MIRROR_ALONG | VW_TEXT_MIRROR_OVER, VW_JUSTIFY_CENTRE, VW_TEXT_X_LINE,
                    30 << 16),
        Item(VW_ITEM_TEXT_OBJECT_END)}},
      {"right at the bottom",
       [&](Wpg2Builder& b) {
         b.TextLine({}, {{100, 200}, 0, 2, 4}).TextData(hi);
       },
       {line_object(0, VW_JUSTIFY_RIGHT, VW_TEXT_BOTTOM, 0), Item(VW_ITEM_TEXT_OBJECT_END)}},
      {"alignments the file does not define are left and the baseline",
       [&](Wpg2Builder& b) {
         // 3 and 5 are the first values beyond those the case before uses, 2 for right and 4 for
         // bottom, so this pins the edge of both ranges.
         b.TextLine({}, {{100, 200}, 0, 3, 5}).TextData(hi);
       },
       {line_object(0, VW_JUSTIFY_LEFT, VW_TEXT_BASELINE, 0), Item(VW_ITEM_TEXT_OBJECT_END)}},
      {"a text block in its box, with its matrix before it",
       [&](Wpg2Builder& b) {
         b.TextBlock(turned, {10, 20, 300, 400}).TextData(hi);
       },
       {"matrix", Item(VW_ITEM_TEXT_OBJECT_BEGIN, block), Item(VW_ITEM_TEXT_OBJECT_END)}},
      {"a text line without text data ends at once",
       [&](Wpg2Builder& b) {
         // The last argument is the number of records that belong to the line. With 0 the object
         // must be closed without waiting for a Text Data.
         b.TextLine({}, {{100, 200}}, 0);
       },
       {line_object(0, VW_JUSTIFY_LEFT, VW_TEXT_BASELINE, 0), Item(VW_ITEM_TEXT_OBJECT_END)}},
      {"a text line too short for its fields is not drawn, its text data passed over",
       [&](Wpg2Builder& b) { b.Record(0x1C, Bytes{}.u16(0).u16(0).u16(5), 1).TextData(hi); },
       {}},
      {"text data outside a text object is passed over",
       [&](Wpg2Builder& b) { b.Group({}, kPage, 1).TextData(hi); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = Keep(Wpg2DrawingLines(c.records), {"38 1108", "38 1109", "39 1201"});
    for (std::string& l : lines) {
      // Where the matrix comes is what matters here, not its numbers, so its line is reduced to a
      // word before comparing.
      if (l.rfind("39 1201", 0) == 0) l = "matrix";
    }
    EXPECT_EQ(lines, c.expected);
  }
}

// A run: its begin, the fill's colour, what the text holds, its end, the end of the run; the
// object ends after the last. Each run starts with no set in force, and is an object the host
// may stop after.
TEST_F(Wpg2Text, EachTextDataIsARun) {
  const Lines lines = Wpg2DrawingLines([](Wpg2Builder& b) {
    b.BrushForeColour(0x123456);
    // The 2 makes both Text Data records belong to this one line; the object may therefore end
    // only after the second.
    b.TextLine({}, {{0, 0}}, 2).TextData(Wp6Text().Text("a")).TextData(Wp6Text().Text("b"));
  });
  // Finds the object's begin by its prefix rather than by its whole payload. If there is none,
  // at() throws and the test fails instead of reading past the list.
  const auto begin = std::find(lines.begin(), lines.end(), Keep(lines, {"38 1108"}).at(0));
  // The two runs differ in their last lines: after the first the break comes at once, while after
  // the second the object's end goes out before the break, so a host stopping there has a closed
  // object.
  const Lines expected = {Item(VW_ITEM_TEXT_BEGIN),
                          Line(SO_TEXT_COLOUR, {0, 0x123456}),
                          Set(VW_CHARSET_WP6),
                          Char('a'),
                          Item(VW_ITEM_TEXT_END),
                          Line(SO_SPECIAL, {14}),
                          kObjectBreak,
                          Item(VW_ITEM_TEXT_BEGIN),
                          Line(SO_TEXT_COLOUR, {0, 0x123456}),
                          Set(VW_CHARSET_WP6),
                          Char('b'),
                          Item(VW_ITEM_TEXT_END),
                          Line(SO_SPECIAL, {14}),
                          Item(VW_ITEM_TEXT_OBJECT_END),
                          kObjectBreak};
  EXPECT_EQ(Lines(begin + 1, begin + 1 + static_cast<long>(expected.size())), expected);
}

TEST_F(Wpg2Text, CharactersAndTheirSets) {
  // Traced: A and ~ (126) are above 32 and in set 0, byte 1 and the space are the text's own, so
  // the first case names a set four times. The second case gives its length, 4, because the zero
  // byte would end the string, and splits the literal so that the b is not read as a hex digit of
  // \x7f. In the last case five codes give four characters; those spaces are in set 0, unlike byte
  // 32, so no set is named between them.
  const RunCase cases[] = {
      {"ASCII is set 0, the text's own characters bytes of the text",
       Wp6Text().Text("A\x01~ "),
       {Set(VW_CHARSET_WP6), Char('A'), Set(VW_CHARSET_WP6_TEXT), Char(1), Set(VW_CHARSET_WP6),
        Char('~'), Set(VW_CHARSET_WP6_TEXT), Char(' ')}},
      {"bytes 0 and 127 stand for nothing",
       Wp6Text().Text(std::string_view("a\0\x7f"
                                       "b",
                                       4)),
       Plain("ab")},
      {"extended characters name their set, which stays in force",
       Wp6Text().Extended(1, 23).Extended(1, 24).Text("a").Extended(8, 1).Extended(0, 'b'),
       {Set(VW_CHARSET_WP6 + 1), Char(23), Char(24), Set(VW_CHARSET_WP6), Char('a'),
        Set(VW_CHARSET_WP6 + 8), Char(1), Set(VW_CHARSET_WP6), Char('b')}},
      {"soft and hard spaces and hyphens are set 0's; a soft hyphen inside a line is not drawn",
       Wp6Text().Text("a\x80\x81\x82\x83\x84"),
       {Set(VW_CHARSET_WP6), Char('a'), Char(' '), Char(' '), Char('-'), Char('-')}},
  };
  ExpectRuns(cases);
}

TEST_F(Wpg2Text, AttributesSwitchOnAndOff) {
  // Six codes give four lines: attribute 17 is switched on as reverse, while 18 and 255 have no
  // counterpart and must send nothing, whether switched on or off.
  const Lines lines = RunOf(Wp6Text()
                                .AttributeOn(0)
                                .AttributeOn(12)
                                .AttributeOff(12)
                                .AttributeOn(17)
                                .AttributeOff(18)
                                .AttributeOn(255));
  EXPECT_EQ(lines, (Lines{Switch(VW_CHAR_EXTRA_LARGE, true), Switch(VW_CHAR_BOLD, true),
                          Switch(VW_CHAR_BOLD, false), Switch(VW_CHAR_REVERSE, true)}));
  // Each of the six the WPG 1 protocol names keeps its number.
  const std::pair<uint8_t, uint32_t> wpg1_names[] = {{5, VW_CHAR_SUPERSCRIPT},
                                                     {6, VW_CHAR_SUBSCRIPT},
                                                     {8, VW_CHAR_ITALIC},
                                                     {11, VW_CHAR_DOUBLE_UNDERLINE},
                                                     {14, VW_CHAR_UNDERLINE}};
  for (const auto& [wp, vw] : wpg1_names) {
    EXPECT_EQ(RunOf(Wp6Text().AttributeOn(wp)), Lines{Switch(vw, true)}) << int(wp);
  }
}

TEST_F(Wpg2Text, LineEndsAndAlignmentEnds) {
  // The literal is split where a b or c would otherwise be taken as part of the hex code before
  // it. By code, 0xCF and 0xBC are soft line ends, 0xCC and 0xB9 hard ones, and 0x88 and 0x89 end
  // an alignment, which asks for no break. The b and c follow without a set line: a line end does
  // not reset the set in force.
  EXPECT_EQ(RunOf(Wp6Text().Text("a\xcf"
                                 "b\xcc"
                                 "c\xbc\xb9\x88\x89")),
            (Lines{Set(VW_CHARSET_WP6), Char('a'), LineEnd(VW_LINE_END_SOFT), kBreak, Char('b'),
                   LineEnd(VW_LINE_END_HARD), kBreak, Char('c'), LineEnd(VW_LINE_END_SOFT), kBreak,
                   LineEnd(VW_LINE_END_HARD), kBreak, Item(VW_ITEM_TEXT_ALIGN_END),
                   Item(VW_ITEM_TEXT_ALIGN_END)}));
}

TEST_F(Wpg2Text, TypefacesAndSizes) {
  const auto face = [](const VwTypeface& f) { return Attr(VW_ATTR_TYPEFACE, f); };
  const auto size = [](int32_t w, int32_t h) { return Attr(VW_ATTR_TEXT_SIZE, VwTextSize{w, h}); };
  // A face change with a size sends two lines, the typeface first. In the third case 280 and 320
  // take the place of the general size 300, which is not sent at all. In the last, the reader has
  // to step over the ids 7 and 8 to find 450.
  const RunCase cases[] = {
      {"a face change names the face and sets its size",
       Wp6Text().FontFace(600, "Helve-WP"),
       {face(Face("Helve-WP")), size(600, 600)}},
      {"a face change of size 0 leaves the size",
       Wp6Text().FontFace(0, "Arial"),
       {face(Face("Arial"))}},
      {"a size change with sizes across and up",
       Wp6Text().FontSize(300, 280, 320),
       {size(280, 320)}},
      {"a size change without them", Wp6Text().FontSize(300), {size(300, 300)}},
      {"prefix ids before the non-deletable data are passed over",
       Wp6Text().Function(0xD4, 0x1B, Bytes{}.u16(450), {}, std::vector<uint16_t>{7, 8}),
       {size(450, 450)}},
  };
  ExpectRuns(cases);
}

// Weight and slant from the words of the attribute description, or failing those of the name;
// the name is sent as written.
TEST_F(Wpg2Text, WeightAndSlantByTheirWords) {
  struct Case {
    const char* name;
    const char* attributes;
    uint32_t weight;
    uint32_t slant;
  };
  // The description decides as soon as it holds a style word: "Arial Bold" with "Regular" is 400,
  // not 700. Case makes no difference, as SEMIBOLD gives 600. With an empty description the name's
  // own words count, so "Helvetica Black Oblique" is 900 and oblique.
  const Case cases[] = {
      {"Helvetica", "", 400, VW_SLANT_UPRIGHT},
      {"Helvetica", "Bold Italic", 700, VW_SLANT_ITALIC},
      {"Helvetica", "SEMIBOLD", 600, VW_SLANT_UPRIGHT},
      {"Helvetica Black Oblique", "", 900, VW_SLANT_OBLIQUE},
      {"Arial Bold", "Regular", 400, VW_SLANT_UPRIGHT},
      {"Boldface", "Light", 300, VW_SLANT_UPRIGHT},  // a word is a style word only whole
      {"Boldface", "", 400, VW_SLANT_UPRIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.attributes);
    // Size 0 keeps a size line out of the run, which leaves the typeface as its single line.
    EXPECT_EQ(RunOf(Wp6Text().FontFace(0, c.name, c.attributes)),
              Lines{Attr(VW_ATTR_TYPEFACE, Face(c.name, c.weight, c.slant))});
  }
  // A name longer than the payload holds is cut.
  const std::string long_name(VW_TYPEFACE_NAME_MAX + 10, 'x');
  // The expected name is cut before Face sees it, since Face writes as many characters as it is
  // given.
  EXPECT_EQ(RunOf(Wp6Text().FontFace(0, long_name)),
            Lines{Attr(VW_ATTR_TYPEFACE, Face(long_name.substr(0, VW_TYPEFACE_NAME_MAX)))});
}

TEST_F(Wpg2Text, FontSettingsSetTheDefault) {
  // The record has to work in either class, as a client record and as a page record.
  for (uint8_t record_class : {kWpg2ClassClient, kWpg2ClassPage}) {
    SCOPED_TRACE(int(record_class));
    Wpg2Builder b;
    b.Start(kPage, 1).FontSettings(0, 480, "Courier", "Italic", record_class).End();
    EXPECT_EQ(Keep(Wpg2Lines(b), {"39 1207", "39 1208"}),
              (Lines{Attr(VW_ATTR_TYPEFACE, Face("Courier", 400, VW_SLANT_ITALIC)),
                     Attr(VW_ATTR_TEXT_SIZE, VwTextSize{480, 480})}));
  }
  // A record that claims more than the input holds, its strings never ended, ends with the
  // input.
  Wpg2Builder cut;
  // The body is 32 bytes, 4 of fields, 22 of filling, 2 holding 0xFFFF and two 16-bit characters,
  // while its record claims 0x7000, which is 28672. The name must come out as "Ab", made of the
  // characters that are there, with nothing read beyond them.
  Bytes body;
  body.u16(0).u16(0).fill(22, 0).u16(0xFFFF).u16('A').u16('b');
  cut.Start(kPage, 1).RecordWithLength(0x22, 0x7000, body);
  EXPECT_EQ(Keep(Wpg2Lines(cut), {"39 1207"}), Lines{Attr(VW_ATTR_TYPEFACE, Face("Ab"))});
}

TEST_F(Wpg2Text, ParagraphsTabsAndAdvances) {
  const auto tab = [](uint32_t type, uint32_t flags, int32_t position, uint32_t align) {
    return Item(VW_ITEM_TEXT_TAB, VwTextTab{type, flags, position, align, 0, 0});
  };
  // Worked values: spacing 1.5 is 1.5 * 65536 = 0x18000. The first argument of an underline mode
  // picks tabs or spaces, the second turns it on or off. Tab 0x11 is a left tab with flag 1, 0xD0
  // a decimal tab without flags whose alignment character 0x2E is the full stop. Inside the
  // overstrike the bold code is skipped, and the bytes 0xF0, 7, 1, 0xF0 are character 7 of set 1:
  // the code comes before the set.
  const RunCase cases[] = {
      {"justifications, one the file does not define taken as left",
       Wp6Text().Justification(1).Justification(4).Justification(9),
       {Attr(VW_ATTR_TEXT_JUSTIFICATION, uint32_t{VW_JUSTIFY_FULL}),
        Attr(VW_ATTR_TEXT_JUSTIFICATION, uint32_t{VW_JUSTIFY_FULL_ALL_LINES}),
        Attr(VW_ATTR_TEXT_JUSTIFICATION, uint32_t{VW_JUSTIFY_LEFT})}},
      {"line spacing in 16.16",
       Wp6Text().LineSpacing(1.5),
       {Attr(VW_ATTR_TEXT_LINE_SPACING, int32_t{0x18000})}},
      {"underline modes",
       Wp6Text().UnderlineMode(false, false).UnderlineMode(true, true),
       {Line(SO_CHAR_ATTR, {VW_CHAR_ATTR_UNDERLINE_SPACES, 0, 0, 0}),
        Line(SO_CHAR_ATTR, {VW_CHAR_ATTR_UNDERLINE_TABS, 1, 0, 0})}},
      {"tabs: the type and flags of the subfunction, the position and characters",
       Wp6Text().Tab(0x11, 2400).Tab(0xD0, 3600, 0x2E).Tab(0x00, 0),
       {tab(VW_TAB_LEFT, 1, 2400, 0), tab(VW_TAB_DECIMAL, 0, 3600, 0x2E),
        tab(VW_TAB_BACK, 0, 0, 0)}},
      {"advances across and down, relative and absolute",
       Wp6Text().Advance(false, true, -120).Advance(true, false, 2400),
       {Item(VW_ITEM_TEXT_ADVANCE, VwTextAdvance{0, 1, -120}),
        Item(VW_ITEM_TEXT_ADVANCE, VwTextAdvance{1, 0, 2400})}},
      {"overstrike: its characters, other functions in it passed over",
       Wp6Text().Overstrike(
           Bytes{}.text("e").raw(Wp6Text().AttributeOn(12).bytes()).u8(0xF0).u8(7).u8(1).u8(0xF0)),
       {Item(VW_ITEM_OVERSTRIKE_BEGIN), Set(VW_CHARSET_WP6), Char('e'), Set(VW_CHARSET_WP6 + 1),
        Char(7), Item(VW_ITEM_OVERSTRIKE_END)}},
      {"functions that change nothing drawn, and fields too short, send nothing",
       Wp6Text()
           .Function(0xD4, 0x18, Bytes{}.u16(3))
           .Function(0xD0, 0x04, Bytes{})
           .Function(0xEF, 0x00, Bytes{})
           .Function(0xD3, 0x01, Bytes{}.u16(1))
           .Function(0xD4, 0x04, Bytes{}.u8(1))
           .Fixed(0xF8, Bytes{1, 2})
           .Fixed(0xF1, Bytes{1, 2, 3}),
       {}},
  };
  // The empty expectation of the last case proves more than silence: those functions are framed
  // whole, so they must be passed over in one piece. Were one of them read byte by byte, its data
  // would turn up as characters.
  ExpectRuns(cases);
}

// What a function that is not whole becomes: its first byte is passed over and the bytes after
// it are read as text; nothing past the record is read.
TEST_F(Wpg2Text, FunctionsThatAreNotWholePassOverTheirFirstByte) {
  struct Case {
    const char* name;
    Bytes stream;
    Lines expected;
  };
  // Traced for the function of length 7: its seventh byte is 0, not 0xD4, so 0xD4 alone is
  // dropped. Reading goes on at 0x1B and 7, the four zeros stand for nothing, and q ends the text.
  // In the case that is too long the length's low byte, 0x40, comes out as the character @, and
  // its high byte, 0, vanishes.
  const Case cases[] = {
      {"an extended character whose last byte is not its code", Bytes{0xF0, 'a', 1, 'b'},
       Plain("a\x01"
             "b")},
      {"an attribute code cut by the record's end", Bytes{'x', 0xF2, 12}, Plain("x\x0c")},
      {"a variable function whose last byte is not its code", Bytes{0xD4, 0x1B, 7, 0, 0, 0, 0, 'q'},
       Plain("\x1b\x07q")},
      {"a variable function shorter than its framing", Bytes{0xD4, 0x1B, 3, 0, 'z'},
       Plain("\x1b\x03z")},
      {"a variable function longer than the record", Bytes{0xD3, 0x05, 0x40, 0, 'k'},
       Plain("\x05@k")},
      {"a code of no length", Bytes{0xFF, 'y'}, Plain("y")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wp6Text t;
    // The streams go in as raw bytes because the builder's other calls add the framing that these
    // cases need to be broken.
    for (uint8_t byte : c.stream.span()) t.Byte(byte);
    EXPECT_EQ(RunOf(t), c.expected);
  }
  // A run claiming more than the input holds ends with the input.
  Wpg2Builder b;
  // The record claims 1000 bytes and has 2. Both characters are sent and the run is still closed,
  // so a host never sees a begin without its end.
  b.Start(kPage).TextLine({}, {{0, 0}}).RecordWithLength(0x0F, 1000, Bytes{}.text("ab"));
  EXPECT_EQ(Keep(Wpg2Lines(b), {"1", "38 1025"}),
            (Lines{Char('a'), Char('b'), Item(VW_ITEM_TEXT_END)}));
}

// The pen and brush codes a text holds are read as their records are; the fill's colour goes
// with every brush change, and the text object restores what was in force when it ends.
TEST_F(Wpg2Text, PenAndBrushCodesLastToTheObjectsEnd) {
  // The pen as it must arrive when a test sets just its colour or size: white behind, bevelled
  // joins, and the height equal to the width.
  const auto pen = [](uint32_t fore, int32_t width) {
    VwPenDetail p{};
    p.fore = fore;
    p.back = VW_COLOUR_WHITE;
    p.join = VW_JOIN_BEVEL;
    p.width = p.height = width;
    return Attr(VW_ATTR_PEN_DETAIL, p);
  };
  const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
    b.PenForeColour(0x0000FF).BrushForeColour(0x00FF00);
    Wp6Text t;
    t.Rendition(12, Bytes{}.u32(0x112233)).Rendition(18, Bytes{}.u16(12).u16(12));
    // The second code here has 2 bytes where a colour needs 4. It must leave the pen alone, so no
    // pen line is expected for it.
    t.Rendition(22, Bytes{}.u8(0).u32(0x445566)).Rendition(12, Bytes{}.u16(1));  // too short
    b.TextLine({}, {{0, 0}}).TextData(t);
    b.TextLine({}, {{0, 0}}).TextData(Wp6Text().Text("x"));  // nothing to restore
  });
  // The first object ends with the pen 0x112233, 12 wide, and the old pen 0x0000FF comes back just
  // after its end and before the second begins. The second changes nothing, so no pen follows it.
  // Its text colour is 0x00FF00 again, which shows that the brush was restored too. The begin is
  // 44 bytes, eleven words, of which word 0, the type 28, and word 9 are not 0.
  EXPECT_EQ(Keep(lines, {"39 1202", "88", "38 1108", "38 1109"}),
            (Lines{pen(0x0000FF, 0), "38 1108 44 {0:28,9:3}", Line(SO_TEXT_COLOUR, {0, 0x00FF00}),
                   pen(0x112233, 0), pen(0x112233, 12), Line(SO_TEXT_COLOUR, {0, 0x445566}),
                   Item(VW_ITEM_TEXT_OBJECT_END), pen(0x0000FF, 0), "38 1108 44 {0:28,9:3}",
                   Line(SO_TEXT_COLOUR, {0, 0x00FF00}), Item(VW_ITEM_TEXT_OBJECT_END)}));
}

TEST_F(Wpg2Text, TextPathsFollowTheirShapes) {
  const auto path = [](uint32_t flags, uint32_t vertical, uint32_t justification,
                       uint32_t position) {
    return Item(VW_ITEM_TEXT_PATH_BEGIN, VwTextPath{flags, vertical, justification, position});
  };
  struct Flags {
    uint16_t file;
    std::string begin;
  };
  // The low three bits give the vertical alignment: 0 is the top, 2 the x-line, 3 the baseline,
  // and 7 is taken as the baseline too. The bits 0x18 give the justification: 0 left, 0x08 centre,
  // 0x10 right, 0x18 full. So 0x0018 | 0x0007 is full on the baseline.
  const Flags flags[] = {
      {0x0003, path(0, VW_TEXT_BASELINE, VW_JUSTIFY_LEFT, 100)},
      {0x0008 | 0x0002, path(0, VW_TEXT_X_LINE, VW_JUSTIFY_CENTRE, 100)},
      {0x0018 | 0x0007, path(0, VW_TEXT_BASELINE, VW_JUSTIFY_FULL, 100)},
      {0x8000 | 0x4000 | 0x0200 | 0x0100 | 0x0010,
       path(VW_TEXT_PATH_DISPLAY | VW_TEXT_PATH_WRAP | VW_TEXT_PATH_MIRROR_OVER |
                VW_TEXT_PATH_MIRROR_ALONG,
            VW_TEXT_TOP, VW_JUSTIFY_RIGHT, 100)},
  };
  for (const Flags& f : flags) {
    SCOPED_TRACE(f.file);
    const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) { b.TextPath({}, f.file, 100, 0); });
    // The path has no children here, so its end must come even though no shape or text was met.
    EXPECT_EQ(Keep(lines, {"38 1110", "38 1111"}), (Lines{f.begin, Item(VW_ITEM_TEXT_PATH_END)}));
  }
  // The shapes are the path's sub-paths, with its pen among them; a group inside is passed
  // over; the container follows the path; the pen in force before comes back.
  const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
    b.PenForeColour(0x0000FF);
    // The 5 counts the pen, this polyline, the group, the arc and the text line. The polyline in
    // the group is counted by the group, and the last polyline lies beyond the path.
    b.TextPath({}, 0x8000, 0, 5).PenForeColour(0xFF0000).Polyline({kWpg2FlagFrame}, kLine);
    b.Group({}, kPage, 1).Polyline({kWpg2FlagFrame}, kLine);
    b.Arc({}, {0, 0}, {5, 5}, {5, 0}, {5, 0});
    b.TextLine({}, {{0, 0}}).TextData(Wp6Text().Text("a"));
    b.Polyline({kWpg2FlagFrame}, kLine);  // after the path: a figure again
  });
  const Lines outline = Keep(lines, {"38 1100", "38 1102", "38 1104", "38 1105", "38 1108",
                                     "38 1109", "38 1110", "38 1111", "39 1202"});
  // The eleven lines are the first pen, the path's begin, its pen, the polyline, the arc, the
  // text's begin and end, the path's end, the pen brought back, and the last figure with its
  // sub-path. Had the group's polyline been sent, there would be twelve.
  ASSERT_EQ(outline.size(), 11u) << ::testing::PrintToString(outline);
  EXPECT_EQ(outline[1], path(VW_TEXT_PATH_DISPLAY, VW_TEXT_TOP, VW_JUSTIFY_LEFT, 0));
  EXPECT_TRUE(outline[2].rfind("39 1202 36 {0:16711680,", 0) == 0) << outline[2];
  EXPECT_TRUE(outline[3].rfind("38 1102", 0) == 0) << outline[3];
  EXPECT_TRUE(outline[4].rfind("38 1104", 0) == 0) << outline[4];
  EXPECT_EQ(outline[5], "38 1108 44 {0:28,1:" + std::to_string(VW_TEXT_IN_PATH) + ",9:3}");
  EXPECT_EQ(outline[6], Item(VW_ITEM_TEXT_OBJECT_END));
  EXPECT_EQ(outline[7], Item(VW_ITEM_TEXT_PATH_END));
  EXPECT_TRUE(outline[8].rfind("39 1202 36 {0:255,", 0) == 0) << outline[8];
  // Figure begins are among the lines kept, and this is the first one: the shapes inside the path
  // went out as bare sub-paths.
  EXPECT_TRUE(outline[9].rfind("38 1100", 0) == 0) << outline[9];
}

// The corpus's WPG 2 file with text: a centred text line of "City.gif" in Helve-WP, set at 12
// and then 6 points, its colours and pen from the text's own codes.
TEST_F(Wpg2Text, TheCorpusTextLine) {
  const char* dir = std::getenv("WPG_CORPUS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  // Binary mode keeps the platform from translating line ends, which would shift every record
  // after the first one changed.
  std::ifstream in(std::filesystem::path(dir) / "imagemagick-input-v2.wpg", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in), {}};
  const Lines lines = Wpg2Lines(input, VW_ID_WPG2_FILE);
  VwTextObject t{};
  t.record_type = 28;
  t.x = 249;
  t.y = 155;
  t.horizontal = VW_JUSTIFY_CENTRE;
  t.vertical = VW_TEXT_BASELINE;
  // 600 for 12 points and 300 for 6 make 50 units to the point. Each face change sends its own
  // size, 600, and a separate size code then lowers it to 300; the file does this twice before the
  // first character.
  Lines expected = {Item(VW_ITEM_TEXT_OBJECT_BEGIN, t),
                    Attr(VW_ATTR_TYPEFACE, Face("Helve-WP")),
                    Attr(VW_ATTR_TEXT_SIZE, VwTextSize{600, 600}),
                    Attr(VW_ATTR_TEXT_SIZE, VwTextSize{300, 300}),
                    Attr(VW_ATTR_TYPEFACE, Face("Helve-WP")),
                    Attr(VW_ATTR_TEXT_SIZE, VwTextSize{600, 600}),
                    Attr(VW_ATTR_TEXT_SIZE, VwTextSize{300, 300})};
  const Lines text = Plain("City.gif");
  expected.insert(expected.end(), text.begin(), text.end());
  expected.push_back(Item(VW_ITEM_TEXT_OBJECT_END));
  // The filter leaves the colour and pen lines out, so this test does not check them. Kept lines
  // stay in the order they were read, whatever the order of the prefixes.
  EXPECT_EQ(Keep(lines, {"38 1108", "39 1207", "39 1208", "90", "1", "38 1109"}), expected);
}

}  // namespace
}  // namespace wpgtest
