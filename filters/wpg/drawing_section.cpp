// The section header of a drawing (ids 1507 and 5001): the section kind, the starting attributes,
// the size from the start record, a background colour or gradient found by looking ahead for
// record 25, then the drawing header and the palette. The reader is left right after the start
// record, where the record loop begins.
#include <array>

#include "palette.h"
#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_call.h"
#include "stream.h"

namespace {

constexpr uint32_t kHeaderFlags = 0x10000006;
constexpr uint32_t kUnitsPerInch = 1200;

constexpr uint32_t kSubRecordHeaderBytes = 3;  // type byte and length word

// Sub-records of record 25 that are read, by type and exact length; all others are skipped.
constexpr uint8_t kIndexedColours = 0;
constexpr uint16_t kIndexedColoursLength = 2;
constexpr uint8_t kDirectColours = 5;
constexpr uint16_t kDirectColoursLength = 15;
constexpr uint32_t kUnreadGradientBytes = 8;  // kind, a spare byte, angle and two offsets

// Records after which a background record is no longer looked for: the objects, bitmaps, the
// end of the drawing and the end of the input.
constexpr std::array<bool, 256> BuildScanEnds() {
  using namespace wpg_record;
  std::array<bool, 256> ends{};
  for (uint8_t type : {kLine, kPolyline, kRectangle, kPolygon, kEllipse, kBitmap, kEnd, kPathKind4,
                       kThreePoint, kLookAheadEnd35, kEndOfInput}) {
    ends[type] = true;
  }
  return ends;
}
constexpr std::array<bool, 256> kEndsScan = BuildScanEnds();

// Gradient kind of the background's kind byte.
uint32_t BackgroundGradientKind(uint8_t kind) {
  switch (kind) {
    case 1:
      return VW_GRADIENT_KIND_2;
    case 2:
      return VW_GRADIENT_KIND_1;
    default:
      return VW_GRADIENT_ANGLED;
  }
}

uint32_t ReadRgb(WpgFile* file, WpgProc* proc) {
  const uint32_t red = WpgReadByte(file, proc);
  const uint32_t green = WpgReadByte(file, proc);
  const uint32_t blue = WpgReadByte(file, proc);
  return red | (green << 8) | (blue << 16);
}

// The start record: the length field is read, but exactly 6 data bytes are taken from it.
void ReadStartRecord(WpgFile* file, WpgProc* proc) {
  WpgReadByte(file, proc);  // type, not examined
  proc->resume.record_length = WpgReadRecordLength(file, proc);
  WpgReadWord(file, proc);  // not examined
  const uint16_t width = WpgReadWord(file, proc);
  const uint16_t height = WpgReadWord(file, proc);
  VwVectorHeader& header = proc->vector_header;
  header.size = sizeof(VwVectorHeader);
  header.zero_1 = 0;
  header.height = height;
  header.width = width;
  header.zero_2 = 0;
  header.units_x = kUnitsPerInch;
  header.units_y = kUnitsPerInch;
  header.flags = kHeaderFlags;
  header.second_colour = VW_COLOUR_WHITE;
  header.background_style = 0;
  header.background_colour = VW_COLOUR_WHITE;
  // background_gradient is the host's place for the background gradient; it is not set here.
}

// Sub-record 5: direct colours, and a gradient when its flag is set.
void ReadDirectColours(WpgFile* file, WpgProc* proc) {
  VwVectorHeader& header = proc->vector_header;
  header.second_colour = ReadRgb(file, proc);
  header.background_colour = ReadRgb(file, proc);
  if (WpgReadByte(file, proc) == 0) {
    WpgSkipBytes(file, proc, kUnreadGradientBytes);
    return;
  }
  header.background_style = VW_BRUSH_GRADIENT;
  VwGradient& gradient = proc->gradient;
  gradient.kind = BackgroundGradientKind(WpgReadByte(file, proc));
  WpgReadByte(file, proc);  // not examined
  const uint16_t angle = WpgReadWord(file, proc);
  gradient.angle_90 = uint32_t{angle} + VW_GRADIENT_ANGLE_BIAS;
  gradient.value_1 = WpgReadWord(file, proc);
  gradient.value_2 = WpgReadWord(file, proc);
  if (gradient.kind == VW_GRADIENT_ANGLED) {
    WpgSendAngledGradient(proc, &header.background_gradient);
  } else {
    WpgSendGradient(proc, &header.background_gradient);
  }
}

// Record 25 of `length` bytes: sub-records while more than a sub-record header remains. A
// sub-record longer than what remains is still read or skipped whole, and ends the record.
void ReadBackground(WpgFile* file, WpgProc* proc, uint32_t length) {
  uint32_t budget = length;
  while (budget > kSubRecordHeaderBytes) {
    const uint8_t type = WpgReadByte(file, proc);
    const uint16_t size = WpgReadWord(file, proc);
    const uint32_t taken = kSubRecordHeaderBytes + size;
    budget = taken > budget ? 0 : budget - taken;
    if (type == kIndexedColours && size == kIndexedColoursLength) {
      proc->vector_header.background_colour = WpgPaletteColour(proc, WpgReadByte(file, proc));
      proc->vector_header.second_colour = WpgPaletteColour(proc, WpgReadByte(file, proc));
    } else if (type == kDirectColours && size == kDirectColoursLength) {
      ReadDirectColours(file, proc);
    } else {
      WpgSeek(file, size, kWpgSeekRelative, proc);
    }
  }
}

// Looks ahead record by record for a background record until a record that ends the search.
void ScanForBackground(WpgFile* file, WpgProc* proc) {
  for (;;) {
    const uint8_t type = WpgReadByte(file, proc);
    const uint32_t length = WpgReadRecordLength(file, proc);
    proc->resume.record_length = length;
    if (type == wpg_record::kBackground) {
      ReadBackground(file, proc, length);
      return;
    }
    if (kEndsScan[type]) return;
    if (length != 0) WpgSeek(file, length, kWpgSeekRelative, proc);
  }
}

}  // namespace

int32_t WpgDrawingSection(WpgFile* file, WpgProc* proc) {
  WpgResetTextSize(proc);
  WpgSendSectionKind(proc, VW_SECTION_DRAWING);
  proc->resume.brush.style = VW_BRUSH_SOLID;
  proc->resume.brush.colour = VW_COLOUR_WHITE;
  proc->back_colour = VW_COLOUR_WHITE;
  WpgSendAttr(proc, VW_ATTR_BACK_COLOUR, sizeof proc->back_colour, &proc->back_colour);
  WpgResetTextCharset(proc);

  ReadStartRecord(file, proc);
  const uint32_t first_record = WpgPosition(proc);
  ScanForBackground(file, proc);
  WpgSeek(file, first_record, kWpgSeekAbsolute, proc);

  WpgSendMode(proc, 2);
  WpgSendDrawHeader(proc);
  WpgSendPalette(proc, kWpgPaletteEntries);
  proc->gradient.angle_90 = VW_GRADIENT_ANGLE_BIAS;
  return 0;
}
