// The instance block WpgProc and the blocks it holds. The host allocates one per open stream
// through VwAllocProc; the filter-owned area at its start is cleared by every open, and the SO
// routine table, the host values and the block's own handle follow it.
#ifndef WPG_PROC_H
#define WPG_PROC_H

#include <cstddef>
#include <cstdint>

#include "stream_state.h"
#include "vs/vs_filter.h"
#include "vs/vs_payloads.h"
#include "vs/vs_so.h"

// What a host may save and restore between two read calls (VwGetData, VwSetData).
struct WpgResumeData {
  uint32_t position;         // input position that VwStreamTell stores and VwStreamSeek uses
  uint32_t reserved;         // zero after an open
  uint32_t record_length;    // length of the record being translated; see the scanline reader
  int16_t pending_repeats;   // copies of the buffered scanline still owed to the host
  uint16_t lines_done;       // scanlines passed to the host so far
  int32_t saved_line_start;  // input position of the encoded line the owed copies repeat
  VwBrush brush;             // the current fill attributes
};

inline constexpr uint32_t kWpgOwnedSize = 8744;
inline constexpr uint32_t kWpgBufferSize = 4096;
inline constexpr uint32_t kWpgPaletteEntries = 256;

struct WpgProc {
  // --- the filter-owned area (kWpgOwnedSize bytes), cleared by every open ---
  WpgResumeData resume;
  uint8_t palette[kWpgPaletteEntries * 3];  // the instance's current palette, red, green, blue
  VwBitmapHeader bitmap_header;
  VwVectorHeader vector_header;
  uint16_t file_id;

  // Input buffer; the reader's invariant is stated in reader.h.
  int16_t buffer_count;  // what the last host read delivered, at most 4096; below it, the end
  uint32_t buffer_end;   // input position just past the buffered stretch: its start + 4096
  uint8_t buffer[kWpgBufferSize];
  int16_t buffer_left;         // bytes of buffer delivered next, from buffer_next
  uint16_t past_end;           // 0 within the input; else how far past its end the reader stands
  uint16_t length_field_size;  // bytes the last record length field took: 1, 3 or 5
  uint8_t* buffer_next;        // the next byte of buffer to deliver

  // Bitmap section: the scanline buffer and what the scanline reader works from.
  SysHandle line_buffer_handle;
  uint8_t* line_buffer;
  uint32_t line_buffer_size;    // capacity of line_buffer in bytes
  uint16_t bitmap_depth;        // bits per pixel as the record stores them
  uint16_t line_bytes;          // bytes of one decoded scanline
  int32_t buffered_line_start;  // input position of the encoded line the buffer holds

  // Text state.
  uint32_t current_charset;  // character set in force for the host
  VwTextFont text_font;
  VwTextStart text_start;
  uint16_t size_factor;  // relative size last switched on, in tenths

  // Embedded-object blocks of a bitmap record in a drawing.
  VwEmbedInfo embed_info;
  VwEmbedPlace embed_place;

  // Point paths: the path header and the current batch of points.
  VwPathHeader shape;
  VwPoint shape_points[VW_PATH_BATCH];

  // Drawing attributes (the brush lies in resume).
  VwPen pen;
  uint32_t back_colour;
  VwGradient gradient;

  // In the filter-owned area: zero (closed) from VwAllocProc, set by the open after it clears
  // the area, and left alone by an open it refuses for its file id. It takes the byte that
  // follows the attribute blocks, which no pinned field uses.
  WpgStreamState stream_state;
  uint8_t reserved_owned[1103];

  // --- host-side part, never cleared by an open ---
  VwRtn so_table[VW_SO_SLOTS];
  void* user_1;
  void* user_2;
  void* reserved_word;
  SysHandle proc_handle;
};

static_assert(sizeof(WpgResumeData) == 32, "resume data is 32 bytes");
static_assert(offsetof(WpgResumeData, record_length) == 8, "record length at 8");
static_assert(offsetof(WpgResumeData, pending_repeats) == 12, "scanline state at 12");
static_assert(offsetof(WpgResumeData, saved_line_start) == 16, "saved line start at 16");
static_assert(offsetof(WpgResumeData, brush) == 20, "the brush ends the resume data");
static_assert(offsetof(WpgProc, resume) == 0, "resume data opens the block");
static_assert(offsetof(WpgProc, palette) == 32, "the palette follows the resume data");
static_assert(offsetof(WpgProc, bitmap_header) == 800, "bitmap header follows the palette");
static_assert(offsetof(WpgProc, vector_header) == 872, "drawing header follows");
static_assert(offsetof(WpgProc, file_id) == 920, "file id follows the headers");
static_assert(offsetof(WpgProc, buffer) % 8 == 0, "buffer is aligned");
static_assert(offsetof(WpgProc, so_table) == kWpgOwnedSize, "owned area is 8744 bytes");
static_assert(offsetof(WpgProc, user_1) == kWpgOwnedSize + VW_SO_SLOTS * sizeof(void*),
              "host values follow the routine table");
static_assert(offsetof(WpgProc, proc_handle) == offsetof(WpgProc, user_1) + 3 * sizeof(void*),
              "the block's handle follows the reserved word");

#endif
