/*
 * Turns drawings into trace lines and spells out the lines a test expects. A drawing passes
 * through one instance in a fixed order: open, section, then reads to the end, after which the
 * recorded lines are taken. The other helpers format single lines in the same form, so that tests
 * can compare whole lists.
 */
#include "wpg2_instance.h"

#include <gtest/gtest.h>

namespace wpgtest {

Lines Wpg2Lines(std::span<const uint8_t> input, uint16_t file_id, bool with_section) {
  Wpg2Instance inst(input);
  // These are EXPECT checks because gtest's ASSERT macros need a function that returns void; after
  // a failure the run goes on and still returns its lines.
  EXPECT_EQ(inst.Open(file_id), 0);
  EXPECT_EQ(inst.Section(), 0);
  if (!with_section) inst.rec().Clear();
  inst.ReadDrawingToEnd();
  return inst.TakeLines();
}

Lines Wpg2DrawingLines(const std::function<void(Wpg2Builder&)>& records, uint8_t precision) {
  Wpg2Builder b;
  b.Start(kPage, 0, 1200, precision);
  records(b);
  b.End();
  return Wpg2Lines(b);
}

Lines EmbedLines(uint32_t file_id, uint32_t offset, uint32_t length, const VwGroup& at) {
  VwEmbedInfo info{};
  info.size = sizeof info;
  info.one = 1;
  info.file_id = file_id;
  info.width = info.width_2 = static_cast<uint32_t>(at.right - at.left);
  // Top minus bottom, as y grows upwards: top 800 and bottom 200 give 600.
  info.height = info.height_2 = static_cast<uint32_t>(at.top - at.bottom);
  info.four = 4;
  info.offset = offset;
  info.length = length;
  VwEmbedPlace place{};
  place.one = 1;
  place.two = 2;
  place.x = at.left;
  place.y = at.top;
  place.width = at.right - at.left;
  place.height = at.top - at.bottom;
  const std::string where = std::to_string(offset);
  return {"49 " + std::to_string(VW_EMBED_CODE) + " " + where + " 0",
          "44 " + wpgkit::FormatPayload(&info, sizeof info),
          "50 " + std::to_string(VW_EMBED_CODE) + " " + where,
          "75 0 " + where + " " + wpgkit::FormatPayload(&place, sizeof place)};
}

std::string ItemLine(uint32_t code, const void* payload, size_t size) {
  return "38 " + std::to_string(code) + " " + std::to_string(size) + " " +
         wpgkit::FormatPayload(payload, size);
}

std::string AttrLine(uint32_t code, const void* payload, size_t size) {
  return "39 " + std::to_string(code) + " " + std::to_string(size) + " " +
         wpgkit::FormatPayload(payload, size);
}

std::string Item(uint32_t code) {
  return ItemLine(code, nullptr, 0);
}

Lines Only(const Lines& lines, const std::string& prefix) {
  Lines kept;
  for (const std::string& line : lines) {
    // The prefix must end at a space or at the end of the line, so "38 110" does not pick up "38
    // 1100 4 ...".
    if (line.compare(0, prefix.size(), prefix) == 0 &&
        (line.size() == prefix.size() || line[prefix.size()] == ' ')) {
      kept.push_back(line);
    }
  }
  return kept;
}

}  // namespace wpgtest
