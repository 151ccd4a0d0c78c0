// The buffered reader: fetches, refills, the end of the input, seeks, positions and the record
// length field.
#include <algorithm>
#include <numeric>
#include <span>

#include "instance.h"
#include "reader.h"

namespace wpgtest {
namespace {

// Calls the reader's functions directly on a stream opened as record data, which starts at
// position 0 with nothing fetched yet. Use hands over the input and keeps a copy, and the tests
// compare fetched bytes with that copy while counting the host's reads and seeks. The buffer holds
// 4096 bytes, so the inputs and positions are chosen around its multiples. A fetch past the end
// gives 0xFF instead of an error, and a seek to a valid target makes the reader usable again.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  // Adding i / 256 keeps the pattern from repeating every 256 bytes: index 0 gives 0 and index 256
  // gives 1, so a fetch from the wrong block shows up.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return v;
}

class Reader : public HostTest {
 protected:
  // The instance has to go before the base class tears down. Left to the member's destructor, it
  // would outlive HostTest::TearDown.
  void TearDown() override {
    inst_.reset();
    HostTest::TearDown();
  }
  void Use(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    inst_ = std::make_unique<Instance>(bytes_);
    ASSERT_EQ(inst_->Open(VW_ID_WPG_RECORDS), 0);
  }
  uint8_t Byte() { return WpgReadByte(inst_->file(), inst_->proc()); }
  uint16_t Word() { return WpgReadWord(inst_->file(), inst_->proc()); }
  void Seek(int64_t target, uint32_t mode) { WpgSeek(inst_->file(), target, mode, inst_->proc()); }
  WpgProc* proc() { return inst_->proc(); }
  wpgkit::MemoryIo& io() { return inst_->io(); }

  std::vector<uint8_t> bytes_;
  std::unique_ptr<Instance> inst_;
};

// The host delivers 10 bytes where a whole buffer was asked for, and that short delivery already
// marks the end, so no second read follows.
TEST_F(Reader, ShortInputEndsWithoutFurtherHostReads) {
  Use(Counting(10));
  EXPECT_EQ(io().reads(), 0u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Byte(), bytes_[i]) << i;
  EXPECT_EQ(io().reads(), 1u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Byte(), 0xFF);
  EXPECT_EQ(io().reads(), 1u);
  EXPECT_EQ(WpgReadDword(inst_->file(), proc()), 0xFFFFFFFFu);
  EXPECT_EQ(WpgReadRecordLength(inst_->file(), proc()), 0x7FFFFFFFu);
  EXPECT_EQ(proc()->length_field_size, 5);
}

// A full delivery of 4096 bytes does not show whether more follows. Fetch 4097 therefore costs a
// second host read, which brings nothing and settles the end for the fetches after it.
TEST_F(Reader, FullBufferRefillsOnceMoreAndAnEmptyReadIsNotFinal) {
  Use(Counting(4096));
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(Byte(), bytes_[i]) << i;
  EXPECT_EQ(io().reads(), 1u);
  EXPECT_EQ(Byte(), 0xFF);
  EXPECT_EQ(io().reads(), 2u);
  EXPECT_EQ(Byte(), 0xFF);
  EXPECT_EQ(io().reads(), 2u);
  // The input ended for fetches, but a seek back still repositions the reader.
  Seek(100, kWpgSeekAbsolute);
  EXPECT_EQ(Byte(), bytes_[100]);
  EXPECT_EQ(inst_->Tell(), 101u);
}

TEST_F(Reader, WordStraddlesARefill) {
  Use(Counting(8192));
  // Leaves one byte in the buffer, so the low byte of the word comes from the old buffer and the
  // high byte from the refill.
  for (int i = 0; i < 4095; ++i) Byte();
  EXPECT_EQ(Word(), bytes_[4095] | bytes_[4096] << 8);
  EXPECT_EQ(io().reads(), 2u);
}

TEST_F(Reader, HostsThatDeliverLessThanAskedEndTheInputEarly) {
  Use(Counting(8192));
  io().set_max_delivery(100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Byte(), bytes_[i]);
  EXPECT_EQ(Byte(), 0xFF);
}

struct LengthCase {
  std::vector<uint8_t> field;
  uint32_t length;
  uint16_t field_size;
};

// A first byte below 0xFF is the length itself; 0xFF announces a word. If that word has bit 15
// set, its other bits are the high half and a second word is the low half: 0x8001 then 0x1000
// gives 0x00011000. The largest result is thus 0x7FFFFFFF.
TEST_F(Reader, RecordLengthFieldForms) {
  const LengthCase cases[] = {
      {{0xFE}, 254, 1},
      {{0x00}, 0, 1},
      {{0xFF, 0x34, 0x12}, 0x1234, 3},
      {{0xFF, 0xFF, 0x7F}, 32767, 3},
      {{0xFF, 0x01, 0x80, 0x00, 0x10}, 0x00011000, 5},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF, 5},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> input = c.field;
    input.push_back(0x42);
    Use(input);
    EXPECT_EQ(WpgReadRecordLength(inst_->file(), proc()), c.length);
    EXPECT_EQ(proc()->length_field_size, c.field_size);
    EXPECT_EQ(Byte(), 0x42);
    // Use builds the new instance before the assignment destroys the old one, so without this
    // reset two would exist for a moment.
    inst_.reset();
  }
}

