// Shapes: lines, rectangles, point paths in batches, ellipses and arcs with their rotation,
// three-point items, consumed counts, and the whole-degree cosine and sine lookup.
#include <cmath>
#include <string>

#include "instance.h"
#include "records.h"

namespace wpgtest {
namespace {

using wpgkit::Point;

class Shapes : public HostTest {};

constexpr char kMode[] = "39 263 4 {0:1}";
constexpr char kBreak[] = "5 10 0";
constexpr char kEnd[] = "5 2 0";

// The trace line of an item or attribute with 32-bit payload words.
std::string ItemLine(int routine, uint32_t item, std::vector<int32_t> words) {
  return std::to_string(routine) + " " + std::to_string(item) + " " +
         std::to_string(4 * words.size()) + " " +
         wpgkit::FormatPayload(words.data(), 4 * words.size());
}
std::string Item(uint32_t item, std::vector<int32_t> words) {
  return ItemLine(38, item, words);
}

// A whole read of a drawing whose records are objects: item 263 first, a break check after each
// object, the end report last.
Lines Framed(std::initializer_list<Lines> objects) {
  Lines out{kMode};
  for (const Lines& object : objects) {
    out.insert(out.end(), object.begin(), object.end());
    out.push_back(kBreak);
  }
  out.push_back(kEnd);
  return out;
}

// A transform item (item 265) with the eleven fields of the block.
std::string Transform(uint32_t flags, int32_t cx, int32_t cy, int32_t angle) {
  return ItemLine(39, 265, {1, static_cast<int32_t>(flags), cx, cy, 0, 0, 0, 0, 0, 0, angle});
}

TEST_F(Shapes, SingleItems) {
  struct Case {
    const char* name;
    WpgBuilder records;
    std::string item;
  };
  Case cases[] = {
      {"line, signed words", WpgBuilder{}.Line(1, -2, 30000, -32768),
       Item(773, {1, -2, 30000, -32768})},
      {"rectangle from its size", WpgBuilder{}.Rectangle(10, 20, -5, 7),
       Item(777, {10, 20, 5, 27})},
      {"rectangle sums in 32 bits", WpgBuilder{}.Rectangle(32767, -32768, 32767, -32768),
       Item(777, {32767, -32768, 65534, -65536})},
      {"three-point item drops its unused words",
       WpgBuilder{}.Record(32, Bytes{}
                                   .i16(1)
                                   .i16(-2)
                                   .u32(0xDEADBEEF)
                                   .i16(3)
                                   .i16(-4)
                                   .u32(0x12345678)
                                   .i16(-32768)
                                   .i16(32767)),
       Item(784, {1, -2, 3, -4, -32768, 32767})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DrawingLines(c.records), Framed({{c.item}}));
  }
}

struct EllipseCase {
  const char* name;
  uint16_t cx, cy, rx, ry;
  int16_t start, end;
  uint16_t flags;
  std::string item;
};

TEST_F(Shapes, EllipsesAndArcs) {
  const EllipseCase cases[] = {
      {"whole ellipse", 100, 200, 50, 25, 0, 360, 0, Item(771, {50, 175, 150, 225})},
      {"whole ellipse ignores the flags", 100, 200, 50, 25, 0, 360, 3,
       Item(771, {50, 175, 150, 225})},
      {"unsigned centre", 40000, 100, 100, 50, 0, 360, 0, Item(771, {39900, 50, 40100, 150})},
      {"radius beyond the centre", 10, 65535, 65535, 20, 0, 360, 0,
       Item(771, {-65525, 65515, 65545, 65555})},
      {"empty arc", 100, 100, 10, 10, 0, 0, 0, Item(788, {90, 90, 110, 110, 0, 0})},
      {"negative start", 100, 100, 10, 10, -90, 90, 0, Item(788, {90, 90, 110, 110, -900, 900})},
      {"a whole turn further on is an arc", 100, 100, 10, 10, 360, 720, 0,
       Item(788, {90, 90, 110, 110, 3600, 7200})},
      {"flag bit 0", 100, 100, 10, 10, 0, 90, 1, Item(790, {90, 90, 110, 110, 0, 900})},
      {"flag bit 1", 100, 100, 10, 10, 0, 90, 2, Item(789, {90, 90, 110, 110, 0, 900})},
      {"both flag bits", 100, 100, 10, 10, 0, 90, 3, Item(790, {90, 90, 110, 110, 0, 900})},
      {"other flag bits ignored", 100, 100, 10, 10, 0, 90, 0xFFFC,
       Item(788, {90, 90, 110, 110, 0, 900})},
  };
  for (const EllipseCase& c : cases) {
    SCOPED_TRACE(c.name);
    WpgBuilder records;
    records.Ellipse(c.cx, c.cy, c.rx, c.ry, 0, c.start, c.end, c.flags);
    EXPECT_EQ(DrawingLines(records), Framed({{c.item}}));
  }
}

TEST_F(Shapes, RotatedEllipseSendsItsRotationAndRestoresIt) {
  WpgBuilder records;
  records.Ellipse(40000, 200, 50, 25, 30).Ellipse(100, 100, 10, 10, -45, 0, 90, 2);
  EXPECT_EQ(DrawingLines(records),
            Framed({{Transform(2, 40000, 200, 300), Item(771, {39950, 175, 40050, 225}),
                     Transform(1, 40000, 200, 300)},
                    {Transform(2, 100, 100, -450), Item(789, {90, 90, 110, 110, 0, 900}),
                     Transform(1, 100, 100, -450)}}));
}

// Points (i, -i - 1) with the sign of both words exercised; i = 0 gives (0, -1).
std::vector<Point> Numbered(int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) points.push_back({i * 100 - 16000, -i - 1});
  return points;
}

// The items of a path: begin, the points in batches of 128 sent as each fills, end.
Lines PathItems(int32_t kind, const std::vector<Point>& points) {
  Lines out{Item(775, {kind, static_cast<int32_t>(points.size())})};
  for (size_t first = 0; first < points.size(); first += VW_PATH_BATCH) {
    std::vector<int32_t> words;
    for (size_t i = first; i < points.size() && i < first + VW_PATH_BATCH; ++i) {
      words.push_back(points[i].x);
      words.push_back(points[i].y);
    }
    out.push_back(Item(787, words));
  }
  out.push_back(Item(776, {}));
  return out;
}

struct PathKind {
  uint8_t type;
  int32_t kind;
};
constexpr PathKind kPathKinds[] = {{6, 1}, {8, 2}, {19, 3}, {31, 4}};

WpgBuilder PathRecord(uint8_t type, const std::vector<Point>& points) {
  WpgBuilder b;
  if (type == 19) return std::move(b.CurvedPolyline(points));
  return std::move(b.Path(type, points));
}

TEST_F(Shapes, PathsGoOutInBatchesOfAtMost128Points) {
  for (const PathKind& k : kPathKinds) {
    for (int n : {0, 1, 127, 128, 129, 256, 300}) {
      SCOPED_TRACE(testing::Message() << "type " << int{k.type} << ", " << n << " points");
      const std::vector<Point> points = Numbered(n);
      EXPECT_EQ(DrawingLines(PathRecord(k.type, points)), Framed({PathItems(k.kind, points)}));
    }
  }
}

TEST_F(Shapes, BatchSizesOfLongPaths) {
  // 300 points: two full batches and one of 44 points; a multiple of 128 ends on a full batch.
  const Lines lines = DrawingLines(WpgBuilder{}.Path(6, Numbered(300)));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2].rfind("38 787 1024 ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("38 787 1024 ", 0), 0u);
  EXPECT_EQ(lines[4].rfind("38 787 352 ", 0), 0u);
  EXPECT_EQ(lines[5], "38 776 0 {}");
  const Lines full = DrawingLines(WpgBuilder{}.Path(8, Numbered(256)));
  ASSERT_EQ(full.size(), 7u);
  EXPECT_EQ(full[3].rfind("38 787 1024 ", 0), 0u);
  EXPECT_EQ(full[4], "38 776 0 {}");
}

TEST_F(Shapes, NegativeCountSendsAnEmptyPathAndTheRecordEndsAtItsLength) {
  // With a count of -5 the claim is -18, seen unsigned by the loop, which skips nothing; the
  // bytes after the count are never read as a record, and the next record is read whole.
  for (const PathKind& k : kPathKinds) {
    SCOPED_TRACE(int{k.type});
    Bytes body;
    if (k.type == 19) body.u32(0);
    body.i16(-5);
    WpgBuilder line;
    line.Line(7, 8, 9, 10);
    body.raw(std::span(line.bytes()));
    WpgBuilder records;
    records.Record(k.type, body).Line(1, 1, 2, 2);
    EXPECT_EQ(DrawingLines(records),
              Framed({{Item(775, {k.kind, -5}), Item(776, {})}, {Item(773, {1, 1, 2, 2})}}));
  }
}

TEST_F(Shapes, ConsumedCountsLeaveTheRestOfALongerRecordToTheLoop) {
  // Every shape record followed by six bytes its handler does not read: if the handler's claim
  // matched what it read, the loop skips them and the line after it is read whole.
  struct Case {
    const char* name;
    uint8_t type;
    Bytes body;
    Lines items;
  };
  const std::vector<Point> two = {{1, 2}, {3, 4}};
  Case cases[] = {
      {"line", 5, Bytes{}.i16(1).i16(2).i16(3).i16(4), {Item(773, {1, 2, 3, 4})}},
      {"rectangle", 7, Bytes{}.i16(1).i16(2).i16(3).i16(4), {Item(777, {1, 2, 4, 6})}},
      {"polyline", 6, Bytes{}.u16(2).i16(1).i16(2).i16(3).i16(4), PathItems(1, two)},
      {"polygon", 8, Bytes{}.u16(2).i16(1).i16(2).i16(3).i16(4), PathItems(2, two)},
      {"curved polyline", 19, Bytes{}.u32(0xFFFFFFFF).u16(2).i16(1).i16(2).i16(3).i16(4),
       PathItems(3, two)},
      {"path of kind 4", 31, Bytes{}.u16(2).i16(1).i16(2).i16(3).i16(4), PathItems(4, two)},
      {"ellipse",
       9,
       Bytes{}.u16(10).u16(10).u16(5).u16(5).i16(0).i16(0).i16(360).u16(0),
       {Item(771, {5, 5, 15, 15})}},
      {"three-point item",
       32,
       Bytes{}.i16(1).i16(2).u32(0).i16(3).i16(4).u32(0).i16(5).i16(6),
       {Item(784, {1, 2, 3, 4, 5, 6})}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    WpgBuilder records;
    records.Record(c.type, Bytes{}.raw(c.body).fill(6, 0xFF)).Line(7, 8, 9, 10);
    EXPECT_EQ(DrawingLines(records), Framed({c.items, {Item(773, {7, 8, 9, 10})}}));
  }
}

TEST_F(Shapes, CurvedPolylineOfThreePointsInATwentyByteRecord) {
  // 18 bytes read (four dropped, the count, three points); the tail skips the last 2.
  const std::vector<Point> three = {{1, -1}, {2, -2}, {3, -3}};
  Bytes body;
  body.u8(1).u8(2).u8(3).u8(4).u16(3);
  for (const Point& p : three) body.i16(p.x).i16(p.y);
  body.u8(5).u8(0);  // a line's type byte and an empty length if not skipped
  WpgBuilder records;
  records.Record(19, body).Line(1, 1, 2, 2);
  EXPECT_EQ(DrawingLines(records), Framed({PathItems(3, three), {Item(773, {1, 1, 2, 2})}}));
}

TEST_F(Shapes, CountBeyondTheRecordReadsOnIntoTheInput) {
  // Two points in a record that holds one: the second point comes from the next record's bytes
  // 05 08 05 00, and that record is then read from its own start.
  WpgBuilder records;
  records.RecordWithLength(6, 6, Bytes{}.u16(2).i16(1).i16(2)).Line(5, 6, 7, 8);
  EXPECT_EQ(DrawingLines(records),
            Framed({PathItems(1, {{1, 2}, {0x0805, 5}}), {Item(773, {5, 6, 7, 8})}}));
}

TEST_F(Shapes, TruncatedShapesAreCompletedWithMinusOne) {
  // At the end of the input every word reads as 0xFFFF.
  WpgBuilder path;
  path.Raw(Bytes{}.u8(6).u8(14).u16(3).i16(10).i16(20));
  EXPECT_EQ(DrawingLines(path), Framed({PathItems(1, {{10, 20}, {-1, -1}, {-1, -1}})}));

  WpgBuilder line;
  line.Raw(Bytes{}.u8(5).u8(8).i16(10));
  EXPECT_EQ(DrawingLines(line), Framed({{Item(773, {10, -1, -1, -1})}}));

  // The ellipse's words are unsigned and its angles signed: 65535 radii, rotation -1 degree.
  WpgBuilder ellipse;
  ellipse.Raw(Bytes{}.u8(9).u8(16).u16(100));
  EXPECT_EQ(DrawingLines(ellipse),
            Framed({{Transform(2, 100, 65535, -10),
                     Item(790, {100 - 65535, 0, 100 + 65535, 131070, -10, -10}),
                     Transform(1, 100, 65535, -10)}}));
}

TEST_F(Shapes, CosineAndSineFromTheTable) {
  struct Case {
    int32_t selector;
    int32_t degrees;
    int32_t value;
  };
  const Case cases[] = {
      {1, 0, 10000},
      {1, 90, 0},
      {1, 180, -10000},
      {1, 1, 9998},
      {1, 2, 9993},
      {1, 45, 7071},
      {1, 60, 5000},
      {1, 89, 174},
      {1, 91, -174},
      {1, 179, -9998},
      {1, 181, -9998},
      {1, 269, -174},
      {1, 270, 0},
      {1, 271, 174},
      {1, 359, 9998},
      {1, 360, 10000},
      {1, -1, 9998},
      {1, -181, -9998},
      {1, 2147483647, -6018},
      {1, INT32_MIN, -6156},
      {0, 30, 5000},
      {0, 270, -10000},
      {0, -90, -10000},
      {0, 721, 174},
      {0, 0, 0},
      {0, 90, 10000},
      {0, 91, 9998},
      {0, 180, 0},
      {0, 181, -174},
      {0, 271, -9998},
      {0, 359, -174},
      {0, -360, 0},
      {0, INT32_MIN, -7880},
      {2, 30, 5000},
      {-1, 30, 5000},
      {0x10001, 30, 5000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WpgCosSin(c.selector, c.degrees), c.value)
        << "selector " << c.selector << ", " << c.degrees << " degrees";
  }
}

TEST_F(Shapes, CosineTableIsTruncatedNotRounded) {
  for (int d = 0; d <= 90; ++d) {
    // cos 60 degrees comes out a hair above 0.5 in double precision; the nudge keeps it there.
    const double exact = 10000.0 * std::cos(d * 3.14159265358979323846 / 180.0);
    EXPECT_EQ(WpgCosSin(1, d), static_cast<int32_t>(exact + 1e-9)) << d << " degrees";
  }
}

}  // namespace
}  // namespace wpgtest
