/*
 * Writes expected trace lines by passing raw values through wpgkit's own payload formatter, and
 * puts records behind a start record to run them as a drawing.
 */
#include "instance.h"

namespace wpgtest {

std::string ColourLine(uint32_t colour) {
  return "39 262 4 " + wpgkit::FormatPayload(&colour, sizeof colour);
}

std::string BackColourLine(uint32_t colour) {
  return "39 264 4 " + wpgkit::FormatPayload(&colour, sizeof colour);
}

std::string TextColourLine(uint32_t colour) {
  return "88 0 " + std::to_string(colour);
}

// The 12 in the text is the payload size and has to equal sizeof brush.
std::string BrushLine(int32_t style, uint32_t colour, uint32_t hatch) {
  const VwBrush brush{style, colour, hatch};
  return "39 258 12 " + wpgkit::FormatPayload(&brush, sizeof brush);
}

std::vector<uint8_t> DrawingInput(const WpgBuilder& records, uint16_t width, uint16_t height) {
  WpgBuilder b;
  b.Start(width, height).Raw(Bytes{}.raw(records.bytes()));
  return b.Take();
}

Lines DrawingLines(const WpgBuilder& records) {
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  EXPECT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  EXPECT_EQ(inst.Section(), 0);
  // Drops what the open and section calls traced.
  inst.rec().Clear();
  inst.ReadDrawingToEnd();
  return inst.TakeLines();
}

}  // namespace wpgtest
