// The extended attribute record (36): a flags word selects groups of pen, fill, gradient and
// background fields given as direct colours. Fill pattern numbers choose hatches or one of
// twelve built-in 8 x 8 patterns, which the host turns into pattern brushes; gradient fills are
// prepared by the host's gradient routine.
#include <cstring>
#include <span>

#include "reader.h"
#include "records.h"
#include "so_call.h"
#include "vs/vs_host.h"

namespace {

// Flag groups whose presence triggers a report or a request.
constexpr uint16_t kPenBits = 0x5800;       // line style, widths, line colour
constexpr uint16_t kGradientBits = 0x0070;  // gradient kind, angle, offsets
constexpr uint16_t kBrushBits = 0x00FC;     // fill pattern to background colour

constexpr uint32_t kFlagsBytes = 2;
// Pen style of the record's line styles 0 to 15; every higher style draws solid.
constexpr uint8_t kExtendedLineStyles[16] = {
    VW_PEN_SOLID,    VW_PEN_DASHED,   VW_PEN_DASHED,   VW_PEN_DASHED,
    VW_PEN_DASHED,   VW_PEN_DASHED,   VW_PEN_DOTTED,   VW_PEN_DASH_DOT_DOT,
    VW_PEN_DASH_DOT, VW_PEN_DASH_DOT, VW_PEN_DASH_DOT, VW_PEN_DASH_DOT,
    VW_PEN_DASHED,   VW_PEN_DASHED,   VW_PEN_DASHED,   VW_PEN_DASHED};

// Hatch code of the fill pattern numbers 4 to 15.
constexpr uint8_t kFirstHatchNumber = 4;
constexpr uint8_t kFirstPatternNumber = 16;
constexpr uint8_t WpgFillHatch[12] = {
    VW_HATCH_CROSS,      VW_HATCH_CROSS,      VW_HATCH_DIAGONAL_CROSS, VW_HATCH_DIAGONAL_CROSS,
    VW_HATCH_HORIZONTAL, VW_HATCH_HORIZONTAL, VW_HATCH_VERTICAL,       VW_HATCH_VERTICAL,
    VW_HATCH_RISING,     VW_HATCH_RISING,     VW_HATCH_FALLING,        VW_HATCH_FALLING};

// Pattern of the fill pattern numbers 18 to 31 (and of every 256th value after them); the rest
// from 16 on use pattern 0.
constexpr uint8_t kFirstIndexedNumber = 18;
constexpr uint8_t WpgFillPatternIndex[14] = {7, 10, 1, 4, 8, 4, 2, 5, 9, 7, 3, 6, 8, 11};

// Twelve 8 x 8 monochrome patterns: eight 2-byte rows each, the pixels in the low byte. The
// rows go to the host exactly as they stand here.
constexpr uint16_t WpgFillPatterns[12][8] = {
    {0x001E, 0x001E, 0x001E, 0x00E1, 0x00E1, 0x00E1, 0x00E1, 0x001E},
    {0x00FE, 0x007D, 0x0083, 0x00EF, 0x00EF, 0x00D7, 0x0038, 0x00FE},
    {0x0015, 0x00BB, 0x0071, 0x00E0, 0x00D1, 0x00BB, 0x0017, 0x000E},
    {0x00FC, 0x20CF, 0x0087, 0x0087, 0x00CF, 0x00FC, 0x0078, 0x0078},
    {0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00AF, 0x0072, 0x00AF},
    {0x00D5, 0x20D5, 0x0000, 0x00D5, 0x0000, 0x00D5, 0x0000, 0x00D5},
    {0x0081, 0x20C1, 0x00E1, 0x00F1, 0x00F9, 0x00FD, 0x00FF, 0x0001},
    {0xFFFE, 0xFFFE, 0xFFFE, 0xFF00, 0xFFEF, 0xFFEF, 0xFFEF, 0xFF00},
    {0x005F, 0x20EE, 0x00EE, 0x00EE, 0x00F5, 0x00FB, 0x00FF, 0x00BF},
    {0x00EC, 0x20E0, 0x00E0, 0x0011, 0x00CE, 0x000E, 0x000E, 0x0011},
    {0x00D7, 0x20BB, 0x007D, 0x00FE, 0x00FD, 0x00FB, 0x00F7, 0x00EF},
    {0x00BE, 0x007F, 0x007F, 0x0055, 0x00EB, 0x00F7, 0x00F7, 0x0055},
};
static_assert(sizeof WpgFillPatterns == 192, "twelve patterns of 16 bytes");
static_assert(sizeof WpgFillPatterns[0] == sizeof(VwPatternRecord::rows), "rows fill the record");

// Gradient kind of the kind bytes 0 to 9; every higher byte is the angled kind. A kind with
// none of its low 31 bits set is treated as angled.
constexpr uint32_t kGradientKinds[10] = {VW_GRADIENT_ANGLED, VW_GRADIENT_KIND_2, VW_GRADIENT_KIND_1,
                                         VW_GRADIENT_KIND_1, VW_GRADIENT_KIND_1, VW_GRADIENT_KIND_1,
                                         VW_GRADIENT_KIND_2, VW_GRADIENT_KIND_2, VW_GRADIENT_KIND_2,
                                         VW_GRADIENT_KIND_2};

// Offsets are given with 65535 for 100 percent.
constexpr uint32_t kFullOffsetWord = 65535;
constexpr uint32_t kPercent = 100;

constexpr int32_t kSine = 0;
constexpr int32_t kCosine = 1;
constexpr int64_t kTrigScale = 10000;

uint32_t ReadColour(WpgFile* file, WpgProc* proc) {
  return WpgReadDword(file, proc) & VW_COLOUR_MASK;  // the fourth byte is not used
}

// --- the groups of the record, each returning the bytes it read ---

uint32_t DropWord(WpgFile* file, WpgProc* proc) {
  WpgReadWord(file, proc);
  return 2;
}

uint32_t DropDword(WpgFile* file, WpgProc* proc) {
  WpgReadDword(file, proc);
  return 4;
}

uint32_t ReadLineStyle(WpgFile* file, WpgProc* proc) {
  const uint16_t style = WpgReadWord(file, proc);
  proc->pen.style = style < std::size(kExtendedLineStyles) ? int32_t{kExtendedLineStyles[style]}
                                                           : int32_t{VW_PEN_SOLID};
  return 2;
}

uint32_t ReadLineWidths(WpgFile* file, WpgProc* proc) {
  proc->pen.width_x = WpgReadWord(file, proc);  // unsigned: 0xFFFF is 65535
  proc->pen.width_y = WpgReadWord(file, proc);
  return 4;
}

uint32_t ReadLineColour(WpgFile* file, WpgProc* proc) {
  proc->pen.colour = ReadColour(file, proc);
  return 4;
}

// Puts one of the built-in patterns into a 40-byte record in host memory, lets the host create
// its pattern, and releases the memory right after. Returns false, without calling the host,
// when the memory cannot be had; otherwise `handle` holds what the host stored (0 if nothing).
bool CreateHostPattern(WpgProc* proc, uint8_t pattern, uint32_t* handle) {
  const SysHandle memory = SYSNativeAlloc(sizeof(VwPatternRecord));
  if (memory == 0) return false;
  auto* record = static_cast<VwPatternRecord*>(SYSNativeLock(memory));
  if (record == nullptr) {
    SYSNativeFree(memory);
    return false;
  }
  record->zero = 0;
  record->width = 8;
  record->height = 8;
  record->bytes_per_row = 2;
  record->planes = 1;
  record->bits_per_pixel = 1;
  std::memcpy(record->rows, WpgFillPatterns[pattern], sizeof record->rows);
  *handle = 0;
  WpgSendPattern(proc, record, handle);
  SYSNativeUnlock(memory);
  SYSNativeFree(memory);
  return true;
}

uint8_t PatternOfNumber(uint16_t number) {
  const auto k = static_cast<uint8_t>(number - kFirstIndexedNumber);  // repeats every 256
  return k < std::size(WpgFillPatternIndex) ? WpgFillPatternIndex[k] : 0;
}

// A hollow brush stays hollow whatever the number; numbers 0 to 3 are solid, 4 to 15 hatches,
// and from 16 on host patterns.
uint32_t ReadFillPattern(WpgFile* file, WpgProc* proc) {
  VwBrush& brush = proc->resume.brush;
  const uint16_t number = WpgReadWord(file, proc);
  const bool hollow = brush.style == VW_BRUSH_HOLLOW;
  if (number < kFirstHatchNumber) {
    if (!hollow) brush.style = VW_BRUSH_SOLID;
  } else if (number < kFirstPatternNumber) {
    if (!hollow) brush.style = VW_BRUSH_HATCHED;
    brush.hatch = WpgFillHatch[number - kFirstHatchNumber];
  } else if (!hollow) {
    // Without memory for the record no pattern exists: the brush stays as it was.
    uint32_t handle = 0;
    if (CreateHostPattern(proc, PatternOfNumber(number), &handle)) {
      brush.style = VW_BRUSH_PATTERN;
      brush.hatch = handle;
    }
  }
  return 2;
}

uint32_t ReadGradientKind(WpgFile* file, WpgProc* proc) {
  if (proc->resume.brush.style == VW_BRUSH_SOLID) proc->resume.brush.style = VW_BRUSH_GRADIENT;
  const uint8_t kind = WpgReadByte(file, proc);
  proc->gradient.kind =
      kind < std::size(kGradientKinds) ? kGradientKinds[kind] : VW_GRADIENT_ANGLED;
  WpgReadByte(file, proc);
  return 2;
}

uint32_t ReadGradientAngle(WpgFile* file, WpgProc* proc) {
  WpgReadWord(file, proc);
  proc->gradient.angle_90 = uint32_t{WpgReadWord(file, proc)} + VW_GRADIENT_ANGLE_BIAS;
  return 4;
}

uint32_t ReadGradientOffsets(WpgFile* file, WpgProc* proc) {
  proc->gradient.value_1 = uint32_t{WpgReadWord(file, proc)} * kPercent / kFullOffsetWord;
  proc->gradient.value_2 = uint32_t{WpgReadWord(file, proc)} * kPercent / kFullOffsetWord;
  return 4;
}

// A count and the first colour, which becomes the fill colour; further colours and the word
// after them are read and dropped. Fewer than two colours make a gradient brush solid.
uint32_t ReadFillColours(WpgFile* file, WpgProc* proc) {
  VwBrush& brush = proc->resume.brush;
  const uint16_t count = WpgReadWord(file, proc);
  brush.colour = ReadColour(file, proc);
  const auto signed_count = static_cast<int16_t>(count);
  if (signed_count >= 2) {
    WpgSkipBytes(file, proc, 4 * (uint32_t{count} - 1));
    WpgReadWord(file, proc);
    return 4 + 4 * uint32_t{count};
  }
  if (signed_count >= 0) {
    if (brush.style == VW_BRUSH_GRADIENT) brush.style = VW_BRUSH_SOLID;
    return 6;
  }
  WpgReadWord(file, proc);
  return 8;
}

uint32_t ReadBackgroundColour(WpgFile* file, WpgProc* proc) {
  proc->back_colour = ReadColour(file, proc);
  WpgSendAttr(proc, VW_ATTR_BACK_COLOUR, sizeof proc->back_colour, &proc->back_colour);
  return 4;
}

struct Group {
  uint16_t bit;
  uint32_t (*read)(WpgFile* file, WpgProc* proc);
};

// The groups in the order they follow the flags word; bits 9, 8, 1 and 0 have none.
constexpr Group kPenGroups[] = {{0x8000, DropWord},       {0x4000, ReadLineStyle},
                                {0x2000, DropWord},       {0x1000, ReadLineWidths},
                                {0x0800, ReadLineColour}, {0x0400, DropDword}};
constexpr Group kFillGroups[] = {{0x0080, ReadFillPattern},
                                 {0x0040, ReadGradientKind},
                                 {0x0020, ReadGradientAngle},
                                 {0x0010, ReadGradientOffsets}};
constexpr Group kColourGroups[] = {{0x0008, ReadFillColours}, {0x0004, ReadBackgroundColour}};

uint32_t ReadGroups(std::span<const Group> groups, uint16_t flags, WpgFile* file, WpgProc* proc) {
  uint32_t bytes = 0;
  for (const Group& group : groups) {
    if ((flags & group.bit) != 0) bytes += group.read(file, proc);
  }
  return bytes;
}

// The first offset of an angled gradient: the two offsets projected on the angle, 100 when
// either part points backwards, and at most 100.
uint32_t OffsetAlongAngle(int32_t degrees, uint32_t x_offset, uint32_t y_offset) {
  const int64_t along_x = int64_t{WpgCosSin(kSine, degrees)} * x_offset;
  const int64_t along_y = int64_t{WpgCosSin(kCosine, degrees)} * y_offset;
  if (along_x < 0 || along_y < 0) return kPercent;
  const int64_t offset = along_x / kTrigScale + along_y / kTrigScale;
  return offset > kPercent ? kPercent : static_cast<uint32_t>(offset);
}

// The host prepares the gradient and may leave a value in the brush's hatch. An angled
// gradient's block is adjusted for the call only.
void RequestGradient(WpgProc* proc) {
  VwGradient& gradient = proc->gradient;
  uint32_t* place = &proc->resume.brush.hatch;
  if ((gradient.kind & VW_GRADIENT_KIND_BITS) != 0) {
    WpgSendGradient(proc, place);
  } else {
    const uint32_t x_offset = gradient.value_1;
    const uint32_t y_offset = gradient.value_2;
    WpgSendAngledGradient(proc, place);
    gradient.value_1 = x_offset;
    gradient.value_2 = y_offset;
  }
  proc->resume.brush.style = VW_BRUSH_GRADIENT;
}

}  // namespace

