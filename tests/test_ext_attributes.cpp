// The extended attribute record (36): flag groups in their order, pen and brush reports, fill
// pattern numbers (hatches and host patterns), gradient requests with their temporary
// adjustment, fill colour lists and the background colour.
#include <cstring>

#include "instance.h"
#include "reader.h"
#include "records.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

using wpgkit::FormatPayload;

constexpr VwBrush kWhiteSolid{VW_BRUSH_SOLID, VW_COLOUR_WHITE, 0};

// Bytes placed after every body, so that a handler that reads too much reads these instead of
// the end of the input, and the reader's position stays exact.
constexpr size_t kTrailer = 32;

std::string PenLine(const VwPen& p) {
  return "39 257 16 " + FormatPayload(&p, sizeof p);
}

std::string GradientLine(uint32_t kind, uint32_t value_1, uint32_t value_2, uint32_t angle_90) {
  const VwGradient g{kind, value_1, value_2, angle_90};
  return "92 177 " + FormatPayload(&g, sizeof g);
}

// A colour of the record: red, green, blue and a fourth byte that is not used.
Bytes& Colour(Bytes& b, uint32_t rgb) {
  return b.u8(rgb & 0xFF).u8((rgb >> 8) & 0xFF).u8((rgb >> 16) & 0xFF).u8(0xEE);
}

// Record 36 handled directly over its body, on an instance with the attributes a drawing
// section leaves: a white solid brush, a white background and angle_90 at 90.
class Ext {
 public:
  explicit Ext(Bytes body, VwBrush brush = kWhiteSolid)
      : input_(body.fill(kTrailer, 0xEE).data()), inst_(input_) {
    EXPECT_EQ(inst_.Open(VW_ID_WPG_RECORDS), 0);
    WpgProc* p = inst_.proc();
    p->resume.brush = brush;
    p->back_colour = VW_COLOUR_WHITE;
    p->gradient.angle_90 = 90;
    p->resume.record_length = static_cast<uint32_t>(input_.size() - kTrailer);
    call_.file = inst_.file();
    call_.proc = p;
  }

  // Runs the handler; its consumed count must be exactly the bytes it read.
  uint32_t Handle() {
    const uint32_t start = WpgPosition(inst_.proc());
    const uint32_t consumed = WpgExtendedAttributes(call_);
    EXPECT_EQ(consumed, WpgPosition(inst_.proc()) - start);
    return consumed;
  }

  Instance& inst() { return inst_; }
  WpgProc* proc() { return inst_.proc(); }
  const VwBrush& brush() { return inst_.proc()->resume.brush; }
  Lines lines() { return inst_.TakeLines(); }

 private:
  std::vector<uint8_t> input_;
  Instance inst_;
  WpgDrawCall call_{};
};

class ExtAttributes : public HostTest {};

struct FlagCase {
  const char* name;
  Bytes body;
  VwBrush brush;
  Lines lines;
  uint32_t consumed;
};

