// Record framing of WPG 2 drawings: the three forms of the count fields, records of unknown
// types passed over with what extends them, the next record read where the current one ends
// whatever its handler read, and logical records nested by their extension counts up to the
// depth limit, past which they are passed over without recursion.
#include <functional>

#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using wpgkit::LengthForm;

class Wpg2Framing : public HostTest {};

constexpr uint16_t kFramed = wpgkit::kWpg2FlagFrame;
const Point kLine[] = {{1, 2}, {3, 4}};

// The body of a Polyline record of kLine, without a matrix.
Bytes LineBody() {
  return Bytes{}.u16(kFramed).u16(2).i16(1).i16(2).i16(3).i16(4);
}

// The figure a framed polyline of kLine gives.
Lines LineFigure() {
  const VwPoint points[] = {{1, 2}, {3, 4}};
  return {Item(VW_ITEM_FIGURE_BEGIN, VwFigure{VW_RENDER_FRAME, 0x15}),
          Item(VW_ITEM_SUBPATH_BEGIN, VwSubpath{VW_SUBPATH_LINES, 2, 0}),
          ItemLine(VW_ITEM_PATH_POINTS, points, sizeof points),
          Item(VW_ITEM_PATH_END),
          Item(VW_ITEM_FIGURE_END),
          "5 10 0"};
}

Lines Figures(const Lines& lines) {
  return Only(lines, "38 1100");
}

TEST_F(Wpg2Framing, CountFieldsOfEveryFormGiveTheSameRecord) {
  for (LengthForm form : {LengthForm::kByte, LengthForm::kWord, LengthForm::kLong}) {
    SCOPED_TRACE(static_cast<int>(form));
    const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
      b.RecordWithLength(0x15, static_cast<uint32_t>(LineBody().size()), LineBody(), 0,
                         wpgkit::kWpg2ClassClient, form);
    });
    Lines expected = LineFigure();
    expected.push_back("5 2 0");
    EXPECT_EQ(lines, expected);
  }
}

