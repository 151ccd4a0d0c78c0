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
// Both fields are signed bytes so that hatch can hold kKeepHatch (-1) beside the real hatch codes.
struct FillStyle {
  int8_t style;
  int8_t hatch;
};

constexpr FillStyle kHollow{VW_BRUSH_HOLLOW, kKeepHatch};
constexpr FillStyle kSolid{VW_BRUSH_SOLID, 0};
constexpr FillStyle Hatched(VwHatch hatch) {
  return {VW_BRUSH_HATCHED, static_cast<int8_t>(hatch)};
}

struct FillRange {
  uint8_t first;
  uint8_t last;
  FillStyle fill;
};
// Ranges must stay in ascending order with no gap or overlap. To give one style its own mapping,
// split the range around it: changing 12 alone turns {11, 17} into {11, 11}, {12, 12} and {13,
// 17}.
constexpr FillRange kFillRanges[] = {
    {0, 0, kHollow},
    {1, 1, kSolid},
    {2, 4, Hatched(VW_HATCH_RISING)},
    {5, 5, Hatched(VW_HATCH_CROSS)},
    {6, 7, Hatched(VW_HATCH_DIAGONAL_CROSS)},
    {8, 10, Hatched(VW_HATCH_VERTICAL)},
    {11, 17, kSolid},
    {18, 20, Hatched(VW_HATCH_HORIZONTAL)},
    {21, 22, Hatched(VW_HATCH_CROSS)},
    {23, 23, kSolid},
    {24, 26, Hatched(VW_HATCH_FALLING)},
    {27, 30, kSolid},
    {31, 31, Hatched(VW_HATCH_RISING)},
    {32, 32, kSolid},
    {33, 33, Hatched(VW_HATCH_RISING)},
    {34, 34, kSolid},
    {35, 38, Hatched(VW_HATCH_RISING)},
    {39, 39, Hatched(VW_HATCH_HORIZONTAL)},
    {40, 40, kSolid},
    {41, 42, Hatched(VW_HATCH_VERTICAL)},
    {43, 255, kSolid},
};

constexpr std::array<FillStyle, 256> BuildFillStyles() {
  std::array<FillStyle, 256> table{};
  for (const FillRange& r : kFillRanges) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never leave the last
    // range.
    for (int s = r.first; s <= r.last; ++s) table[static_cast<size_t>(s)] = r.fill;
  }
  return table;
}
// Walks the ranges with the next style still unmapped: after {2, 4} it is 5, so the following
// range must start at 5. Ending at 256 proves that 255 was reached.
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

// Pen style of the record's line styles 0 to 15; every higher style draws solid.
constexpr uint8_t kRecordLineStyles[16] = {
    VW_PEN_NONE,     VW_PEN_SOLID,  VW_PEN_DASHED,       VW_PEN_DOTTED,
    VW_PEN_DASH_DOT, VW_PEN_DASHED, VW_PEN_DASH_DOT_DOT, VW_PEN_DASHED,
    VW_PEN_DASH_DOT, VW_PEN_DASHED, VW_PEN_DOTTED,       VW_PEN_DOTTED,
    VW_PEN_DASHED,   VW_PEN_DASHED, VW_PEN_DASHED,       VW_PEN_DASH_DOT};

int32_t PenStyleOf(uint8_t line_style) {
  // The bound keeps the read inside the array: 15 is the last style looked up, 16 already takes
  // the solid branch.
  return line_style < std::size(kRecordLineStyles) ? int32_t{kRecordLineStyles[line_style]}
                                                   : int32_t{VW_PEN_SOLID};
}

}  // namespace

// Sends the brush as it stands in the resume state, so callers must update it first. A pattern
// brush has its colour sent ahead as a separate item.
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
  // The style is a byte and the table has 256 entries, so no range check is needed.
  const FillStyle fill = kFillStyles[style];
  brush.style = fill.style;
  // A hollow fill keeps the earlier hatch: style 3 followed by style 0 leaves the rising hatch
  // stored under a hollow brush.
  if (fill.hatch != kKeepHatch) brush.hatch = static_cast<uint32_t>(fill.hatch);
  const uint8_t colour = WpgReadByte(call.file, proc);
  // The colour byte has been read even for style 255, which ignores it, so the returned count of 2
  // holds for both cases.
  brush.colour = style == kWhiteFillStyle ? VW_COLOUR_WHITE : WpgPaletteColour(proc, colour);
  WpgReportBrush(proc);  // never a pattern here: item 258 alone
  WpgSendMode(proc, 2);
  return kFillRecordBytes;
}

// Reads style, colour and width in stream order, 1 + 1 + 2 bytes, which is the count returned. The
// record loop skips what remains: a record length of 10 leaves 6 bytes to pass over.
uint32_t WpgLineAttributes(WpgDrawCall& call) {
  WpgProc* proc = call.proc;
  VwPen& pen = proc->pen;
  pen.style = PenStyleOf(WpgReadByte(call.file, proc));
  pen.colour = WpgPaletteColour(proc, WpgReadByte(call.file, proc));
  const auto width = WpgReadSignedWord(call.file, proc);
  // One stored width serves both axes.
  pen.width_x = width;
  pen.width_y = width;
  WpgReportPen(proc);
  WpgSendMode(proc, 2);
  return kLineRecordBytes;
}
