// Bitmap streams (id 5011): the section reads the Bitmap record and its extensions (a Color
// Palette or DP Color Palette, then the Bitmap Data), announces the bitmap with its header and
// palette and prepares the line buffer; the reads decode the rasters into scanlines.
//
// Scanlines, top raster first, as the host receives them by colour format:
//   1 (1 bit indexed)       1 bit per pixel, the palette's first two entries
//   2 (2 bits indexed)      4 bits per pixel (each pixel widened to a half byte), 16 entries
//   3 (4 bits indexed)      4 bits per pixel, 16 entries
//   4 (8 bits indexed)      8 bits per pixel, 256 entries
//   5, 12 (grey, 16 or 8)   8 bits per pixel indexing a grey ramp of 256 entries (the high byte
//                           of a 16-bit grey)
//   6, 8, 10 (colour)       24 bits, red, green, blue (VW_BITMAP_FLAG_RGB)
//   7, 9, 11 (transparent)  32 bits, red, green, blue, alpha (VW_BITMAP_FLAG_ALPHA)
// Indexed bitmaps without a palette of their own take the module's default colour map.
#include <algorithm>
#include <array>
#include <cstring>

#include "line_buffer.h"
#include "raster.h"
#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"
#include "stream.h"
#include "vs/vs_host.h"

namespace {

enum class Layout : uint8_t {
  kNone,
  kCopy,
  kWiden2,
  kGrey16,
  kRgb565,
  kTbgr4444,
  kRgbt,
  kRgb16,
  kRgbt16
};

struct FormatRule {
  uint8_t source_bits;  // bits of a pixel as the file codes it
  uint8_t host_bits;    // bits of a pixel in the scanlines
  uint32_t flag;
  uint16_t palette;  // entries sent (0: none)
  bool grey;         // the palette is a grey ramp
  Layout layout;
};

// Colour formats 0 to 12; 0 names none.
constexpr std::array<FormatRule, 13> kFormats = {{
    {0, 0, 0, 0, false, Layout::kNone},
    {1, 1, VW_BITMAP_FLAG_COLOUR, 2, false, Layout::kCopy},
    {2, 4, VW_BITMAP_FLAG_COLOUR, 16, false, Layout::kWiden2},
    {4, 4, VW_BITMAP_FLAG_COLOUR, 16, false, Layout::kCopy},
    {8, 8, VW_BITMAP_FLAG_COLOUR, 256, false, Layout::kCopy},
    {16, 8, VW_BITMAP_FLAG_COLOUR, 256, true, Layout::kGrey16},
    {16, 24, VW_BITMAP_FLAG_RGB, 0, false, Layout::kRgb565},
    {16, 32, VW_BITMAP_FLAG_ALPHA, 0, false, Layout::kTbgr4444},
    {24, 24, VW_BITMAP_FLAG_RGB, 0, false, Layout::kCopy},
    {32, 32, VW_BITMAP_FLAG_ALPHA, 0, false, Layout::kRgbt},
    {64, 24, VW_BITMAP_FLAG_RGB, 0, false, Layout::kRgb16},
    {64, 32, VW_BITMAP_FLAG_ALPHA, 0, false, Layout::kRgbt16},
    {8, 8, VW_BITMAP_FLAG_COLOUR, 256, true, Layout::kCopy},
}};

const FormatRule& RuleOf(uint8_t format) {
  return kFormats[format < kFormats.size() ? format : 0];
}

uint32_t RowBytes(uint32_t width, uint32_t bits) {
  return static_cast<uint32_t>((uint64_t{width} * bits + 7) / 8);
}

void ReadPalette(Wpg2Call& call, bool dp) {
  Wpg2Proc* proc = call.proc;
  const uint32_t first = WpgReadWord(call.file, proc);
  const uint32_t claimed = WpgReadWord(call.file, proc);
  const uint32_t count = std::min(claimed, Wpg2BodyLeft(call) / (dp ? 8u : 4u));
  for (uint32_t i = 0; i < count; ++i) {
    const VwColourRgbt c = dp ? Wpg2ReadDpColour(call) : Wpg2ReadColour(call);
    const uint32_t index = first + i;
    if (index >= kWpg2PaletteEntries) continue;
    for (uint32_t channel = 0; channel < 3; ++channel) {
      proc->palette[3 * index + channel] = static_cast<uint8_t>(c >> (8 * channel));
    }
  }
}

void UseGreyRamp(Wpg2Proc* proc) {
  for (uint32_t i = 0; i < kWpg2PaletteEntries; ++i) {
    std::memset(proc->palette + 3 * i, static_cast<int>(i), 3);
  }
}

// Reads the extension records: palettes into the instance palette, the first Bitmap Data's
// header. Returns whether there was Bitmap Data.
bool ReadExtensions(WpgFile* file, Wpg2Proc* proc, uint32_t extensions, uint32_t& width,
                    uint32_t& height) {
  uint64_t left = extensions;
  while (left > 0 && !WpgPastEnd(proc)) {
    const Wpg2Header h = Wpg2ReadHeader(file, proc);
    if (WpgPastEnd(proc)) break;
    Wpg2Call call{file, proc, h};
    if (h.type == wpg2_record::kColourPalette || h.type == wpg2_record::kDpColourPalette) {
      ReadPalette(call, h.type == wpg2_record::kDpColourPalette);
    } else if (h.type == wpg2_record::kBitmapData) {
      width = WpgReadWord(file, proc);
      height = WpgReadWord(file, proc);
      proc->colour_format = WpgReadByte(file, proc);
      proc->compression = WpgReadByte(file, proc);
      proc->data_start = WpgPosition(proc);
      proc->data_end = h.body_start + h.length;
      return true;
    }
    left += h.extensions;
    --left;
    WpgSeek(file, int64_t{h.body_start} + h.length, kWpgSeekAbsolute, proc);
  }
  return false;
}

}  // namespace