TEST_F(Reader, TellCountsDeliveredBytes) {
  Use(Counting(50));
  EXPECT_EQ(inst_->Tell(), 0u);
  for (int i = 0; i < 5; ++i) Byte();
  EXPECT_EQ(inst_->Tell(), 5u);
}

TEST_F(Reader, SeekInsideTheBufferReadsNothing) {
  Use(Counting(3000));
  Byte();
  const uint64_t reads = io().reads();
  const uint32_t end = proc()->buffer_end;
  Seek(2000, kWpgSeekAbsolute);
  EXPECT_EQ(io().reads(), reads);
  EXPECT_EQ(proc()->buffer_end, end);
  EXPECT_EQ(io().position(), end);  // the host stream is moved to the buffer's end
  EXPECT_EQ(Byte(), bytes_[2000]);
  // Relative targets count from the reader's own position, not the host's: the fetch left it at
  // 2001, so this lands on 1001.
  Seek(-1000, kWpgSeekRelative);
  EXPECT_EQ(Byte(), bytes_[1001]);
  Seek(0, kWpgSeekRelative);
  EXPECT_EQ(Byte(), bytes_[1002]);
}

TEST_F(Reader, SeekOutsideTheBufferLoadsTheStretchAroundTheTarget) {
  Use(Counting(10000));
  Seek(5000, kWpgSeekAbsolute);
  // The stretch is aligned to the buffer size: 5000 falls in 4096 to 8191, so the buffer ends at
  // 8192.
  EXPECT_EQ(proc()->buffer_end, 8192u);
  EXPECT_EQ(io().reads(), 1u);
  EXPECT_EQ(Byte(), bytes_[5000]);
  EXPECT_EQ(inst_->Tell(), 5001u);
  // Beyond the delivered bytes of a short stretch the reader is at the end.
  Seek(9999, kWpgSeekAbsolute);
  EXPECT_EQ(Byte(), bytes_[9999]);
  EXPECT_EQ(Byte(), 0xFF);
  Seek(12000, kWpgSeekAbsolute);
  EXPECT_EQ(Byte(), 0xFF);
  Seek(3, kWpgSeekAbsolute);
  EXPECT_EQ(Byte(), bytes_[3]);
}

