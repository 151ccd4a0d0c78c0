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
/* Codes of SO_SPECIAL. */
enum VwSpecialCode {
  VW_SPECIAL_FUNCTION_C1 = 1, /* the WordPerfect function code 0xC1 inside a text run */
  VW_SPECIAL_RUN_END = 14     /* after every text run */
};

/* Kinds of SO_CHAR_ATTR (141), its first argument. */
enum VwCharAttrKind {
  VW_CHAR_ATTR_SWITCH = 8,   /* (8, attribute number, 1 on or 0 off, 0) */
  VW_CHAR_ATTR_SIZE = 9,     /* (9, size: low 16 bits, 0, 0) */
  VW_CHAR_ATTR_CODE_131 = 12 /* (12, 1, 0, 0): the character stream byte 131 */
};

/* Attribute numbers of VW_CHAR_ATTR_SWITCH. */
enum VwCharAttribute {
  VW_CHAR_BOLD = 2,
  VW_CHAR_ITALIC = 3,
  VW_CHAR_UNDERLINE = 4,
  VW_CHAR_DOUBLE_UNDERLINE = 5,
  VW_CHAR_SUBSCRIPT = 10,
  VW_CHAR_SUPERSCRIPT = 11
};

/* Character set identifiers of SO_CHAR_SET (90). Character codes of SO_CHAR are a byte of the
 * set in force, or lead * 256 + trail in a double-byte set. */
#define VW_CHARSET_INITIAL 0x30100u     /* in force when a drawing's text output starts */
#define VW_CHARSET_WORDPERFECT 0x70300u /* + s: WordPerfect set s, for one character */
#define VW_CHARSET_WORDPERFECT_LAST 14u /* the highest set s so sent */
#define VW_CHARSET_DOUBLE_A 0x13a40000u /* double-byte set A: Shift JIS byte layout */
#define VW_CHARSET_DOUBLE_B 0x13a80000u /* double-byte set B: EUC row-and-cell layout */
#define VW_CHARSET_DOUBLE_C 0x13b60000u /* double-byte set C: Big5 byte layout */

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

/* Item codes of SO_DRAW_ITEM (38) that only the WPG 2 module sends; their payloads are in
 * vs_payloads.h. A host that does not know one passes over it by its size.
 *
 * Figures. Every object of a WPG 2 drawing that a pen frames or a brush fills is a figure: a
 * VW_ITEM_FIGURE_BEGIN with its rendition, one or more sub-paths, and VW_ITEM_FIGURE_END. A
 * compound polygon is one figure of several sub-paths, filled as one under its winding rule. A
 * sub-path is VW_ITEM_SUBPATH_BEGIN followed by its points in VW_ITEM_PATH_POINTS (787) batches
 * of at most VW_PATH_BATCH points and VW_ITEM_PATH_END (776), or one VW_ITEM_ROUND_RECT, or one
 * VW_ITEM_ELLIPTIC_ARC. Coordinates are drawing units of the file (VW_ATTR_FRAME), y growing
 * upward, before the object's matrix (VW_ATTR_OBJECT_MATRIX). */