int32_t Wpg2BitmapSection(WpgFile* file, Wpg2Proc* proc) {
  Wpg2SendSectionKind(proc, VW_SECTION_BITMAP);
  VwBitmapHeader& header = proc->bitmap_header;
  header = VwBitmapHeader{};
  header.size = sizeof header;
  header.one_1 = 1;
  header.one_2 = 1;
  proc->bitmap_ok = 0;
  const Wpg2Header h = Wpg2ReadHeader(file, proc);
  proc->resume.record_length = h.length;
  if (h.type != wpg2_record::kBitmap) return VW_SECTION_NOT_BITMAP;
  // The resolutions end the record's body, whatever the precision of the positions before.
  if (h.length >= 4) {
    WpgSeek(file, int64_t{h.body_start} + h.length - 4, kWpgSeekAbsolute, proc);
    header.x_resolution = WpgReadWord(file, proc);
    header.y_resolution = WpgReadWord(file, proc);
  }
  WpgSeek(file, int64_t{h.body_start} + h.length, kWpgSeekAbsolute, proc);
  uint32_t width = 0;
  uint32_t height = 0;
  const bool has_data = ReadExtensions(file, proc, h.extensions, width, height);
  const FormatRule& rule = RuleOf(has_data ? proc->colour_format : 0);
  header.width = width;
  header.line_width = width;
  header.height = height;
  header.bits_per_pixel = rule.host_bits;
  header.flags = rule.flag;
  proc->raster_bytes = RowBytes(width, rule.source_bits);
  proc->scanline_bytes = RowBytes(width, rule.host_bits);
  if (rule.layout == Layout::kNone || width == 0 || height == 0) {
    Wpg2SendError(proc, VW_ERROR_BAD_BITMAP);
  } else if (!WpgPrepareLineBuffer(proc, 2 * proc->raster_bytes + proc->scanline_bytes)) {
    Wpg2SendError(proc, VW_ERROR_NO_MEMORY);
  } else {
    proc->bitmap_ok = 1;
    std::memset(proc->line_buffer, 0, proc->line_buffer_size);
  }
  wpg_so::Call<SO_BITMAP_HEADER>(proc, static_cast<const void*>(&header));
  if (rule.grey) UseGreyRamp(proc);
  if (rule.palette != 0) Wpg2SendPalette(proc, rule.palette);
  WpgSeek(file, proc->data_start, kWpgSeekAbsolute, proc);
  proc->resume.lines_done = 0;
  proc->resume.pending_repeats = 0;
  proc->resume.sample_size = 1;
  proc->buffered_line = 0;
  return 0;
}

namespace {

uint8_t Expand5(uint32_t v) {
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}
uint8_t Expand6(uint32_t v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Turns a raster as coded into the scanline the host receives.
void ToScanline(const Wpg2Proc* proc, const uint8_t* raster, uint8_t* line) {
  const uint32_t width = proc->bitmap_header.width;
  const FormatRule& rule = RuleOf(proc->colour_format);
  switch (rule.layout) {
    case Layout::kNone:
      return;
    case Layout::kCopy:
      std::memcpy(line, raster, proc->scanline_bytes);
      return;
    case Layout::kWiden2:
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t pixel = (raster[x / 4] >> (6 - 2 * (x % 4))) & 3;
        if (x % 2 == 0) {
          line[x / 2] = static_cast<uint8_t>(pixel << 4);
        } else {
          line[x / 2] = static_cast<uint8_t>(line[x / 2] | pixel);
        }
      }
      return;
    case Layout::kGrey16:
      for (uint32_t x = 0; x < width; ++x) line[x] = raster[2 * x + 1];
      return;
    case Layout::kRgb565:
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t v = raster[2 * x] | (raster[2 * x + 1] << 8);
        line[3 * x] = Expand5(v >> 11);
        line[3 * x + 1] = Expand6((v >> 5) & 0x3F);
        line[3 * x + 2] = Expand5(v & 0x1F);
      }
      return;
    case Layout::kTbgr4444:
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t v = raster[2 * x] | (raster[2 * x + 1] << 8);
        line[4 * x] = static_cast<uint8_t>((v & 0xF) * 17);
        line[4 * x + 1] = static_cast<uint8_t>(((v >> 4) & 0xF) * 17);
        line[4 * x + 2] = static_cast<uint8_t>(((v >> 8) & 0xF) * 17);
        line[4 * x + 3] = static_cast<uint8_t>(255 - (v >> 12) * 17);
      }
      return;
    case Layout::kRgbt:
      for (uint32_t x = 0; x < width; ++x) {
        std::memcpy(line + 4 * x, raster + 4 * x, 3);
        line[4 * x + 3] = static_cast<uint8_t>(255 - raster[4 * x + 3]);
      }
      return;
    case Layout::kRgb16:
      for (uint32_t x = 0; x < width; ++x) {
        for (uint32_t c = 0; c < 3; ++c) line[3 * x + c] = raster[8 * x + 2 * c + 1];
      }
      return;
    case Layout::kRgbt16:
      for (uint32_t x = 0; x < width; ++x) {
        for (uint32_t c = 0; c < 3; ++c) line[4 * x + c] = raster[8 * x + 2 * c + 1];
        line[4 * x + 3] = static_cast<uint8_t>(255 - raster[8 * x + 7]);
      }
      return;
  }
}