TEST_F(Reader, TargetsOutsideTheInputStandPastItWithoutCallingTheHost) {
  Use(Counting(100));
  for (int64_t target : {int64_t{-1}, int64_t{1} << 31, int64_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(target);
    const uint64_t reads = io().reads();
    const uint64_t seeks = io().seeks();
    Seek(target, kWpgSeekAbsolute);
    EXPECT_EQ(io().reads(), reads);
    EXPECT_EQ(io().seeks(), seeks);
    EXPECT_EQ(proc()->buffer_end, 0x80000000u);
    EXPECT_EQ(proc()->buffer_count, 0);
    EXPECT_EQ(Byte(), 0xFF);
    EXPECT_EQ(Byte(), 0xFF);
    // An empty stretch ending at 2^31 starts 4096 bytes before it, and a fetch leaves the reader
    // one byte beyond the zero bytes delivered. Repeated fetches do not move it further.
    EXPECT_EQ(inst_->Tell(), 0x80000000u - 4095);
    Seek(7, kWpgSeekAbsolute);  // a valid target brings the reader back
    EXPECT_EQ(Byte(), bytes_[7]);
  }
  // The reader stands at 8 after the last fetch, so the target is -92 and is treated like any
  // other negative one.
  Seek(-100, kWpgSeekRelative);
  EXPECT_EQ(Byte(), 0xFF);
}

TEST_F(Reader, StreamSeekGoesToTheStoredPosition) {
  Use(Counting(6000));
  // Goes past 4096 so that the buffer holds the second stretch and position 42 has to be loaded
  // again.
  for (int i = 0; i < 4500; ++i) Byte();
  inst_->Seek(42);
  EXPECT_EQ(Byte(), bytes_[42]);
  inst_->Seek(0x90000000u);  // beyond 2^31
  EXPECT_EQ(Byte(), 0xFF);
}

TEST_F(Reader, BufferedBytesAreTakenAsFetchesWouldTakeThem) {
  Use(Counting(5000));
  EXPECT_TRUE(WpgBuffered(proc()).empty());  // nothing read yet
  Byte();
  std::span<const uint8_t> next = WpgBuffered(proc());
  ASSERT_EQ(next.size(), 4095u);
  EXPECT_TRUE(std::equal(next.begin(), next.end(), bytes_.begin() + 1));
  WpgConsume(proc(), 100);
  EXPECT_EQ(inst_->Tell(), 101u);
  EXPECT_EQ(Byte(), bytes_[101]);
  WpgConsume(proc(), WpgBuffered(proc()).size());
  EXPECT_EQ(inst_->Tell(), 4096u);
  EXPECT_EQ(Byte(), bytes_[4096]);  // the next fetch refills
  // The refill brings the 904 bytes left after 4096, and the fetch above has taken one of them,
  // leaving 903.
  EXPECT_EQ(WpgBuffered(proc()).size(), 5000u - 4097u);
}

// Past the end of the input the reader stands one byte beyond the last delivered byte, where
// every fetch leaves it; a seek beyond the delivered bytes of the last stretch stands at its
// target until the next fetch.
TEST_F(Reader, PastTheEndIsAStateOfItsOwn) {
  Use(Counting(5000));
  // Exactly at the end of the input is not yet past it: only the failed fetch below moves the
  // reader to 5001 and changes the state.
  Seek(5000, kWpgSeekAbsolute);
  EXPECT_FALSE(WpgPastEnd(proc()));
  EXPECT_TRUE(WpgBuffered(proc()).empty());
  EXPECT_EQ(inst_->Tell(), 5000u);
  EXPECT_EQ(Byte(), 0xFF);
  EXPECT_TRUE(WpgPastEnd(proc()));
  EXPECT_EQ(inst_->Tell(), 5001u);
  EXPECT_EQ(WpgReadDword(inst_->file(), proc()), 0xFFFFFFFFu);
  EXPECT_EQ(inst_->Tell(), 5001u);

  // Lies in the same stretch, 4096 to 8191, but beyond its 904 delivered bytes, so the reader is
  // past the end at once, before any fetch.
  Seek(6000, kWpgSeekAbsolute);
  EXPECT_TRUE(WpgPastEnd(proc()));
  EXPECT_TRUE(WpgBuffered(proc()).empty());
  EXPECT_EQ(inst_->Tell(), 6000u);
  EXPECT_EQ(Byte(), 0xFF);
  EXPECT_EQ(inst_->Tell(), 5001u);

  Seek(4999, kWpgSeekAbsolute);
  EXPECT_FALSE(WpgPastEnd(proc()));
  EXPECT_EQ(WpgBuffered(proc()).size(), 1u);
  EXPECT_EQ(Byte(), bytes_[4999]);
}

}  // namespace
}  // namespace wpgtest
