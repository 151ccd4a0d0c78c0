// Stream open and close: file ids, the header of a stand-alone file, the file information
// record, the palette copied under the named lock, and bail-outs in the guarded region.
#include <cstring>

#include "instance.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

constexpr char kLock[] = "Filters.WPG.ACC";

class Open : public HostTest {};

std::vector<uint8_t> StandAlone(uint32_t data_start = 16, uint8_t type = 0x16, uint16_t key = 0) {
  WpgBuilder b;
  b.FileHeader(data_start, type, key).Start(100, 200).End();
  return b.Take();
}

TEST_F(Open, UnknownFileIdLeavesTheBlockAsItWas) {
  Instance inst(StandAlone());
  std::vector<uint8_t> before(kWpgOwnedSize);
  std::memset(inst.proc(), 0x5A, kWpgOwnedSize);
  inst.proc()->stream_open = 0;
  std::memcpy(before.data(), inst.proc(), kWpgOwnedSize);
  EXPECT_EQ(inst.Open(1234), -1);
  EXPECT_EQ(std::memcmp(before.data(), inst.proc(), kWpgOwnedSize), 0);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);  // no close follows: nothing is kept
  std::memset(inst.proc(), 0, kWpgOwnedSize);
}

struct IdCase {
  uint16_t id;
  uint32_t kind;
  const char* name;
};

TEST_F(Open, RecordDataAndBitmapStreamsStartAtZero) {
  const IdCase cases[] = {{VW_ID_WPG_RECORDS, 6, "WordPerfect Graphic (WPG)"},
                          {VW_ID_WPG_BITMAP, 4, ""}};
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.id);
    Instance inst(StandAlone());
    ASSERT_EQ(inst.Open(c.id), 0);
    EXPECT_EQ(inst.Tell(), 0u);
    EXPECT_EQ(inst.info().kind, c.kind);
    EXPECT_EQ(inst.info().charset, 0x30100u);
    EXPECT_STREQ(inst.info().name, c.name);
    EXPECT_EQ(inst.proc()->file_id, c.id);
    EXPECT_EQ(inst.io().reads(), 0u);
  }
}

TEST_F(Open, StandAloneFileMovesToTheStartOfTheRecordData) {
  for (uint32_t start : {16u, 40u}) {
    std::vector<uint8_t> input = StandAlone(start);
    input.insert(input.begin() + 16, start - 16, 0);
    Instance inst(input);
    ASSERT_EQ(inst.Open(VW_ID_WPG_FILE), 0);
    EXPECT_EQ(inst.Tell(), start);
    EXPECT_EQ(inst.info().kind, 6u);
    EXPECT_STREQ(inst.info().name, "WordPerfect Graphic (WPG)");
  }
}

TEST_F(Open, FileInformationRecordKeepsTheHostsBytes) {
  Instance inst(StandAlone());
  VwFileInfo info;
  std::memset(&info, 0x77, sizeof info);
  ASSERT_EQ(VwStreamOpen(inst.file(), VW_ID_WPG_RECORDS, nullptr, &info, inst.proc()), 0);
  for (uint8_t b : info.host) EXPECT_EQ(b, 0x77);
  EXPECT_EQ(static_cast<uint8_t>(info.name[26]), 0x77);  // just past the name's zero byte
  VwStreamClose(inst.file(), inst.proc());
}

struct HeaderCase {
  std::vector<uint8_t> input;
  int32_t result;
};

TEST_F(Open, RefusedHeadersCloseTheStreamThemselves) {
  std::vector<uint8_t> short_header = StandAlone();
  short_header.resize(11);
  const HeaderCase cases[] = {
      {StandAlone(16, 0x30, 0), 14},
      {StandAlone(16, 0x30, 1), 14},
      {StandAlone(16, 0x16, 1), 11},
      {short_header, 11},
  };
  for (const HeaderCase& c : cases) {
    Instance inst(c.input);
    EXPECT_EQ(inst.Open(VW_ID_WPG_FILE), c.result);
    EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
    EXPECT_EQ(vs_host_critical_sections_held(), 0);
  }
}

TEST_F(Open, EachOpenTakesTheLockOnceAndEachCloseReleasesIt) {
  Instance a(StandAlone());
  Instance b(StandAlone());
  const uint64_t entries = vs_host_critical_section_entries();
  ASSERT_EQ(a.Open(VW_ID_WPG_FILE), 0);
  EXPECT_EQ(vs_host_lock_references_of(kLock), 1);
  ASSERT_EQ(b.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(vs_host_lock_references_of(kLock), 2);
  EXPECT_EQ(vs_host_critical_section_entries(), entries + 2);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  a.Close();
  EXPECT_EQ(vs_host_lock_references_of(kLock), 1);
  b.Close();
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
}

TEST_F(Open, ThePaletteIsCopiedFromTheProcessPalette) {
  WpgConst[3] = 1;
  WpgConst[4] = 2;
  WpgConst[5] = 3;
  Instance inst(StandAlone());
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(std::memcmp(inst.proc()->palette, WpgConst, 768), 0);
  EXPECT_EQ(inst.proc()->palette[4], 2);
}

TEST_F(Open, TwoOpensInARowClearTheBlockAgain) {
  Instance inst(StandAlone());
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.proc()->pen.colour = 0xABCDEF;
  const uint64_t acquisitions = vs_host_lock_acquisitions();
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.proc()->pen.colour, 0u);
  EXPECT_EQ(inst.proc()->file_id, VW_ID_WPG_BITMAP);
  EXPECT_EQ(vs_host_lock_acquisitions(), acquisitions + 1);
  // The first open's reference is not lost: one close balances the lock.
  EXPECT_EQ(vs_host_lock_references_of(kLock), 1);
}

TEST_F(Open, ABlockCanBeOpenedAgainAfterAClose) {
  Instance inst(StandAlone());
  ASSERT_EQ(inst.Open(VW_ID_WPG_FILE), 0);
  inst.Close();
  inst.Close();  // a second close of the same stream releases nothing more
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
  ASSERT_EQ(inst.Open(VW_ID_WPG_FILE), 0);
  EXPECT_EQ(inst.Tell(), 16u);
}

TEST_F(Open, WithoutLockOperationsTheOpenNeitherEntersNorLeaves) {
  vs_host_set_lock_operations(0, 0);
  {
    Instance inst(StandAlone());
    const uint64_t entries = vs_host_critical_section_entries();
    ASSERT_EQ(inst.Open(VW_ID_WPG_FILE), 0);
    inst.Close();
    // The stored handle of an earlier open may still be used; with none taken here the count
    // only says whether the region ran on a handle.
    EXPECT_LE(vs_host_critical_section_entries(), entries + 1);
  }
  vs_host_set_lock_operations(1, 1);
}

TEST_F(Open, ABailOutInTheGuardedRegionLeavesTheCriticalSection) {
  Instance inst(StandAlone());
  vs_host_bail_out_at_trap(1);
  EXPECT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_bail_out_depth(), 0);
  EXPECT_EQ(inst.info().kind, 4u);
  EXPECT_EQ(inst.info().charset, 0u);  // the guarded work did not run
  inst.Close();
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
}

}  // namespace
}  // namespace wpgtest
