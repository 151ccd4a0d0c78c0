// Resumable reading of the WPG 2 module over generated inputs. A host that stops after every
// object of a drawing, or pauses after every scanline of a bitmap, gets the output of a host
// that reads everything in one go; and a host that saves reading points between calls and goes
// back to random earlier ones gets, from each, what the first read gave from there. The resume
// data holds everything a restored point needs, so both comparisons are exact: open levels
// (groups, compound polygons, capsules, object images read in place), the pen and brush, the
// attributes local groups restore, and the patterns and textures records defined.
#include <functional>
#include <random>

#include "bitmap_lines.h"
#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using namespace wpgkit;  // the builder and its flag names
using Rng = std::mt19937;

class Wpg2Resumption : public HostTest {};

uint32_t Below(Rng& rng, uint32_t n) {
  return static_cast<uint32_t>(rng() % n);
}
bool OneIn(Rng& rng, uint32_t n) {
  return Below(rng, n) == 0;
}
double Coordinate(Rng& rng) {
  return static_cast<double>(Below(rng, 20000)) - 10000;
}

// --- generated drawings ---

// Writes random drawings: attribute records, shapes, and containers (groups of local state or
// not, compound polygons, charts, envelopes, capsules with WPG 1 or WPG 2 images, text) holding
// more of the same, nested a few deep, with bitmaps, definitions, records without drawing
// effect and records of unknown types between them.
class DrawingGenerator {
 public:
  explicit DrawingGenerator(Rng& rng) : rng_(rng) {}

  std::vector<uint8_t> Make() {
    precision_ = static_cast<uint8_t>(Below(rng_, 2));
    Wpg2Builder b(precision_);
    b.Start(kPage, 2, 1200, precision_).BrushPattern(0);
    b.BrushForeColour(0xE0E0E0, false, kWpg2ClassPage);
    const uint32_t records = 1 + Below(rng_, 40);
    for (uint32_t i = 0; i < records; ++i) Record(b, 0);
    if (!OneIn(rng_, 5)) b.End();  // or the input just ends
    return b.Take();
  }

 private:
  Wpg2Object AnyObject() {
    Wpg2Object o;
    o.flags = static_cast<uint16_t>(rng() & 0xF800);
    if (OneIn(rng_, 3)) {
      o.flags |= kWpg2FlagTranslate | kWpg2FlagScale;
      o.tx = Coordinate(rng_);
      o.sx = 0.5;
    }
    if (OneIn(rng_, 6)) o.flags |= kWpg2FlagLocalState;
    return o;
  }

  std::vector<Point> AnyPoints(uint32_t most) {
    std::vector<Point> points(Below(rng_, most));
    for (Point& p : points) p = {int32_t(Coordinate(rng_)), int32_t(Coordinate(rng_))};
    return points;
  }

  uint32_t rng() { return rng_(); }

