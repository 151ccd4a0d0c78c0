// wpgconv info: what a drawing holds by kind, its page, bitmaps and text, for a person and as
// JSON lines; every fault of framing; refusals as convert gives them, and WPG files that cannot
// be read described all the same; standard input; the corpus against what convert says.
#include <map>
#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgtest {
namespace {

using json = nlohmann::ordered_json;
using wpgkit::Point;

// Every kind of item once (the ellipses and arcs three times: a whole ellipse, an arc and a
// three-point arc), a text run with a character of WordPerfect set 1, a 4 x 2 bitmap of one
// bit per pixel and a PostScript record, on a page of 2 x 1 inches.
std::vector<uint8_t> EveryKind() {
  const Point three[] = {{0, 0}, {100, 0}, {100, 100}};
  const Point four[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // The last four bytes are one character, number 23 of set 1 between two 0xC0 bytes, so these six
  // bytes count as 3 characters.
  const uint8_t text[] = {'A', 'b', 0xC0, 23, 1, 0xC0};
  const std::vector<std::vector<uint8_t>> rows = {{0x50}, {0xA0}};
  Bytes postscript;
  postscript.u16(0).u32(0).i16(0).i16(0).i16(600).i16(600).text("%!PS");
  // Thirteen records come before End: the start record, the text attributes and eleven items that
  // are counted. TextAttributes has to stand before Text, whose typeface it sets: 0x1950, which is
  // 6480 in the JSON.
  return WpgBuilder{}
      .FileHeader()
      .Start(2400, 1200)
      .Line(0, 0, 100, 100)
      .Path(6, three)
      .Path(8, three)
      .CurvedPolyline(four)
      .Ellipse(600, 600, 100, 100)
      .Ellipse(600, 600, 100, 100, 0, 0, 90)
      .ThreePoint({0, 0}, {50, 50}, {100, 0})
      .Rectangle(10, 10, 100, 50)
      .TextAttributes(100, 200, 0x1950, 1, 0)
      .Text(100, 100, text)
      .Bitmap20(0, 0, 400, 200, 4, 2, 1, wpgkit::EncodeRows(rows, 1))
      .Record(27, postscript)
      .End()
      .Take();
}

// A WPG 2 drawing of 16.16 positions on a page of 2 x 1 inches whose extent starts at
// (-100, -50):
// an open and a closed polyline, a polyspline, a polycurve, a rectangle, an arc, a compound
// polygon of two outlines (counted once), a group holding a rectangle, a 2 x 1 bitmap of 24-bit
// colour, a WPG 1 file in an object capsule (a line and a 4 x 2 bitmap of 1 bit per pixel), a
// WPG 2 image in another (a polyline), an EPS capsule, a BMP capsule and a text line.
std::vector<uint8_t> EveryWpg2Kind() {
  using namespace wpgkit;
  // In WPG 2 even two points make a polyline; the one line in the expected counts comes from the
  // embedded WPG 1 file.
  const Point two[] = {{0, 0}, {100, 100}};
  const Point four[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const Wpg2Node nodes[] = {{{0, 0}, {10, 10}, {20, 0}}, {{30, 0}, {40, 10}, {50, 0}}};
  const uint8_t rgb[] = {255, 0, 0, 0, 0, 255};
  const std::vector<std::vector<uint8_t>> rows = {{0x50}, {0xA0}};
  // This embedded file is complete, with a header and a start record of its own.
  const std::vector<uint8_t> wpg1 = WpgBuilder{}
                                        .FileHeader()
                                        .Start(1200, 1200)
                                        .Line(0, 0, 100, 100)
                                        .Bitmap20(0, 0, 400, 200, 4, 2, 1, EncodeRows(rows, 1))
                                        .End()
                                        .Take();
  // This image consists of records alone, without the Prefix and Start calls that the outer
  // drawing makes.
  const std::vector<uint8_t> wpg2 = Wpg2Builder(1).Polyline({kWpg2FlagFrame}, two).End().Take();
  // The format byte of a capsule decides how its image is treated. For 10 and 6 the same array
  // also serves as the image, since these formats are not read and the content does not matter.
  const uint8_t wpg1_format[] = {1}, wpg2_format[] = {2}, eps_format[] = {10}, bmp_format[] = {6};
  const wpgkit::Wp6Text text = wpgkit::Wp6Text().Words("hi");
  constexpr uint16_t kFrame = kWpg2FlagFrame;
  // With the closing flag the four points count as a polygon, except where they are outlines of
  // the compound polygon, which are not counted again.
  constexpr uint16_t kClosed = kWpg2FlagFrame | kWpg2FlagClose;
  // The order matters, as several records announce what follows: CompoundPolygon takes the next
  // two polylines, Group the next rectangle, Bitmap its BitmapData, ObjectCapsule its ObjectImage
  // and TextLine its TextData. From Start to TextData there are 24 records, the number that the
  // framing has to give.
  return Wpg2Builder{}
      .Prefix()
      .Start({-100, -50, 2300, 1150}, 0, 1200, 1)
      .Polyline({kFrame}, two)
      .Polyline({kClosed}, four)
      .Polyspline({kFrame}, four)
      .Polycurve({kFrame}, nodes)
      .Rectangle({kFrame}, {0, 0, 100, 100}, 10, 10)
      .Arc({kFrame}, {50, 50}, {50, 50}, {50, 0}, {0, 50})
      .CompoundPolygon({kClosed}, 2)
      .Polyline({kClosed}, four)
      .Polyline({kClosed}, four)
      .Group({}, {0, 0, 100, 100}, 1)
      .Rectangle({kFrame}, {0, 0, 100, 100})
      .Bitmap({}, {0, 0, 200, 100})
      .BitmapData(2, 1, 8, 0, rgb)
      .ObjectCapsule({}, {0, 0, 1200, 1200}, wpg1_format, 1)
      .ObjectImage(wpg1)
      .ObjectCapsule({}, {0, 0, 1200, 1200}, wpg2_format, 1)
      .ObjectImage(wpg2)
      .ObjectCapsule({}, {0, 0, 600, 600}, eps_format, 1)
      .ObjectImage(eps_format)
      .ObjectCapsule({}, {0, 0, 600, 600}, bmp_format, 1)
      .ObjectImage(bmp_format)
      .TextLine({}, {{0, 0}})
      .TextData(text)
      .End()
      .Take();
}

// Each test writes its input under Path() and runs wpgconv on it. Commands that name a file
// without its directory count on running in that directory.
class Info : public CliTest {
 protected:
  // `wpgconv info --json` of one input: its object.
  json Described(const std::string& name) {
    const Outcome r = Wpgconv("info --json '" + Path(name) + "'");
    // EXPECT is used since ASSERT does not compile in a function that returns a value. With no
    // output at all json::parse throws, which fails the test. The exit code is not checked here; a
    // caller that needs it reads the exit field.
    EXPECT_EQ(LineCount(r.out), 1u) << r.out << r.err;
    return json::parse(r.out);
  }
  // The warnings that `convert` gives for an input, without the name in front.
  std::vector<std::string> ConvertWarnings(const std::string& input) {
    // Writes out.svg anew at each call and ignores the exit code, as only the messages are wanted.
    // The input must be spelled just as wpgconv prints it, since the prefix below repeats it.
    const Outcome r = Wpgconv("convert '" + input + "' '" + Path("out.svg") + "'");
    std::vector<std::string> warnings;
    std::istringstream lines(r.err);
    const std::string prefix = "wpgconv: " + input + ": warning: ";
    for (std::string line; std::getline(lines, line);) {
      // Lines without the prefix are dropped and the others keep their order: "wpgconv: a.wpg:
      // warning: x" gives "x".
      if (line.starts_with(prefix)) warnings.push_back(line.substr(prefix.size()));
    }
    return warnings;
  }
};

TEST_F(Info, EveryKindForAPerson) {
  WriteBytes(Path("kinds.wpg"), EveryKind());
  const Outcome r = Wpgconv("info kinds.wpg");
  EXPECT_EQ(r.code, 0) << r.err;
  // The whole text is compared, so a change of wording or spacing shows up here. The 244 bytes are
  // the 242 before the end record and its own 2.
  EXPECT_EQ(r.out,
            "kinds.wpg: WPG 1.0 drawing, 244 bytes\n"
            "  page:      2 x 1 in, 2400 x 1200 drawing units (1200 per inch)\n"
            "  contents:  1 line, 1 polyline, 1 polygon, 1 curve, 3 ellipses and arcs, "
            "1 rectangle, 1 text run, 1 bitmap, 1 embedded PostScript object\n"
            "  bitmaps:   4 x 2, 1 bit per pixel\n"
            "  text:      3 characters in ASCII, WordPerfect set 1; typeface 0x1950\n"
            "  framing:   13 records, then the end record at byte 242; well framed\n"
            "  warning:   an embedded PostScript object is not drawn\n");
}

TEST_F(Info, EveryKindAsJson) {
  WriteBytes(Path("kinds.wpg"), EveryKind());
  const json j = Described("kinds.wpg");
  EXPECT_EQ(j["status"], "described");
  EXPECT_EQ(j["exit"], 0);
  EXPECT_EQ(j["version"], "1.0");
  EXPECT_EQ(j["form"], "file");
  EXPECT_EQ(j["section"], "drawing");
  EXPECT_EQ(j["page"]["width_inches"], 2.0);
  EXPECT_EQ(j["page"]["height_units"], 1200);
  // ordered_json compares objects together with the order of their keys, so info must write the
  // kinds in this order, zeros included.
  EXPECT_EQ(j["counts"], json::parse(R"({"lines":1,"polylines":1,"polygons":1,
      "compound_polygons":0,"curves":1,"ellipses_and_arcs":3,"rectangles":1,"text_runs":1,
      "bitmaps":1,"groups":0,"embedded_wpg1":0,"embedded_wpg2":0,"other_embedded":0,
      "postscript":1})"));
  // The PostScript record is counted and warned of, yet it does not appear under not_drawn.
  EXPECT_EQ(j["not_drawn"], json::object());
  EXPECT_EQ(j["characters"], 3);
  EXPECT_EQ(j["bitmaps"], json::parse(R"([{"width":4,"height":2,"depth":1}])"));
  EXPECT_EQ(j["charsets"], json::parse(R"(["ASCII","WordPerfect set 1"])"));
  EXPECT_EQ(j["typefaces"], json::parse("[6480]"));
  EXPECT_EQ(j["framing"]["end"], "end record");
  EXPECT_EQ(j["framing"]["first_record"], 16);
  EXPECT_EQ(j["framing"]["records_past_length"], json::array());
  EXPECT_EQ(j["warnings"], ConvertWarnings(Path("kinds.wpg")));
  // The time differs from run to run, so only its sign can be checked.
  EXPECT_GE(j["milliseconds"].get<double>(), 0);
}

TEST_F(Info, EveryWpg2KindForAPerson) {
  WriteBytes(Path("kinds2.wpg"), EveryWpg2Kind());
  const Outcome r = Wpgconv("info kinds2.wpg");
  EXPECT_EQ(r.code, 0) << r.err;
  // The contents include what the embedded images hold: the line, the second polyline and the 4 x
  // 2 bitmap come out of the capsules. The framing does not: its 24 records are those of the outer
  // file. The last 4 of the 757 bytes are the end record.
  EXPECT_EQ(r.out,
            "kinds2.wpg: WPG 2.0 drawing, 757 bytes\n"
            "  page:      2 x 1 in, 2400 x 1200 drawing units (1200 per inch) from (-100, -50) "
            "to (2300, 1150), 16.16 positions\n"
            "  contents:  1 line, 2 polylines, 1 polygon, 1 compound polygon, 2 curves, "
            "1 ellipse or arc, 2 rectangles, 1 text run, 2 bitmaps, 1 group, "
            "1 embedded WPG 1 drawing, 1 embedded WPG 2 drawing, 1 other embedded object, "
            "1 embedded PostScript object\n"
            "  bitmaps:   2 x 1, 24 bits per pixel; 4 x 2, 1 bit per pixel\n"
            "  not drawn: 2 object capsules in formats that are not read\n"
            "  text:      2 characters in WordPerfect 6 set 0\n"
            "  framing:   24 records, then the end record at byte 753; well framed\n"
            "  warning:   2 object capsules in formats that are not read are not drawn\n");
}

TEST_F(Info, EveryWpg2KindAsJson) {
  WriteBytes(Path("kinds2.wpg"), EveryWpg2Kind());
  const json j = Described("kinds2.wpg");
  EXPECT_EQ(j["version"], "2.0");
  EXPECT_EQ(j["file_id"], 1508);
  EXPECT_EQ(j["section"], "drawing");
  // The extent starts below zero, so the size is a difference and not the upper corner: 2300 + 100
  // = 2400 units wide and 1150 + 50 = 1200 high, or 2 x 1 inches at 1200 per inch.
  EXPECT_EQ(j["page"], json::parse(R"({"width_inches":2.0,"height_inches":1.0,
      "width_units":2400,"height_units":1200,"units_per_inch_x":1200,"units_per_inch_y":1200,
      "extent":{"left":-100,"bottom":-50,"right":2300,"top":1150},
      "viewport":{"left":-100,"bottom":-50,"right":2300,"top":1150},"precision":"16.16"})"));
  EXPECT_EQ(j["counts"], json::parse(R"({"lines":1,"polylines":2,"polygons":1,
      "compound_polygons":1,"curves":2,"ellipses_and_arcs":1,"rectangles":2,"text_runs":1,
      "bitmaps":2,"groups":1,"embedded_wpg1":1,"embedded_wpg2":1,"other_embedded":1,
      "postscript":1})"));
  // Bitmaps stand in the order of the records: the drawing's own first, then the one inside the
  // WPG 1 capsule.
  EXPECT_EQ(j["bitmaps"], json::parse(R"([{"width":2,"height":1,"depth":24},
      {"width":4,"height":2,"depth":1}])"));
  // These are the EPS and BMP capsules, which also stand in the counts above, under postscript and
  // other_embedded.
  EXPECT_EQ(j["not_drawn"], json::parse(R"({"capsule_formats":2})"));
  EXPECT_EQ(j["characters"], 2);
  EXPECT_EQ(j["framing"]["first_record"], 26);
  EXPECT_EQ(j["framing"]["end"], "end record");
  EXPECT_EQ(j["framing"]["records_past_length"], json::array());
  EXPECT_EQ(j["warnings"], ConvertWarnings(Path("kinds2.wpg")));
}

TEST_F(Info, EveryFaultOfFraming) {
  // 16 bytes of header, 8 of start record and 10 of line put the next record at byte 34, the
  // offset that the WPG 1 cases below build on.
  auto drawing = [] { return WpgBuilder{}.FileHeader().Start(1200, 1200).Line(0, 0, 10, 10); };
  // WPG 2: Start WPG and a polyline of two points, the next record at byte 69 (95 in 16.16).
  auto drawing2 = [](uint8_t precision = 0) {
    const Point two[] = {{0, 0}, {10, 10}};
    wpgkit::Wpg2Builder b;
    b.Prefix().Start({0, 0, 1200, 1200}, 0, 1200, precision).Polyline({0x8000}, two);
    return b;
  };
  // Writes two points whatever count says, 4 + 8 = 12 bytes, so that count can promise more than
  // the record holds: ten points would need 4 + 40 = 44. In a 16.16 drawing even two points need 4
  // + 16 = 20 bytes, so there a count of 2 is too large as well.
  auto points = [](uint16_t flags, uint16_t count) {
    return Bytes{}.u16(flags).u16(count).i16(0).i16(0).i16(5).i16(5);
  };
  // Each case is checked in both forms of output. Records are found by their length fields, so a
  // wrong count inside one does not lead the walk astray: a polyline of ten points with a length
  // of 6 at byte 34 still leaves the end record at 34 + 2 + 6 = 42.
  struct Case {
    const char* what;
    // A cut inside the data still counts the record: type 5 with length 8 and two bytes present
    // makes three records and ends as "input ended". A cut inside the header, as in 5, 0xFF, 0x10,
    // leaves two records and ends as "cut short".
    std::vector<uint8_t> bytes;
    const char* framing;  // the JSON object, but for its end and first record's offsets
    // The words "well framed" close this line only when there is no fault to report; a type byte
    // 255 as the end is not a fault.
    const char* text;     // the line for a person, after its label
  } cases[] = {
      {"bytes after the end record", drawing().End().Raw(Bytes{1, 2, 3}).Take(),
       R"({"records":2,"end":"end record","bytes_after_end":3,"cut_short":false,
           "records_past_length":[],"unknown_types":{}})",
       "2 records, then the end record at byte 34 and 3 bytes after it"},
      {"no end record", drawing().Take(),
       R"({"records":2,"end":"input ended","bytes_after_end":0,"cut_short":false,
           "records_past_length":[],"unknown_types":{}})",
       "2 records; the input ends without an end record"},
      {"a record cut short", drawing().Raw(Bytes{5, 8, 1, 2}).Take(),
       R"({"records":3,"end":"input ended","bytes_after_end":0,"cut_short":true,
           "records_past_length":[],"unknown_types":{}})",
       "3 records; the input ends without an end record; the input ends inside a record"},
      {"a length field cut short", drawing().Raw(Bytes{5, 0xFF, 0x10}).Take(),
       R"({"records":2,"end":"cut short","bytes_after_end":0,"cut_short":true,
           "records_past_length":[],"unknown_types":{}})",
       "2 records; the input ends without an end record; the input ends inside a record"},
      {"a polyline of 10 points in 6 bytes",
       drawing().RecordWithLength(6, 6, Bytes{}.i16(10).i16(0).i16(0)).End().Take(),
       R"({"records":3,"end":"end record","bytes_after_end":0,"cut_short":false,
           "records_past_length":[{"type":6,"offset":34}],"unknown_types":{}})",
       "3 records, then the end record at byte 42; 1 record shorter than its fields "
       "(type 6 at byte 34)"},
      {"unknown record types", drawing().Record(3, Bytes{1, 2}).Record(3, {}).End().Take(),
       R"({"records":4,"end":"end record","bytes_after_end":0,"cut_short":false,
           "records_past_length":[],"unknown_types":{"3":2}})",
       "4 records, then the end record at byte 40; record types neither the filter nor the "
       "converter reads: 3 (2 records)"},
      {"a type byte 255", drawing().Raw(Bytes{0xFF}).Take(),
       R"({"records":2,"end":"end byte","bytes_after_end":0,"cut_short":false,
           "records_past_length":[],"unknown_types":{}})",
       "2 records, then a type byte 255 at byte 34, which ends the drawing; well framed"},
      {"WPG 2: bytes after End WPG", drawing2().End().Raw(Bytes{1, 2, 3}).Take(),
       R"({"records":2,"end":"end record","bytes_after_end":3,"cut_short":false,
           "records_past_length":[],"unknown_types":{}})",
       "2 records, then the end record at byte 69 and 3 bytes after it"},
      {"WPG 2: no End WPG", drawing2().Take(),
       R"({"records":2,"end":"input ended","bytes_after_end":0,"cut_short":false,
           "records_past_length":[],"unknown_types":{}})",
       "2 records; the input ends without an end record"},
      {"WPG 2: a header cut short in its extension count",
       drawing2().Raw(Bytes{4, 21, 0xFF}).Take(),
       R"({"records":2,"end":"cut short","bytes_after_end":0,"cut_short":true,
           "records_past_length":[],"unknown_types":{}})",
       "2 records; the input ends without an end record; the input ends inside a record"},
      {"WPG 2: a polyline of 10 points in 12 bytes",
       drawing2().Record(21, points(0x8000, 10)).End().Take(),
       R"({"records":3,"end":"end record","bytes_after_end":0,"cut_short":false,
           "records_past_length":[{"type":21,"offset":69}],"unknown_types":{}})",
       "3 records, then the end record at byte 85; 1 record shorter than its fields "
       "(type 21 at byte 69)"},
      {"WPG 2: flags that call for a translation the record does not hold",
       drawing2().Record(24, Bytes{}.u16(0x8002).fill(12, 0)).End().Take(),
       R"({"records":3,"end":"end record","bytes_after_end":0,"cut_short":false,
           "records_past_length":[{"type":24,"offset":69}],"unknown_types":{}})",
       "3 records, then the end record at byte 87; 1 record shorter than its fields "
       "(type 24 at byte 69)"},
      {"WPG 2: points of 16 bits in a drawing of 16.16",
       drawing2(1).Record(21, points(0x8000, 2)).End().Take(),
       R"({"records":3,"end":"end record","bytes_after_end":0,"cut_short":false,
           "records_past_length":[{"type":21,"offset":95}],"unknown_types":{}})",
       "3 records, then the end record at byte 111; 1 record shorter than its fields "
       "(type 21 at byte 95)"},
      {"WPG 2: a comment of a length in two words",
       drawing2()
           .RecordWithLength(10, 70000, Bytes{}.fill(70000, 0), 0, 4, LengthForm::kLong)
           .End()
           .Take(),
       R"({"records":3,"end":"end record","bytes_after_end":0,"cut_short":false,
           "records_past_length":[],"unknown_types":{}})",
       "3 records, then the end record at byte 70081; well framed"},
      {"WPG 2: unknown record types",
       drawing2().Record(19, {}).Record(70, Bytes{1}).Record(70, {}).End().Take(),
       R"({"records":5,"end":"end record","bytes_after_end":0,"cut_short":false,
           "records_past_length":[],"unknown_types":{"19":1,"70":2}})",
       "5 records, then the end record at byte 82; record types neither the filter nor the "
       "converter reads: 19 (1 record), 70 (2 records)"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("in.wpg"), c.bytes);
    json framing = Described("in.wpg")["framing"];
    // The expected objects leave out these two offsets, so they are erased before the comparison.
    // Where there is an end record, the text form below still checks its offset.
    framing.erase("end_offset");
    framing.erase("first_record");
    EXPECT_EQ(framing, json::parse(c.framing)) << c.what;
    const Outcome r = Wpgconv("info in.wpg");
    // The label in front and the newline behind pin down the whole line, so a remark too many or
    // too few fails. The other lines of the output are not compared.
    EXPECT_NE(r.out.find("  framing:   " + std::string(c.text) + "\n"), std::string::npos)
        << c.what << ":\n"
        << r.out;
  }
}