// Each case draws kLine once after what it puts before it; what the records before it claim or
// hold must not change where the line's record is read.
TEST_F(Wpg2Framing, TheNextRecordStartsWhereTheCurrentOneEnds) {
  struct Case {
    const char* name;
    std::function<void(Wpg2Builder&)> before;
    size_t figures = 1;  // with the line's
  };
  const Case cases[] = {
      {"an unknown type", [](Wpg2Builder& b) { b.Record(0x77, Bytes{}.fill(9, 0x15)); }},
      {"an unknown type with extensions, passed over with them",
       [](Wpg2Builder& b) {
         b.Record(0x77, Bytes{}, 2).Record(0x15, LineBody()).Record(0x79, Bytes{}.u8(1), 1);
         b.Record(0x15, LineBody());
       },
       1},
      {"a record without drawing effect and what extends it",
       [](Wpg2Builder& b) { b.Record(0x05, Bytes{}.fill(14, 0), 1).Record(0x36, LineBody()); }},
      {"a polyline with bytes after its points",
       [](Wpg2Builder& b) { b.Record(0x15, Bytes{}.u16(0).u16(1).u32(0).fill(11, 0x15)); }, 2},
      {"a rectangle shorter than its fields",
       [](Wpg2Builder& b) { b.Record(0x18, Bytes{}.u16(kFramed).u16(0)); }},
      {"a text record with its text data",
       [](Wpg2Builder& b) {
         const wpgkit::Wp6Text text = wpgkit::Wp6Text().Text("ab");
         b.TextLine({}, {{0, 0}}).TextData(text);
       }},
      {"an End WPG inside a group", [](Wpg2Builder& b) { b.Group({}, kPage, 1).End(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
      c.before(b);
      b.Polyline({kFramed}, kLine);
    });
    ASSERT_GE(lines.size(), LineFigure().size() + 1);
    const Lines tail(lines.end() - static_cast<ptrdiff_t>(LineFigure().size() + 1),
                     lines.end() - 1);
    EXPECT_EQ(tail, LineFigure());
    EXPECT_EQ(Figures(lines).size(), c.figures);
  }
}

TEST_F(Wpg2Framing, APointCountLargerThanTheRecordIsCut) {
  const Lines lines = Wpg2DrawingLines([](Wpg2Builder& b) {
    b.Record(0x15, Bytes{}.u16(kFramed).u16(1000).i16(1).i16(2).i16(3).i16(4).u8(9));
  });
  EXPECT_EQ(Only(lines, "38 1102"),
            Lines{Item(VW_ITEM_SUBPATH_BEGIN, VwSubpath{VW_SUBPATH_LINES, 2, 0})});
}

// Groups nest by their extension counts: an object after a group's last record is outside it.
TEST_F(Wpg2Framing, ExtensionCountsCloseTheirLevels) {
  const Lines lines = Wpg2DrawingLines([](Wpg2Builder& b) {
    b.Group({}, kPage, 2).Polyline({kFramed}, kLine);
    b.Group({}, kPage, 1).Polyline({kFramed}, kLine);  // the outer group's second record
    b.Polyline({kFramed}, kLine);
  });
  const Lines kinds = [&] {
    Lines k;
    for (const std::string& l : lines) {
      if (l.rfind("38 1105", 0) == 0) k.push_back("(");
      if (l.rfind("38 1106", 0) == 0) k.push_back(")");
      if (l.rfind("38 1100", 0) == 0) k.push_back("line");
    }
    return k;
  }();
  EXPECT_EQ(kinds, (Lines{"(", "line", "(", "line", ")", ")", "line"}));
}

// Records nest at most VW_WPG2_MAX_DEPTH deep; a record that would open a deeper level is
// passed over with all its extensions, the host told once, and the drawing goes on after it.
TEST_F(Wpg2Framing, NestingDeeperThanTheLimitIsPassedOver) {
  for (uint32_t depth : {kWpg2MaxDepth, kWpg2MaxDepth + 1, kWpg2MaxDepth + 40}) {
    SCOPED_TRACE(depth);
    const Lines lines = Wpg2DrawingLines([&](Wpg2Builder& b) {
      for (uint32_t d = 0; d < depth; ++d) b.Group({}, kPage, 1);
      b.Polyline({kFramed}, kLine);
      b.Polyline({kFramed}, kLine);  // after all the groups
    });
    // Start WPG has no extensions, so its level does not count.
    const bool too_deep = depth > kWpg2MaxDepth;
    EXPECT_EQ(Only(lines, "38 1105").size(), std::min(depth, kWpg2MaxDepth));
    EXPECT_EQ(Only(lines, "38 1106").size(), std::min(depth, kWpg2MaxDepth));
    EXPECT_EQ(Figures(lines).size(), too_deep ? 1u : 2u);
    const Lines notes = Only(lines, "38 1107");
    if (too_deep) {
      EXPECT_EQ(notes, Lines{Item(VW_ITEM_NOT_DRAWN,
                                  VwNotDrawn{VW_NOT_DRAWN_TOO_DEEP, 0x20, kWpg2MaxDepth})});
    } else {
      EXPECT_TRUE(notes.empty());
    }
  }
}

// A count larger than what follows: the level stays open to the end of the input, and the
// group still ends.
TEST_F(Wpg2Framing, AnExtensionCountPastTheInputEndsWithIt) {
  Wpg2Builder b;
  b.Start(kPage).Group({}, kPage, 0x7FFFFFFF).Group({}, kPage, 5).Polyline({kFramed}, kLine);
  const Lines lines = Wpg2Lines(b);
  EXPECT_EQ(Only(lines, "38 1105").size(), 2u);
  EXPECT_EQ(Only(lines, "38 1106").size(), 2u);
  EXPECT_EQ(lines.back(), "5 2 0");
}

}  // namespace
}  // namespace wpgtest
