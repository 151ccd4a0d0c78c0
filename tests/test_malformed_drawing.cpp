// Malformed drawings: every drawing record type, shorter and longer than its handler reads,
// with counts that have bit 15 set, with lengths in every form and far beyond the input, and
// cut off at every byte. Whatever the input, reading ends with the end report and the result
// -1 within a bounded number of read calls, and leaves the host clean.
#include <string>
#include <vector>

#include "instance.h"

namespace wpgtest {
namespace {

class MalformedDrawing : public HostTest {};

constexpr char kMode[] = "39 263 4 {0:1}";
constexpr char kEnd[] = "5 2 0";

struct SampleRecord {
  const char* name;
  uint8_t type;
  Bytes body;
};

std::vector<uint8_t> Pixels() {
  return wpgkit::EncodeRows(std::vector<std::vector<uint8_t>>{{0xAA}, {0xAA}, {0x0F}}, 1);
}

Bytes Points(int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.i16(i * 10 - 5).i16(-i);
  return b;
}

// One record of every type a drawing translates, each well formed, in an order that also puts
// a colour map right after a bitmap record.
std::vector<SampleRecord> EveryRecord() {
  const std::vector<uint8_t> pixels = Pixels();
  std::vector<SampleRecord> r;
  r.push_back({"fill attributes", 1, Bytes{}.u8(5).u8(2)});
  r.push_back({"line attributes", 2, Bytes{}.u8(1).u8(3).i16(10)});
  r.push_back({"extended attributes", 36,
               Bytes{}
                   .u16(0x58FC)
                   .u16(7)  // line style
                   .u16(3)  // line widths
                   .u16(4)  //
                   .u8(1)
                   .u8(2)
                   .u8(3)
                   .u8(0)    // line colour
                   .u16(20)  // fill pattern number
                   .u8(3)
                   .u8(0)  // gradient kind
                   .u16(0)
                   .u16(45)  // gradient angle
                   .u16(100)
                   .u16(200)  // gradient offsets
                   .u16(1)
                   .u8(9)
                   .u8(8)
                   .u8(7)
                   .u8(0)  // one fill colour
                   .u8(4)
                   .u8(5)
                   .u8(6)
                   .u8(0)});  // background colour
  r.push_back({"transform", 46,
               Bytes{}
                   .u16(0x1F)
                   .i16(30)
                   .fixed(2.0)
                   .fixed(-1.5)
                   .fixed(0.5)
                   .fixed(0)
                   .fill(2, 0)
                   .i16(100)
                   .fill(2, 0)
                   .fill(2, 0)
                   .i16(-50)
                   .fill(2, 0)
                   .fill(8, 0)});
  r.push_back({"line", 5, Bytes{}.i16(1).i16(2).i16(3).i16(4)});
  r.push_back({"polyline", 6, Bytes{}.u16(3).raw(Points(3))});
  r.push_back({"rectangle", 7, Bytes{}.i16(10).i16(20).i16(-5).i16(7)});
  r.push_back({"polygon", 8, Bytes{}.u16(4).raw(Points(4))});
  r.push_back({"passed over 47", 47, Bytes{}.fill(4, 1)});
  r.push_back(
      {"ellipse", 9, Bytes{}.u16(100).u16(100).u16(50).u16(20).i16(30).i16(-90).i16(90).u16(1)});
  r.push_back({"bitmap 11", 11, Bytes{}.u16(8).u16(3).u16(1).u16(75).u16(75).raw(pixels)});
  r.push_back({"colour map", 14, Bytes{}.u16(0).u16(2).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6)});
  r.push_back({"text attributes", 13,
               Bytes{}.i16(100).i16(200).fill(10, 0).u16(3408).u8(0).u16(0).u8(1).i16(-90)});
  r.push_back({"text", 12, Bytes{}.u16(5).i16(10).i16(20).text("Hello")});
  r.push_back({"curved polyline", 19, Bytes{}.u32(0).u16(3).raw(Points(3))});
  r.push_back(
      {"bitmap 20", 20,
       Bytes{}.u16(0).i16(0).i16(0).i16(100).i16(50).u16(8).u16(3).u16(1).u16(75).u16(75).raw(
           pixels)});
  r.push_back({"passed over 21", 21, Bytes{}.fill(12, 2)});
  r.push_back({"passed over 22", 22, Bytes{}.fill(12, 3)});
  r.push_back(
      {"text with size", 24,
       Bytes{}.u32(0).u16(0).u16(3).i16(5).u16(6).u32(0).u16(0).i16(100).u8(0).text("abc")});
  r.push_back({"path of kind 4", 31, Bytes{}.u16(2).raw(Points(2))});
  r.push_back({"three-point item", 32, Bytes{}.raw(Points(5))});
  r.push_back({"not handled 3", 3, Bytes{}.fill(5, 0xFF)});
  r.push_back({"background, not handled here", 25, Bytes{}.u8(1).u8(2).u8(3)});
  r.push_back({"end of drawing", 16, Bytes{}});
  r.push_back({"line after the end record", 5, Bytes{}.i16(9).i16(8).i16(7).i16(6)});
  return r;
}

// A record as the builder frames it, with a length field of the given value and form.
struct Framing {
  uint32_t length;
  LengthForm form;
};

std::vector<uint8_t> Drawing(const std::vector<SampleRecord>& records, size_t replaced,
                             const Bytes& body, Framing framing) {
  WpgBuilder b;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i == replaced) {
      b.RecordWithLength(records[i].type, framing.length, body, framing.form);
    } else {
      b.Record(records[i].type, records[i].body);
    }
  }
  return DrawingInput(b);
}

