// Characterization flags of WPG 2 objects: the optional fields they call for, read in their
// order (edit lock, object id, rotation, scale, skew, translation, taper), the object's matrix
// as the host receives it, and the rendition flags of figures and sub-paths.
#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using namespace wpgkit;  // the flag names

class Wpg2Objects : public HostTest {};

const Point kLine[] = {{7, 8}, {9, 10}};

// The lines of one polyline of kLine drawn with `o`.
Lines LineWith(const Wpg2Object& o, uint8_t precision = 0) {
  return Wpg2DrawingLines([&](Wpg2Builder& b) { b.Polyline(o, kLine); }, precision);
}

VwMatrix Identity(uint32_t flags) {
  VwMatrix m{};
  m.flags = flags;
  m.sx = VW_FIXED_ONE;
  m.sy = VW_FIXED_ONE;
  return m;
}

struct MatrixCase {
  const char* name;
  Wpg2Object object;
  VwMatrix matrix;
};

std::vector<MatrixCase> MatrixCases() {
  std::vector<MatrixCase> cases;
  {
    VwMatrix m = Identity(VW_MATRIX_TRANSLATE);
    m.tx_integer = -3;
    m.tx_fraction = 0x4000;
    m.ty_integer = 70000;
    cases.push_back({"a translation of a 32-bit integer and a fraction",
                     {kWpg2FlagTranslate, 0, 0, 0, 1, 1, 0, 0, -2.75, 70000},
                     m});
  }
  {
    VwMatrix m = Identity(VW_MATRIX_SCALE);
    m.sx = 0x20000;
    m.sy = -0x8000;
    cases.push_back({"a scale", {kWpg2FlagScale, 0, 0, 0, 2, -0.5}, m});
  }
  {
    VwMatrix m = Identity(VW_MATRIX_SKEW);
    m.kx = 0x4000;
    m.ky = -0x10000;
    cases.push_back({"a skew", {kWpg2FlagSkew, 0, 0, 0, 1, 1, 0.25, -1}, m});
  }
  {
    // A rotation gives its angle and all four linear terms.
    VwMatrix m = Identity(VW_MATRIX_ROTATE);
    m.angle = -64 * VW_FIXED_ONE;
    m.sx = 0x8000;
    m.sy = 0x8000;
    m.kx = -0x10000;
    m.ky = 0x10000;
    cases.push_back({"a rotation", {kWpg2FlagRotate, 0, 0, -64, 0.5, 0.5, -1, 1}, m});
  }
  {
    VwMatrix m = Identity(VW_MATRIX_TAPER);
    m.px = 3;
    m.py = -5;
    cases.push_back(
        {"a taper", {kWpg2FlagTaper, 0, 0, 0, 1, 1, 0, 0, 0, 0, 3.0 / 65536, -5.0 / 65536}, m});
  }
  {
    VwMatrix m = Identity(VW_MATRIX_TAPER | VW_MATRIX_TRANSLATE | VW_MATRIX_SKEW | VW_MATRIX_SCALE |
                          VW_MATRIX_ROTATE);
    m.angle = 90 * VW_FIXED_ONE;
    m.sx = 0x18000;
    m.sy = 0x28000;
    m.kx = 1;
    m.ky = 2;
    m.tx_integer = 5;
    m.ty_integer = 6;
    m.ty_fraction = 0x8000;
    m.px = 7;
    m.py = 8;
    cases.push_back({"every term, after a long object id and an edit lock",
                     {kWpg2FlagTaper | kWpg2FlagTranslate | kWpg2FlagSkew | kWpg2FlagScale |
                          kWpg2FlagRotate | kWpg2FlagObjectId | kWpg2FlagEditLock,
                      0xFFFFFFFF, 0x123456, 90, 1.5, 2.5, 1.0 / 65536, 2.0 / 65536, 5, 6.5,
                      7.0 / 65536, 8.0 / 65536},
                     m});
  }
  return cases;
}

// The matrix comes before the figure, and the points after the optional fields are read from
// their place whatever fields came before them.
TEST_F(Wpg2Objects, OptionalFieldsAreReadInTheirOrder) {
  const VwPoint points[] = {{7, 8}, {9, 10}};
  const std::string point_line = ItemLine(VW_ITEM_PATH_POINTS, points, sizeof points);
  for (uint8_t precision : {0, 1}) {
    for (const MatrixCase& c : MatrixCases()) {
      SCOPED_TRACE(testing::Message() << c.name << ", precision " << int(precision));
      const Lines lines = LineWith(c.object, precision);
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[0], Attr(VW_ATTR_OBJECT_MATRIX, c.matrix));
      EXPECT_EQ(lines[1].rfind("38 1100 ", 0), 0u);
      EXPECT_EQ(Only(lines, "38 787"), Lines{point_line});
    }
  }
}

TEST_F(Wpg2Objects, AnObjectIdOrEditLockAloneGivesNoMatrix) {
  for (uint32_t id : {5u, 0x7FFFu, 0x8000u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(id);
    const Lines lines = LineWith({kWpg2FlagObjectId | kWpg2FlagEditLock, 0x80, id});
    EXPECT_TRUE(Only(lines, "39 1201").empty());
    const VwPoint points[] = {{7, 8}, {9, 10}};
    EXPECT_EQ(Only(lines, "38 787"), Lines{ItemLine(VW_ITEM_PATH_POINTS, points, sizeof points)});
  }
}

// The flags' upper byte: frame, fill and winding rule to the figure, close and direction to
// the sub-path.
TEST_F(Wpg2Objects, RenditionFlagsGoToTheFigureAndTheSubpath) {
  struct Case {
    uint16_t flags;
    uint32_t rendition;
    uint32_t subpath_flags;
  };
  const Case cases[] = {
      {0, 0, 0},
      {kWpg2FlagFrame, VW_RENDER_FRAME, 0},
      {kWpg2FlagFill | kWpg2FlagClose, VW_RENDER_FILL, VW_SUBPATH_CLOSED},
      {kWpg2FlagFrame | kWpg2FlagFill | kWpg2FlagWinding | kWpg2FlagClose | kWpg2FlagClockwise,
       VW_RENDER_FRAME | VW_RENDER_FILL | VW_RENDER_WINDING,
       VW_SUBPATH_CLOSED | VW_SUBPATH_CLOCKWISE},
      {kWpg2FlagLocalState | 0x0200 | 0x0040 | 0x0100, 0, 0},  // no effect on a shape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const Lines lines = LineWith({c.flags});
    EXPECT_EQ(Only(lines, "38 1100"), Lines{Item(VW_ITEM_FIGURE_BEGIN, VwFigure{c.rendition, 21})});
    EXPECT_EQ(Only(lines, "38 1102"),
              Lines{Item(VW_ITEM_SUBPATH_BEGIN, VwSubpath{VW_SUBPATH_LINES, 2, c.subpath_flags})});
  }
}

}  // namespace
}  // namespace wpgtest