enum VwDrawItem2 {
  VW_ITEM_FIGURE_BEGIN = 1100,  /* VwFigure */
  VW_ITEM_FIGURE_END = 1101,    /* no payload */
  VW_ITEM_SUBPATH_BEGIN = 1102, /* VwSubpath; its points follow */
  VW_ITEM_ROUND_RECT = 1103,    /* VwRoundRect, a sub-path of its own */
  VW_ITEM_ELLIPTIC_ARC = 1104,  /* VwEllipticArc, a sub-path of its own */
  /* A group: the items up to the matching VW_ITEM_GROUP_END belong to it, and the group's
   * matrix (the VW_ATTR_OBJECT_MATRIX sent just before the begin item, if any) applies to all
   * of them, composed with the transform of the enclosing groups. Groups nest; a figure never
   * holds a group. */
  VW_ITEM_GROUP_BEGIN = 1105, /* VwGroup */
  VW_ITEM_GROUP_END = 1106,   /* no payload */
  /* Something the drawing holds that the filter did not draw, or drew simplified: VwNotDrawn
   * with one of the reasons VwNotDrawnReason, so that the host can say so. */
  VW_ITEM_NOT_DRAWN = 1107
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

/* Item codes of SO_DRAW_ATTR (39) that only the WPG 2 module sends; their payloads are in
 * vs_payloads.h. Each states an attribute in force for the objects that follow, until an item
 * of the same code replaces it, with one exception: VW_ATTR_OBJECT_MATRIX applies to the next
 * object alone. Colours with transparency are VwColourRgbt values. */
enum VwDrawAttr2 {
  /* VwDrawingFrame: the drawing's units and extent, sent once by the section right after the
   * drawing header. */
  VW_ATTR_FRAME = 1200,
  /* VwMatrix: the transformation of the next object (a figure, a sub-path inside a figure, a
   * group, a placed bitmap or embedded drawing), as the file gives it; a host composes it, in
   * floating point, with the transform of the figure or groups the object lies in. Objects
   * without a matrix are sent without this item. */
  VW_ATTR_OBJECT_MATRIX = 1201,
  VW_ATTR_PEN_DETAIL = 1202,   /* VwPenDetail, after every pen record, with VW_ATTR_PEN */
  VW_ATTR_DASHES = 1203,       /* VwDashes: the dash array of a pen style number */
  VW_ATTR_BRUSH_DETAIL = 1204, /* VwBrushDetail, after every brush record, with VW_ATTR_BRUSH */
  VW_ATTR_GRADIENT_GEOMETRY = 1205, /* VwGradientGeometry of a Brush Gradient record */
  VW_ATTR_GRADIENT_COLOURS = 1206   /* VwGradientColours of a gradient Brush Fore Color record */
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

/* The routines a filter calls, in number order, each with its type: X(number, type). */
#define VW_SO_ROUTINES(X)                \
  X(SO_CHAR, SoRtnChar)                  \
  X(SO_SPECIAL, SoRtnSpecial)            \
  X(SO_BREAK, SoRtnBreak)                \
  X(SO_SECTION_KIND, SoRtnSectionKind)   \
  X(SO_ERROR, SoRtnError)                \
  X(SO_BITMAP_HEADER, SoRtnBitmapHeader) \
  X(SO_PALETTE_BEGIN, SoRtnPaletteBegin) \
  X(SO_PALETTE_ENTRY, SoRtnPaletteEntry) \
  X(SO_PALETTE_END, SoRtnPaletteEnd)     \
  X(SO_SCANLINE, SoRtnScanline)          \
  X(SO_DRAW_HEADER, SoRtnDrawHeader)     \
  X(SO_DRAW_ITEM, SoRtnDrawItem)         \
  X(SO_DRAW_ATTR, SoRtnDrawAttr)         \
  X(SO_EMBED_INFO, SoRtnEmbedInfo)       \
  X(SO_EMBED_START, SoRtnEmbedStart)     \
  X(SO_EMBED_END, SoRtnEmbedEnd)         \
  X(SO_EMBED_PLACE, SoRtnEmbedPlace)     \
  X(SO_TEXT_COLOUR, SoRtnTextColour)     \
  X(SO_CHAR_SET, SoRtnCharSet)           \
  X(SO_PATTERN, SoRtnPattern)            \
  X(SO_GRADIENT, SoRtnGradient)          \
  X(SO_CHAR_ATTR, SoRtnCharAttr)

#ifdef __cplusplus
/* The type of each routine by number: the filter calls its routines and hosts bind theirs
 * through it, so that a routine whose signature drifts from its number fails to compile. */
struct VwSoRoutineTable;
#define VW_SO_ROUTINE_OF(number, type) VW_TYPE_OF(VwSoRoutineTable, number, type)
VW_SO_ROUTINES(VW_SO_ROUTINE_OF)
#undef VW_SO_ROUTINE_OF
template <int kRoutine>
using VwSoRoutineType = typename VwTypeOf<VwSoRoutineTable, kRoutine>::Type;

#define VW_SO_NUMBER(number, type) number,
inline constexpr int kVwSoRoutinesCalled[] = {VW_SO_ROUTINES(VW_SO_NUMBER)};
#undef VW_SO_NUMBER
#endif

#endif
