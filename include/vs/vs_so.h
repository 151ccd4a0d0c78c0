/* The output routines (SO routines) a host registers with a filter module, by number.
 *
 * Every call passes the routine's own arguments followed by the two host values user_1 and
 * user_2 that the host stored with VwSetUser. Numbers, codes, sizes and colours are unsigned
 * 32-bit values; pointers are valid only during the call. A colour value holds red in the low
 * byte, green in the second and blue in the third. */
#ifndef VS_SO_H
#define VS_SO_H

#include "vs/vs_types.h"

VS_EXTERN_C_BEGIN

enum VwSoRoutine {
  SO_CHAR = 1,           /* SoRtnChar (code) */
  SO_SPECIAL = 2,        /* SoRtnSpecial (code) */
  SO_BREAK = 5,          /* SoRtnBreak (code, 0) -> non-zero low 16 bits: stop */
  SO_SECTION_KIND = 18,  /* SoRtnSectionKind (kind, 0, 0) */
  SO_ERROR = 20,         /* SoRtnError (code) */
  SO_BITMAP_HEADER = 26, /* SoRtnBitmapHeader (72-byte header) */
  SO_PALETTE_BEGIN = 27, /* SoRtnPaletteBegin () */
  SO_PALETTE_ENTRY = 28, /* SoRtnPaletteEntry (red, green, blue) */
  SO_PALETTE_END = 29,   /* SoRtnPaletteEnd () */
  SO_SCANLINE = 30,      /* SoRtnScanline (line) */
  SO_DRAW_HEADER = 37,   /* SoRtnDrawHeader (48-byte header) */
  SO_DRAW_ITEM = 38,     /* SoRtnDrawItem (item, size, payload) */
  SO_DRAW_ATTR = 39,     /* SoRtnDrawAttr (item, size, payload) */
  SO_EMBED_INFO = 44,    /* SoRtnEmbedInfo (1208-byte block) */
  SO_EMBED_START = 49,   /* SoRtnEmbedStart (0xa0090000, offset, 0) */
  SO_EMBED_END = 50,     /* SoRtnEmbedEnd (0xa0090000, offset) */
  SO_EMBED_PLACE = 75,   /* SoRtnEmbedPlace (0, offset, 188-byte block) */
  SO_TEXT_COLOUR = 88,   /* SoRtnTextColour (0, colour) */
  SO_CHAR_SET = 90,      /* SoRtnCharSet (character set identifier) */
  SO_PATTERN = 91,       /* SoRtnPattern (1, 40, 1, pattern record, handle place) */
  SO_GRADIENT = 92,      /* SoRtnGradient (177, gradient block, place) */
  SO_CHAR_ATTR = 141     /* SoRtnCharAttr (kind, a, b, c) */
};

enum { VW_SO_FIRST = 1, VW_SO_LAST = 150, VW_SO_SLOTS = 150 };

/* Codes passed to the break routine. */
enum VwBreakCode {
  VW_BREAK_LINE = 1,        /* line break inside a text run */
  VW_BREAK_SECTION_END = 2, /* end of the section */
  VW_BREAK_SCANLINE = 8,    /* end of a scanline */
  VW_BREAK_OBJECT = 10      /* end of a drawing object */
};

enum VwSectionKind { VW_SECTION_BITMAP = 4, VW_SECTION_DRAWING = 6 };
enum VwSectionError { VW_ERROR_BAD_BITMAP = 9, VW_ERROR_NO_MEMORY = 30 };
#define VW_EMBED_CODE 0xa0090000u
enum { VW_GRADIENT_CODE = 177 };

/* Item codes of SO_DRAW_ITEM (38). */
enum VwDrawItem {
  VW_ITEM_ELLIPSE = 771,
  VW_ITEM_LINE = 773,
  VW_ITEM_PATH_BEGIN = 775,
  VW_ITEM_PATH_END = 776,
  VW_ITEM_RECTANGLE = 777,
  VW_ITEM_THREE_POINT = 784,
  VW_ITEM_TEXT_POSITION = 786,
  VW_ITEM_PATH_POINTS = 787,
  VW_ITEM_ARC = 788,
  VW_ITEM_ARC_FLAG1 = 789,
  VW_ITEM_ARC_FLAG0 = 790,
  VW_ITEM_TEXT_BEGIN = 1024,
  VW_ITEM_TEXT_END = 1025
};

/* Item codes of SO_DRAW_ATTR (39). */
enum VwDrawAttr {
  VW_ATTR_FONT = 256,
  VW_ATTR_PEN = 257,
  VW_ATTR_BRUSH = 258,
  VW_ATTR_COLOUR = 262,
  VW_ATTR_MODE = 263,
  VW_ATTR_BACK_COLOUR = 264,
  VW_ATTR_TRANSFORM = 265
};

/* Routine types, by number. */
typedef int32_t (*SoRtnChar)(uint32_t code, void* user_1, void* user_2);
typedef int32_t (*SoRtnSpecial)(uint32_t code, void* user_1, void* user_2);
typedef int32_t (*SoRtnBreak)(uint32_t code, uint32_t zero, void* user_1, void* user_2);
typedef int32_t (*SoRtnSectionKind)(uint32_t kind, uint32_t zero_1, uint32_t zero_2, void* user_1,
                                    void* user_2);
typedef int32_t (*SoRtnError)(uint32_t code, void* user_1, void* user_2);
typedef int32_t (*SoRtnBitmapHeader)(const void* header, void* user_1, void* user_2);
typedef int32_t (*SoRtnPaletteBegin)(void* user_1, void* user_2);
typedef int32_t (*SoRtnPaletteEntry)(uint32_t red, uint32_t green, uint32_t blue, void* user_1,
                                     void* user_2);
typedef int32_t (*SoRtnPaletteEnd)(void* user_1, void* user_2);
typedef int32_t (*SoRtnScanline)(const void* line, void* user_1, void* user_2);
typedef int32_t (*SoRtnDrawHeader)(const void* header, void* user_1, void* user_2);
typedef int32_t (*SoRtnDrawItem)(uint32_t item, uint32_t size, const void* payload, void* user_1,
                                 void* user_2);
typedef int32_t (*SoRtnDrawAttr)(uint32_t item, uint32_t size, const void* payload, void* user_1,
                                 void* user_2);
typedef int32_t (*SoRtnEmbedInfo)(const void* info, void* user_1, void* user_2);
typedef int32_t (*SoRtnEmbedStart)(uint32_t code, uint32_t offset, uint32_t zero, void* user_1,
                                   void* user_2);
typedef int32_t (*SoRtnEmbedEnd)(uint32_t code, uint32_t offset, void* user_1, void* user_2);
typedef int32_t (*SoRtnEmbedPlace)(uint32_t zero, uint32_t offset, const void* place, void* user_1,
                                   void* user_2);
typedef int32_t (*SoRtnTextColour)(uint32_t zero, uint32_t colour, void* user_1, void* user_2);
typedef int32_t (*SoRtnCharSet)(uint32_t charset, void* user_1, void* user_2);
typedef int32_t (*SoRtnPattern)(uint32_t one_a, uint32_t size, uint32_t one_b, const void* record,
                                uint32_t* handle, void* user_1, void* user_2);
typedef int32_t (*SoRtnGradient)(uint32_t code, const void* gradient, uint32_t* place, void* user_1,
                                 void* user_2);
typedef int32_t (*SoRtnCharAttr)(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, void* user_1,
                                 void* user_2);

VS_EXTERN_C_END

#endif
