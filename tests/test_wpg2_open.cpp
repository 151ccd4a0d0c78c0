// The WPG 2 module's stream open and its drawing section: file ids, the 26-byte prefix and its
// refusals, the module information, and the drawing header, frame and page colour that the
// Start WPG record and its page-class extensions give.
#include <cstring>

#include "vs_host_control.h"
#include "wpg2_instance.h"

namespace wpgtest {
namespace {

// Opens and closes are checked by counting references to this name: an accepted open holds one,
// and a refused or destroyed stream holds none.
constexpr char kLock[] = "Filters.WPG2.ACC";

class Wpg2Open : public HostTest {};

// The defaults make the file that opens; the prefix test passes one argument that differs from
// them per case, so each refusal has a single cause.
std::vector<uint8_t> File(uint32_t first = 26, uint8_t type = 22, uint8_t major = 2,
                          uint8_t minor = 0, uint16_t key = 0) {
  return Wpg2Builder{}.Prefix(first, type, major, minor, key).Start(kPage).End().Take();
}

// Where `result` is a refusal, `first_record` is just a filler 0 and isn't compared.
struct PrefixCase {
  const char* name;
  std::vector<uint8_t> input;
  int32_t result;
  uint32_t first_record;  // where an accepted open leaves the reader
};

// The signature covers the first eight bytes, which are the prefix's magic and its record pointer.
// The file type, version and key behind it keep their valid values, so the refusal has to come
// from the signature, and it must be reported as OLE rather than as a wrong type.
std::vector<uint8_t> Ole() {
  std::vector<uint8_t> ole = File();
  const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), ole.begin());
  return ole;
}

// A whole WPG 1 file from the other builder, beside the case that merely sets the major version of
// a WPG 2 prefix to 1; both must end in the same refusal.
std::vector<uint8_t> Wpg1File() {
  return wpgkit::WpgBuilder{}.FileHeader().Start(100, 100).End().Take();
}

TEST_F(Wpg2Open, ThePrefixIsCheckedAndRefusalsCloseTheStream) {
  std::vector<uint8_t> cut = File();
  // Eleven bytes keep offsets 0 to 10: magic, pointer, product byte, file type at 9 and major
  // version at 10. The key at offset 12 is gone. The expected result is the key refusal, so type
  // and version must already have passed when the missing key is met.
  cut.resize(11);  // up to the major version
  const PrefixCase cases[] = {
      {"a WPG 2 file", File(), 0, 26},
      {"any minor version", File(26, 22, 2, 7), 0, 26},
      {"a pointer of 16, as older files have", File(16), 0, 16},
      {"a pointer past the packets", File(40), 0, 40},
      {"another file type", File(26, 0x30), VW_OPEN_REFUSED_TYPE, 0},
      {"a WPG 1 prefix", File(26, 22, 1), VW_OPEN_REFUSED_VERSION, 0},
      {"a later major version", File(26, 22, 3), VW_OPEN_REFUSED_VERSION, 0},
      {"a WPG 1 file", Wpg1File(), VW_OPEN_REFUSED_VERSION, 0},
      {"encrypted", File(26, 22, 2, 0, 7), VW_OPEN_REFUSED_KEY, 0},
      {"an OLE wrapper", Ole(), VW_OPEN_REFUSED_OLE, 0},
      {"no prefix at all", {1, 2, 3}, VW_OPEN_REFUSED_TYPE, 0},
      {"a prefix cut after its version", cut, VW_OPEN_REFUSED_KEY, 0},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.name);
    Wpg2Instance inst(c.input);
    EXPECT_EQ(inst.Open(VW_ID_WPG2_FILE), c.result);
    // Refused or not, the information record says a drawing, as the WPG 1 module's does.
    EXPECT_EQ(inst.info().kind, uint32_t{VW_SECTION_DRAWING});
    EXPECT_STREQ(inst.info().name, "WordPerfect Graphic 2 (WPG)");
    EXPECT_EQ(inst.info().charset, VW_CHARSET_INITIAL);
    if (c.result == 0) {
      // The pointer is followed as it stands: 16 lands inside the 26 bytes and 40 beyond them, and
      // neither is refused or moved to 26.
      EXPECT_EQ(inst.Tell(), c.first_record);
      EXPECT_EQ(vs_host_lock_references_of(kLock), 1);
    } else {
      // These checks run while the instance still exists, so the refusing open itself must have
      // closed the stream and given the lock reference back; the instance's end can't have done
      // it.
      EXPECT_EQ(inst.proc()->stream_state, WpgStreamState::kClosed);
      EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
      EXPECT_EQ(inst.Section(), VW_OUT_OF_ORDER);
    }
    EXPECT_EQ(vs_host_critical_sections_held(), 0);
  }
}

