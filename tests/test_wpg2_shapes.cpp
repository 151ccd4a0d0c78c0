// Shapes of WPG 2 drawings as figures: polylines in batches of points, polysplines as their
// control points, polycurves as Bezier segments (closed ones with their closing curve),
// rectangles with corner radii, arcs open, chorded, wedged and whole, in both precisions, and
// compound polygons of several sub-paths under their own rendition and winding rule.
#include <functional>

#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using namespace wpgkit;  // the flag names

class Wpg2Shapes : public HostTest {};

constexpr uint16_t kFrame = kWpg2FlagFrame;

// The lines of the reads without the end report.
Lines Drawing(const std::function<void(Wpg2Builder&)>& records, uint8_t precision = 0) {
  Lines lines = Wpg2DrawingLines(records, precision);
  EXPECT_EQ(lines.back(), "5 2 0");
  lines.pop_back();
  return lines;
}

std::string Points(std::initializer_list<VwPoint> points) {
  const std::vector<VwPoint> v(points);
  return ItemLine(VW_ITEM_PATH_POINTS, v.data(), v.size() * sizeof(VwPoint));
}

Lines Figure(uint32_t rendition, uint32_t type, const Lines& inside) {
  Lines l{Item(VW_ITEM_FIGURE_BEGIN, VwFigure{rendition, type})};
  l.insert(l.end(), inside.begin(), inside.end());
  l.push_back(Item(VW_ITEM_FIGURE_END));
  l.push_back("5 10 0");
  return l;
}

Lines Subpath(uint32_t kind, uint32_t flags, std::initializer_list<VwPoint> points) {
  return {Item(VW_ITEM_SUBPATH_BEGIN, VwSubpath{kind, uint32_t(points.size()), flags}),
          Points(points), Item(VW_ITEM_PATH_END)};
}

struct Case {
  const char* name;
  std::function<void(Wpg2Builder&)> records;
  Lines expected;
};

TEST_F(Wpg2Shapes, EachShapeIsAFigure) {
  const Point three[] = {{0, 0}, {100, -50}, {200, 0}};
  const Wpg2Node nodes[] = {{{-1, -1}, {0, 0}, {10, 0}}, {{20, 10}, {30, 30}, {40, 50}}};
  const std::vector<Case> cases = {
      {"a polyline", [&](Wpg2Builder& b) { b.Polyline({kFrame}, three); },
       Figure(VW_RENDER_FRAME, 21, Subpath(VW_SUBPATH_LINES, 0, {{0, 0}, {100, -50}, {200, 0}}))},
      {"a filled polygon",
       [&](Wpg2Builder& b) { b.Polyline({kWpg2FlagFill | kWpg2FlagClose}, three); },
       Figure(VW_RENDER_FILL, 21,
              Subpath(VW_SUBPATH_LINES, VW_SUBPATH_CLOSED, {{0, 0}, {100, -50}, {200, 0}}))},
      {"a polyspline: its control points", [&](Wpg2Builder& b) { b.Polyspline({kFrame}, three); },
       Figure(VW_RENDER_FRAME, 22, Subpath(VW_SUBPATH_BSPLINE, 0, {{0, 0}, {100, -50}, {200, 0}}))},
      {"an open polycurve: anchor, then two controls and an anchor per segment",
       [&](Wpg2Builder& b) { b.Polycurve({kFrame}, nodes); },
       Figure(VW_RENDER_FRAME, 23,
              Subpath(VW_SUBPATH_BEZIER, 0, {{0, 0}, {10, 0}, {20, 10}, {30, 30}}))},
      {"a closed polycurve closes with a curve",
       [&](Wpg2Builder& b) { b.Polycurve({kFrame | kWpg2FlagClose}, nodes); },
       Figure(VW_RENDER_FRAME, 23,
              Subpath(VW_SUBPATH_BEZIER, VW_SUBPATH_CLOSED,
                      {{0, 0}, {10, 0}, {20, 10}, {30, 30}, {40, 50}, {-1, -1}, {0, 0}}))},
      {"a rectangle with corner radii",
       [&](Wpg2Builder& b) {
         b.Rectangle({kFrame | kWpg2FlagClockwise}, {10, 20, 110, 220}, 5, -1);
       },
       Figure(
           VW_RENDER_FRAME, 24,
           {Item(VW_ITEM_ROUND_RECT, VwRoundRect{10, 20, 110, 220, 5, -1, VW_SUBPATH_CLOCKWISE})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Drawing(c.records), c.expected);
  }
}

// Closure: the arc flags choose chord or wedge only for a closed arc; equal offsets make the
// whole ellipse.
TEST_F(Wpg2Shapes, ArcsOpenChordWedgeAndWhole) {
  struct ArcCase {
    const char* name;
    uint16_t flags;
    Point end;
    uint16_t arc_flags;
    uint32_t closure;
  };
  const ArcCase cases[] = {
      {"open", kFrame, {0, 30}, 1, VW_ARC_OPEN},
      {"open, filled: the host fills by the chord", kWpg2FlagFill, {0, 30}, 0, VW_ARC_OPEN},
      {"closed by its chord", kFrame | kWpg2FlagClose, {0, 30}, 1, VW_ARC_CHORD},
      {"closed to the centre", kFrame | kWpg2FlagClose, {0, 30}, 0, VW_ARC_WEDGE},
      {"equal offsets: the whole ellipse", kFrame | kWpg2FlagClose, {40, 0}, 1, VW_ARC_FULL},
  };
  for (uint8_t precision : {0, 1}) {
    for (const ArcCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", precision " << int(precision));
      const Lines lines = Drawing(
          [&](Wpg2Builder& b) {
            b.Arc({c.flags}, {50, -60}, {40, 30}, {40, 0}, c.end, c.arc_flags);
          },
          precision);
      ASSERT_EQ(lines.size(), 4u);
      EXPECT_EQ(lines[1], Item(VW_ITEM_ELLIPTIC_ARC, VwEllipticArc{50, -60, 40, 30, 40, 0, c.end.x,
                                                                   c.end.y, c.closure, 0}));
    }
  }
}

TEST_F(Wpg2Shapes, LongPathsComeInBatchesAndPositionsOf32BitsAreRounded) {
  std::vector<Point> many;
  for (int i = 0; i < 300; ++i) many.push_back({i, -i});
  const Lines lines = Drawing([&](Wpg2Builder& b) { b.Polyline({kFrame}, many); });
  const Lines batches = Only(lines, "38 787");
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].rfind("38 787 1024 ", 0), 0u);
  EXPECT_EQ(batches[2].rfind("38 787 352 ", 0), 0u);  // 44 points
  Wpg2Builder b;
  b.Start(kPage, 0, 1200, 1);
  // 10.5 rounds up, -10.5 to -10, 3.49 down.
  b.Record(0x15, Bytes{}.u16(kFrame).u16(2).u32(0xA8000).u32(0xFFF58000).u32(0x37D70).u32(0));
  const Lines rounded = Only(Wpg2Lines(b.End()), "38 787");
  EXPECT_EQ(rounded, Lines{Points({{11, -10}, {3, 0}})});
}

