// The module boundary: routine table, SO routine slots, host values, resume data, module
// information.
#include <cstring>

#include "instance.h"
#include "so_call.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

// Calls the module's entry points as a host would and checks what they leave in the routine table,
// the process block and the caller's buffers. Entry is the plain base; Slots adds a process block
// per test, so that its tests can run the set-up calls by hand, while the others use Instance or
// call an entry point directly. One order of calls matters throughout: VwAllocProc, then
// VwLocalUp, which fills the SO slots with the dummy, then VwSetSoRtn, and the stream calls after
// that.
class Entry : public HostTest {};

// A recognisable non-null value that the tests only store and compare. A slot that still holds it
// was not written.
VwRtn Marker() {
  return reinterpret_cast<VwRtn>(uintptr_t{0x1234});
}

// The value of n passed to VwGetRtns and the slot groups that it must then overwrite; a group
// marked false has to keep its marker.
struct TableCase {
  uint16_t n;
  bool slot_18_written;
  bool slots_19_22_written;
  bool slots_23_33_written;
};

// Slots 34 and 35 become null even when n is 0, so a caller's table needs room for them whatever n
// it passes.
TEST_F(Entry, RoutineTableSlotsDependOnN) {
  // The values sit on both sides of the limits: 18 leaves slot 18 alone and 19 writes it, 29
  // leaves slots 23 to 33 alone and 30 clears them all, including those past index 29.
  const TableCase cases[] = {{0, false, false, false}, {18, false, false, false},
                             {19, true, false, false}, {23, true, true, false},
                             {29, true, true, false},  {30, true, true, true},
                             {36, true, true, true}};
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.n);
    VwRtn table[VW_RTN_TABLE_SIZE];
    for (VwRtn& slot : table) slot = Marker();
    VwGetRtns(table, c.n);
    EXPECT_EQ(table[34], nullptr);
    EXPECT_EQ(table[35], nullptr);
    if (c.n == 0) {
      for (int i = 0; i < 34; ++i) EXPECT_EQ(table[i], Marker()) << i;
      continue;
    }
    EXPECT_EQ(table[VW_SLOT_STREAM_OPEN], wpg_so::EntrySlot<VW_SLOT_STREAM_OPEN>(VwStreamOpen));
    EXPECT_EQ(table[VW_SLOT_SET_SO_RTN], wpg_so::EntrySlot<VW_SLOT_SET_SO_RTN>(VwSetSoRtn));
    EXPECT_EQ(table[VW_SLOT_STREAM_CLOSE], wpg_so::EntrySlot<VW_SLOT_STREAM_CLOSE>(VwStreamClose));
    EXPECT_EQ(table[15], nullptr);
    EXPECT_EQ(table[16], nullptr);
    EXPECT_EQ(table[VW_SLOT_STREAM_READ_RECORD],
              wpg_so::EntrySlot<VW_SLOT_STREAM_READ_RECORD>(VwStreamReadRecord));
    EXPECT_EQ(table[18],
              c.slot_18_written ? wpg_so::EntrySlot<VW_SLOT_DO_SPECIAL>(VwDoSpecial) : Marker());
    // These slots are set to null rather than to a routine, so only the marker can tell a cleared
    // slot from an untouched one.
    for (int i = 19; i <= 22; ++i) {
      EXPECT_EQ(table[i], c.slots_19_22_written ? nullptr : Marker()) << i;
    }
    for (int i = 23; i <= 33; ++i) {
      EXPECT_EQ(table[i], c.slots_23_33_written ? nullptr : Marker()) << i;
    }
  }
}