TEST_F(Info, RefusalsAsConvertGivesThemAndUnreadFilesDescribed) {
  WriteBytes(Path("letter.txt"), {'D', 'e', 'a', 'r', '\n'});
  WriteBytes(Path("empty.wpg"), {});
  // The second argument is 10 where the WPG files here have 0x16, so this input has a file header
  // but not that of a drawing.
  WriteBytes(Path("document.wpd"), WpgBuilder{}.FileHeader(16, 10, 0, 0, 1).Take());
  std::vector<uint8_t> ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  ole.resize(512);
  WriteBytes(Path("wrapped.wpg"), ole);  // a WPG 2 file in an OLE compound document, say
  // missing.wpg is never written, so it stands for an input that cannot be opened.
  for (const char* name :
       {"letter.txt", "empty.wpg", "document.wpd", "missing.wpg", "wrapped.wpg"}) {
    const Outcome convert = Wpgconv(std::string("convert ") + name + " out.svg");
    const Outcome info = Wpgconv(std::string("info ") + name);
    // Needed besides the comparison of the codes, which would also hold if both commands
    // succeeded.
    EXPECT_NE(info.code, 0) << name;
    EXPECT_EQ(info.code, convert.code) << name;
    EXPECT_EQ(info.err, convert.err) << name;
    EXPECT_EQ(LineCount(info.err), 1u) << name;
    EXPECT_EQ(info.out, "") << name;
    // With --json the failure is an object on standard output, which the plain form leaves empty.
    const json j = json::parse(Wpgconv(std::string("info --json ") + name).out);
    EXPECT_EQ(j["status"], "failed") << name;
    EXPECT_EQ(j["exit"], convert.code) << name;
    EXPECT_EQ("wpgconv: " + j["reason"].get<std::string>() + "\n", convert.err) << name;
  }

  // WPG files that the module does not read: their header and framing, and why.
  struct Unread {
    // Both headers carry 1 as the third argument, which marks them as encrypted. The drawing is
    // not read, but its records are still walked to the end record; in version2.wpg that is the
    // four bytes 1, 2, 0, 0.
    const char* name;
    std::vector<uint8_t> bytes;
    const char* version;
    const char* why;
  } unread[] = {
      {"version2.wpg", WpgBuilder{}.FileHeader(16, 0x16, 1, 2, 0).Raw(Bytes{1, 2, 0, 0}).Take(),
       "2.0", "encrypted"},
      {"encrypted.wpg", WpgBuilder{}.FileHeader(16, 0x16, 1).Start(10, 10).End().Take(), "1.0",
       "encrypted"},
  };
  for (const Unread& u : unread) {
    WriteBytes(Path(u.name), u.bytes);
    const json j = Described(u.name);
    // For info, a file that it can describe but not read is a success, unlike the refusals above.
    EXPECT_EQ(j["exit"], 0) << u.name;
    EXPECT_EQ(j["version"], u.version) << u.name;
    EXPECT_NE(j["not_read"].get<std::string>().find(u.why), std::string::npos) << j["not_read"];
    // The counts are null and not an object of zeros, which tells an unread drawing from an empty
    // one.
    EXPECT_EQ(j["counts"], nullptr) << u.name;
    EXPECT_EQ(j["framing"]["end"], "end record") << u.name;
    EXPECT_NE(Wpgconv(std::string("info ") + u.name).out.find("  contents:  not read: "),
              std::string::npos);
  }

  // Several inputs: each described or failed in its turn, and the exit of a batch.
  const Outcome several = Wpgconv("info --json version2.wpg letter.txt encrypted.wpg");
  // The three files are left from the steps above. One failure gives the whole batch the exit code
  // 5, but does not stop it: there are three JSON lines, one of them for the failure, and one line
  // on standard error.
  EXPECT_EQ(several.code, 5);
  EXPECT_EQ(LineCount(several.out), 3u);
  EXPECT_EQ(LineCount(several.err), 1u);
}

