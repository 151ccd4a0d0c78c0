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
/* Codes of SO_SPECIAL; a WPG 2 text run ends with VW_SPECIAL_RUN_END too. */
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

/* Kinds of SO_CHAR_ATTR (141) that only the WPG 2 module sends, inside a text object. An
 * underline, once switched on, runs under the spaces between words and not under the gaps a tab
 * leaves until these say otherwise. */
enum VwCharAttrKind2 {
  VW_CHAR_ATTR_UNDERLINE_SPACES = 13, /* (13, 1 the underline covers spaces or 0 not, 0, 0) */
  VW_CHAR_ATTR_UNDERLINE_TABS = 14    /* (14, 1 the underline covers tab gaps or 0 not, 0, 0) */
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

/* Attribute numbers of VW_CHAR_ATTR_SWITCH that only the WPG 2 module sends (with the six above).
 * The five relative sizes scale the size in force (VW_ATTR_TEXT_SIZE): extra large by 2, very
 * large by 1.5, large by 1.2, small by 0.8 and fine by 0.6; the last one switched on counts. */
enum VwCharAttribute2 {
  VW_CHAR_EXTRA_LARGE = 32,
  VW_CHAR_VERY_LARGE = 33,
  VW_CHAR_LARGE = 34,
  VW_CHAR_SMALL = 35,
  VW_CHAR_FINE = 36,
  VW_CHAR_OUTLINE = 37,    /* the letters' outlines drawn with the pen, their insides left open */
  VW_CHAR_SHADOW = 38,     /* a shadow behind the letters, down and to the right */
  VW_CHAR_REDLINE = 39,    /* marked as inserted text: drawn in red */
  VW_CHAR_STRIKEOUT = 40,  /* a line through the letters */
  VW_CHAR_SMALL_CAPS = 41, /* lower-case letters as small capitals */
  VW_CHAR_BLINK = 42,      /* meant to blink on a screen; a still image draws it plain */
  VW_CHAR_REVERSE = 43     /* reverse video: the fill and the page colour exchanged */
};

/* Character set identifiers of SO_CHAR_SET (90). Character codes of SO_CHAR are a byte of the
 * set in force, or lead * 256 + trail in a double-byte set. */
#define VW_CHARSET_INITIAL 0x30100u     /* in force when a drawing's text output starts */
#define VW_CHARSET_WORDPERFECT 0x70300u /* + s: WordPerfect set s, for one character */
#define VW_CHARSET_WORDPERFECT_LAST 14u /* the highest set s so sent */
#define VW_CHARSET_DOUBLE_A 0x13a40000u /* double-byte set A: Shift JIS byte layout */
#define VW_CHARSET_DOUBLE_B 0x13a80000u /* double-byte set B: EUC row-and-cell layout */
#define VW_CHARSET_DOUBLE_C 0x13b60000u /* double-byte set C: Big5 byte layout */
/* Character sets of the WPG 2 module's text, which spells it in WordPerfect 6 character sets.
 * Each text run (VW_ITEM_TEXT_BEGIN to VW_ITEM_TEXT_END) starts with no set in force; the set
 * named stays in force until the next SO_CHAR_SET of the run, and the filter names one before
 * the first character of a run and at every change. Character codes of SO_CHAR are then a byte:
 * - VW_CHARSET_WP6 + s: the character byte c of the WordPerfect 6 word s * 256 + c (set s in the
 *   high byte), s from 0 to 255; the sets WordPerfect 6 defines are 0 (ASCII) to 14. The text
 *   stream's bytes 33 to 126, its spaces and its hyphens come as characters of set 0;
 * - VW_CHARSET_WP6_TEXT: a byte of the text stream itself, 1 to 32, which a WordPerfect 6 text
 *   stands for an accented Latin letter or (32) a sharp s. */
#define VW_CHARSET_WP6 0x70600u
#define VW_CHARSET_WP6_TEXT 0x70700u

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
  VW_ITEM_NOT_DRAWN = 1107,
  /* Text. A text object (a text line or a text block) is VW_ITEM_TEXT_OBJECT_BEGIN with where the
   * text goes, its runs, and VW_ITEM_TEXT_OBJECT_END; the object's matrix, if any, is the
   * VW_ATTR_OBJECT_MATRIX sent just before the begin item. A run is the text of one Text Data
   * record: VW_ITEM_TEXT_BEGIN (1024), its characters (SO_CHAR_SET, SO_CHAR), character
   * attributes (SO_CHAR_ATTR), the text attributes of VwDrawAttr2 and the items below as they
   * come, VW_ITEM_TEXT_END (1025) and SO_SPECIAL with VW_SPECIAL_RUN_END. The letters are filled
   * with the brush in force and outlined, under VW_CHAR_OUTLINE, with the pen in force; the
   * pen and brush records a text holds change them from the next letter on (VW_ATTR_PEN,
   * VW_ATTR_PEN_DETAIL, VW_ATTR_BRUSH, VW_ATTR_BRUSH_DETAIL as for shapes, and SO_TEXT_COLOUR
   * with the fill's colour for hosts that colour text by it alone, also at the start of every
   * run); what they changed is restored, and reported, when the object ends. Every text object
   * starts from the default typeface and size (the VW_ATTR_TYPEFACE and VW_ATTR_TEXT_SIZE sent
   * outside any text object, or the host's own when none was), left justification, single
   * spacing and no character attribute on. Sizes are in 3600ths and advances and tab positions
   * in 1200ths of an inch; the object's matrix transforms them with the text, as it does the
   * drawing units of its geometry. The WPG 1 items of text placement and font
   * (VW_ITEM_TEXT_POSITION, VW_ATTR_FONT) are not sent: the text object places the text, and
   * VW_ATTR_TYPEFACE and VW_ATTR_TEXT_SIZE name its font. */
  VW_ITEM_TEXT_OBJECT_BEGIN = 1108, /* VwTextObject */
  VW_ITEM_TEXT_OBJECT_END = 1109,   /* no payload */
  /* A text path: VW_ITEM_TEXT_PATH_BEGIN, the path the text follows as sub-paths (the items of a
   * figure's sub-paths, each after its own VW_ATTR_OBJECT_MATRIX if it has one; the path runs
   * through them in order) with pen attributes among them, the text object of the text (its
   * container: VW_TEXT_IN_PATH set, its geometry only for a host that cannot follow the path, its
   * matrix for the letters and not for the path), and VW_ITEM_TEXT_PATH_END. With
   * VW_TEXT_PATH_DISPLAY each sub-path is also drawn with the pen in force when it comes. What
   * the pen and brush records inside a text path changed is restored, and reported, when it
   * ends. The text path's own matrix, sent just before its begin item, applies to all of it. */
  VW_ITEM_TEXT_PATH_BEGIN = 1110, /* VwTextPath */
  VW_ITEM_TEXT_PATH_END = 1111,   /* no payload */
  /* Inside a run: the kind of the line break (SO_BREAK with VW_BREAK_LINE) that follows it; a
   * 32-bit VwTextLineEnd. */
  VW_ITEM_TEXT_LINE_END = 1112,
  VW_ITEM_TEXT_TAB = 1113,       /* inside a run: VwTextTab */
  VW_ITEM_TEXT_ALIGN_END = 1114, /* inside a run, no payload: the text that a centring, flush
                                    right or aligning tab placed ends here, and what follows goes
                                    on from where that text ends */
  VW_ITEM_TEXT_ADVANCE = 1115,   /* inside a run: VwTextAdvance */
  /* Inside a run: the characters up to VW_ITEM_OVERSTRIKE_END are drawn over each other in one
   * place, centred on the widest, which the place is as wide as. */
  VW_ITEM_OVERSTRIKE_BEGIN = 1116, /* no payload */
  VW_ITEM_OVERSTRIKE_END = 1117    /* no payload */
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
  /* VwMatrix: the transformation of the next object (a figure, a sub-path inside a figure or a
   * text path, a group, a placed bitmap or embedded drawing, a text object or text path), as the
   * file gives it; a host composes it, in floating point, with the transform of the figure or
   * groups the object lies in. Objects without a matrix are sent without this item. */
  VW_ATTR_OBJECT_MATRIX = 1201,
  VW_ATTR_PEN_DETAIL = 1202,   /* VwPenDetail, after every pen record, with VW_ATTR_PEN */
  VW_ATTR_DASHES = 1203,       /* VwDashes: the dash array of a pen style number */
  VW_ATTR_BRUSH_DETAIL = 1204, /* VwBrushDetail, after every brush record, with VW_ATTR_BRUSH */
  VW_ATTR_GRADIENT_GEOMETRY = 1205, /* VwGradientGeometry of a Brush Gradient record */
  VW_ATTR_GRADIENT_COLOURS = 1206,  /* VwGradientColours of a gradient Brush Fore Color record */
  /* Text attributes. Inside a text object each applies from the next character to the end of the
   * object (the justification and the line spacing from the line where they come on); outside
   * any text object a typeface or a size sets the default that every later text object starts
   * from (VW_ITEM_TEXT_OBJECT_BEGIN). */
  VW_ATTR_TYPEFACE = 1207,           /* VwTypeface */
  VW_ATTR_TEXT_SIZE = 1208,          /* VwTextSize */
  VW_ATTR_TEXT_JUSTIFICATION = 1209, /* a 32-bit VwTextJustification of the lines */
  /* a signed 32-bit 16.16 value: the space from one baseline to the next, in lines (65536 single
   * spacing, 131072 double) */
  VW_ATTR_TEXT_LINE_SPACING = 1210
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
