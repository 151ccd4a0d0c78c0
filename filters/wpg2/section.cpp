// The section header of a WPG 2 drawing (ids 1508 and 5002): the section kind, the drawing
// header and frame from the Start WPG record, the page colour from its page-class extensions,
// and the attributes in force when the drawing starts. The reader is left after the Start WPG
// record's body, where the record loop reads its extensions as the first level.
#include <algorithm>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"
#include "stream.h"

namespace {

constexpr uint32_t kHeaderFlags = 0x10000006;
// Units of a file that gives none (the description requires them not to be 0).
constexpr uint16_t kDefaultUnits = 1200;

uint32_t Span(int32_t low, int32_t high) {
  return high > low ? static_cast<uint32_t>(int64_t{high} - low) : 0;
}

// The page colour as the paper shows it: a colour with transparency lets the white of the
// paper through in that share.
uint32_t OverWhite(VwColourRgbt c) {
  const uint32_t t = c >> VW_RGBT_TRANSPARENCY_SHIFT;
  uint32_t shown = 0;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    const uint32_t channel = (c >> shift) & 0xFF;
    shown |= (channel + ((255 - channel) * t + 127) / 255) << shift;
  }
  return shown;
}

// Looks through the Start WPG record's extensions for the page colour: a page-class Brush
// Fore Color without a gradient. A page gradient is shown as white, the page colour's default.
uint32_t PageColour(WpgFile* file, Wpg2Proc* proc, uint32_t extensions) {
  uint32_t colour = VW_COLOUR_WHITE;
  uint64_t left = extensions;
  while (left > 0 && !WpgPastEnd(proc)) {
    const Wpg2Header h = Wpg2ReadHeader(file, proc);
    if (WpgPastEnd(proc)) break;
    const bool page_brush =
        h.record_class == wpg2_record::kPageClass &&
        (h.type == wpg2_record::kBrushForeColour || h.type == wpg2_record::kDpBrushForeColour);
    if (page_brush && h.length > 0 && WpgReadByte(file, proc) == 0) {
      Wpg2Call call{file, proc, h};
      const VwColourRgbt c =
          h.type == wpg2_record::kBrushForeColour ? Wpg2ReadColour(call) : Wpg2ReadDpColour(call);
      colour = OverWhite(c);
    }
    left += h.extensions;
    --left;
    WpgSeek(file, int64_t{h.body_start} + h.length, kWpgSeekAbsolute, proc);
  }
  return colour;
}

// Whether two rectangles share some area.
bool Overlap(int32_t l1, int32_t b1, int32_t r1, int32_t t1, int32_t l2, int32_t b2, int32_t r2,
             int32_t t2) {
  return std::min(r1, r2) > std::max(l1, l2) && std::min(t1, t2) > std::max(b1, b2);
}

// The page is the image extent; a file whose extent shares no area with its viewport (as one
// image tool writes, its extent starting at the viewport's far corner) draws in the viewport,
// which is then the page.
void ChoosePage(VwDrawingFrame& f) {
  const bool viewport = f.viewport_right > f.viewport_left && f.viewport_top > f.viewport_bottom;
  if (!viewport || Overlap(f.extent_left, f.extent_bottom, f.extent_right, f.extent_top,
                           f.viewport_left, f.viewport_bottom, f.viewport_right, f.viewport_top)) {
    return;
  }
  f.extent_left = f.viewport_left;
  f.extent_bottom = f.viewport_bottom;
  f.extent_right = f.viewport_right;
  f.extent_top = f.viewport_top;
}

struct StartRecord {
  VwDrawingFrame frame;
  uint32_t extensions;
};

// Start WPG: units, precision, viewport, extent. A first record of another type leaves the
// default frame and is read again by the loop.
StartRecord ReadStart(WpgFile* file, Wpg2Proc* proc) {
  StartRecord s{};
  s.frame.units_x = kDefaultUnits;
  s.frame.units_y = kDefaultUnits;
  const uint32_t at = WpgPosition(proc);
  const Wpg2Header h = Wpg2ReadHeader(file, proc);
  if (h.type != wpg2_record::kStart || WpgPastEnd(proc)) {
    WpgSeek(file, at, kWpgSeekAbsolute, proc);
    return s;
  }
  Wpg2Call call{file, proc, h};
  const uint16_t units_x = WpgReadWord(file, proc);
  const uint16_t units_y = WpgReadWord(file, proc);
  if (units_x != 0) s.frame.units_x = units_x;
  if (units_y != 0) s.frame.units_y = units_y;
  // Any value but 0 is taken as 32-bit precision.
  proc->resume.precision = WpgReadByte(file, proc) != 0 ? 1 : 0;
  s.frame.precision = proc->resume.precision;
  VwDrawingFrame& f = s.frame;
  for (int32_t* field : {&f.viewport_left, &f.viewport_bottom, &f.viewport_right, &f.viewport_top,
                         &f.extent_left, &f.extent_bottom, &f.extent_right, &f.extent_top}) {
    *field = Wpg2ReadPosition(call);
  }
  ChoosePage(f);
  s.extensions = h.extensions;
  WpgSeek(file, int64_t{h.body_start} + h.length, kWpgSeekAbsolute, proc);
  return s;
}

}  // namespace

int32_t Wpg2DrawingSection(WpgFile* file, Wpg2Proc* proc) {
  Wpg2SendSectionKind(proc, VW_SECTION_DRAWING);
  proc->resume.depth = 0;
  proc->resume.ended = 0;
  const StartRecord start = ReadStart(file, proc);
  const uint32_t first_record = WpgPosition(proc);
  const uint32_t page = PageColour(file, proc, start.extensions);
  WpgSeek(file, first_record, kWpgSeekAbsolute, proc);

  const VwDrawingFrame& f = start.frame;
  VwVectorHeader& header = proc->vector_header;
  header.size = sizeof header;
  header.height = Span(f.extent_bottom, f.extent_top);
  header.width = Span(f.extent_left, f.extent_right);
  header.units_x = f.units_x;
  header.units_y = f.units_y;
  header.flags = kHeaderFlags;
  header.second_colour = VW_COLOUR_WHITE;
  header.background_colour = page;
  wpg_so::Call<SO_DRAW_HEADER>(proc, static_cast<const void*>(&header));
  Wpg2SendAttrBlock(proc, VW_ATTR_FRAME, f);

  Wpg2ResetAttributes(proc);
  Wpg2ReportPen(proc);
  Wpg2ReportBrush(proc);
  if (start.extensions > 0) {
    Wpg2Level& level = proc->resume.levels[proc->resume.depth++];
    level = Wpg2Level{};
    level.remaining = start.extensions;
  }
  return 0;
}
