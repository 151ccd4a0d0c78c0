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

std::string BrushLine(int32_t style, uint32_t colour, uint32_t hatch) {
  const VwBrush b{style, colour, hatch};
  return "39 258 12 " + FormatPayload(&b, sizeof b);
}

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
                   {"39 264 4 {0:3153936}", BrushLine(VW_BRUSH_SOLID, VW_COLOUR_WHITE, 0)},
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
                   {PenLine({2, 5, 6, 0x0A0B0C}), "39 264 4 {0:1056816}",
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

TEST_F(ExtAttributes, HatchTable) {
  const uint32_t hatches[] = {4, 4, 5, 5, 0, 0, 1, 1, 3, 3, 2, 2};  // numbers 4 to 15
  for (uint16_t number = 4; number <= 15; ++number) {
    SCOPED_TRACE(number);
    Ext ext(Bytes{}.u16(0x0080).u16(number), {VW_BRUSH_SOLID, VW_COLOUR_WHITE, 9});
    ext.Handle();
    EXPECT_EQ(ext.lines(),
              (Lines{BrushLine(VW_BRUSH_HATCHED, VW_COLOUR_WHITE, hatches[number - 4])}));
  }
}

// The twelve built-in patterns, rows 0 to 7.
constexpr uint16_t kPatternRows[12][8] = {
    {0x001E, 0x001E, 0x001E, 0x00E1, 0x00E1, 0x00E1, 0x00E1, 0x001E},
    {0x00FE, 0x007D, 0x0083, 0x00EF, 0x00EF, 0x00D7, 0x0038, 0x00FE},
    {0x0015, 0x00BB, 0x0071, 0x00E0, 0x00D1, 0x00BB, 0x0017, 0x000E},
    {0x00FC, 0x20CF, 0x0087, 0x0087, 0x00CF, 0x00FC, 0x0078, 0x0078},
    {0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00AF, 0x0072, 0x00AF},
    {0x00D5, 0x20D5, 0x0000, 0x00D5, 0x0000, 0x00D5, 0x0000, 0x00D5},
    {0x0081, 0x20C1, 0x00E1, 0x00F1, 0x00F9, 0x00FD, 0x00FF, 0x0001},
    {0xFFFE, 0xFFFE, 0xFFFE, 0xFF00, 0xFFEF, 0xFFEF, 0xFFEF, 0xFF00},
    {0x005F, 0x20EE, 0x00EE, 0x00EE, 0x00F5, 0x00FB, 0x00FF, 0x00BF},
    {0x00EC, 0x20E0, 0x00E0, 0x0011, 0x00CE, 0x000E, 0x000E, 0x0011},
    {0x00D7, 0x20BB, 0x007D, 0x00FE, 0x00FD, 0x00FB, 0x00F7, 0x00EF},
    {0x00BE, 0x007F, 0x007F, 0x0055, 0x00EB, 0x00F7, 0x00F7, 0x0055},
};

std::string PatternLine(int pattern) {
  VwPatternRecord r{0, 8, 8, 2, 1, 1, {}};
  std::memcpy(r.rows, kPatternRows[pattern], sizeof r.rows);
  return "91 1 40 1 " + FormatPayload(&r, sizeof r);
}

TEST_F(ExtAttributes, PatternNumbersSelectBuiltInPatterns) {
  const std::pair<uint16_t, int> cases[] = {
      {18, 7}, {19, 10}, {20, 1},  {21, 4},  {22, 8},  {23, 4},    {24, 2}, {25, 5},
      {26, 9}, {27, 7},  {28, 3},  {29, 6},  {30, 8},  {31, 11},   {16, 0}, {17, 0},
      {32, 0}, {100, 0}, {273, 0}, {274, 7}, {276, 1}, {65535, 0},
  };
  for (const auto& [number, pattern] : cases) {
    SCOPED_TRACE(number);
    Ext ext(Bytes{}.u16(0x0080).u16(number), {VW_BRUSH_HATCHED, 0x112233, 4});
    EXPECT_EQ(ext.Handle(), 4u);
    // The recorder answers the first pattern request with the handle 1.
    EXPECT_EQ(ext.lines(), (Lines{PatternLine(pattern), "39 262 4 {0:1122867}",
                                  BrushLine(VW_BRUSH_PATTERN, 0x112233, 1)}));
  }
}

TEST_F(ExtAttributes, EveryPatternRequestCreatesANewHostPattern) {
  Ext ext(Bytes{}.u16(0x0080).u16(20).u16(0x0080).u16(18));
  ext.Handle();
  ext.Handle();
  EXPECT_EQ(ext.lines(),
            (Lines{PatternLine(1), "39 262 4 {0:16777215}",
                   BrushLine(VW_BRUSH_PATTERN, VW_COLOUR_WHITE, 1), PatternLine(7),
                   "39 262 4 {0:16777215}", BrushLine(VW_BRUSH_PATTERN, VW_COLOUR_WHITE, 2)}));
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
      {"39 262 4 {0:255}", BrushLine(VW_BRUSH_PATTERN, 0x0000FF, 9)},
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
  EXPECT_EQ(DrawingLines(shorter), (Lines{"39 263 4 {0:1}", "39 264 4 {0:66049}",
                                          BrushLine(VW_BRUSH_SOLID, VW_COLOUR_WHITE, 0),
                                          "39 258 12 {1:43520}", "39 263 4 {0:2}", "5 2 0"}));

  WpgBuilder longer;
  longer.Record(36, Bytes{}.u16(0x4000).u16(7).fill(6, 0x24)).FillAttributes(1, 2);
  EXPECT_EQ(DrawingLines(longer), (Lines{"39 263 4 {0:1}", PenLine({4, 0, 0, 0}),
                                         "39 258 12 {1:43520}", "39 263 4 {0:2}", "5 2 0"}));
}

}  // namespace
}  // namespace wpgtest