TEST_F(Wpg2Open, FileIdsAndWhatEachStartsWith) {
  struct IdCase {
    uint16_t id;
    int32_t result;
    uint32_t kind;
    uint32_t position;
  };
  // The input begins with a prefix each time, but just the file id reads it and moves on to 26.
  // The records and bitmap ids leave the position at 0, since their streams have no prefix. The
  // two WPG 1 ids are unknown here and leave the kind at 0.
  const IdCase cases[] = {{VW_ID_WPG2_FILE, 0, VW_SECTION_DRAWING, 26},
                          {VW_ID_WPG2_RECORDS, 0, VW_SECTION_DRAWING, 0},
                          {VW_ID_WPG2_BITMAP, 0, VW_SECTION_BITMAP, 0},
                          {VW_ID_WPG_FILE, VW_OPEN_UNKNOWN_ID, 0, 0},
                          {VW_ID_WPG_BITMAP, VW_OPEN_UNKNOWN_ID, 0, 0}};
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.id);
    Wpg2Instance inst(File());
    EXPECT_EQ(inst.Open(c.id), c.result);
    EXPECT_EQ(inst.info().kind, c.kind);
    if (c.result == 0) {
      EXPECT_EQ(inst.Tell(), c.position);
    }
  }
  // Each instance ended with its loop pass, so the references taken by the three accepted opens
  // must be gone too.
  EXPECT_EQ(vs_host_lock_references_of(kLock), 0);
}

TEST_F(Wpg2Open, ModuleInformationAndIds) {
  uint16_t word = 0;
  ASSERT_EQ(VwGetInfo(&word, VW_INFO_RESUME_SIZE), 1);
  EXPECT_EQ(word, sizeof(Wpg2ResumeData));
  // Resume data has to fit the host's limit, so a field added to the struct can make this fail.
  EXPECT_LE(word, VW_RESUME_DATA_MAX);
  ASSERT_EQ(VwGetInfo(&word, VW_INFO_OWNED_SIZE), 1);
  EXPECT_EQ(word, kWpg2OwnedSize);
  uint16_t ids[3] = {};
  ASSERT_EQ(VwGetInfo(ids, VW_INFO_IDS), 1);
  EXPECT_EQ(ids[0], VW_ID_WPG2_FILE);
  EXPECT_EQ(ids[1], VW_ID_WPG2_RECORDS);
  EXPECT_EQ(ids[2], VW_ID_WPG2_BITMAP);
  // `WpgId` keeps the order of the ids above: index 2 names the embedded bitmap, the third id.
  EXPECT_STREQ(WpgId[2].name, "WPG2 Embedded Bitmap (WPG)");
  // The default colour map: black, white, then greys and colours.
  EXPECT_EQ(WpgConst[0], 0);
  // Three bytes make an entry, so index 3 is the first component of entry 1.
  EXPECT_EQ(WpgConst[3], 255);
  EXPECT_EQ(WpgConst[3 * 13], 255);  // entry 13 is red
  EXPECT_EQ(WpgConst[3 * 13 + 1], 0);
}

TEST_F(Wpg2Open, ResumeDataRoundTripsAndADepthBeyondTheStackIsCut) {
  Wpg2Instance inst(File());
  ASSERT_EQ(inst.Open(VW_ID_WPG2_RECORDS), 0);
  Wpg2ResumeData data{};
  // Filling every byte with 0x5A gives each field a recognisable value and puts the depth past the
  // limit, which `VwSetData` must cut because the depth indexes a stack of fixed size.
  std::memset(&data, 0x5A, sizeof data);
  VwSetData(&data, inst.proc());
  EXPECT_EQ(inst.proc()->resume.depth, kWpg2MaxDepth);
  // The depth is the one field allowed to change. With the cut value put into the expected copy,
  // the byte comparison below demands that everything else comes back exactly as it was set.
  data.depth = kWpg2MaxDepth;
  Wpg2ResumeData back{};
  VwGetData(&back, inst.proc());
  EXPECT_EQ(std::memcmp(&data, &back, sizeof data), 0);
}

// --- the drawing section ---

struct SectionCase {
  const char* name;
  std::vector<uint8_t> input;
  Lines expected;  // the section's lines from the drawing header on
};

// Opens by the records id because the inputs built for it start directly with records, without a
// prefix. The section's opening line is checked here and removed, so the cases list what follows
// it.
Lines SectionLines(const std::vector<uint8_t>& input) {
  Wpg2Instance inst(input);
  EXPECT_EQ(inst.Open(VW_ID_WPG2_RECORDS), 0);
  EXPECT_EQ(inst.Section(), 0);
  Lines lines = inst.TakeLines();
  EXPECT_EQ(lines.front(), "18 6 0 0");
  lines.erase(lines.begin());
  return lines;
}