TEST_F(ExtAttributes, FlagGroups) {
  std::vector<FlagCase> cases;
  cases.push_back(
      {"line style 7", Bytes{}.u16(0x4000).u16(7), kWhiteSolid, {PenLine({4, 0, 0, 0})}, 4});
  cases.push_back(
      {"an unused word alone sends nothing", Bytes{}.u16(0x2000).u16(9), kWhiteSolid, {}, 4});
  Bytes extra_and_colour = Bytes{}.u16(0x8800).u16(9);
  cases.push_back({"the first word, then the line colour",
                   Colour(extra_and_colour, 0x030201),
                   kWhiteSolid,
                   {PenLine({0, 0, 0, 0x030201})},
                   8});
  cases.push_back({"widths are unsigned",
                   Bytes{}.u16(0x1000).u16(0xFFFF).u16(3),
                   kWhiteSolid,
                   {PenLine({0, 65535, 3, 0})},
                   6});
  cases.push_back(
      {"four unused bytes send no pen", Bytes{}.u16(0x0400).u32(0x12345678), kWhiteSolid, {}, 6});
  cases.push_back({"bits without groups", Bytes{}.u16(0x0303), kWhiteSolid, {}, 2});
  cases.push_back({"hatch on a solid brush",
                   Bytes{}.u16(0x0080).u16(10),
                   kWhiteSolid,
                   {BrushLine(VW_BRUSH_HATCHED, VW_COLOUR_WHITE, 1)},
                   4});
  cases.push_back({"hatch on a hollow brush",
                   Bytes{}.u16(0x0080).u16(10),
                   {VW_BRUSH_HOLLOW, VW_COLOUR_WHITE, 0},
                   {BrushLine(VW_BRUSH_HOLLOW, VW_COLOUR_WHITE, 1)},
                   4});
  cases.push_back({"solid numbers keep the hatch",
                   Bytes{}.u16(0x0080).u16(3),
                   {VW_BRUSH_HATCHED, 5, 4},
                   {BrushLine(VW_BRUSH_SOLID, 5, 4)},
                   4});
  cases.push_back({"a pattern number leaves a hollow brush alone",
                   Bytes{}.u16(0x0080).u16(20),
                   {VW_BRUSH_HOLLOW, VW_COLOUR_WHITE, 4},
                   {BrushLine(VW_BRUSH_HOLLOW, VW_COLOUR_WHITE, 4)},
                   4});
  Bytes back = Bytes{}.u16(0x0004);
  cases.push_back({"background colour",
                   Colour(back, 0x302010),
                   kWhiteSolid,
                   {BackColourLine(0x302010), BrushLine(VW_BRUSH_SOLID, VW_COLOUR_WHITE, 0)},
                   6});
  // Every group at once: line style 6, widths 5 and 6, line colour, hatch number 4, gradient
  // kind 2 (the hatched brush does not become a gradient), angle, offsets, one fill colour and
  // the background colour. The pen goes first, the background colour before the brush.
  Bytes all = Bytes{}.u16(0xFCFC).u16(1).u16(6).u16(2).u16(5).u16(6);
  Colour(all, 0x0A0B0C).u32(0).u16(4).u8(2).u8(0).u16(0).u16(45).u16(65535).u16(0).u16(1);
  Colour(all, 0x0D0E0F);
  Colour(all, 0x102030);
  cases.push_back({"every group in its order",
                   all,
                   kWhiteSolid,
                   {PenLine({2, 5, 6, 0x0A0B0C}), BackColourLine(0x102030),
                    BrushLine(VW_BRUSH_HATCHED, 0x0D0E0F, 4)},
                   42});
  for (FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ext ext(c.body, c.brush);
    EXPECT_EQ(ext.Handle(), c.consumed);
    EXPECT_EQ(ext.lines(), c.lines);
  }
}

TEST_F(ExtAttributes, LineStyleTable) {
  const std::pair<uint16_t, int32_t> cases[] = {
      {0, 0},  {1, 1},  {5, 1},  {6, 2},  {7, 4},   {8, 3},     {11, 3},
      {12, 1}, {15, 1}, {16, 0}, {17, 0}, {256, 0}, {65535, 0},
  };
  for (const auto& [style, pen_style] : cases) {
    SCOPED_TRACE(style);
    Ext ext(Bytes{}.u16(0x4000).u16(style));
    ext.Handle();
    EXPECT_EQ(ext.proc()->pen.style, pen_style);
  }
}