TEST_F(Entry, RoutineTableInSlotOrder) {
  VwRtn table[VW_RTN_TABLE_SIZE] = {};
  VwGetRtns(table, VW_RTN_TABLE_SIZE);
  // The position in this array is the slot number, 0 to 14, so the order of the entries is part of
  // what is tested.
  const VwRtn expected[] = {wpg_so::EntrySlot<VW_SLOT_STREAM_OPEN>(VwStreamOpen),
                            wpg_so::EntrySlot<VW_SLOT_STREAM_SECTION>(VwStreamSection),
                            wpg_so::EntrySlot<VW_SLOT_STREAM_READ>(VwStreamRead),
                            wpg_so::EntrySlot<VW_SLOT_STREAM_TELL>(VwStreamTell),
                            wpg_so::EntrySlot<VW_SLOT_STREAM_SEEK>(VwStreamSeek),
                            wpg_so::EntrySlot<VW_SLOT_GET_INFO>(VwGetInfo),
                            wpg_so::EntrySlot<VW_SLOT_GET_DATA>(VwGetData),
                            wpg_so::EntrySlot<VW_SLOT_SET_DATA>(VwSetData),
                            wpg_so::EntrySlot<VW_SLOT_LOCAL_UP>(VwLocalUp),
                            wpg_so::EntrySlot<VW_SLOT_LOCAL_DOWN>(VwLocalDown),
                            wpg_so::EntrySlot<VW_SLOT_ALLOC_PROC>(VwAllocProc),
                            wpg_so::EntrySlot<VW_SLOT_FREE_PROC>(VwFreeProc),
                            wpg_so::EntrySlot<VW_SLOT_SET_USER>(VwSetUser),
                            wpg_so::EntrySlot<VW_SLOT_SET_SO_RTN>(VwSetSoRtn),
                            wpg_so::EntrySlot<VW_SLOT_STREAM_CLOSE>(VwStreamClose)};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(table[i], expected[i]) << i;
}

TEST_F(Entry, SoRoutineSlotsFollowTheSlotOrder) {
  // Spot checks of the slot order: the first slots, the two unreached slots, the last.
  EXPECT_EQ(wpg_so::kSlotOfId[1], 0);
  EXPECT_EQ(wpg_so::kSlotOfId[138], 1);
  EXPECT_EQ(wpg_so::kSlotOfId[139], 2);
  EXPECT_EQ(wpg_so::kSlotOfId[129], 3);
  EXPECT_EQ(wpg_so::kSlotOfId[146], 4);
  EXPECT_EQ(wpg_so::kSlotOfId[2], 7);
  EXPECT_EQ(wpg_so::kSlotOfId[26], 31);
  // Ids 118 and 121 land on slots 126 and 129. Ids 119 and 120 have no slot, and slots 127 and 128
  // are the ones VwLocalUp leaves alone.
  EXPECT_EQ(wpg_so::kSlotOfId[118], 126);
  EXPECT_EQ(wpg_so::kSlotOfId[121], 129);
  EXPECT_EQ(wpg_so::kSlotOfId[150], 149);
  EXPECT_EQ(wpg_so::kSlotOfId[119], wpg_so::kNoSlot);
  EXPECT_EQ(wpg_so::kSlotOfId[120], wpg_so::kNoSlot);
}

// Holds a process block for each test and an input of no bytes, which is enough because these
// tests open no stream.
class Slots : public Entry {
 protected:
  void SetUp() override {
    Entry::SetUp();
    proc_ = VwAllocProc();
    ASSERT_NE(proc_, nullptr);
  }
  void TearDown() override {
    VwFreeProc(proc_);
    Entry::TearDown();
  }
  // Runs VwLocalUp and gives the file back at once. The SO table lives in the process block, so
  // its new contents stay there for the test to inspect. VwLocalDown must return the same io that
  // went in.
  void LocalUp() {
    WpgFile* file = nullptr;
    VwLocalUp(io_.io(), &file, proc_);
    ASSERT_NE(file, nullptr);
    VwIo* io = nullptr;
    VwLocalDown(file, &io);
    EXPECT_EQ(io, io_.io());
  }
  wpgkit::MemoryIo io_{std::span<const uint8_t>{}};
  WpgProc* proc_ = nullptr;
};

TEST_F(Slots, LocalUpResetsEveryReachableSlotToTheDummy) {
  // Marks every slot first, so that the loop below can tell a slot that was reset from one that
  // was skipped.
  for (VwRtn& slot : proc_->so_table) slot = Marker();
  LocalUp();
  for (int slot = 0; slot < VW_SO_SLOTS; ++slot) {
    const bool unreached = slot == 127 || slot == 128;
    EXPECT_EQ(proc_->so_table[slot], unreached ? Marker() : wpg_so::DummySlot()) << slot;
  }
}

TEST_F(Slots, SetSoRtnStoresByIdAndIgnoresIdsWithoutASlot) {
  LocalUp();
  VwSetSoRtn(30, Marker(), proc_);
  EXPECT_EQ(proc_->so_table[wpg_so::kSlotOfId[30]], Marker());
  VwSetSoRtn(30, nullptr, proc_);  // a null routine stores the dummy
  EXPECT_EQ(proc_->so_table[wpg_so::kSlotOfId[30]], wpg_so::DummySlot());
  uint8_t before[sizeof proc_->so_table];
  std::memcpy(before, proc_->so_table, sizeof before);
  // Covers ids below and above the valid range as well as the two without a slot. The table holds
  // no marker at this point, since id 30 went back to the dummy, so a stray store would show up in
  // the comparison.
  for (int16_t id : {0, 151, 119, 120, -1, 32767}) VwSetSoRtn(id, Marker(), proc_);
  EXPECT_EQ(std::memcmp(before, proc_->so_table, sizeof before), 0);
}

