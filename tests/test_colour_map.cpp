// The colour map record (14): entries stored into the instance palette up to index 255, the end
// index in 16 bits, one guarded write-back of the whole palette into WpgConst per entry read,
// the consumed count, and the palette that later opens inherit.
#include <cstring>

#include "instance.h"
#include "reader.h"
#include "records.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr size_t kTrailer = 16;

// A colour of entry j of a list, different for every j below 256 and from the initial palette.
Rgb ListColour(uint32_t j) {
  return {static_cast<uint8_t>(j), static_cast<uint8_t>(255 - j), static_cast<uint8_t>(j ^ 0x5A)};
}

Bytes ColourMapBody(uint16_t first, uint16_t count, uint32_t entries_present) {
  Bytes b = Bytes{}.u16(first).u16(count);
  for (uint32_t j = 0; j < entries_present; ++j) {
    const Rgb c = ListColour(j);
    b.u8(c[0]).u8(c[1]).u8(c[2]);
  }
  return b;
}

Rgb Entry(const uint8_t* palette, uint32_t i) {
  return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

// Record 14 handled directly over its body.
class Map {
 public:
  explicit Map(Bytes body) : input_(body.fill(kTrailer, 0xEE).data()), inst_(input_) {
    EXPECT_EQ(inst_.Open(VW_ID_WPG_RECORDS), 0);
    inst_.proc()->resume.record_length = static_cast<uint32_t>(input_.size() - kTrailer);
    call_.file = inst_.file();
    call_.proc = inst_.proc();
  }
  uint32_t Handle() { return WpgColourMap(call_); }
  WpgProc* proc() { return inst_.proc(); }

 private:
  std::vector<uint8_t> input_;
  Instance inst_;
  WpgDrawCall call_{};
};

class ColourMap : public HostTest {};

struct MapCase {
  uint16_t first;
  uint16_t count;
  uint32_t read;  // entries read, each followed by one guarded write-back
  uint32_t consumed;
};

TEST_F(ColourMap, EntriesWriteBacksAndConsumedCount) {
  const MapCase cases[] = {
      {0, 2, 2, 10},    {250, 10, 10, 34}, {300, 2, 2, 10}, {0, 0, 0, 4},       {65535, 2, 0, 4},
      {65534, 1, 1, 7}, {65530, 10, 0, 4}, {255, 1, 1, 7},  {0, 256, 256, 772}, {10, 300, 300, 904},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
    std::memcpy(WpgConst, InitialPalette(), sizeof WpgConst);
    Map map(ColourMapBody(c.first, c.count, c.read));
    const uint64_t traps = vs_host_traps_constructed();
    const uint64_t sections = vs_host_critical_section_entries();
    EXPECT_EQ(map.Handle(), c.consumed);
    EXPECT_EQ(WpgPosition(map.proc()), 4 + 3 * c.read);
    EXPECT_EQ(vs_host_traps_constructed() - traps, c.read);
    EXPECT_EQ(vs_host_critical_section_entries() - sections, c.read);
    for (uint32_t i = 0; i < 256; ++i) {
      const bool listed = i >= c.first && i - c.first < c.read;
      const Rgb want = listed ? ListColour(i - c.first) : Entry(InitialPalette(), i);
      ASSERT_EQ(Entry(map.proc()->palette, i), want) << "entry " << i;
    }
    const uint8_t* process = c.read > 0 ? map.proc()->palette : InitialPalette();
    EXPECT_EQ(std::memcmp(WpgConst, process, sizeof WpgConst), 0);
  }
}

// Through the record loop: later attribute records take the new colours, extra bytes are
// skipped, a list that wraps past 65535 is skipped whole, and a short record reads on.
TEST_F(ColourMap, InTheRecordLoop) {
  WpgBuilder new_colours;
  new_colours.ColourMap(0, std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}}).LineAttributes(1, 1, 1);
  EXPECT_EQ(DrawingLines(new_colours),
            (Lines{"39 263 4 {0:1}", "39 257 16 {1:1,2:1,3:65280}", "39 263 4 {0:2}", "5 2 0"}));

  WpgBuilder spare_byte;
  spare_byte.Record(14, Bytes{}.u16(0).u16(2).u8(255).u8(0).u8(0).u8(1).u8(2).u8(3).u8(0x01))
      .FillAttributes(1, 0);
  EXPECT_EQ(
      DrawingLines(spare_byte),
      (Lines{"39 263 4 {0:1}", BrushLine(VW_BRUSH_SOLID, 0x0000FF, 0), "39 263 4 {0:2}", "5 2 0"}));

  WpgBuilder wrapped;
  wrapped.Record(14, Bytes{}.u16(65535).u16(2).u8(1).u8(2).u8(3).u8(1).u8(2).u8(3))
      .FillAttributes(1, 2);
  EXPECT_EQ(DrawingLines(wrapped), (Lines{"39 263 4 {0:1}", BrushLine(VW_BRUSH_SOLID, 0x00AA00, 0),
                                          "39 263 4 {0:2}", "5 2 0"}));

  // Entry 1 is read from the next record's bytes 01 02 01; that record is then read whole.
  WpgBuilder short_record;
  short_record.RecordWithLength(14, 7, Bytes{}.u16(0).u16(2).u8(9).u8(9).u8(9))
      .FillAttributes(1, 1);
  EXPECT_EQ(
      DrawingLines(short_record),
      (Lines{"39 263 4 {0:1}", BrushLine(VW_BRUSH_SOLID, 0x010201, 0), "39 263 4 {0:2}", "5 2 0"}));
}