  // One logical record at `depth`.
  void Record(Wpg2Builder& b, uint32_t depth) {
    const uint32_t kind = Below(rng_, depth < 3 ? 20 : 13);
    switch (kind) {
      case 0:
        b.PenForeColour(rng(), OneIn(rng_, 2));
        return;
      case 1:
        b.PenStyle(static_cast<uint16_t>(Below(rng_, 20)));
        return;
      case 2: {
        const double lengths[] = {Coordinate(rng_), 40, 20, 10};
        b.PenStyleDefinition(static_cast<uint16_t>(Below(rng_, 20)), lengths);
        return;
      }
      case 3:
        b.BrushForeColour(rng()).LineCap(uint8_t(Below(rng_, 4)), 1).LineJoin(uint8_t(rng()));
        return;
      case 4:
        b.BrushPattern(static_cast<uint16_t>(Below(rng_, 40)));
        return;
      case 5: {
        const uint8_t cell[] = {uint8_t(rng()), uint8_t(rng())};
        b.PatternDefinition(static_cast<uint16_t>(30 + Below(rng_, 10)));
        b.BitmapData(8, 2, 1, 0, cell);
        return;
      }
      case 6: {
        const uint32_t colours[] = {rng(), rng(), rng()};
        const uint16_t positions[] = {1, 2};
        b.BrushGradient(Coordinate(rng_) / 100, 100, 200, 0x80, kPage);
        b.BrushGradientColours(static_cast<uint8_t>(1 + Below(rng_, 10)), colours, positions);
        return;
      }
      case 7: {
        const uint8_t pixels[] = {1, 2, 3, 4};
        const uint16_t index = static_cast<uint16_t>(Below(rng_, 4));
        if (OneIn(rng_, 2)) {
          b.TextureDefinition(index, rng()).BitmapData(2, 2, 4, 0, pixels);
        } else {
          b.BrushTexture(index);
        }
        return;
      }
      case 8:
        b.Polyline(AnyObject(), AnyPoints(300));
        return;
      case 9: {
        std::vector<Wpg2Node> nodes(Below(rng_, 5));
        for (Wpg2Node& n : nodes) n = {{1, 2}, {int32_t(Coordinate(rng_)), 4}, {5, 6}};
        b.Polycurve(AnyObject(), nodes);
        return;
      }
      case 10:
        b.Rectangle(AnyObject(), {0, 0, Coordinate(rng_), 100}, 5, 5);
        b.Arc(AnyObject(), {1, 2}, {30, 40}, {30, 0}, {0, int32_t(Below(rng_, 2))});
        return;
      case 11: {
        const uint32_t palette[] = {rng(), rng()};
        b.Bitmap(AnyObject(), {0, 0, 100, 100}, 2).ColourPalette(0, palette);
        b.BitmapData(4, 2, 3, 1, Bytes{0x01, 0x12, 0x34, 0xFE, 0}.span());
        return;
      }
      case 12:
        b.Record(static_cast<uint8_t>(0x70 + Below(rng_, 10)), Bytes{}.fill(Below(rng_, 9), 0x15),
                 0, kWpg2ClassClient);
        b.Record(0x0A, Bytes{}.fill(Below(rng_, 300), 7));  // a comment, now and then long
        return;
      default:
        Container(b, depth, kind);
    }
  }

  // A record whose extensions hold `children` more logical records.
  void Container(Wpg2Builder& b, uint32_t depth, uint32_t kind) {
    const uint32_t children = Below(rng_, 6);
    const auto fill = [&](Wpg2Builder& to) {
      for (uint32_t i = 0; i < children; ++i) Record(to, depth + 1);
    };
    switch (kind) {
      case 13:
      case 14:
        b.Group(AnyObject(), {0, 0, 100, 100}, children);
        break;
      case 15: {
        b.CompoundPolygon(AnyObject(), children);
        for (uint32_t i = 0; i < children; ++i) {
          if (OneIn(rng_, 3)) {
            b.PenForeColour(rng());
          } else {
            b.Polyline(AnyObject(), AnyPoints(20));
          }
        }
        return;
      }
      case 16:
        b.Chart(AnyObject(), kPage, children + 1).Record(0x10, Bytes{}.fill(9, 1));
        break;
      case 17:
        b.Envelope(0, kPage, children);
        break;
      case 18: {
        // A capsule: a WPG 2 image of records of this drawing's precision, or a WPG 1 file.
        Wpg2Builder image(precision_);
        fill(image);
        const std::vector<uint8_t> wpg1 = WpgBuilder{}.FileHeader().Start(9, 9).End().Take();
        const uint8_t formats[] = {uint8_t(OneIn(rng_, 3) ? 1 : 2), 10};
        b.ObjectCapsule(AnyObject(), kPage, formats, 2);
        b.ObjectImage(formats[0] == 1 ? std::span<const uint8_t>(wpg1) : image.bytes());
        b.ObjectImage(Bytes{}.fill(5, 0).span());
        return;
      }
      default: {
        // A text block, or a text path of shapes and pens with a text line; the text changes
        // the brush, which its end restores.
        wpgkit::Wp6Text text;
        text.FontFace(600, "Arial", "Bold").Text("ab").AttributeOn(12).Text("c\xcc");
        text.Rendition(22, Bytes{}.u8(0).u32(rng())).Tab(0x11, 1200).Extended(1, 23);
        if (OneIn(rng_, 2)) {
          b.TextBlock(AnyObject(), kPage).TextData(text);
          return;
        }
        b.TextPath(AnyObject(), 0x8000, 0, children + 1);
        for (uint32_t i = 0; i < children; ++i) {
          if (OneIn(rng_, 3)) {
            b.PenForeColour(rng());
          } else {
            b.Polyline(AnyObject(), AnyPoints(20));
          }
        }
        b.TextLine({}, {{0, 0}}).TextData(text);
        return;
      }
    }
    fill(b);
  }

  Rng& rng_;
  uint8_t precision_ = 0;
};

struct Call {
  Lines lines;
  int32_t result;
};

