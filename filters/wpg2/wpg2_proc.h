// The instance block Wpg2Proc of the WPG 2 module and the blocks it holds. Its composition is
// that of the WPG 1 module's block: the filter-owned area, cleared by every open, then the SO
// routine table, the host values, a reserved word and the block's own handle, at the same place
// relative to the block's end.
#ifndef WPG2_PROC_H
#define WPG2_PROC_H

#include <cstddef>
#include <cstdint>

#include "stream_state.h"
#include "vs/vs_filter.h"
#include "vs/vs_payloads.h"
#include "vs/vs_so.h"

inline constexpr uint32_t kWpg2BufferSize = 4096;
inline constexpr uint32_t kWpg2PaletteEntries = 256;
inline constexpr uint32_t kWpg2MaxDepth = VW_WPG2_MAX_DEPTH;

// What an open logical record (a record with extension records) is to the records inside it.
enum class Wpg2LevelKind : uint8_t {
  kPlain = 0,     // its extensions are read as any record is (Start WPG, a chart)
  kGroup = 1,     // a group, chart group or envelope: VW_ITEM_GROUP_END when it ends
  kCompound = 2,  // a compound polygon: its shapes are sub-paths of one figure
  kSkip = 3,      // everything inside is passed over (text, chart style and data, definitions)
  kCapsule = 4,   // an object capsule: one of its object images is drawn
  kInline = 5,    // WPG 2 records read in place from an object image, up to `end`
  kPatternDefinition = 6,  // its Bitmap Data defines the pattern `detail`
  kText = 7,               // a text line or block: its Text Data records are its runs
  kTextPath = 8,           // a text path: its shapes are the path, then its text container
};

// One open logical record. Records count down `remaining`; an inline level ends at `end`.
struct Wpg2Level {
  uint32_t remaining;  // extension records still to come
  uint32_t end;        // kInline: the input position where the records end
  Wpg2LevelKind kind;
  uint8_t group_items;  // 1 when the level sent VW_ITEM_GROUP_BEGIN or VW_ITEM_FIGURE_BEGIN
  uint16_t detail;      // kCapsule: the image to draw (0xFFFF none); kPatternDefinition: index
};
static_assert(sizeof(Wpg2Level) == 12);

inline constexpr uint32_t kWpg2OwnedSize = 12288;
inline constexpr uint32_t kWpg2TableEntries = 16;  // pattern definitions and textures kept

// A pattern a Pattern Definition record has defined.
struct Wpg2DefinedPattern {
  uint16_t index;
  uint16_t used;
  uint16_t cell[16];
};

// The dominant colour of a texture a Texture Definition record has defined.
struct Wpg2TextureColour {
  uint16_t index;
  uint16_t used;
  VwColourRgbt colour;
};

// What a host may save and restore between two read calls (VwGetData, VwSetData): everything a
// restored position needs, the nesting of open logical records, the pen and brush, and what
// earlier records defined included.
struct Wpg2ResumeData {
  uint32_t position;       // input position that VwStreamTell stores and VwStreamSeek uses
  uint32_t reserved;       // zero after an open
  uint32_t record_length;  // length of the record being read
  // Bitmap streams: the decoder's place.
  uint32_t lines_done;       // scanlines passed to the host
  uint32_t pending_repeats;  // copies of the buffered raster still owed
  uint32_t sample_size;      // bytes of a sample unit of the run-length code
  // Drawing streams.
  uint8_t precision;  // 0: 16-bit positions; 1: 32-bit 16.16
  uint8_t depth;      // open logical records in `levels`
  uint8_t ended;      // the drawing's End WPG record has been read
  uint8_t reserved_2;
  uint16_t defined_dashes;  // pen styles 0 to 15 that a Pen Style Definition has named
  uint16_t reserved_3;
  uint32_t reserved_4;
  Wpg2Level levels[kWpg2MaxDepth];
  VwPenDetail pen;
  VwBrushDetail brush;
  // What open levels restore or place when they end, and what the records define for later
  // ones, so that a restored position reads on as the first read did.
  uint16_t local_levels;  // bit d: level d saved the pen and brush, which it restores
  uint16_t reserved_5;
  VwPenDetail saved_pen[kWpg2MaxDepth];
  VwBrushDetail saved_brush[kWpg2MaxDepth];
  VwGroup capsule_extent[kWpg2MaxDepth];  // the rectangle of the object capsule at each level
  Wpg2DefinedPattern patterns[kWpg2TableEntries];
  Wpg2TextureColour textures[kWpg2TableEntries];
  uint32_t reserved_6;
};

struct Wpg2Proc {
  // --- the filter-owned area (kWpg2OwnedSize bytes), cleared by every open ---
  Wpg2ResumeData resume;
  uint8_t palette[kWpg2PaletteEntries * 3];  // the instance's palette, red, green, blue
  VwBitmapHeader bitmap_header;
  VwVectorHeader vector_header;
  uint16_t file_id;

  // Input buffer; the reader's invariant is stated in reader.h.
  int16_t buffer_count;
  uint32_t buffer_end;
  uint8_t buffer[kWpg2BufferSize];
  int16_t buffer_left;
  uint16_t past_end;
  uint16_t length_field_size;
  uint8_t* buffer_next;

  // Bitmap streams: the line buffer (the previous raster, the raster being decoded and the
  // scanline sent, one after the other) and where the decoder works from.
  SysHandle line_buffer_handle;
  uint8_t* line_buffer;
  uint32_t line_buffer_size;
  uint32_t raster_bytes;    // bytes of one raster as the file codes it
  uint32_t scanline_bytes;  // bytes of one scanline as the host receives it
  uint32_t data_start;      // input position of the first coded raster
  uint32_t data_end;        // input position where the Bitmap Data record ends
  uint32_t buffered_line;   // the raster the buffer holds as the previous one: lines_done then
  uint8_t colour_format;    // of the Bitmap Data record
  uint8_t compression;
  uint8_t bitmap_ok;  // the section found a Bitmap Data record and a line buffer

  // Staging of payloads.
  VwPoint points[VW_PATH_BATCH];
  VwGradientColours gradient_colours;
  VwDashes dashes;
  VwEmbedInfo embed_info;
  VwEmbedPlace embed_place;

  WpgStreamState stream_state;
  uint8_t reserved_owned[1331];

  // --- host-side part, never cleared by an open ---
  VwRtn so_table[VW_SO_SLOTS];
  void* user_1;
  void* user_2;
  void* reserved_word;
  SysHandle proc_handle;
};

// The instance block of this module; hosts see it only as an opaque pointer.
extern "C" struct WpgProc : Wpg2Proc {};

static_assert(sizeof(Wpg2ResumeData) <= VW_RESUME_DATA_MAX, "resume data fits a host's buffer");
static_assert(offsetof(Wpg2ResumeData, position) == 0, "the position opens the resume data");
static_assert(offsetof(Wpg2Proc, resume) == 0, "resume data opens the block");
static_assert(offsetof(Wpg2Proc, buffer) % 8 == 0, "buffer is aligned");

static_assert(offsetof(Wpg2Proc, so_table) == kWpg2OwnedSize, "owned area is 12288 bytes");
static_assert(offsetof(Wpg2Proc, user_1) == kWpg2OwnedSize + VW_SO_SLOTS * sizeof(void*),
              "host values follow the routine table");
static_assert(offsetof(Wpg2Proc, proc_handle) == offsetof(Wpg2Proc, user_1) + 3 * sizeof(void*),
              "the block's handle follows the reserved word");

#endif
