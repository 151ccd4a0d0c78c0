// The kit's walk over records by their framing: the count fields in their three forms for both
// versions, where the records of each file id start, and every way a walk ends.
#include "instance.h"
#include "wpgkit/records.h"

namespace wpgtest {
namespace {

using wpgkit::RecordFormat;
using wpgkit::RecordFrame;
using wpgkit::WalkEnd;

// Runs one walk to its end and hands back the frames it gave, with the reason it stopped in `end`.
// Both tests that walk bytes go through here, so each also checks that a record whose body does
// not fit in the window is still framed.
std::vector<RecordFrame> WalkAll(const std::vector<uint8_t>& bytes, RecordFormat format,
                                 uint64_t first, WalkEnd& end) {
  wpgkit::MemorySource source(bytes);
  wpgkit::SourceReader reader(source, 8);  // a window smaller than a record
  wpgkit::RecordWalk walk(reader, format, first);
  std::vector<RecordFrame> frames;
  while (const auto f = walk.Next()) frames.push_back(*f);
  // Read only after Next() has given nothing, because the reason for stopping is settled by then.
  end = walk.end();
  return frames;
}

TEST(RecordWalk, CountFieldsInEveryForm) {
  struct Case {
    LengthForm form;
    uint32_t length;
    // Where the record's contents start: one type byte plus a count field of 1, 3 or 5 bytes,
    // hence 2, 4 and 6.
    uint64_t body;
  } cases[] = {
      {LengthForm::kByte, 254, 2},
      {LengthForm::kWord, 4660, 4},
      {LengthForm::kLong, 69632, 6},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes =
        WpgBuilder{}.Record(5, Bytes{}.fill(c.length, 0), c.form).End().Take();
    WalkEnd end;
    const auto frames = WalkAll(bytes, RecordFormat::kWpg1, 0, end);
    // The end record stops the walk and is not given as a frame, so only the type 5 record counts.
    // The check must stop the test, since frames[0] is read next.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, 5);
    EXPECT_EQ(frames[0].length, c.length);
    EXPECT_EQ(frames[0].body, c.body);
    EXPECT_EQ(end, WalkEnd::kEndRecord);
  }
  // WPG 2: class, type, an extension of 300 in a word, a length of 69632 in two words, then an
  // End WPG record of class 1 with its own counts in single bytes.
  Bytes wpg2{4, 0x15, 0xFF, 0x2C, 0x01, 0xFF, 0x01, 0x80, 0x00, 0x10};
  // The length is 0x8001 then 0x1000: without the top bit, 1 * 65536 + 4096 = 69632. The walk
  // finds the end record only if it skips exactly that many bytes. The body starts at 2 + 3 + 5 =
  // 10.
  wpg2.fill(69632, 0).raw(Bytes{1, 2, 0, 0});
  WalkEnd end;
  const auto frames = WalkAll(wpg2.data(), RecordFormat::kWpg2, 0, end);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].record_class, 4);
  EXPECT_EQ(frames[0].type, 0x15);
  EXPECT_EQ(frames[0].extension, 300u);
  EXPECT_EQ(frames[0].length, 69632u);
  EXPECT_EQ(frames[0].body, 10u);
  EXPECT_EQ(end, WalkEnd::kEndRecord);
}

TEST(RecordWalk, EveryEnd) {
  const std::vector<uint8_t> line = WpgBuilder{}.Line(0, 0, 10, 10).Take();
  auto with = [&](const Bytes& tail) {
    std::vector<uint8_t> b = line;
    b.insert(b.end(), tail.data().begin(), tail.data().end());
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Frames given before the walk ended, the shared line record included. A body that is cut off
    // still counts: {5, 8, 1, 2} promises 8 bytes and has 2, yet its frame is given and the end
    // shows at the next step. A cut count field gives no frame.
    size_t records;
    WalkEnd end;
  } cases[] = {
      {"end record, bytes after it", with(Bytes{16, 0, 5, 1}), 1, WalkEnd::kEndRecord},
      {"type byte 255 without a length after it", with(Bytes{0xFF}), 1, WalkEnd::kEndByte},
      {"input ends between records", line, 1, WalkEnd::kInputEnded},
      {"input ends in a length field", with(Bytes{5, 0xFF, 0x10}), 1, WalkEnd::kCutShort},
      {"input ends in a body", with(Bytes{5, 8, 1, 2}), 2, WalkEnd::kInputEnded},
  };
  for (const Case& c : cases) {
    WalkEnd end;
    EXPECT_EQ(WalkAll(c.bytes, RecordFormat::kWpg1, 0, end).size(), c.records) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
  // In WPG 2, 255 is a type like any other, and End WPG is type 2.
  WalkEnd end;
  // The first four bytes are a whole record with both counts 0; the next four end the walk,
  // leaving one frame.
  EXPECT_EQ(WalkAll(Bytes{1, 0xFF, 0, 0, 1, 2, 0, 0}.data(), RecordFormat::kWpg2, 0, end).size(),
            1u);
  EXPECT_EQ(end, WalkEnd::kEndRecord);
}

TEST(RecordWalk, WhereRecordsStartAndFileHeaders) {
  const std::vector<uint8_t> file = WpgBuilder{}.FileHeader(20).Raw(Bytes{0, 0, 0, 0}).Take();
  wpgkit::MemorySource source(file);
  wpgkit::SourceReader reader(source, 64);
  struct Id {
    uint16_t file_id;
    // The same bytes serve every id, so the id alone decides the offset: past the header for the
    // file ids, 0 for records and bitmaps. An unknown id gets the input's size, which leaves
    // nothing to walk.
    uint64_t first;
    RecordFormat format;
  } ids[] = {
      {VW_ID_WPG_FILE, 20, RecordFormat::kWpg1},    {VW_ID_WPG_RECORDS, 0, RecordFormat::kWpg1},
      {VW_ID_WPG_BITMAP, 0, RecordFormat::kWpg1},   {VW_ID_WPG2_FILE, 20, RecordFormat::kWpg2},
      {VW_ID_WPG2_RECORDS, 0, RecordFormat::kWpg2}, {VW_ID_WPG2_BITMAP, 0, RecordFormat::kWpg2},
      {1234, file.size(), RecordFormat::kWpg1},
  };
  for (const Id& id : ids) {
    EXPECT_EQ(wpgkit::FirstRecordOffset(reader, id.file_id), id.first) << id.file_id;
    EXPECT_EQ(wpgkit::RecordFormatOf(id.file_id), id.format) << id.file_id;
  }

  const auto header = wpgkit::ReadFileHeader(source);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->data_start, 20u);
  EXPECT_EQ(header->product_type, 1);
  EXPECT_EQ(header->file_type, wpgkit::kGraphicFileType);
  EXPECT_EQ(header->major, 1);
  // Fifteen bytes stop short of the data start at 20, and a partial header must give no result.
  wpgkit::MemorySource cut(std::span(file.data(), 15));
  EXPECT_FALSE(wpgkit::ReadFileHeader(cut).has_value());
  wpgkit::MemorySource records(WpgBuilder{}.Start(10, 10).End().Take());
  EXPECT_FALSE(wpgkit::ReadFileHeader(records).has_value());
}

}  // namespace
}  // namespace wpgtest