// Routines have to be registered again after each VwLocalUp, because it resets the slots in a
// block that was already set up.
TEST_F(Slots, LocalUpAfterRegistrationDiscardsTheRoutines) {
  LocalUp();
  VwSetSoRtn(5, Marker(), proc_);
  LocalUp();
  EXPECT_EQ(proc_->so_table[wpg_so::kSlotOfId[5]], wpg_so::DummySlot());
}

TEST_F(Slots, ScratchBufferFollowsOption112) {
  WpgFile* file = nullptr;
  VwLocalUp(io_.io(), &file, proc_);
  EXPECT_EQ(file->scratch_size, 2048u);
  // The OR is zero only if all four words are zero.
  EXPECT_EQ(file->word_1 | file->word_2 | file->word_3 | file->last_word, 0u);
  VwIo* io;
  VwLocalDown(file, &io);
  // The option counts KiB and is read at VwLocalUp: 5 gives 5 * 1024 = 5120 bytes in place of the
  // default 2048.
  vs_host_set_option(VS_OPTION_SCRATCH_KIB, 5);
  VwLocalUp(io_.io(), &file, proc_);
  EXPECT_EQ(file->scratch_size, 5u * 1024);
  EXPECT_EQ(file->io, io_.io());
  VwLocalDown(file, &io);
  vs_host_clear_option(VS_OPTION_SCRATCH_KIB);
}