std::vector<uint8_t> Drawing(const std::vector<SampleRecord>& records) {
  return Drawing(records, records.size(), Bytes{}, {});
}

// Reads a drawing to its end. With `stop_everywhere` the host asks to stop at every break, so
// every read call ends after the first record that asks. Each call makes progress through the
// input, so the number of calls is bounded by its size.
void ExpectCleanEnd(const std::vector<uint8_t>& input, bool stop_everywhere) {
  Instance inst(input);
  ASSERT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  inst.Section();
  inst.rec().Clear();
  if (stop_everywhere) inst.rec().on_break = [](uint32_t) { return 1; };
  const size_t max_calls = input.size() + 2;
  Lines last;
  int32_t result = 0;
  size_t calls = 0;
  while (result != -1 && calls < max_calls) {
    ++calls;
    result = inst.Read();
    last = inst.TakeLines();
    ASSERT_FALSE(last.empty());
    ASSERT_EQ(last.front(), kMode);
  }
  ASSERT_EQ(result, -1) << "no end after " << calls << " read calls";
  EXPECT_EQ(last.back(), kEnd);
  EXPECT_EQ(inst.rec().user_mismatches(), 0u);
}

void ExpectCleanEndBothWays(const std::vector<uint8_t>& input) {
  {
    SCOPED_TRACE("host never stops");
    ExpectCleanEnd(input, false);
  }
  {
    SCOPED_TRACE("host stops at every break");
    ExpectCleanEnd(input, true);
  }
}

TEST_F(MalformedDrawing, WellFormedDrawingOfEveryRecord) {
  ExpectCleanEndBothWays(Drawing(EveryRecord()));
}