std::string Header(uint32_t width, uint32_t height, uint32_t units, uint32_t page) {
  VwVectorHeader h{};
  h.size = 48;
  h.width = width;
  h.height = height;
  h.units_x = units;
  h.units_y = units;
  h.flags = 0x10000006;
  h.second_colour = VW_COLOUR_WHITE;
  h.background_colour = page;
  return "37 " + wpgkit::FormatPayload(&h, sizeof h);
}

// The casts drop fractions instead of rounding, so callers pass the whole numbers they expect; the
// 16.16 case gives -51 for -50.6 itself.
std::string Frame(const Wpg2Rect& extent, const Wpg2Rect& viewport, uint32_t units,
                  uint32_t precision) {
  const VwDrawingFrame f{int32_t(extent.left),
                         int32_t(extent.bottom),
                         int32_t(extent.right),
                         int32_t(extent.top),
                         int32_t(viewport.left),
                         int32_t(viewport.bottom),
                         int32_t(viewport.right),
                         int32_t(viewport.top),
                         units,
                         units,
                         precision};
  return Attr(VW_ATTR_FRAME, f);
}

// The default pen and brush every drawing starts with.
const Lines& DefaultAttributes() {
  // Both the order and the values count, as the section's lines are compared as one list: pen, pen
  // detail, brush, brush detail.
  static const Lines lines = [] {
    VwPenDetail pen{};
    pen.back = VW_COLOUR_WHITE;
    pen.join = VW_JOIN_BEVEL;
    VwBrushDetail brush{};
    brush.back = VW_COLOUR_WHITE;
    return Lines{Attr(VW_ATTR_PEN, VwPen{}), Attr(VW_ATTR_PEN_DETAIL, pen),
                 Attr(VW_ATTR_BRUSH, VwBrush{}), Attr(VW_ATTR_BRUSH_DETAIL, brush)};
  }();
  return lines;
}

// `lines` is taken by value, so extending it leaves the shared default list untouched.
Lines With(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::vector<uint8_t> PageColour(uint32_t rgbt, uint8_t record_class, bool dp = false) {
  Wpg2Builder b;
  // The 2 is the extension count of Start WPG and must match the two brush records after it. The
  // pattern comes first, and `record_class` applies to the colour alone.
  b.Start({-100, -50, 1100, 950}, 2).BrushPattern(0).BrushForeColour(rgbt, dp, record_class);
  return b.End().Take();
}

TEST_F(Wpg2Open, TheSectionGivesTheDrawingHeaderFrameAndPage) {
  const Wpg2Rect extent{-100, -50, 1100, 950};
  const Wpg2Rect viewport{0, 0, 500, 400};
  Wpg2Builder page_gradient;
  page_gradient.Start(extent, 2).BrushGradient(0, 0, 0, 0);
  // This is the second of the two extensions that Start WPG announces. Neither of its colours may
  // reach the header.
  page_gradient.Record(0x31, Bytes{}.u8(1).u16(2).u32(0xFF).u32(0xFF0000).u16(1), 0,
                       wpgkit::kWpg2ClassPage);
  Wpg2Builder no_start;
  // A polyline without points puts a drawing record where Start WPG would be, so the section has
  // to fall back on its defaults.
  no_start.Polyline({}, std::span<const Point>{}).End();
  // Sizes are differences of the extent's edges: 1100 - (-100) = 1200 wide and 950 - (-50) = 1000
  // high. An extent from (500, 400) meets the viewport 0..500 by 0..400 at a corner with no area,
  // so the viewport becomes the page, 500 x 400. Starting at (499, 399) it shares one unit each
  // way and stays, 7000 - 499 = 6501 wide. For the half transparent page, 0x80 of white shows
  // through: components of 0 become 0x80 and the one of 0xFF stays, giving 0x8080FF.
  const SectionCase cases[] = {
      {"16-bit positions", Wpg2Builder{}.Start(extent, viewport, 0, 300, 0).End().Take(),
       With({Header(1200, 1000, 300, VW_COLOUR_WHITE), Frame(extent, viewport, 300, 0)},
            DefaultAttributes())},
      {"16.16 positions, rounded to whole units",
       Wpg2Builder{}.Start({-100.4, -50.6, 1100.5, 950}, viewport, 0, 600, 1).End().Take(),
       With({Header(1201, 1001, 600, VW_COLOUR_WHITE),
             Frame({-100, -51, 1101, 950}, viewport, 600, 1)},
            DefaultAttributes())},
      {"an extent that only touches the viewport: the viewport is the page",
       Wpg2Builder{}.Start({500, 400, 7000, 8000}, viewport, 0, 1200, 0).End().Take(),
       With({Header(500, 400, 1200, VW_COLOUR_WHITE), Frame(viewport, viewport, 1200, 0)},
            DefaultAttributes())},
      {"an extent that shares some of the viewport stays the page",
       Wpg2Builder{}.Start({499, 399, 7000, 8000}, viewport, 0, 1200, 0).End().Take(),
       With({Header(6501, 7601, 1200, VW_COLOUR_WHITE),
             Frame({499, 399, 7000, 8000}, viewport, 1200, 0)},
            DefaultAttributes())},
      {"a page colour", PageColour(0x336699, wpgkit::kWpg2ClassPage),
       With({Header(1200, 1000, 1200, 0x336699), Frame(extent, extent, 1200, 0)},
            DefaultAttributes())},
      {"a page colour in double precision", PageColour(0x336699, wpgkit::kWpg2ClassPage, true),
       With({Header(1200, 1000, 1200, 0x336699), Frame(extent, extent, 1200, 0)},
            DefaultAttributes())},
      {"a page colour half transparent, over the white paper",
       PageColour(0x80000000 | 0x0000FF, wpgkit::kWpg2ClassPage),
       With({Header(1200, 1000, 1200, 0x8080FF), Frame(extent, extent, 1200, 0)},
            DefaultAttributes())},
      {"a brush of another class is not the page's", PageColour(0x336699, wpgkit::kWpg2ClassClient),
       With({Header(1200, 1000, 1200, VW_COLOUR_WHITE), Frame(extent, extent, 1200, 0)},
            DefaultAttributes())},
      {"a page gradient shows white", page_gradient.End().Take(),
       With({Header(1200, 1000, 1200, VW_COLOUR_WHITE), Frame(extent, extent, 1200, 0)},
            DefaultAttributes())},
      {"no Start WPG: 1200 units and no extent", no_start.Take(),
       With({Header(0, 0, 1200, VW_COLOUR_WHITE), Frame({0, 0, 0, 0}, {0, 0, 0, 0}, 1200, 0)},
            DefaultAttributes())},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SectionLines(c.input), c.expected);
  }
}

