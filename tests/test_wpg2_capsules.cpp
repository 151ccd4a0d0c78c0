// Object capsules of WPG 2 drawings: of the images a capsule holds, one in WPG 2 format is read
// in place as records of the drawing; failing that one in WPG 1 format is reported as an
// embedded file of id 1507 placed in the capsule's rectangle; failing both the host is told the
// format it was not given.
#include <functional>

#include "wpg2_instance.h"

namespace wpgtest {
namespace {

using namespace wpgkit;  // the flag names and builders

class Wpg2Capsules : public HostTest {};

constexpr Wpg2Rect kBox{10, 20, 110, 220};
const Point kLine[] = {{1, 2}, {3, 4}};

std::vector<uint8_t> Wpg1File() {
  return WpgBuilder{}.FileHeader().Start(100, 100).Line(0, 0, 100, 100).End().Take();
}

// WPG 2 records of an object image: a polyline, then End WPG, which inside the image does not
// end the drawing.
std::vector<uint8_t> Wpg2Image() {
  return Wpg2Builder{}.Polyline({kWpg2FlagFrame}, kLine).End().Take();
}

struct Drawn {
  Lines lines;
  uint32_t image_data = 0;  // the input position of the last image's data
};

Drawn Drawing(const std::function<void(Wpg2Builder&, Drawn&)>& records) {
  Wpg2Builder b;
  Drawn d;
  b.Start(kPage);
  records(b, d);
  b.Polyline({kWpg2FlagFrame}, kLine);  // after the capsule
  b.End();
  d.lines = Wpg2Lines(b);
  return d;
}

// Adds an image of `data`, noting where its data starts.
void Image(Wpg2Builder& b, Drawn& d, std::span<const uint8_t> data) {
  b.ObjectImage(data);
  d.image_data = static_cast<uint32_t>(b.size() - data.size());
}

Lines Outline(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.rfind("38 1105", 0) == 0) out.push_back("(");
    if (l.rfind("38 1106", 0) == 0) out.push_back(")");
    if (l.rfind("38 1100", 0) == 0) out.push_back("figure");
    if (l.rfind("38 1107 ", 0) == 0) out.push_back("note " + l.substr(11));
    if (l.rfind("44 ", 0) == 0) out.push_back("embed");
  }
  return out;
}

std::string Note(uint32_t format) {
  const VwNotDrawn n{VW_NOT_DRAWN_FORMAT, 33, format};
  return "note " + FormatPayload(&n, sizeof n);
}

TEST_F(Wpg2Capsules, TheImageDrawnAndWhere) {
  const std::vector<uint8_t> wpg1 = Wpg1File();
  const std::vector<uint8_t> wpg2 = Wpg2Image();
  const std::vector<uint8_t> eps(40, '%');
  struct Case {
    const char* name;
    std::vector<uint8_t> formats;
    uint32_t images;
    std::function<void(Wpg2Builder&, Drawn&)> add;
    Lines outline;
  };
  const Case cases[] = {
      {"a WPG 2 image read in place",
       {2},
       1,
       [&](Wpg2Builder& b, Drawn& d) { Image(b, d, wpg2); },
       {"(", "figure", ")", "figure"}},
      {"WPG 2 chosen over WPG 1 and other formats",
       {10, 1, 2},
       3,
       [&](Wpg2Builder& b, Drawn& d) {
         Image(b, d, eps);
         Image(b, d, wpg1);
         Image(b, d, wpg2);
       },
       {"(", "figure", ")", "figure"}},
      {"a WPG 1 image embedded",
       {10, 1},
       2,
       [&](Wpg2Builder& b, Drawn& d) {
         Image(b, d, eps);
         Image(b, d, wpg1);
       },
       {"(", "embed", ")", "figure"}},
      {"other formats not drawn",
       {10, 31},
       2,
       [&](Wpg2Builder& b, Drawn& d) {
         Image(b, d, eps);
         Image(b, d, eps);
       },
       {Note(10), "figure"}},
      {"an image of the chosen format without data",
       {2},
       1,
       [&](Wpg2Builder& b, Drawn& d) { Image(b, d, {}); },
       {"(", ")", "figure"}},
      {"no images", {2}, 0, [](Wpg2Builder&, Drawn&) {}, {Note(2), "figure"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn d = Drawing([&](Wpg2Builder& b, Drawn& drawn) {
      b.ObjectCapsule({}, kBox, c.formats, c.images);
      c.add(b, drawn);
    });
    EXPECT_EQ(Outline(d.lines), c.outline);
  }
}

// The embedded WPG 1 file: its range from the image's data to the image's end, placed in the
// capsule's rectangle inside the capsule's group.
TEST_F(Wpg2Capsules, AWpg1ImageIsAnEmbeddedFile) {
  const std::vector<uint8_t> wpg1 = Wpg1File();
  const uint8_t formats[] = {1};
  const Drawn d = Drawing([&](Wpg2Builder& b, Drawn& drawn) {
    b.ObjectCapsule({}, kBox, formats, 1);
    Image(b, drawn, wpg1);
  });
  const Lines embed = EmbedLines(VW_ID_WPG_FILE, d.image_data, static_cast<uint32_t>(wpg1.size()),
                                 {10, 20, 110, 220, 0});
  EXPECT_EQ(Only(d.lines, "44"), Lines{embed[1]});
  EXPECT_EQ(Only(d.lines, "75"), Lines{embed[3]});
  const VwGroup group{10, 20, 110, 220, 33};
  EXPECT_EQ(Only(d.lines, "38 1105"), Lines{Item(VW_ITEM_GROUP_BEGIN, group)});
}

// Records of a WPG 2 image stay inside it: a record claiming more than the image holds, or a
// group whose extensions the image does not hold, ends with the image.
TEST_F(Wpg2Capsules, AWpg2ImageEndsWithItsBytes) {
  Wpg2Builder image;
  image.Group({}, kBox, 5).Polyline({kWpg2FlagFrame}, kLine);
  image.RecordWithLength(0x0A, 400, Bytes{}.u32(0));  // a comment
  const uint8_t formats[] = {2};
  const Drawn d = Drawing([&](Wpg2Builder& b, Drawn& drawn) {
    b.ObjectCapsule({}, kBox, formats, 1);
    Image(b, drawn, image.bytes());
  });
  EXPECT_EQ(Outline(d.lines), (Lines{"(", "(", "figure", ")", ")", "figure"}));
}

}  // namespace
}  // namespace wpgtest
