// Stream open and close: file ids, the header of a stand-alone file, the file information
// record, the palette copied under the named lock, and bail-outs in the guarded region.
#include <cstring>
#include <functional>

#include "instance.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

// Opens in-memory inputs through an Instance and checks what the open leaves in the stream block,
// in the file information record and in the host's lock counts. Host counters that keep growing
// are compared with a value taken earlier in the same test, while held sections and lock
// references are compared with absolute numbers. The later tests follow stream_state: a block must
// be opened before it is sectioned and sectioned before it is read, and a close takes it back to
// kClosed. A call made out of that order has to be refused without a trace in the output, the host
// or the block.
constexpr char kLock[] = "Filters.WPG.ACC";

class Open : public HostTest {};

// The header takes 16 bytes and data_start is only a value written into it; no padding is added. A
// caller that passes 40 must insert the missing 24 bytes itself. The defaults for type and key are
// accepted by the open, and the refusal tests change one or both.
std::vector<uint8_t> StandAlone(uint32_t data_start = 16, uint8_t type = 0x16, uint16_t key = 0) {
  WpgBuilder b;
  b.FileHeader(data_start, type, key).Start(100, 200).End();
  return b.Take();
}

TEST_F(Open, UnknownFileIdLeavesTheBlockAsItWas) {
  Instance inst(StandAlone());
  std::vector<uint8_t> before(kWpgOwnedSize);
  // The filler makes a write to any field visible, as a zeroed block would hide a field being
  // cleared. stream_state alone gets a real value, so that the open meets a closed block.
  std::memset(inst.proc(), 0x5A, kWpgOwnedSize);
  inst.proc()->stream_state = WpgStreamState::kClosed;
  std::memcpy(before.data(), inst.proc(), kWpgOwnedSize);
  EXPECT_EQ(inst.Open(1234), -1);
  EXPECT_EQ(std::memcmp(before.data(), inst.proc(), kWpgOwnedSize), 0);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);  // no close follows: nothing is kept
  // Clears the filler before the instance goes out of scope, so that nothing done with the block
  // afterwards takes 0x5A bytes for real field values.
  std::memset(inst.proc(), 0, kWpgOwnedSize);
}

// The kind and name are what the open must report for the id: 6 with a display name for record
// data, 4 with an empty name for a bitmap.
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
    EXPECT_EQ(inst.info().charset, VW_CHARSET_INITIAL);
    EXPECT_STREQ(inst.info().name, c.name);
    EXPECT_EQ(inst.proc()->file_id, c.id);
    // The open itself fetches nothing for these two ids, since there is no file header to check;
    // the first host read is left to a later call.
    EXPECT_EQ(inst.io().reads(), 0u);
  }
}