// The host bails out of the third write-back: that entry is already in the instance palette,
// WpgConst keeps the state of the second write-back, the lock is left, and the record and the
// drawing go on.
TEST_F(ColourMap, BailOutInTheWriteBackLeavesTheLockAndGoesOn) {
  WpgBuilder records;
  records.ColourMap(0, std::vector<Rgb>{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}})
      .LineAttributes(1, 2, 1);
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.Section();
  inst.rec().Clear();

  vs_host_bail_out_at_trap(4);  // the traps of this read call are those of the write-backs
  EXPECT_EQ(inst.Read(), -1);
  vs_host_bail_out_at_trap(0);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_bail_out_depth(), 0);
  EXPECT_EQ(inst.TakeLines(),
            (Lines{"39 263 4 {0:1}", "39 257 16 {1:1,2:1,3:197379}", "39 263 4 {0:2}", "5 2 0"}));
  for (uint8_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Entry(inst.proc()->palette, i),
              (Rgb{uint8_t(i + 1), uint8_t(i + 1), uint8_t(i + 1)}));
  }
  EXPECT_EQ(Entry(WpgConst, 2), (Rgb{3, 3, 3}));
  EXPECT_EQ(Entry(WpgConst, 3), Entry(InitialPalette(), 3));
}

// A bail-out of the first write-back does not stop the later ones.
TEST_F(ColourMap, BailOutOfOneWriteBackLeavesTheLaterOnesToRun) {
  Map map(ColourMapBody(0, 3, 3));
  vs_host_bail_out_at_trap(1);
  const uint64_t traps = vs_host_traps_constructed();
  EXPECT_EQ(map.Handle(), 13u);
  vs_host_bail_out_at_trap(0);
  EXPECT_EQ(vs_host_traps_constructed() - traps, 3u);
  EXPECT_EQ(std::memcmp(WpgConst, map.proc()->palette, sizeof WpgConst), 0);  // later copies ran
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
}

// A later open of any id starts from the palette written back; a stream already open keeps its
// own palette.
TEST_F(ColourMap, LaterOpensInheritTheWrittenBackPalette) {
  const std::vector<uint8_t> plain = DrawingInput(WpgBuilder{});
  Instance earlier(plain);
  ASSERT_EQ(earlier.Open(VW_ID_WPG_RECORDS), 0);

  WpgBuilder records;
  records.ColourMap(1, std::vector<Rgb>{{255, 255, 0}});
  DrawingLines(records);
  EXPECT_EQ(Entry(WpgConst, 1), (Rgb{255, 255, 0}));
  EXPECT_EQ(Entry(earlier.proc()->palette, 1), Entry(InitialPalette(), 1));

  for (uint16_t id : {VW_ID_WPG_RECORDS, VW_ID_WPG_BITMAP}) {
    SCOPED_TRACE(id);
    Instance later(plain);
    ASSERT_EQ(later.Open(id), 0);
    EXPECT_EQ(Entry(later.proc()->palette, 1), (Rgb{255, 255, 0}));
  }
  Instance later(plain);
  ASSERT_EQ(later.Open(VW_ID_WPG_RECORDS), 0);
  later.Section();
  const Lines lines = later.TakeLines();
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[4], "27");
  EXPECT_EQ(lines[6], "28 255 255 0");
}

}  // namespace
}  // namespace wpgtest
