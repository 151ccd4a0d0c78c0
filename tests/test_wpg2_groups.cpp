// Groups of WPG 2 drawings and the records that hold others like them: groups with their matrix
// and extent, nested, restoring the pen and brush when they keep their attribute changes to
// themselves; charts drawn by the group they hold for rendering; envelopes drawn undistorted;
// text records, which hold no figure of their own (test_wpg2_text.cpp reads them).
#include <functional>

#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using namespace wpgkit;  // the flag names

class Wpg2Groups : public HostTest {};

const Point kLine[] = {{1, 2}, {3, 4}};
constexpr Wpg2Rect kBox{10, 20, 30, 40};

// The lines that say what holds what: group begins and ends, figure begins, notices, matrices
// and pen details, as short words.
Lines Outline(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.rfind("38 1105 ", 0) == 0) out.push_back("group " + l.substr(11));
    if (l.rfind("38 1106", 0) == 0) out.push_back("end");
    if (l.rfind("38 1100", 0) == 0) out.push_back("figure");
    if (l.rfind("38 1107 ", 0) == 0) out.push_back("note " + l.substr(11));
    if (l.rfind("39 1201 ", 0) == 0) out.push_back("matrix");
    if (l.rfind("39 1202 ", 0) == 0) out.push_back("pen " + l.substr(11));
  }
  return out;
}

std::string GroupOf(uint32_t type, const Wpg2Rect& r = kBox) {
  const VwGroup g{int32_t(r.left), int32_t(r.bottom), int32_t(r.right), int32_t(r.top), type};
  return "group " + FormatPayload(&g, sizeof g);
}

std::string Note(uint32_t reason, uint32_t type, uint32_t detail = 0) {
  const VwNotDrawn n{reason, type, detail};
  return "note " + FormatPayload(&n, sizeof n);
}

std::string Pen(uint32_t fore) {
  VwPenDetail pen{};
  pen.fore = fore;
  pen.back = VW_COLOUR_WHITE;
  pen.join = VW_JOIN_BEVEL;
  return "pen " + FormatPayload(&pen, sizeof pen);
}

TEST_F(Wpg2Groups, GroupsNestAndCarryTheirMatrix) {
  Wpg2Object moved{kWpg2FlagTranslate};
  moved.tx = 100;
  const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
    b.Group(moved, kBox, 2).Polyline({kWpg2FlagFrame}, kLine);
    b.Group({}, kBox, 1).Polyline({kWpg2FlagFrame}, kLine);
    b.Group({}, kBox, 0);  // a group of nothing ends at once
  });
  EXPECT_EQ(Outline(lines), (Lines{"matrix", GroupOf(32), "figure", GroupOf(32), "figure", "end",
                                   "end", GroupOf(32), "end"}));
  VwMatrix m{};
  m.flags = VW_MATRIX_TRANSLATE;
  m.sx = m.sy = VW_FIXED_ONE;
  m.tx_integer = 100;
  EXPECT_EQ(Only(lines, "39 1201"), Lines{Attr(VW_ATTR_OBJECT_MATRIX, m)});
}

// A group of local state restores the pen and brush it started with when it ends, and reports
// them; one without the flag leaves its changes in force.
TEST_F(Wpg2Groups, LocalStateRestoresThePenAndBrush) {
  for (bool local : {true, false}) {
    SCOPED_TRACE(local);
    const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
      b.PenForeColour(0x0000FF);
      b.Group({uint16_t(local ? kWpg2FlagLocalState : 0)}, kBox, 2).PenForeColour(0x00FF00);
      b.Group({kWpg2FlagLocalState}, kBox, 1).PenForeColour(0xFF0000);
      b.Polyline({kWpg2FlagFrame}, kLine);
    });
    Lines expected = {Pen(0x0000FF), GroupOf(32), Pen(0x00FF00), GroupOf(32),
                      Pen(0xFF0000), "end",       Pen(0x00FF00), "end"};
    if (local) expected.push_back(Pen(0x0000FF));
    expected.push_back("figure");
    EXPECT_EQ(Outline(lines), expected);
  }
}

TEST_F(Wpg2Groups, ChartsEnvelopesAndText) {
  const wpgkit::Wp6Text text = wpgkit::Wp6Text().Text("Hi");
  struct Case {
    const char* name;
    std::function<void(Wpg2Builder&)> records;
    Lines outline;
  };
  const Case cases[] = {
      {"a chart: style and data passed over, its group drawn",
       [&](Wpg2Builder& b) {
         b.Chart({}, kBox, 3).Record(0x10, Bytes{}.fill(20, 0x15)).Record(0x11, Bytes{}.u8(2));
         b.Group({}, kBox, 1).Polyline({kWpg2FlagFrame}, kLine);
       },
       {GroupOf(31), GroupOf(32), "figure", "end", "end"}},
      {"an envelope: its objects undistorted",
       [&](Wpg2Builder& b) { b.Envelope(3, kBox, 1).Polyline({kWpg2FlagFrame}, kLine); },
       {Note(VW_DRAWN_UNDISTORTED, 59), GroupOf(59), "figure", "end"}},
      {"a text line with its text data",
       [&](Wpg2Builder& b) {
         b.TextLine({}, {{5, 5}}).TextData(text);
       },
       {}},
      {"a text block",
       [&](Wpg2Builder& b) { b.Record(0x1D, Bytes{}.u16(0).fill(8, 0), 1).TextData(text); },
       {}},
      {"a text path: its shapes are its path, not figures",
       [&](Wpg2Builder& b) {
         b.Record(0x1E, Bytes{}.u16(0).u16(0).u16(0), 2).Polyline({kWpg2FlagFrame}, kLine);
         b.TextLine({}, {{5, 5}}).TextData(text);
       },
       {}},
      {"page-class records among the objects",
       [&](Wpg2Builder& b) {
         b.BrushForeColour(0x123456, false, kWpg2ClassPage);
         b.Record(0x20, Bytes{}.u16(0).fill(8, 0), 1, kWpg2ClassPage);
         b.Polyline({kWpg2FlagFrame}, kLine);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
      c.records(b);
      b.Polyline({kWpg2FlagFrame}, kLine);  // after what the case holds
    });
    Lines expected = c.outline;
    expected.push_back("figure");
    EXPECT_EQ(Outline(lines), expected);
  }
}

}  // namespace
}  // namespace wpgtest