TEST_F(Entry, AllocProcReturnsAZeroedBlockAndFailsCleanly) {
  WpgProc* proc = VwAllocProc();
  ASSERT_NE(proc, nullptr);
  EXPECT_NE(proc->proc_handle, 0u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(proc);
  // Stops before proc_handle, which has just been checked to be non-zero.
  for (size_t i = 0; i < offsetof(WpgProc, proc_handle); ++i) ASSERT_EQ(bytes[i], 0) << i;
  VwFreeProc(proc);
  vs_host_fail_alloc_at(1);
  EXPECT_EQ(VwAllocProc(), nullptr);
}

TEST_F(Entry, EveryOutputCallPassesBothHostValues) {
  const std::vector<uint8_t> input = DrawingInput(WpgBuilder{});
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.Section();
  inst.ReadDrawingToEnd();
  // Without this check, a run that made no output calls would pass the mismatch check too.
  EXPECT_GT(inst.rec().calls(), 0u);
  EXPECT_EQ(inst.rec().user_mismatches(), 0u);
}

TEST_F(Entry, UnregisteredRoutinesGoToTheDummy) {
  // Only VwLocalUp: every output goes to SODummy, whose break answer 0 lets reading run on.
  WpgBuilder records;
  records.Line(1, 2, 3, 4).Line(5, 6, 7, 8);
  const std::vector<uint8_t> input = DrawingInput(records);
  wpgkit::MemoryIo io(input);
  WpgProc* proc = VwAllocProc();
  WpgFile* file = nullptr;
  VwLocalUp(io.io(), &file, proc);
  VwFileInfo info{};
  ASSERT_EQ(VwStreamOpen(file, VW_ID_WPG_RECORDS, nullptr, &info, proc), 0);
  EXPECT_EQ(VwStreamSection(file, proc), 0);
  // A break answer other than 0 would pause the read with result 0; -1 shows that a single call
  // reached the end.
  EXPECT_EQ(VwStreamRead(file, proc), -1);
  VwStreamClose(file, proc);
  VwIo* back;
  VwLocalDown(file, &back);
  VwFreeProc(proc);
}

TEST_F(Entry, ResumeDataRoundTripsAllThirtyTwoBytes) {
  Instance inst(std::span<const uint8_t>{});
  uint8_t data[32];
  // Gives 32 different values, 0xA0 to 0xBF, so a lost or swapped byte is noticed.
  for (int i = 0; i < 32; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  VwSetData(data, inst.proc());
  uint8_t back[32] = {};
  VwGetData(back, inst.proc());
  EXPECT_EQ(std::memcmp(data, back, 32), 0);
  // The resume data must stay at the very start of WpgProc; a field put before it would break
  // this.
  EXPECT_EQ(std::memcmp(inst.proc(), data, 32), 0);  // the first 32 bytes of the block
}

TEST_F(Entry, ModuleInformation) {
  uint8_t out[16];
  // Fetches a 16-bit answer, low byte first. The 0xEE fill makes bytes that the call did not write
  // recognisable afterwards.
  auto word = [&](uint16_t item) {
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(VwGetInfo(out, item), 1) << item;
    return static_cast<uint16_t>(out[0] | out[1] << 8);
  };
  EXPECT_EQ(word(1), 32);
  EXPECT_EQ(word(2), 8744);
  EXPECT_EQ(word(3), 768);
  EXPECT_EQ(word(4), 400);
  EXPECT_EQ(word(5), 440);
  EXPECT_EQ(word(6), 3);
  EXPECT_EQ(word(10), 0);
  EXPECT_EQ(word(11), 0);
  EXPECT_EQ(out[2], 0xEE);  // 16-bit answers write two bytes

  std::memset(out, 0xEE, sizeof out);
  ASSERT_EQ(VwGetInfo(out, 7), 1);
  // Each id is stored low byte first: 0xE3, 0x05 is 5 * 256 + 227 = 1507. The three ids match the
  // count of 3 from item 6.
  const uint8_t ids[] = {0xE3, 0x05, 0x89, 0x13, 0x92, 0x13};  // 1507, 5001, 5010
  EXPECT_EQ(std::memcmp(out, ids, 6), 0);
  EXPECT_EQ(out[6], 0xEE);

  uint32_t v = 0;
  ASSERT_EQ(VwGetInfo(&v, 12), 1);
  EXPECT_EQ(v, 0x12345678u);
  // Starts from a non-zero value, so that the 0 below must have been written by the call.
  v = 7;
  ASSERT_EQ(VwGetInfo(&v, 13), 1);
  EXPECT_EQ(v, 0u);

  std::memset(out, 0xEE, sizeof out);
  // Only the shape is checked, which is that of __DATE__: 11 characters with spaces at 3 and 6, so
  // the caller's buffer needs 12 bytes with the terminator.
  ASSERT_EQ(VwGetInfo(out, 8), 1);
  EXPECT_EQ(out[11], 0);
  EXPECT_EQ(out[12], 0xEE);
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(out)), 11u);
  EXPECT_EQ(out[3], ' ');
  EXPECT_EQ(out[6], ' ');

  std::memset(out, 0xEE, sizeof out);
  // Has the shape of __TIME__: 8 characters with colons at 2 and 5, 9 bytes with the terminator.
  ASSERT_EQ(VwGetInfo(out, 9), 1);
  EXPECT_EQ(out[8], 0);
  EXPECT_EQ(out[9], 0xEE);
  EXPECT_EQ(out[2], ':');
  EXPECT_EQ(out[5], ':');

  // Items outside 1 to 13 return 0 and must leave the caller's buffer untouched.
  for (uint16_t item : {0, 14, 100}) {
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(VwGetInfo(out, item), 0);
    for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
  }
}

TEST_F(Entry, VersionTextFollowsAnEmptyString) {
  EXPECT_STREQ(version, "");
  EXPECT_EQ(std::strncmp(version + 1, "TARN_VER=", 9), 0);
  // The prefix has nine characters and starts at index 1, so the text after it starts at index 10.
  EXPECT_GT(std::strlen(version + 10), 0u);
}

TEST_F(Entry, FileIdTable) {
  EXPECT_EQ(WpgId[0].file_id, 1507);
  EXPECT_EQ(WpgId[1].file_id, 5001);
  EXPECT_EQ(WpgId[2].file_id, 5010);
  for (const WpgIdEntry& e : WpgId) EXPECT_EQ(e.flags, 4);
  EXPECT_STREQ(WpgId[1].name, "WordPerfect Graphic (WPG)");
  EXPECT_STREQ(WpgId[2].name, "WPG1 Embedded Bitmap (WPG)");
  const auto* bytes = reinterpret_cast<const uint8_t*>(&WpgId[2]);
  // The name has 26 characters, so this covers bytes 29 to 35, the padding after its terminator.
  for (size_t i = 3 + std::strlen(WpgId[2].name); i < 36; ++i) EXPECT_EQ(bytes[i], 0);
}

// Null for every argument shows that these functions use none of them; the last three pass simply
// by returning.
TEST_F(Entry, DoNothingEntryPoints) {
  EXPECT_EQ(VwDoSpecial(nullptr, nullptr), 0);
  VwStreamReadRecord(nullptr, nullptr);
  VwGetSectionData(nullptr, nullptr, nullptr);
  VwSetSectionData(nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace wpgtest