TEST_F(Info, StandardInputAsAFile) {
  WriteBytes(Path("kinds.wpg"), EveryKind());
  // Takes its argument by value, so the caller's object keeps both fields. These are the two that
  // may differ between a run by name and one on standard input.
  auto without_name_and_time = [](json j) {
    j.erase("input");
    j.erase("milliseconds");
    return j;
  };
  const json by_name = without_name_and_time(Described("kinds.wpg"));
  // The first command gives wpgconv a file it can seek in, the second a pipe it cannot. Both must
  // lead to the same description as the file read by name.
  for (const char* command :
       {"\"$WPGCONV\" info --json - < kinds.wpg", "cat kinds.wpg | \"$WPGCONV\" info --json -"}) {
    const Outcome r = Shell(command);
    ASSERT_EQ(r.code, 0) << command << ": " << r.err;
    const json piped = json::parse(r.out);
    EXPECT_EQ(piped["input"], "-");
    EXPECT_EQ(without_name_and_time(piped), by_name) << command;
  }
  // The second argument is the file fed to standard input. A position of 0 means that the output
  // starts with these words; the text form says "standard input" where the JSON has "-".
  EXPECT_EQ(Wpgconv("info -", Path("kinds.wpg")).out.find("standard input: WPG 1.0 drawing"), 0u);
}

