// Bitmap section header (id 5010): announces a bitmap section, reads the header of the one
// bitmap record the stream holds, prepares the scanline buffer, and sends the bitmap header and
// the palette. The scanlines follow through WpgReadBitmap.
#include <algorithm>
#include <array>

#include "line_buffer.h"
#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_call.h"
#include "stream.h"
#include "vs/vs_host.h"

namespace {

constexpr uint16_t kWordAFlagBit = 0x8000;

// What the section announces for a depth as the record stores it.
struct DepthRule {
  uint16_t bits_per_pixel;
  uint32_t flag;
  uint16_t palette_entries;
};

// Depths 0 to 8 by index; the last entry stands for every depth from 9 on (24 among them).
constexpr std::array<DepthRule, 10> kDepthRules = {{
    {0, VW_BITMAP_FLAG_COLOUR, 0},  // reported as error 9
    {1, VW_BITMAP_FLAG_MONO, 0},
    {4, VW_BITMAP_FLAG_COLOUR, 16},  // 2-bit pixels, widened to half bytes by the reader
    {3, VW_BITMAP_FLAG_COLOUR, 0},
    {4, VW_BITMAP_FLAG_COLOUR, 16},
    {5, VW_BITMAP_FLAG_COLOUR, 0},
    {6, VW_BITMAP_FLAG_COLOUR, 0},
    {7, VW_BITMAP_FLAG_COLOUR, 0},
    {8, VW_BITMAP_FLAG_COLOUR, 256},
    {4, VW_BITMAP_FLAG_COLOUR, 16},
}};

constexpr const DepthRule& RuleOf(uint16_t depth) {
  return kDepthRules[std::min<size_t>(depth, kDepthRules.size() - 1)];
}

static_assert(RuleOf(2).bits_per_pixel == 4 && RuleOf(24).bits_per_pixel == 4 &&
                  RuleOf(65535).palette_entries == 16,
              "depth 2 and depths above 8 are announced as 4 bits per pixel");

// Bytes of one scanline, ceil(width * bits / 8). At most 65535 * 8 bits, so it fits 16 bits.
constexpr uint16_t LineBytes(uint16_t width, uint16_t bits_per_pixel) {
  return static_cast<uint16_t>((uint32_t{width} * bits_per_pixel + 7) / 8);
}
static_assert(LineBytes(65535, 8) == 65535 && LineBytes(100, 1) == 13 && LineBytes(5, 4) == 3);

// Reads the header words of a bitmap record of `type` into the bitmap header block, the depth
// as stored and the scanline size.
void ReadBitmapHeader(WpgFile* file, WpgProc* proc, uint8_t type) {
  VwBitmapHeader& header = proc->bitmap_header;
  // The flags describe this record alone, also when a section is set up again before the close.
  header.flags = 0;
  if (type == wpg_record::kPlacedBitmap) {
    if ((WpgReadWord(file, proc) & kWordAFlagBit) != 0) header.flags = VW_BITMAP_FLAG_A;
    for (int corner_word = 0; corner_word < 4; ++corner_word) WpgReadWord(file, proc);
  }
  const uint16_t width = WpgReadWord(file, proc);
  header.width = width;
  header.line_width = width;
  header.height = WpgReadWord(file, proc);
  const uint16_t depth = WpgReadWord(file, proc);
  proc->bitmap_depth = depth;
  const DepthRule& rule = RuleOf(depth);
  header.flags |= rule.flag;
  header.bits_per_pixel = rule.bits_per_pixel;
  header.x_resolution = WpgReadWord(file, proc);
  header.y_resolution = WpgReadWord(file, proc);
  proc->line_bytes = LineBytes(width, rule.bits_per_pixel);
}

}  // namespace

int32_t WpgBitmapSection(WpgFile* file, WpgProc* proc) {
  WpgSendSectionKind(proc, VW_SECTION_BITMAP);
  VwBitmapHeader& header = proc->bitmap_header;
  header.size = sizeof header;
  header.one_1 = 1;
  header.one_2 = 1;

  const uint8_t type = WpgReadByte(file, proc);
  proc->resume.record_length = WpgReadRecordLength(file, proc);
  if (type != wpg_record::kBitmap && type != wpg_record::kPlacedBitmap)
    return VW_SECTION_NOT_BITMAP;

  ReadBitmapHeader(file, proc, type);
  if (header.width == 0 || header.height == 0 || header.bits_per_pixel == 0) {
    WpgSendError(proc, VW_ERROR_BAD_BITMAP);
  }
  if (!WpgPrepareLineBuffer(proc, proc->line_bytes)) WpgSendError(proc, VW_ERROR_NO_MEMORY);
  WpgSendBitmapHeader(proc);

  const uint16_t entries = RuleOf(proc->bitmap_depth).palette_entries;
  if (entries != 0) WpgSendPalette(proc, entries);
  return 0;
}
