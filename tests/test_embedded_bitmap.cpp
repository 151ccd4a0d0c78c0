// The road of an embedded bitmap: a drawing refers to its bitmap record, the host opens the
// range it was given as a stream of id 5010, and that stream's scanlines are the encoded pixels,
// with the palette the drawing left in the process palette. Pausing after every scanline and
// coming back to a saved point give the same scanlines.
#include <cstring>

#include "bitmap_lines.h"
#include "instance.h"

namespace wpgtest {
namespace {

class EmbeddedBitmap : public HostTest {};

using Rows = std::vector<std::vector<uint8_t>>;

// A small generator, so that every run builds the same images.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t Next(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }

 private:
  uint32_t state_;
};

// Rows of runs, runs of 0xFF, literal stretches and repeated rows, as decoded scanlines: at
// depth 2 each byte holds two 2-bit pixels, one per half byte.
Rows MakeRows(uint16_t width, uint16_t height, uint16_t depth, uint32_t seed) {
  const uint32_t line_bytes = wpgkit::DecodedLineBytes(width, depth);
  Lcg rng(seed);
  Rows rows;
  for (uint16_t r = 0; r < height; ++r) {
    // Rows 3 to 5 repeat row 2 and row 8 repeats row 7; others now and then repeat the last.
    const bool repeat = r >= 1 && ((r >= 3 && r <= 5) || r == 8 || rng.Next(5) == 0);
    if (repeat) {
      rows.push_back(rows.back());
      continue;
    }
    std::vector<uint8_t> row;
    while (row.size() < line_bytes) {
      const uint32_t n = 1 + rng.Next(40);
      switch (rng.Next(3)) {
        case 0:
          row.insert(row.end(), n, static_cast<uint8_t>(rng.Next(256)));
          break;
        case 1:
          row.insert(row.end(), n, 0xFF);
          break;
        default:
          for (uint32_t i = 0; i < n; ++i) row.push_back(static_cast<uint8_t>(rng.Next(256)));
      }
    }
    row.resize(line_bytes);
    if (depth == 2) {
      for (uint8_t& b : row) b &= 0x33;
    }
    rows.push_back(row);
  }
  return rows;
}

struct Case {
  uint8_t type;
  uint16_t depth;
  uint16_t width;
  uint16_t height;
  bool colour_map_after;
};

const Case kCases[] = {
    {20, 8, 300, 40, false}, {20, 8, 300, 40, true}, {11, 4, 50, 12, true},
    {11, 1, 37, 9, false},   {20, 2, 21, 10, true},  {20, 2, 64, 10, false},
};

std::string Describe(const Case& c) {
  return "record " + std::to_string(c.type) + " depth " + std::to_string(c.depth) + " width " +
         std::to_string(c.width) + (c.colour_map_after ? " with a colour map after it" : "");
}

// A drawing that sets colours, then holds the bitmap among other records; `range` receives
// where the bitmap record (and the colour map after it) lies in the drawing's input.
WpgBuilder DrawingWith(const Case& c, const Rows& rows, VwEmbedInfo* range = nullptr) {
  const std::vector<uint8_t> data = wpgkit::EncodeRows(rows, c.depth);
  const std::array<uint8_t, 3> before[] = {{255, 255, 0}, {10, 20, 30}};
  const std::array<uint8_t, 3> after[] = {{1, 2, 3}};
  WpgBuilder records;
  records.ColourMap(1, before).Line(0, 0, 100, 100);
  const size_t start = records.size();
  if (c.type == 20) {
    records.Bitmap20(10, 20, 1210, 2420, c.width, c.height, c.depth, data);
  } else {
    records.Bitmap11(c.width, c.height, c.depth, data);
  }
  if (c.colour_map_after) records.ColourMap(7, after);
  if (range != nullptr) {
    range->offset = static_cast<uint32_t>(DrawingInput(WpgBuilder{}).size() + start);
    range->length = static_cast<uint32_t>(records.size() - start);
  }
  records.Line(0, 100, 100, 0);
  return records;
}

// What the host keeps from reading the drawing: the range of the bitmap, and the process
// palette as the drawing left it.
struct DrawingResult {
  std::vector<uint8_t> range;
  uint8_t palette[768];
};

DrawingResult ReadDrawing(const WpgBuilder& records, const VwEmbedInfo* expected = nullptr) {
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  EXPECT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  EXPECT_EQ(inst.Section(), 0);
  inst.ReadDrawingToEnd();
  DrawingResult result;
  std::memcpy(result.palette, WpgConst, sizeof result.palette);
  const std::vector<VwEmbedInfo>& embeds = inst.rec().embeds();
  EXPECT_EQ(embeds.size(), 1u);
  if (embeds.size() != 1) return result;
  const VwEmbedInfo& e = embeds[0];
  EXPECT_EQ(e.file_id, uint32_t{VW_ID_WPG_BITMAP});
  if (expected != nullptr) {
    EXPECT_EQ(e.offset, expected->offset);
    EXPECT_EQ(e.length, expected->length);
  }
  EXPECT_LE(uint64_t{e.offset} + e.length, input.size());
  if (uint64_t{e.offset} + e.length <= input.size()) {
    result.range.assign(input.begin() + e.offset, input.begin() + e.offset + e.length);
  }
  return result;
}

int PaletteEntries(uint16_t depth) {
  return depth == 8 ? 256 : depth == 1 ? 0 : 16;
}

// Opens the range as the host does and sets up its section; returns the section's lines.
Lines OpenBitmap(Instance& inst) {
  EXPECT_EQ(inst.Open(VW_ID_WPG_BITMAP), 0);
  EXPECT_EQ(inst.Section(), 0);
  return inst.TakeLines();
}

void PauseAfterEveryScanline(Instance& inst) {
  inst.rec().on_break = [](uint32_t code) { return code == VW_BREAK_SCANLINE ? 1 : 0; };
}

TEST_F(EmbeddedBitmap, RangeReadsBackAsTheEncodedPixels) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Describe(c));
    const Rows rows = MakeRows(c.width, c.height, c.depth, c.width);
    VwEmbedInfo range{};
    const WpgBuilder records = DrawingWith(c, rows, &range);
    const DrawingResult drawn = ReadDrawing(records, &range);
    ASSERT_FALSE(drawn.range.empty());
    EXPECT_EQ(drawn.range[0], c.type);
    // The colour map before the bitmap reached the process palette; the one after it did not.
    uint8_t expected_palette[768];
    std::memcpy(expected_palette, InitialPalette(), sizeof expected_palette);
    const uint8_t set_by_the_drawing[] = {255, 255, 0, 10, 20, 30};
    std::memcpy(expected_palette + 3, set_by_the_drawing, sizeof set_by_the_drawing);
    EXPECT_EQ(std::memcmp(drawn.palette, expected_palette, sizeof expected_palette), 0);

    Instance inst(drawn.range);
    const Lines section = OpenBitmap(inst);
    ASSERT_GE(section.size(), 2u);
    EXPECT_EQ(section[0], "18 4 0 0");
    const VwBitmapHeader& header = inst.rec().bitmap_header();
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.bits_per_pixel, c.depth == 2 ? 4u : c.depth);
    const int entries = PaletteEntries(c.depth);
    const Lines palette(section.begin() + 2, section.end());
    EXPECT_EQ(palette, entries == 0 ? Lines{} : PaletteLines(drawn.palette, entries));
    EXPECT_EQ(ReadToSectionEnd(inst, 1), SectionLines(rows));
  }
}

