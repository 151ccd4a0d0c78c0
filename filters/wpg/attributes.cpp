// Pen and brush attributes from palette colours: the fill attribute record (1) and the line
// attribute record (2), and the reports of the pen and the brush that record 36 shares.
#include <array>

#include "palette.h"
#include "reader.h"
#include "records.h"
#include "so_call.h"

namespace {

constexpr uint8_t kWhiteFillStyle = 255;
constexpr uint32_t kFillRecordBytes = 2;
constexpr uint32_t kLineRecordBytes = 4;

// Brush style and hatch code of a fill style; kKeepHatch leaves the hatch as it was.
constexpr int8_t kKeepHatch = -1;
struct FillStyle {
  int8_t style;
  int8_t hatch;
};

struct FillRange {
  uint8_t first;
  uint8_t last;
  FillStyle fill;
};
constexpr FillRange kFillRanges[] = {
    {0, 0, {1, kKeepHatch}}, {1, 1, {0, 0}},   {2, 4, {2, 3}},   {5, 5, {2, 4}},   {6, 7, {2, 5}},
    {8, 10, {2, 1}},         {11, 17, {0, 0}}, {18, 20, {2, 0}}, {21, 22, {2, 4}}, {23, 23, {0, 0}},
    {24, 26, {2, 2}},        {27, 30, {0, 0}}, {31, 31, {2, 3}}, {32, 32, {0, 0}}, {33, 33, {2, 3}},
    {34, 34, {0, 0}},        {35, 38, {2, 3}}, {39, 39, {2, 0}}, {40, 40, {0, 0}}, {41, 42, {2, 1}},
    {43, 255, {0, 0}},
};

constexpr std::array<FillStyle, 256> BuildFillStyles() {
  std::array<FillStyle, 256> table{};
  for (const FillRange& r : kFillRanges) {
    for (int s = r.first; s <= r.last; ++s) table[static_cast<size_t>(s)] = r.fill;
  }
  return table;
}
constexpr bool FillRangesCoverEveryStyleOnce() {
  int next = 0;
  for (const FillRange& r : kFillRanges) {
    if (r.first != next || r.last < r.first) return false;
    next = r.last + 1;
  }
  return next == 256;
}
static_assert(FillRangesCoverEveryStyleOnce(), "every fill style has exactly one mapping");
constexpr std::array<FillStyle, 256> kFillStyles = BuildFillStyles();

// Pen style of the line styles 0 to 15; every higher style draws solid (0).
constexpr uint8_t kLineStyles[16] = {5, 0, 1, 2, 3, 1, 4, 1, 3, 1, 2, 2, 1, 1, 1, 3};
constexpr int32_t kSolidPen = 0;

int32_t PenStyleOf(uint8_t line_style) {
  return line_style < std::size(kLineStyles) ? kLineStyles[line_style] : kSolidPen;
}

}  // namespace

void WpgReportBrush(WpgProc* proc) {
  VwBrush& brush = proc->resume.brush;
  if (brush.style == VW_BRUSH_PATTERN) {
    WpgSendAttr(proc, VW_ATTR_COLOUR, sizeof brush.colour, &brush.colour);
  }
  WpgSendAttr(proc, VW_ATTR_BRUSH, sizeof brush, &brush);
}

void WpgReportPen(WpgProc* proc) {
  WpgSendAttr(proc, VW_ATTR_PEN, sizeof proc->pen, &proc->pen);
}

uint32_t WpgFillAttributes(WpgDrawCall& call) {
  WpgProc* proc = call.proc;
  VwBrush& brush = proc->resume.brush;
  const uint8_t style = WpgReadByte(call.file, proc);
  const FillStyle fill = kFillStyles[style];
  brush.style = fill.style;
  if (fill.hatch != kKeepHatch) brush.hatch = static_cast<uint32_t>(fill.hatch);
  const uint8_t colour = WpgReadByte(call.file, proc);
  brush.colour = style == kWhiteFillStyle ? VW_COLOUR_WHITE : WpgPaletteColour(proc, colour);
  WpgReportBrush(proc);  // never a pattern here: item 258 alone
  WpgSendMode(proc, 2);
  return kFillRecordBytes;
}

uint32_t WpgLineAttributes(WpgDrawCall& call) {
  WpgProc* proc = call.proc;
  VwPen& pen = proc->pen;
  pen.style = PenStyleOf(WpgReadByte(call.file, proc));
  pen.colour = WpgPaletteColour(proc, WpgReadByte(call.file, proc));
  const auto width = WpgReadSignedWord(call.file, proc);
  pen.width_x = width;
  pen.width_y = width;
  WpgReportPen(proc);
  WpgSendMode(proc, 2);
  return kLineRecordBytes;
}