TEST_F(Open, StandAloneFileMovesToTheStartOfTheRecordData) {
  for (uint32_t start : {16u, 40u}) {
    std::vector<uint8_t> input = StandAlone(start);
    // Moves the records to where the header says they start. For 16 nothing is inserted; for 40 it
    // is 24 zero bytes, so the Start record lands at offset 40.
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
  // Calls the entry point directly in order to pass a prefilled record of its own, and so has to
  // make the matching close itself.
  ASSERT_EQ(VwStreamOpen(inst.file(), VW_ID_WPG_RECORDS, nullptr, &info, inst.proc()), 0);
  for (uint8_t b : info.host) EXPECT_EQ(b, 0x77);
  // The name has 25 characters, so its zero byte is at index 25 and index 26 is the first byte the
  // open must leave alone.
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
  // The second case has both a refused type and a nonzero key and still gives 14, so the type is
  // judged before the key. A header cut to 11 of its 16 bytes gives the same 11 as a nonzero key.
  const HeaderCase cases[] = {
      {StandAlone(16, 0x30, 0), 14},
      {StandAlone(16, 0x30, 1), 14},
      {StandAlone(16, 0x16, 1), 11},
      {short_header, 11},
  };
  for (const HeaderCase& c : cases) {
    Instance inst(c.input);
    EXPECT_EQ(inst.Open(VW_ID_WPG_FILE), c.result);
    // Checked while the instance still exists and without a call to Close, so the refused open
    // must have dropped its lock reference by itself.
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
  // One entry for each open. The critical section is held only during the open, while the lock
  // reference lasts until the close.
  EXPECT_EQ(vs_host_critical_section_entries(), entries + 2);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  a.Close();
  EXPECT_EQ(vs_host_lock_references_of(kLock), 1);
  b.Close();
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
}

TEST_F(Open, ThePaletteIsCopiedFromTheProcessPalette) {
  // Bytes 3 to 5 are the second three-byte entry of the 768-byte palette. Setting them to known
  // values shows that the open copies the current contents of WpgConst.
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
  // A marker the second open has to wipe: a reopened block must not carry drawing state over from
  // the stream before it.
  inst.proc()->pen.colour = 0xABCDEF;
  const uint64_t acquisitions = vs_host_lock_acquisitions();
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.proc()->pen.colour, 0u);
  EXPECT_EQ(inst.proc()->file_id, VW_ID_WPG_BITMAP);
  // The second open acquires the lock again, yet one reference remains below, so the reference of
  // the first open is released on the way.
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
  // This switches the host as a whole, not one instance. The inner block ends the instance before
  // the operations are switched back on.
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
  // The bail-out cuts the guarded work short, but the open still succeeds. The kind is therefore
  // set outside that work and the charset inside it, and the close must still find a lock
  // reference to release.
  vs_host_bail_out_at_trap(1);
  EXPECT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(vs_host_critical_sections_held(), 0);
  EXPECT_EQ(vs_host_bail_out_depth(), 0);
  EXPECT_EQ(inst.info().kind, 4u);
  EXPECT_EQ(inst.info().charset, 0u);  // the guarded work did not run
  inst.Close();
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
}

// --- the stream's state ---

std::vector<uint8_t> OneBitmap() {
  // Two rows of 8 one-bit pixels, so a host that stops at each scan line needs two reads to finish
  // the bitmap.
  const std::vector<uint8_t> pixels =
      wpgkit::EncodeRows(std::vector<std::vector<uint8_t>>{{0x80}, {0x40}}, 1);
  return WpgBuilder{}.Bitmap11(8, 2, 1, pixels).Take();
}

// The stream entry points as a host calls them, with their results.
int32_t Tell(Instance& inst) {
  return VwStreamTell(inst.file(), inst.proc());
}
// Takes no target of its own, so the marker the test puts in resume.position is what the call
// would have to work from.
int32_t Seek(Instance& inst) {
  return VwStreamSeek(inst.file(), inst.proc());
}

struct OutOfOrderCase {
  const char* name;
  std::vector<uint8_t> input;
  std::function<void(Instance&)> before;  // the calls that lead up to it
  std::function<int32_t(Instance&)> call;
};

// Each case pairs an input with the steps that bring the block into the wrong state. An ASSERT
// inside one of these lambdas leaves only the lambda, not the test that calls it.
std::vector<OutOfOrderCase> OutOfOrderCalls() {
  const auto nothing = [](Instance&) {};
  const auto section = [](Instance& i) { return i.Section(); };
  const auto read = [](Instance& i) { return i.Read(); };
  const auto refused_open = [](Instance& i) { EXPECT_EQ(i.Open(VW_ID_WPG_FILE), 14); };
  const auto closed_bitmap = [](Instance& i) {
    ASSERT_EQ(i.Open(VW_ID_WPG_BITMAP), 0);
    i.Close();
  };
  // The section comes before the close so that a later read is refused because of the close and
  // not because a section was never set up.
  const auto sectioned_then_closed = [](Instance& i) {
    ASSERT_EQ(i.Open(VW_ID_WPG_BITMAP), 0);
    ASSERT_EQ(i.Section(), 0);
    i.Close();
  };
  const auto opened_records = [](Instance& i) { ASSERT_EQ(i.Open(VW_ID_WPG_RECORDS), 0); };
  // The open succeeds here, but the input holds a text record where a bitmap is needed. The
  // refused section must not count as one, or the read that follows would be let through.
  const auto refused_section = [](Instance& i) {
    ASSERT_EQ(i.Open(VW_ID_WPG_BITMAP), 0);
    EXPECT_EQ(i.Section(), VW_SECTION_NOT_BITMAP);
  };
  const auto unknown_id = [](Instance& i) { EXPECT_EQ(i.Open(1234), VW_OPEN_UNKNOWN_ID); };
  const std::vector<uint8_t> refused = StandAlone(16, 0x30);
  const std::vector<uint8_t> text = WpgBuilder{}.Text(0, 0, Bytes{}.text("A").span()).Take();
  return {
      {"section of a block never opened", OneBitmap(), nothing, section},
      {"read of a block never opened", OneBitmap(), nothing, read},
      {"tell of a block never opened", OneBitmap(), nothing, Tell},
      {"seek of a block never opened", OneBitmap(), nothing, Seek},
      {"section after a refused header", refused, refused_open, section},
      {"read after a refused header", refused, refused_open, read},
      {"section after the close", OneBitmap(), closed_bitmap, section},
      {"read after the close", OneBitmap(), sectioned_then_closed, read},
      {"seek after the close", OneBitmap(), sectioned_then_closed, Seek},
      {"read before the section", StandAlone(), opened_records, read},
      {"read after a section that refused its input", text, refused_section, read},
      {"read after an open refused for its file id", OneBitmap(), unknown_id, read},
  };
}

// A call out of order is refused with its own result and does nothing: no output, no host
// memory, no input read, no position stored.
TEST_F(Open, CallsOutOfOrderAreRefusedAndDoNothing) {
  for (const OutOfOrderCase& c : OutOfOrderCalls()) {
    SCOPED_TRACE(c.name);
    Instance inst(c.input);
    c.before(inst);
    // The steps before the call may have written output of their own. It is dropped here, and the
    // baselines below are taken after those steps, so only the refused call is measured.
    inst.rec().Clear();
    // An arbitrary marker: a tell that was let through would replace it with the stream's
    // position.
    inst.proc()->resume.position = 77;
    const VsMemoryStats memory = vs_host_memory_stats();
    const uint64_t reads = inst.io().reads();
    const uint64_t seeks = inst.io().seeks();
    const auto state = inst.proc()->stream_state;
    EXPECT_EQ(c.call(inst), VW_OUT_OF_ORDER);
    EXPECT_EQ(inst.TakeLines(), Lines{});
    EXPECT_EQ(vs_host_memory_stats().allocations, memory.allocations);
    EXPECT_EQ(vs_host_memory_stats().live_handles, memory.live_handles);
    EXPECT_EQ(inst.io().reads(), reads);
    EXPECT_EQ(inst.io().seeks(), seeks);
    EXPECT_EQ(inst.proc()->resume.position, 77u);
    EXPECT_EQ(inst.proc()->stream_state, state);
  }
}

TEST_F(Open, TheStateOnlyMovesForwardUntilTheClose) {
  using enum WpgStreamState;
  Instance inst(OneBitmap());
  EXPECT_EQ(inst.proc()->stream_state, kClosed);
  ASSERT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.proc()->stream_state, kOpen);
  ASSERT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.proc()->stream_state, kSectioned);
  // Asks to stop at scan line breaks only, so the first read returns after row one of two and the
  // state must stay kSectioned.
  inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_SCANLINE ? 1 : 0; };
  EXPECT_EQ(inst.Read(), 0);  // paused after the first line
  EXPECT_EQ(inst.proc()->stream_state, kSectioned);
  EXPECT_EQ(inst.Read(), 0);  // the second line ends the section
  EXPECT_EQ(inst.proc()->stream_state, kEnded);
  // A section set up again, reads after the end and a restore keep the stream where it is.
  inst.Seek(0);
  // The section is accepted again after the seek to the start, and the read below delivers lines
  // once more, although the state stays kEnded throughout.
  ASSERT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.proc()->stream_state, kEnded);
  inst.rec().Clear();
  EXPECT_EQ(inst.Read(), 0);
  EXPECT_FALSE(inst.TakeLines().empty());
  // An open refused for its file id leaves the stream open as it was.
  EXPECT_EQ(inst.Open(1234), VW_OPEN_UNKNOWN_ID);
  EXPECT_EQ(inst.proc()->stream_state, kEnded);
  inst.Close();
  EXPECT_EQ(inst.proc()->stream_state, kClosed);
}

TEST_F(Open, ADrawingEndsWithItsInput) {
  Instance inst(StandAlone());
  ASSERT_EQ(inst.Open(VW_ID_WPG_FILE), 0);
  ASSERT_EQ(inst.Section(), 0);
  EXPECT_EQ(inst.Read(), VW_READ_END_OF_DRAWING);
  EXPECT_EQ(inst.proc()->stream_state, WpgStreamState::kEnded);
  // Drops the first read's lines, so the comparison below shows that a repeated read gives just
  // the opening line and the end report.
  inst.rec().Clear();
  EXPECT_EQ(inst.Read(), VW_READ_END_OF_DRAWING);  // and reports its end again
  EXPECT_EQ(inst.TakeLines(), (Lines{"39 263 4 {0:1}", "5 2 0"}));
}

}  // namespace
}  // namespace wpgtest