// The read calls of a host that stops at every chance.
std::vector<Call> StoppedCalls(const std::vector<uint8_t>& input) {
  Wpg2Instance inst(input);
  EXPECT_EQ(inst.Open(VW_ID_WPG2_RECORDS), 0);
  EXPECT_EQ(inst.Section(), 0);
  inst.rec().Clear();
  inst.rec().on_break = [](uint32_t) { return 1; };
  std::vector<Call> calls;
  do {
    const int32_t result = inst.Read();
    calls.push_back({inst.TakeLines(), result});
  } while (calls.back().result != VW_READ_END_OF_DRAWING && calls.size() < 20000);
  return calls;
}

struct WalkStats {
  int restores = 0;
  int restores_into_levels = 0;  // to a point inside a group, capsule or compound polygon
  int reads_after_end = 0;
};

// A host that stops at every chance, saves the reading point before a call now and then and
// restores a random saved point now and then: every call repeats the call the first read made
// from that point, and a call after the end reports the end again.
void WalkWithRestores(const std::vector<uint8_t>& input, const std::vector<Call>& calls, Rng& rng,
                      WalkStats& stats) {
  Wpg2Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG2_RECORDS), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.rec().Clear();
  inst.rec().on_break = [](uint32_t) { return 1; };
  std::vector<std::pair<size_t, Wpg2SavedPoint>> saved;
  size_t next = 0;
  for (size_t step = 0; step < 3 * calls.size() + 4; ++step) {
    if (OneIn(rng, 2)) saved.emplace_back(next, inst.Save());
    if (!saved.empty() && (next == calls.size() || OneIn(rng, 3))) {
      const auto& [call, point] = saved[Below(rng, static_cast<uint32_t>(saved.size()))];
      ++stats.restores;
      stats.restores_into_levels += point.data.depth > 1;
      inst.Restore(point);
      next = call;
    }
    const int32_t result = inst.Read();
    const Lines lines = inst.TakeLines();
    if (next == calls.size()) {
      ++stats.reads_after_end;
      ASSERT_EQ(lines, Lines{"5 2 0"});
      ASSERT_EQ(result, VW_READ_END_OF_DRAWING);
      continue;
    }
    ASSERT_EQ(lines, calls[next].lines) << "call " << next << " of " << calls.size();
    ASSERT_EQ(result, calls[next].result);
    ++next;
  }
}

TEST_F(Wpg2Resumption, DrawingsReadAsIfNeverStopped) {
  WalkStats stats;
  size_t calls_read = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(testing::Message() << "drawing seed " << seed);
    Rng rng(seed);
    const std::vector<uint8_t> input = DrawingGenerator(rng).Make();
    const std::vector<Call> calls = StoppedCalls(input);
    calls_read += calls.size();
    Lines joined;
    for (const Call& c : calls) joined.insert(joined.end(), c.lines.begin(), c.lines.end());
    Wpg2Instance whole(input);
    ASSERT_EQ(whole.Open(VW_ID_WPG2_RECORDS), 0);
    ASSERT_EQ(whole.Section(), 0);
    whole.rec().Clear();
    ASSERT_EQ(whole.Read(), VW_READ_END_OF_DRAWING);
    ASSERT_EQ(joined, whole.TakeLines());
    WalkWithRestores(input, calls, rng, stats);
    if (HasFailure()) return;
  }
  // The generated drawings met what they are there for.
  EXPECT_GT(calls_read, 3000u);
  EXPECT_GT(stats.restores, 2000);
  EXPECT_GT(stats.restores_into_levels, 300);
  EXPECT_GT(stats.reads_after_end, 50);
}

// --- generated bitmaps ---

// Bits of a pixel of each colour format 1 to 12.
constexpr uint32_t kFormatBits[13] = {0, 1, 2, 4, 8, 16, 16, 16, 24, 32, 64, 64, 8};