// The golden trace of the fill pattern numbers 0 to 33, one record 36 each, on a solid brush
// of colour 0 whose hatch is 9: numbers 0 to 3 keep the brush solid and its hatch, 4 to 15 give
// hatches, two numbers each, and from 16 on each number asks the host for a pattern (handles
// 1, 2, 3, ...) of one of the twelve built-in 8 x 8 cells, sent row by row as the record's
// words (two 16-bit rows to a word).
constexpr const char* kFillNumberTrace[] = {
    // 0
    "39 258 12 {2:9}",
    // 1
    "39 258 12 {2:9}",
    // 2
    "39 258 12 {2:9}",
    // 3
    "39 258 12 {2:9}",
    // 4
    "39 258 12 {0:2,2:4}",
    // 5
    "39 258 12 {0:2,2:4}",
    // 6
    "39 258 12 {0:2,2:5}",
    // 7
    "39 258 12 {0:2,2:5}",
    // 8
    "39 258 12 {0:2}",
    // 9
    "39 258 12 {0:2}",
    // 10
    "39 258 12 {0:2,2:1}",
    // 11
    "39 258 12 {0:2,2:1}",
    // 12
    "39 258 12 {0:2,2:3}",
    // 13
    "39 258 12 {0:2,2:3}",
    // 14
    "39 258 12 {0:2,2:2}",
    // 15
    "39 258 12 {0:2,2:2}",
    // 16
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:1966110,7:14745630,8:14745825,9:1966305}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:1}",
    // 17
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:1966110,7:14745630,8:14745825,9:1966305}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:2}",
    // 18
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:-65538,7:-16711682,8:-1048593,9:-16711697}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:3}",
    // 19
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:549126359,7:16646269,8:16449789,9:15663351}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:4}",
    // 20
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:8192254,7:15663235,8:14090479,9:16646200}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:5}",
    // 21
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:14614751,7:14614751,8:11469023,9:11468914}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:6}",
    // 22
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:552468575,7:15597806,8:16449781,9:12517631}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:7}",
    // 23
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:14614751,7:14614751,8:11469023,9:11468914}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:8}",
    // 24
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:12255253,7:14680177,8:12255441,9:917527}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:9}",
    // 25
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:550830293,7:13959168,8:13959168,9:13959168}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:10}",
    // 26
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:551551212,7:1114336,8:917710,9:1114126}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:11}",
    // 27
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:-65538,7:-16711682,8:-1048593,9:-16711697}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:12}",
    // 28
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:550437116,7:8847495,8:16515279,9:7864440}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:13}",
    // 29
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:549519489,7:15794401,8:16580857,9:65791}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:14}",
    // 30
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:552468575,7:15597806,8:16449781,9:12517631}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:15}",
    // 31
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:8323262,7:5570687,8:16187627,9:5570807}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:16}",
    // 32
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:1966110,7:14745630,8:14745825,9:1966305}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:17}",
    // 33
    "91 1 40 1 {1:8,2:8,3:2,4:1,5:1,6:1966110,7:14745630,8:14745825,9:1966305}",
    "39 262 4 {}",
    "39 258 12 {0:3,2:18}",
};

TEST_F(ExtAttributes, GoldenTraceOfTheFillPatternNumbers) {
  Bytes body;
  for (uint16_t number = 0; number <= 33; ++number) body.u16(0x0080).u16(number);
  Ext ext(body, {VW_BRUSH_SOLID, 0, 9});
  for (uint16_t number = 0; number <= 33; ++number) EXPECT_EQ(ext.Handle(), 4u) << number;
  EXPECT_EQ(ext.lines(), Lines(std::begin(kFillNumberTrace), std::end(kFillNumberTrace)));
}

// The pattern record a fill pattern number asks the host for.
std::string PatternLineOf(uint16_t number) {
  Ext ext(Bytes{}.u16(0x0080).u16(number), {VW_BRUSH_HATCHED, 0, 4});
  ext.Handle();
  const Lines lines = ext.lines();
  return lines.empty() ? std::string() : lines.front();
}

// From 18 on a number picks the same pattern as the number 256 below it; from 32 to 273 and at
// 65535 the first pattern, like 16 and 17.
TEST_F(ExtAttributes, FillPatternNumbersRepeatEvery256) {
  const std::string first = PatternLineOf(16);
  ASSERT_EQ(first.rfind("91 1 40 1 ", 0), 0u);
  for (uint16_t number : {17, 32, 100, 255, 256, 273, 65535}) {
    EXPECT_EQ(PatternLineOf(number), first) << number;
  }
  for (uint16_t number = 18; number <= 31; ++number) {
    EXPECT_EQ(PatternLineOf(static_cast<uint16_t>(number + 256)), PatternLineOf(number)) << number;
  }
  EXPECT_NE(PatternLineOf(18), first);
  EXPECT_NE(PatternLineOf(31), first);
}

TEST_F(ExtAttributes, EveryPatternRequestCreatesANewHostPattern) {
  Ext ext(Bytes{}.u16(0x0080).u16(20).u16(0x0080).u16(18));
  ext.Handle();
  ext.Handle();
  EXPECT_EQ(ext.lines(),
            (Lines{PatternLineOf(20), ColourLine(VW_COLOUR_WHITE),
                   BrushLine(VW_BRUSH_PATTERN, VW_COLOUR_WHITE, 1), PatternLineOf(18),
                   ColourLine(VW_COLOUR_WHITE), BrushLine(VW_BRUSH_PATTERN, VW_COLOUR_WHITE, 2)}));
}