TEST_F(EmbeddedBitmap, PaletteIsTheProcessPaletteAtTheOpen) {
  const Case c{20, 8, 16, 2, true};
  const Rows rows = MakeRows(c.width, c.height, c.depth, 1);
  const DrawingResult drawn = ReadDrawing(DrawingWith(c, rows));
  for (int i = 0; i < 256; ++i) {
    WpgConst[3 * i] = static_cast<uint8_t>(i);
    WpgConst[3 * i + 1] = static_cast<uint8_t>(255 - i);
    WpgConst[3 * i + 2] = static_cast<uint8_t>(i / 2);
  }
  uint8_t set[768];
  std::memcpy(set, WpgConst, sizeof set);
  Instance inst(drawn.range);
  const Lines section = OpenBitmap(inst);
  EXPECT_EQ(Lines(section.begin() + 2, section.end()), PaletteLines(set, 256));
}

TEST_F(EmbeddedBitmap, PausingAfterEveryScanlineGivesTheSameScanlines) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Describe(c));
    const Rows rows = MakeRows(c.width, c.height, c.depth, c.width);
    const DrawingResult drawn = ReadDrawing(DrawingWith(c, rows));
    Instance inst(drawn.range);
    OpenBitmap(inst);
    PauseAfterEveryScanline(inst);
    Lines all;
    for (uint16_t call = 0; call < c.height; ++call) {
      EXPECT_EQ(inst.Read(), 0);
      const Lines got = inst.TakeLines();
      ASSERT_EQ(got.size(), 2u) << "one scanline per call";
      all.insert(all.end(), got.begin(), got.end());
    }
    EXPECT_EQ(all, SectionLines(rows));
  }
}