void WpgSendAngledGradient(WpgProc* proc, uint32_t* place) {
  VwGradient& gradient = proc->gradient;
  const auto degrees = static_cast<int32_t>(gradient.angle_90 - VW_GRADIENT_ANGLE_BIAS);
  gradient.value_1 = OffsetAlongAngle(degrees, gradient.value_1, gradient.value_2);
  gradient.angle_90 = VW_GRADIENT_ANGLED_TURN - gradient.angle_90;
  WpgSendGradient(proc, place);
  gradient.angle_90 = VW_GRADIENT_ANGLED_TURN - gradient.angle_90;
}

uint32_t WpgExtendedAttributes(WpgDrawCall& call) {
  WpgFile* file = call.file;
  WpgProc* proc = call.proc;
  const uint16_t flags = WpgReadWord(file, proc);
  uint32_t consumed = kFlagsBytes;
  consumed += ReadGroups(kPenGroups, flags, file, proc);
  if ((flags & kPenBits) != 0) WpgReportPen(proc);
  consumed += ReadGroups(kFillGroups, flags, file, proc);
  if ((flags & kGradientBits) != 0 && proc->resume.brush.style == VW_BRUSH_GRADIENT) {
    RequestGradient(proc);
  }
  consumed += ReadGroups(kColourGroups, flags, file, proc);
  if ((flags & kBrushBits) != 0) WpgReportBrush(proc);
  return consumed;
}