// Every real file: valid JSON lines, read, with what it holds and the warnings convert gives;
// some files against what their drawings are known to hold (as wpg2raw lists them too).
TEST_F(Info, CorpusFiles) {
  const char* corpus = std::getenv("WPG_CORPUS_DIR");
  if (corpus == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  // The directory is quoted but the pattern stands outside the quotes, so that the shell expands
  // it. One run describes all the files, one JSON line each.
  const Outcome r = Shell("\"$WPGCONV\" info --json '" + std::string(corpus) + "'/*.wpg");
  EXPECT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::map<std::string, json> described;
  for (std::string line; std::getline(lines, line);) {
    const json j = json::parse(line);
    const std::string input = j["input"];
    EXPECT_EQ(j["status"], "described") << input;
    EXPECT_EQ(j["framing"]["end"], "end record") << input;
    EXPECT_EQ(j["framing"]["bytes_after_end"], 0) << input;
    EXPECT_EQ(j["framing"]["unknown_types"], json::object()) << input;
    EXPECT_EQ(j["framing"]["records_past_length"], json::array()) << input;
    EXPECT_TRUE(j["version"] == "1.0" || j["version"] == "2.0") << input;
    EXPECT_EQ(j["not_read"], nullptr) << input;
    uint64_t drawn = 0;
    for (const auto& [kind, n] : j["counts"].items()) drawn += n.get<uint64_t>();
    EXPECT_GT(drawn, 0u) << input;
    // The list has one entry for each bitmap counted, so the two numbers must agree.
    EXPECT_EQ(j["counts"]["bitmaps"], j["bitmaps"].size()) << input;
    // Runs convert once for each file. Here input is the path as wpgconv was given it, which the
    // prefix in ConvertWarnings has to match.
    EXPECT_EQ(j["warnings"], ConvertWarnings(input)) << input;
    described[input.substr(input.rfind('/') + 1)] = j;
  }
  const std::vector<std::string> names = Names(corpus);
  // Catches an input that was passed over without a word: as many files must be described as the
  // directory holds with this ending.
  EXPECT_EQ(described.size(), std::count_if(names.begin(), names.end(), [](const std::string& n) {
              return n.ends_with(".wpg");
            }));

  struct Known {
    const char* file;
    const char* counts;  // the counts that are not 0
    const char* bitmaps;
    const char* not_drawn;
  } known[] = {
      {"wpg2clip_QUICKART_WINDMILL.wpg",
       R"({"polylines":18,"polygons":104,"compound_polygons":4,"curves":16})", "[]", "{}"},
      {"wpg2clip_BORDERS_TELEREC.wpg",
       R"({"polylines":2,"polygons":106,"ellipses_and_arcs":2,"groups":2})", "[]", "{}"},
      {"wpg2clip_BACKGNDS_FASHION_FASHN8.wpg", R"({"polygons":4,"bitmaps":1,"groups":1})",
       R"([{"width":230,"height":153,"depth":8}])", "{}"},
      {"gm45_input2_PS.wpg", R"({"bitmaps":1,"groups":1,"postscript":1})",
       R"([{"width":320,"height":200,"depth":8}])", R"({"capsule_formats":1})"},
      {"imagemagick-input-v2.wpg", R"({"text_runs":1,"bitmaps":2})",
       R"([{"width":32,"height":32,"depth":1},{"width":32,"height":32,"depth":24}])", "{}"},
  };
  for (const Known& k : known) {
    // A corpus without one of these files is accepted, so the check covers just those present.
    if (!described.contains(k.file)) continue;
    const json& j = described[k.file];
    // Kinds with a count of 0 are left out, and the others keep the order in which info writes
    // them. The literals above must list their keys in that order too, as the comparison depends
    // on it.
    json counts = json::object();
    for (const auto& [kind, n] : j["counts"].items()) {
      if (n != 0) counts[kind] = n;
    }
    EXPECT_EQ(counts, json::parse(k.counts)) << k.file;
    EXPECT_EQ(j["bitmaps"], json::parse(k.bitmaps)) << k.file;
    EXPECT_EQ(j["not_drawn"], json::parse(k.not_drawn)) << k.file;
  }
}

}  // namespace
}  // namespace wpgtest