// Random Bitmap records: any colour format, uncompressed or coded with every instruction
// (sample sizes, runs and their extensions, literals, black and white runs, exclusive-or
// rasters and raster repeats), now and then cut short.
std::vector<uint8_t> RandomBitmap(Rng& rng) {
  const uint8_t format = static_cast<uint8_t>(1 + Below(rng, 12));
  const uint16_t width = static_cast<uint16_t>(1 + Below(rng, 60));
  const uint16_t height = static_cast<uint16_t>(1 + Below(rng, 40));
  const uint32_t raster = (width * kFormatBits[format] + 7) / 8;
  const bool coded = OneIn(rng, 4) == false;
  Bytes data;
  for (uint32_t y = 0; y < height; ++y) {
    if (!coded) {
      for (uint32_t i = 0; i < raster; ++i) data.u8(rng());
      continue;
    }
    if (y > 0 && OneIn(rng, 4)) {
      data.u8(0xFE).u8(Below(rng, 5));
      continue;
    }
    if (OneIn(rng, 4)) data.u8(0x7E);
    uint32_t written = 0;
    while (written < raster) {
      switch (Below(rng, 6)) {
        case 0:
          data.u8(0x7D).u8(1 + Below(rng, 8));
          break;
        case 1:
          data.u8(0x80 + Below(rng, 8)).fill(8, uint8_t(rng()));
          written += 4;
          break;
        case 2:
          data.u8(0xFD).u8(Below(rng, 4));
          written += 2;
          break;
        case 3:
          data.u8(Below(rng, 4)).fill(32, uint8_t(rng()));  // a literal, more than it needs
          written += 4;
          break;
        case 4:
          data.u8(0x7F).u8(Below(rng, 3));
          written += 3;
          break;
        default:
          data.u8(0xFF).u8(Below(rng, 3));
          written += 3;
      }
    }
  }
  std::vector<uint8_t> bytes = data.data();
  if (OneIn(rng, 5)) bytes.resize(Below(rng, static_cast<uint32_t>(bytes.size()) + 1));
  const uint32_t palette[] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
  Wpg2Builder b;
  b.Bitmap({}, {0, 0, 10, 10}, 2).ColourPalette(0, palette);
  b.BitmapData(width, height, format, coded ? 1 : 0, bytes);
  return b.Take();
}

struct BitmapStats {
  int restores = 0;
  int restores_inside_repeats = 0;
};

void WalkScanlines(const std::vector<uint8_t>& input, const Lines& whole, Rng& rng,
                   BitmapStats& stats) {
  Wpg2Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG2_BITMAP), 0);
  ASSERT_EQ(inst.Section(), 0);
  inst.TakeLines();
  inst.rec().on_break = [&](uint32_t code) { return code == VW_BREAK_SCANLINE && OneIn(rng, 2); };
  std::vector<std::pair<size_t, Wpg2SavedPoint>> saved;
  size_t next = 0;  // lines of `whole` passed on
  for (int step = 0; step < 200; ++step) {
    if (next < whole.size() && OneIn(rng, 2)) saved.emplace_back(next, inst.Save());
    if (!saved.empty() && (next == whole.size() || OneIn(rng, 3))) {
      const auto& [line, point] = saved[Below(rng, static_cast<uint32_t>(saved.size()))];
      ++stats.restores;
      stats.restores_inside_repeats += point.data.pending_repeats > 0;
      inst.Restore(point);
      next = line;
    }
    if (next == whole.size()) break;
    ASSERT_EQ(inst.Read(), 0);
    const Lines got = inst.TakeLines();
    ASSERT_LE(next + got.size(), whole.size());
    ASSERT_EQ(got, Lines(whole.begin() + static_cast<ptrdiff_t>(next),
                         whole.begin() + static_cast<ptrdiff_t>(next + got.size())))
        << "from line " << next;
    next += got.size();
  }
}

TEST_F(Wpg2Resumption, BitmapsReadAsIfNeverPaused) {
  BitmapStats stats;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(testing::Message() << "bitmap seed " << seed);
    Rng rng(seed);
    const std::vector<uint8_t> input = RandomBitmap(rng);
    Lines whole;
    {
      Wpg2Instance inst(input);
      ASSERT_EQ(inst.Open(VW_ID_WPG2_BITMAP), 0);
      ASSERT_EQ(inst.Section(), 0);
      inst.TakeLines();
      whole = ReadToSectionEnd(inst, 1);
    }
    ASSERT_FALSE(whole.empty());
    // Paused after every scanline, the calls together give the same lines.
    {
      Wpg2Instance inst(input);
      ASSERT_EQ(inst.Open(VW_ID_WPG2_BITMAP), 0);
      ASSERT_EQ(inst.Section(), 0);
      inst.TakeLines();
      inst.rec().on_break = [](uint32_t) { return 1; };
      ASSERT_EQ(ReadToSectionEnd(inst), whole);
    }
    WalkScanlines(input, whole, rng, stats);
    if (HasFailure()) return;
  }
  EXPECT_GT(stats.restores, 3000);
  EXPECT_GT(stats.restores_inside_repeats, 40);
}

}  // namespace
}  // namespace wpgtest