// What a host's pattern routine sees: the record in locked host memory, a place holding 0.
struct PatternProbe {
  int calls = 0;
  uint32_t place_at_entry = 0xDEAD;
  uint64_t live_during = 0;
  uint64_t locked_during = 0;
  bool answer = false;
  uint32_t handle = 0;
};
PatternProbe g_probe;

int32_t ProbePattern(uint32_t, uint32_t, uint32_t, const void*, uint32_t* place, void*, void*) {
  ++g_probe.calls;
  g_probe.place_at_entry = *place;
  const VsMemoryStats stats = vs_host_memory_stats();
  g_probe.live_during = stats.live_handles;
  g_probe.locked_during = stats.locked_handles;
  if (g_probe.answer) *place = g_probe.handle;
  return 0;
}

TEST_F(ExtAttributes, PatternRecordLivesInHostMemoryForTheCallOnly) {
  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    g_probe = PatternProbe{};
    g_probe.answer = answer;
    g_probe.handle = 77;
    Ext ext(Bytes{}.u16(0x0080).u16(20), {VW_BRUSH_HATCHED, VW_COLOUR_WHITE, 5});
    wpgkit::Register(wpgkit::Routine<SO_PATTERN>(ProbePattern), VwSetSoRtn, ext.proc());
    const VsMemoryStats before = vs_host_memory_stats();
    ext.Handle();
    const VsMemoryStats after = vs_host_memory_stats();
    EXPECT_EQ(g_probe.calls, 1);
    EXPECT_EQ(g_probe.place_at_entry, 0u);
    EXPECT_EQ(g_probe.live_during, before.live_handles + 1);
    EXPECT_EQ(g_probe.locked_during, before.locked_handles + 1);
    EXPECT_EQ(after.live_handles, before.live_handles);
    EXPECT_EQ(after.locked_handles, before.locked_handles);
    EXPECT_EQ(after.allocations, before.allocations + 1);
    EXPECT_EQ(after.frees, before.frees + 1);
    EXPECT_EQ(after.misuses, before.misuses);
    // A host that writes nothing leaves the handle 0.
    EXPECT_EQ(ext.brush().style, VW_BRUSH_PATTERN);
    EXPECT_EQ(ext.brush().hatch, answer ? 77u : 0u);
  }
}

// Without memory for the pattern record no pattern is requested and the brush stays as it was.
TEST_F(ExtAttributes, PatternRecordAllocationFailureLeavesTheBrushAsItWas) {
  const VwBrush before[] = {{VW_BRUSH_HATCHED, VW_COLOUR_WHITE, 5},
                            {VW_BRUSH_PATTERN, 0x0000FF, 9},
                            {VW_BRUSH_SOLID, 3, 0}};
  const Lines expected[] = {
      {BrushLine(VW_BRUSH_HATCHED, VW_COLOUR_WHITE, 5)},
      {ColourLine(0x0000FF), BrushLine(VW_BRUSH_PATTERN, 0x0000FF, 9)},
      {"39 264 4 {0:1}", BrushLine(VW_BRUSH_SOLID, 3, 0)},
  };
  for (size_t i = 0; i < std::size(before); ++i) {
    SCOPED_TRACE(i);
    Bytes body = Bytes{}.u16(i == 2 ? 0x0084 : 0x0080).u16(40);
    if (i == 2) Colour(body, 1);  // the record goes on after the failed request
    Ext ext(body, before[i]);
    const VsMemoryStats stats = vs_host_memory_stats();
    vs_host_fail_alloc_at(1);
    EXPECT_EQ(ext.Handle(), i == 2 ? 8u : 4u);
    vs_host_fail_alloc_at(0);
    EXPECT_EQ(ext.lines(), expected[i]);
    EXPECT_EQ(vs_host_memory_stats().live_handles, stats.live_handles);
  }
}

struct GradientCase {
  const char* name;
  Bytes body;
  VwBrush brush;
  Lines lines;
  VwGradient after;
};

