#include "wpg2_instance.h"

#include <gtest/gtest.h>

namespace wpgtest {

Lines Wpg2Lines(std::span<const uint8_t> input, uint16_t file_id, bool with_section) {
  Wpg2Instance inst(input);
  EXPECT_EQ(inst.Open(file_id), 0);
  EXPECT_EQ(inst.Section(), 0);
  if (!with_section) inst.rec().Clear();
  inst.ReadDrawingToEnd();
  return inst.TakeLines();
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
    if (line.compare(0, prefix.size(), prefix) == 0 &&
        (line.size() == prefix.size() || line[prefix.size()] == ' ')) {
      kept.push_back(line);
    }
  }
  return kept;
}

}  // namespace wpgtest