TEST_F(MalformedDrawing, RecordsShorterAndLongerThanTheirHandlersRead) {
  const std::vector<SampleRecord> records = EveryRecord();
  for (size_t i = 0; i < records.size(); ++i) {
    const SampleRecord& r = records[i];
    SCOPED_TRACE(r.name);
    const std::span<const uint8_t> whole = r.body.span();
    const uint32_t size = static_cast<uint32_t>(whole.size());
    const Bytes half = Bytes{}.raw(whole.first(whole.size() / 2));
    const Bytes longer = Bytes{}.raw(whole).u8(0xFF).u8(0).u8(14).u8(5).u8(0xFF).u8(0xFF).u8(0x80);
    struct Variant {
      const char* name;
      const Bytes& body;
      uint32_t length;
    };
    const Variant variants[] = {
        {"half the body", half, static_cast<uint32_t>(half.size())},
        {"whole body, length 0", r.body, 0},
        {"whole body, length 1", r.body, 1},
        {"whole body, length one short", r.body, size == 0 ? 0 : size - 1},
        {"seven bytes more", longer, static_cast<uint32_t>(longer.size())},
        {"length far beyond the body", r.body, size + 1000},
    };
    for (const Variant& v : variants) {
      for (LengthForm form : {LengthForm::kByte, LengthForm::kWord, LengthForm::kLong}) {
        if (form == LengthForm::kByte && v.length >= 0xFF) continue;
        SCOPED_TRACE(testing::Message() << v.name << ", length form " << static_cast<int>(form));
        ExpectCleanEndBothWays(Drawing(records, i, v.body, {v.length, form}));
      }
    }
  }
}

TEST_F(MalformedDrawing, LengthsFarBeyondTheInput) {
  const std::vector<SampleRecord> records = EveryRecord();
  const Framing framings[] = {{0x7FFF, LengthForm::kWord},
                              {0x8000, LengthForm::kLong},
                              {0x10000, LengthForm::kLong},
                              {0x7FFFFFFF, LengthForm::kLong}};
  for (size_t i = 0; i < records.size(); ++i) {
    for (const Framing& f : framings) {
      SCOPED_TRACE(testing::Message() << records[i].name << ", length " << f.length);
      ExpectCleanEndBothWays(Drawing(records, i, records[i].body, f));
    }
  }
}

TEST_F(MalformedDrawing, CountsWithBit15Set) {
  // Each record's count word (or the flags word that asks for a counted group) with the values
  // that have bit 15 set, and the largest positive count.
  struct CountCase {
    const char* name;
    uint8_t type;
    Bytes (*body)(uint16_t count);
  };
  const CountCase cases[] = {
      {"polyline", 6, [](uint16_t n) { return Bytes{}.u16(n).raw(Points(2)); }},
      {"polygon", 8, [](uint16_t n) { return Bytes{}.u16(n).raw(Points(2)); }},
      {"curved polyline", 19, [](uint16_t n) { return Bytes{}.u32(0).u16(n).raw(Points(2)); }},
      {"path of kind 4", 31, [](uint16_t n) { return Bytes{}.u16(n).raw(Points(2)); }},
      {"colour map count", 14, [](uint16_t n) { return Bytes{}.u16(0).u16(n).fill(6, 1); }},
      {"colour map first entry", 14, [](uint16_t n) { return Bytes{}.u16(n).u16(2).fill(6, 1); }},
      {"extended attribute fill colours", 36,
       [](uint16_t n) { return Bytes{}.u16(0x0008).u16(n).fill(8, 1); }},
      {"extended attribute flags", 36, [](uint16_t n) { return Bytes{}.u16(n).fill(8, 1); }},
      {"transform flags", 46, [](uint16_t n) { return Bytes{}.u16(n).fill(8, 1); }},
      {"text", 12, [](uint16_t n) { return Bytes{}.u16(n).i16(1).i16(2).text("ab"); }},
      {"text with size", 24,
       [](uint16_t n) { return Bytes{}.u32(0).u16(0).u16(n).fill(13, 0).text("ab"); }},
  };
  for (const CountCase& c : cases) {
    for (uint16_t count :
         {uint16_t{0x8000}, uint16_t{0x8001}, uint16_t{0xFFFF}, uint16_t{0x7FFF}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", count " << count);
      WpgBuilder records;
      records.Record(c.type, c.body(count)).Line(1, 2, 3, 4).End().Line(5, 6, 7, 8);
      ExpectCleanEndBothWays(DrawingInput(records));
    }
  }
}

TEST_F(MalformedDrawing, CutOffAtEveryByte) {
  const std::vector<uint8_t> whole = Drawing(EveryRecord());
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    ExpectCleanEndBothWays(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
  }
}

}  // namespace
}  // namespace wpgtest