// The page-class records and the other extensions of Start WPG draw nothing; the drawing's
// records follow them.
TEST_F(Wpg2Open, StartExtensionsDrawNothing) {
  const Point line[] = {{0, 0}, {10, 10}};
  Wpg2Builder b;
  // The count of 4 covers the records up to 0x0C. One more would take in the polyline as an
  // extension, and its figure would be missing below.
  b.Start(kPage, 4).Record(0x03, Bytes{}.fill(16, 1)).BrushPattern(0);
  b.BrushForeColour(0x123456, false, wpgkit::kWpg2ClassPage).Record(0x0C, Bytes{}.u16(0).u16(0));
  b.Polyline({wpgkit::kWpg2FlagFrame}, line).End();
  const Lines lines = Wpg2Lines(b);
  EXPECT_EQ(Only(lines, "39 1204").size(), 1u);  // only the brush record 53 of the extensions
  EXPECT_EQ(Only(lines, "38 1100").size(), 1u);
  EXPECT_EQ(lines.back(), "5 2 0");
}

TEST_F(Wpg2Open, TheDrawingEndsAtEndWpgOrAtTheEndOfItsInput) {
  const Point line[] = {{0, 0}, {10, 10}};
  // One input has a line after End WPG, which must not be drawn; the other has no End WPG, so its
  // line is drawn and the end of the input ends the drawing.
  Wpg2Builder ended;
  ended.Start(kPage).End().Polyline({wpgkit::kWpg2FlagFrame}, line);
  Wpg2Builder cut;
  cut.Start(kPage).Polyline({wpgkit::kWpg2FlagFrame}, line);
  for (const Wpg2Builder* b : {&ended, &cut}) {
    Wpg2Instance inst(*b);
    ASSERT_EQ(inst.Open(VW_ID_WPG2_RECORDS), 0);
    ASSERT_EQ(inst.Section(), 0);
    // Drops what the section reported, so the lines checked below come from the read alone.
    inst.rec().Clear();
    EXPECT_EQ(inst.Read(), VW_READ_END_OF_DRAWING);
    const Lines lines = inst.TakeLines();
    // Comparing addresses tells which input this pass runs: no figure for `ended`, one for `cut`.
    EXPECT_EQ(Only(lines, "38 1100").size(), b == &ended ? 0u : 1u);
    EXPECT_EQ(lines.back(), "5 2 0");
    // A read after the end reports the end again, and does nothing else.
    EXPECT_EQ(inst.Read(), VW_READ_END_OF_DRAWING);
    EXPECT_EQ(inst.TakeLines(), Lines{"5 2 0"});
  }
}

}  // namespace
}  // namespace wpgtest