TEST_F(ExtAttributes, GradientRequests) {
  // Kind 0, angle 30, offsets 32768 (50 percent): during the call the first offset is
  // 5000 * 50 / 10000 + 8660 * 50 / 10000 = 25 + 43 = 68 and the angle 540 - 120 = 420.
  const Bytes angled30 = Bytes{}.u16(0x0070).u8(0).u8(0).u16(0).u16(30).u16(32768).u16(32768);
  // At 120 degrees the cosine is negative: the first offset becomes 100.
  const Bytes angled120 = Bytes{}.u16(0x0070).u8(0).u8(0).u16(0).u16(120).u16(32768).u16(32768);
  const Bytes kind2 = Bytes{}.u16(0x0070).u8(2).u8(0).u16(0).u16(30).u16(32768).u16(32768);
  std::vector<GradientCase> cases;
  cases.push_back({"angled at 30 degrees",
                   angled30,
                   kWhiteSolid,
                   {GradientLine(VW_GRADIENT_ANGLED, 68, 50, 420),
                    BrushLine(VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 0)},
                   {VW_GRADIENT_ANGLED, 50, 50, 120}});
  cases.push_back({"angled at 120 degrees",
                   angled120,
                   kWhiteSolid,
                   {GradientLine(VW_GRADIENT_ANGLED, 100, 50, 330),
                    BrushLine(VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 0)},
                   {VW_GRADIENT_ANGLED, 50, 50, 210}});
  cases.push_back({"kind 2 is sent unchanged",
                   kind2,
                   kWhiteSolid,
                   {GradientLine(VW_GRADIENT_KIND_1, 50, 50, 120),
                    BrushLine(VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 0)},
                   {VW_GRADIENT_KIND_1, 50, 50, 120}});
  // Bit 6 alone uses the angle the section left (90, that is 0 degrees) and offsets 0.
  cases.push_back({"kind alone",
                   Bytes{}.u16(0x0040).u8(1).u8(0),
                   kWhiteSolid,
                   {GradientLine(VW_GRADIENT_KIND_2, 0, 0, 90),
                    BrushLine(VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 0)},
                   {VW_GRADIENT_KIND_2, 0, 0, 90}});
  cases.push_back({"a hatched brush does not become a gradient",
                   kind2,
                   {VW_BRUSH_HATCHED, VW_COLOUR_WHITE, 3},
                   {BrushLine(VW_BRUSH_HATCHED, VW_COLOUR_WHITE, 3)},
                   {VW_GRADIENT_KIND_1, 50, 50, 120}});
  cases.push_back({"angle alone on a solid brush requests nothing",
                   Bytes{}.u16(0x0020).u16(0).u16(30),
                   kWhiteSolid,
                   {BrushLine(VW_BRUSH_SOLID, VW_COLOUR_WHITE, 0)},
                   {0, 0, 0, 120}});
  cases.push_back({"angle alone repeats the request of a gradient brush",
                   Bytes{}.u16(0x0020).u16(0).u16(30),
                   {VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 0},
                   {GradientLine(0, 0, 0, 420), BrushLine(VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 0)},
                   {0, 0, 0, 120}});
  // One fill colour after the request: the brush becomes solid in it.
  cases.push_back(
      {"fewer than two colours end the gradient after its request",
       Bytes{}.u16(0x0048).u8(2).u8(0).u16(1).u8(1).u8(2).u8(3).u8(4),
       kWhiteSolid,
       {GradientLine(VW_GRADIENT_KIND_1, 0, 0, 90), BrushLine(VW_BRUSH_SOLID, 0x030201, 0)},
       {VW_GRADIENT_KIND_1, 0, 0, 90}});
  for (GradientCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ext ext(c.body, c.brush);
    ext.Handle();
    EXPECT_EQ(ext.lines(), c.lines);
    const VwGradient& g = ext.proc()->gradient;
    EXPECT_EQ(g.kind, c.after.kind);
    EXPECT_EQ(g.value_1, c.after.value_1);
    EXPECT_EQ(g.value_2, c.after.value_2);
    EXPECT_EQ(g.angle_90, c.after.angle_90);
  }
}

TEST_F(ExtAttributes, GradientKindTable) {
  const std::pair<uint8_t, uint32_t> cases[] = {
      {0, VW_GRADIENT_ANGLED},  {1, VW_GRADIENT_KIND_2},   {2, VW_GRADIENT_KIND_1},
      {5, VW_GRADIENT_KIND_1},  {6, VW_GRADIENT_KIND_2},   {9, VW_GRADIENT_KIND_2},
      {10, VW_GRADIENT_ANGLED}, {128, VW_GRADIENT_ANGLED}, {255, VW_GRADIENT_ANGLED},
  };
  for (const auto& [byte, kind] : cases) {
    SCOPED_TRACE(int{byte});
    Ext ext(Bytes{}.u16(0x0040).u8(byte).u8(0xFF));
    EXPECT_EQ(ext.Handle(), 4u);
    EXPECT_EQ(ext.proc()->gradient.kind, kind);
  }
}