TEST_F(EmbeddedBitmap, RestoringASavedPointReplaysTheSameScanlines) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Describe(c));
    const Rows rows = MakeRows(c.width, c.height, c.depth, c.width);
    const Lines reference = SectionLines(rows);
    const DrawingResult drawn = ReadDrawing(DrawingWith(c, rows));
    int inside_repeat = 0;
    int before_repeat = 0;
    for (uint16_t k = 1; k < c.height; ++k) {
      for (bool pause_on_replay : {true, false}) {
        SCOPED_TRACE(testing::Message() << "saved after " << k << " scanlines"
                                        << (pause_on_replay ? ", pausing" : ""));
        Instance inst(drawn.range);
        OpenBitmap(inst);
        PauseAfterEveryScanline(inst);
        for (uint16_t call = 0; call < k; ++call) inst.Read();
        inst.TakeLines();
        const SavedPoint saved = inst.Save();
        if (pause_on_replay) {
          inside_repeat += inst.proc()->resume.pending_repeats > 0;
          const uint32_t at = inst.proc()->resume.position;
          before_repeat += at < drawn.range.size() && drawn.range[at] == 0x00;
        }
        const Lines tail(reference.begin() + 2 * k, reference.end());
        EXPECT_EQ(ReadToSectionEnd(inst), tail);

        if (!pause_on_replay) inst.rec().on_break = nullptr;
        inst.Restore(saved);
        EXPECT_EQ(ReadToSectionEnd(inst), tail);
      }
    }
    // Both kinds of rebuild were met.
    EXPECT_GT(inside_repeat, 0);
    EXPECT_GT(before_repeat, 0);
  }
}

// A host that, at every pause, saves, reads ahead some scanlines, goes back and reads on from
// the saved point: every saved point is then one that an earlier replay, rebuilds included, left.
TEST_F(EmbeddedBitmap, GoingBackAtEveryPauseKeepsTheScanlines) {
  for (const Case& c : kCases) {
    const Rows rows = MakeRows(c.width, c.height, c.depth, c.width);
    const DrawingResult drawn = ReadDrawing(DrawingWith(c, rows));
    for (int ahead : {1, 2, 3}) {
      SCOPED_TRACE(Describe(c) + ", reading ahead " + std::to_string(ahead));
      Instance inst(drawn.range);
      OpenBitmap(inst);
      PauseAfterEveryScanline(inst);
      Lines all;
      for (uint16_t line = 0; line < c.height; ++line) {
        const SavedPoint saved = inst.Save();
        Lines read_ahead;
        for (int call = 0; call < ahead; ++call) {
          inst.Read();
          const Lines got = inst.TakeLines();
          read_ahead.insert(read_ahead.end(), got.begin(), got.end());
          if (got.back() == kEndLine) break;
        }
        inst.Restore(saved);
        EXPECT_EQ(inst.Read(), 0);
        const Lines again = inst.TakeLines();
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again, Lines(read_ahead.begin(), read_ahead.begin() + 2));
        all.insert(all.end(), again.begin(), again.end());
      }
      EXPECT_EQ(all, SectionLines(rows));
    }
  }
}

}  // namespace
}  // namespace wpgtest