class RasterReader {
 public:
  RasterReader(WpgFile* file, Wpg2Proc* proc)
      : file_(file),
        proc_(proc),
        bytes_(proc->raster_bytes),
        previous_(proc->line_buffer),
        current_(proc->line_buffer + bytes_),
        line_(proc->line_buffer + 2 * bytes_),
        in_{proc->compression, proc->data_end, &proc->resume.sample_size} {}

  // The next raster into `previous_`, counting it: a repeat owed, or one decoded. Returns
  // whether the raster differs from the one before (a repeat does not).
  bool Next() {
    auto& r = proc_->resume;
    bool decoded = false;
    if (r.pending_repeats == 0) {
      const uint32_t copies =
          Wpg2DecodeRaster(file_, proc_, in_, current_, previous_, bytes_, bytes_);
      if (copies == 0) {
        std::memcpy(previous_, current_, bytes_);
        decoded = true;
      } else {
        r.pending_repeats = copies;
      }
    }
    if (r.pending_repeats > 0) --r.pending_repeats;
    ++r.lines_done;
    proc_->buffered_line = r.lines_done;
    return decoded;
  }

  // After a restore the buffer may hold another raster than the one before lines_done: the
  // rasters are decoded again from the first, without output, up to there.
  void CatchUp() {
    auto& r = proc_->resume;
    if (proc_->buffered_line == r.lines_done) return;
    const uint32_t target = r.lines_done;
    WpgSeek(file_, proc_->data_start, kWpgSeekAbsolute, proc_);
    r.lines_done = 0;
    r.pending_repeats = 0;
    r.sample_size = 1;
    std::memset(previous_, 0, bytes_);
    while (r.lines_done < target && !Exhausted()) Next();
  }

  bool Exhausted() const {
    return proc_->resume.pending_repeats == 0 &&
           (WpgPastEnd(proc_) || WpgPosition(proc_) >= proc_->data_end);
  }

  // Sends scanlines until the host pauses or the section ends; returns whether it ended.
  bool Run() {
    auto& r = proc_->resume;
    CatchUp();
    bool line_ready = false;  // the scanline buffer holds the buffered raster's scanline
    for (;;) {
      if (r.lines_done >= proc_->bitmap_header.height || Exhausted()) {
        Wpg2SendBreak(proc_, VW_BREAK_SECTION_END);
        return true;
      }
      // A repeated raster keeps its scanline, as the host must not write into it.
      if (Next() || !line_ready) ToScanline(proc_, previous_, line_);
      line_ready = true;
      wpg_so::Call<SO_SCANLINE>(proc_, static_cast<const void*>(line_));
      if (r.lines_done >= proc_->bitmap_header.height) {
        Wpg2SendBreak(proc_, VW_BREAK_SECTION_END);
        return true;
      }
      if (Wpg2SendBreak(proc_, VW_BREAK_SCANLINE) != 0) return false;
    }
  }

 private:
  WpgFile* file_;
  Wpg2Proc* proc_;
  uint32_t bytes_;
  uint8_t* previous_;
  uint8_t* current_;
  uint8_t* line_;
  Wpg2RasterInput in_;
};

}  // namespace

WpgReadEnd Wpg2ReadBitmap(WpgFile* file, Wpg2Proc* proc) {
  if (proc->bitmap_ok == 0 || proc->line_buffer == nullptr) {
    Wpg2SendBreak(proc, VW_BREAK_SECTION_END);
    return WpgReadEnd::kSectionEnded;
  }
  RasterReader reader(file, proc);
  return reader.Run() ? WpgReadEnd::kSectionEnded : WpgReadEnd::kPaused;
}