TEST_F(ExtAttributes, OffsetsAreScaledToPercent) {
  const std::pair<uint16_t, uint32_t> cases[] = {{0, 0},      {655, 0},    {656, 1},    {32767, 49},
                                                 {32768, 50}, {65534, 99}, {65535, 100}};
  for (const auto& [word, percent] : cases) {
    SCOPED_TRACE(word);
    Ext ext(Bytes{}.u16(0x0010).u16(word).u16(65535 - word),
            {VW_BRUSH_HATCHED, VW_COLOUR_WHITE, 0});
    ext.Handle();
    EXPECT_EQ(ext.proc()->gradient.value_1, percent);
    EXPECT_EQ(ext.proc()->gradient.value_2, (65535u - word) * 100 / 65535);
  }
}

// The host's gradient routine may leave a value in the brush's hatch; the brush report sends it.
TEST_F(ExtAttributes, GradientPlaceIsTheBrushHatch) {
  Ext ext(Bytes{}.u16(0x0040).u8(2).u8(0));
  ext.inst().rec().on_gradient = [](uint32_t* place) { *place = 4711; };
  ext.Handle();
  EXPECT_EQ(ext.lines(), (Lines{GradientLine(VW_GRADIENT_KIND_1, 0, 0, 90),
                                BrushLine(VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 4711)}));
}

struct ColourCountCase {
  uint16_t count;
  int32_t style_after;
  uint32_t consumed;
};

TEST_F(ExtAttributes, FillColourCounts) {
  const ColourCountCase cases[] = {
      {0, VW_BRUSH_SOLID, 8},
      {1, VW_BRUSH_SOLID, 8},
      {2, VW_BRUSH_GRADIENT, 14},
      {3, VW_BRUSH_GRADIENT, 18},
      {32767, VW_BRUSH_GRADIENT, 2 + 4 + 4 * 32767},
      {32768, VW_BRUSH_GRADIENT, 10},
      {65535, VW_BRUSH_GRADIENT, 10},
  };
  for (const ColourCountCase& c : cases) {
    SCOPED_TRACE(c.count);
    Bytes body = Bytes{}.u16(0x0008).u16(c.count);
    Colour(body, 0x445566);
    const uint32_t more = c.count >= 2 && c.count < 32768 ? c.count - 1u : 0u;
    for (uint32_t i = 0; i < more; ++i) Colour(body, 0x010101 * (i % 200));
    if (c.count >= 2) body.u16(0x7777);
    Ext ext(body, {VW_BRUSH_GRADIENT, VW_COLOUR_WHITE, 8});
    EXPECT_EQ(ext.Handle(), c.consumed);
    EXPECT_EQ(ext.lines(), (Lines{BrushLine(c.style_after, 0x445566, 8)}));
  }
}

// Through the record loop: a record shorter than its flags read on into the next record, which
// is then read from its own start; a longer one has its rest skipped.
TEST_F(ExtAttributes, RecordLengthDoesNotLimitTheHandler) {
  WpgBuilder shorter;
  shorter.RecordWithLength(36, 2, Bytes{}.u16(0x0004)).FillAttributes(1, 2);
  // The colour comes from the fill attribute record's bytes 01 02 01.
  EXPECT_EQ(DrawingLines(shorter),
            (Lines{"39 263 4 {0:1}", BackColourLine(0x010201),
                   BrushLine(VW_BRUSH_SOLID, VW_COLOUR_WHITE, 0),
                   BrushLine(VW_BRUSH_SOLID, 0x00AA00, 0), "39 263 4 {0:2}", "5 2 0"}));

  WpgBuilder longer;
  longer.Record(36, Bytes{}.u16(0x4000).u16(7).fill(6, 0x24)).FillAttributes(1, 2);
  EXPECT_EQ(DrawingLines(longer),
            (Lines{"39 263 4 {0:1}", PenLine({4, 0, 0, 0}), BrushLine(VW_BRUSH_SOLID, 0x00AA00, 0),
                   "39 263 4 {0:2}", "5 2 0"}));
}

}  // namespace
}  // namespace wpgtest