// One figure of every sub-path, rendered by the compound polygon's flags: the shapes' own
// rendition flags and the attribute records among them are not used.
TEST_F(Wpg2Shapes, ACompoundPolygonIsOneFigureUnderItsWindingRule) {
  const Point square[] = {{0, 0}, {100, 0}, {100, 100}};
  const Point inner[] = {{10, 10}, {20, 10}, {20, 20}};
  const Lines lines = Drawing([&](Wpg2Builder& b) {
    b.CompoundPolygon({kWpg2FlagFill | kWpg2FlagWinding}, 6);
    b.Polyline({kFrame | kWpg2FlagClose}, square);
    b.PenForeColour(0x0000FF).BrushForeColour(0x00FF00);
    b.Polyline({kWpg2FlagClose | kWpg2FlagClockwise}, inner);
    b.CompoundPolygon({kFrame}, 1).Rectangle({}, {1, 2, 3, 4});  // its sub-paths join the outer
    b.Arc({kWpg2FlagClose}, {0, 0}, {5, 5}, {5, 0}, {5, 0});
    b.Polyline({kFrame}, square);  // after the compound polygon
  });
  Lines expected = {Item(VW_ITEM_FIGURE_BEGIN, VwFigure{VW_RENDER_FILL | VW_RENDER_WINDING, 26})};
  for (const Lines& part :
       {Subpath(VW_SUBPATH_LINES, VW_SUBPATH_CLOSED, {{0, 0}, {100, 0}, {100, 100}}),
        Subpath(VW_SUBPATH_LINES, VW_SUBPATH_CLOSED | VW_SUBPATH_CLOCKWISE,
                {{10, 10}, {20, 10}, {20, 20}}),
        Lines{Item(VW_ITEM_ROUND_RECT, VwRoundRect{1, 2, 3, 4, 0, 0, 0})},
        Lines{Item(VW_ITEM_ELLIPTIC_ARC, VwEllipticArc{0, 0, 5, 5, 5, 0, 5, 0, VW_ARC_FULL, 0})}}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  expected.push_back(Item(VW_ITEM_FIGURE_END));
  // Every shape asks the host whether to go on, so the figure is read with breaks between its
  // sub-paths: take them out to compare.
  Lines all_without_breaks;
  for (const std::string& l : lines) {
    if (l != "5 10 0") all_without_breaks.push_back(l);
  }
  const Lines head(all_without_breaks.begin(),
                   all_without_breaks.begin() + static_cast<ptrdiff_t>(expected.size()));
  EXPECT_EQ(head, expected);
  EXPECT_TRUE(Only(lines, "39 1202").empty());  // the attribute records inside are not used
  EXPECT_EQ(Only(lines, "38 1100").size(), 2u);
}

}  // namespace
}  // namespace wpgtest
