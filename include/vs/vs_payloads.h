/* Layouts of the blocks a filter passes to the SO routines. All fields are little-endian
 * 32-bit values on the little-endian machines this interface targets. */
#ifndef VS_PAYLOADS_H
#define VS_PAYLOADS_H

#include "vs/vs_types.h"

VS_EXTERN_C_BEGIN

/* SO_DRAW_HEADER: the drawing section header, 48 bytes. */
typedef struct VwVectorHeader {
  uint32_t size; /* 48 */
  uint32_t zero_1;
  uint32_t height;
  uint32_t width;
  uint32_t zero_2;
  uint32_t units_x; /* 1200 per inch */
  uint32_t units_y;
  uint32_t flags; /* 0x10000006 */
  uint32_t second_colour;
  uint32_t background_style;
  uint32_t background_colour;
  uint32_t background_gradient;
} VwVectorHeader;

/* SO_BITMAP_HEADER: the bitmap section header, 72 bytes. */
typedef struct VwBitmapHeader {
  uint32_t size; /* 72 */
  uint32_t flags;
  uint32_t unused_1;
  uint32_t width;
  uint32_t height;
  uint32_t line_width;
  uint32_t one_1;
  uint32_t bits_per_pixel;
  uint32_t one_2;
  uint32_t x_resolution;
  uint32_t y_resolution;
  uint32_t unused_2[7];
} VwBitmapHeader;

enum { VW_BITMAP_FLAG_A = 0x01, VW_BITMAP_FLAG_MONO = 0x04, VW_BITMAP_FLAG_COLOUR = 0x08 };

/* Item 257: the pen. */
typedef struct VwPen {
  int32_t style;
  int32_t width_x;
  int32_t width_y;
  uint32_t colour;
} VwPen;

/* Pen styles of item 257. */
enum VwPenStyle {
  VW_PEN_SOLID = 0,
  VW_PEN_DASHED = 1,
  VW_PEN_DOTTED = 2,
  VW_PEN_DASH_DOT = 3,
  VW_PEN_DASH_DOT_DOT = 4,
  VW_PEN_NONE = 5 /* no line is drawn */
};

/* Brush styles of item 258. */
enum VwBrushStyle {
  VW_BRUSH_SOLID = 0,
  VW_BRUSH_HOLLOW = 1,
  VW_BRUSH_HATCHED = 2,
  VW_BRUSH_PATTERN = 3, /* hatch holds the host's pattern handle */
  VW_BRUSH_GRADIENT = 6 /* described by the gradient block */
};

/* Hatch codes of a hatched brush (item 258, style 2). */
enum VwHatch {
  VW_HATCH_HORIZONTAL = 0,
  VW_HATCH_VERTICAL = 1,
  VW_HATCH_FALLING = 2, /* diagonal lines falling from left to right */
  VW_HATCH_RISING = 3,  /* diagonal lines rising from left to right */
  VW_HATCH_CROSS = 4,
  VW_HATCH_DIAGONAL_CROSS = 5
};

/* Colour values hold red in the low byte, green in the second and blue in the third. */
#define VW_COLOUR_WHITE 0xFFFFFFu
#define VW_COLOUR_MASK 0xFFFFFFu

/* Item 258: the brush. */
typedef struct VwBrush {
  int32_t style;
  uint32_t colour;
  uint32_t hatch; /* hatch code, pattern handle, or what the gradient routine placed there */
} VwBrush;

/* SO_GRADIENT: the gradient description. */
typedef struct VwGradient {
  uint32_t kind;     /* one of the gradient kinds below */
  uint32_t value_1;  /* first offset, in percent */
  uint32_t value_2;  /* second offset, in percent */
  uint32_t angle_90; /* angle in whole degrees plus VW_GRADIENT_ANGLE_BIAS */
} VwGradient;

/* Gradient kinds. The two with any of the low 31 bits set are drawn about the offsets. */
#define VW_GRADIENT_ANGLED 0x80000000u /* along the angle */
#define VW_GRADIENT_KIND_1 0x80000001u
#define VW_GRADIENT_KIND_2 0x80000002u
#define VW_GRADIENT_KIND_BITS 0x7FFFFFFFu
/* angle_90 holds the angle plus this; while the host is asked for an angled gradient the block
 * holds VW_GRADIENT_ANGLED_TURN minus that instead. */
#define VW_GRADIENT_ANGLE_BIAS 90u
#define VW_GRADIENT_ANGLED_TURN 540u

/* Item 265: the transform block. Ratios hold a signed numerator in the high 16 bits and the
 * denominator in the low 16 bits. */
typedef struct VwTransform {
  int32_t always_one;
  uint32_t flags;
  int32_t centre_x;
  int32_t centre_y;
  int32_t translate_x;
  int32_t translate_y;
  uint32_t scale_x;
  uint32_t scale_y;
  uint32_t skew_1;
  uint32_t skew_2;
  int32_t angle; /* tenths of a degree */
} VwTransform;

enum VwTransformFlag {
  VW_XF_RESTORE = 0x01,
  VW_XF_ROTATE = 0x02,
  VW_XF_TRANSLATE_X = 0x04,
  VW_XF_TRANSLATE_Y = 0x08,
  VW_XF_SCALE_X = 0x10,
  VW_XF_SCALE_Y = 0x20,
  VW_XF_SKEW_1 = 0x40,
  VW_XF_SKEW_2 = 0x80
};

/* Item 256: the text font, 84 bytes. */
typedef struct VwTextFont {
  int32_t height;
  int32_t width;
  int32_t angle;
  int32_t angle_2;
  int32_t weight;
  uint8_t reserved_1[28];
  int32_t face_code;
  uint8_t reserved_2[32];
} VwTextFont;

/* Item 786: the text position. */
typedef struct VwTextStart {
  int32_t x;
  int32_t y;
  uint32_t flags; /* 24 */
  int32_t count;
} VwTextStart;

/* Item 775: the path header; item 787 carries up to 128 points. */
typedef struct VwPathHeader {
  int32_t kind;
  int32_t count;
} VwPathHeader;

/* Path kinds of item 775. */
enum VwPathKind {
  VW_PATH_POLYLINE = 1,
  VW_PATH_POLYGON = 2,
  VW_PATH_CURVED = 3, /* cubic segments when the count is 3k + 1 */
  VW_PATH_KIND_4 = 4
};
typedef struct VwPoint {
  int32_t x;
  int32_t y;
} VwPoint;
enum { VW_PATH_BATCH = 128 };

/* SO_PATTERN: an 8 x 8 monochrome pattern, 40 bytes. */
typedef struct VwPatternRecord {
  uint32_t zero;
  uint32_t width;          /* 8 */
  uint32_t height;         /* 8 */
  uint32_t bytes_per_row;  /* 2 */
  uint32_t planes;         /* 1 */
  uint32_t bits_per_pixel; /* 1 */
  uint16_t rows[8];
} VwPatternRecord;

/* SO_EMBED_INFO: where an embedded bitmap lies in the input, 1208 bytes. */
typedef struct VwEmbedInfo {
  uint32_t size; /* 1208 */
  uint32_t zero_1;
  uint32_t one;     /* 1 */
  uint32_t file_id; /* 5010 */
  uint32_t height;
  uint32_t width;
  uint32_t zero_2[6];
  uint32_t height_2;
  uint32_t width_2;
  uint32_t zero_3[25];
  uint32_t four; /* 4 */
  uint32_t zero_4[128];
  uint32_t offset; /* input position of the bitmap record's type byte */
  uint32_t length; /* bytes of the record, plus a colour map that follows it */
  uint32_t zero_5[132];
} VwEmbedInfo;

/* SO_EMBED_PLACE: where an embedded bitmap goes in the drawing, 188 bytes. */
typedef struct VwEmbedPlace {
  uint32_t one; /* 1 */
  uint32_t two; /* 2 */
  int32_t x;
  int32_t y;
  uint32_t zero_1[15];
  int32_t width;
  int32_t height;
  uint32_t zero_2[26];
} VwEmbedPlace;

VS_STATIC_ASSERT(sizeof(VwVectorHeader) == 48, "drawing header is 48 bytes");
VS_STATIC_ASSERT(offsetof(VwVectorHeader, height) == 8, "height is the third word");
VS_STATIC_ASSERT(offsetof(VwVectorHeader, width) == 12, "width is the fourth word");
VS_STATIC_ASSERT(offsetof(VwVectorHeader, flags) == 28, "flags is the eighth word");
VS_STATIC_ASSERT(offsetof(VwVectorHeader, second_colour) == 32, "second colour is word 9");
VS_STATIC_ASSERT(offsetof(VwVectorHeader, background_gradient) == 44, "gradient is word 12");
VS_STATIC_ASSERT(sizeof(VwBitmapHeader) == 72, "bitmap header is 72 bytes");
VS_STATIC_ASSERT(offsetof(VwBitmapHeader, width) == 12, "bitmap width at 12");
VS_STATIC_ASSERT(offsetof(VwBitmapHeader, bits_per_pixel) == 28, "bits per pixel at 28");
VS_STATIC_ASSERT(offsetof(VwBitmapHeader, y_resolution) == 40, "y resolution at 40");
VS_STATIC_ASSERT(sizeof(VwPen) == 16, "pen is 16 bytes");
VS_STATIC_ASSERT(sizeof(VwBrush) == 12, "brush is 12 bytes");
VS_STATIC_ASSERT(sizeof(VwGradient) == 16, "gradient is 16 bytes");
VS_STATIC_ASSERT(sizeof(VwTransform) == 44, "transform is 44 bytes");
VS_STATIC_ASSERT(offsetof(VwTransform, translate_x) == 16, "translation at 16");
VS_STATIC_ASSERT(offsetof(VwTransform, scale_x) == 24, "scale at 24");
VS_STATIC_ASSERT(offsetof(VwTransform, skew_1) == 32, "skew at 32");
VS_STATIC_ASSERT(offsetof(VwTransform, angle) == 40, "angle at 40");
VS_STATIC_ASSERT(sizeof(VwTextFont) == 84, "text font is 84 bytes");
VS_STATIC_ASSERT(offsetof(VwTextFont, weight) == 16, "weight at 16");
VS_STATIC_ASSERT(offsetof(VwTextFont, face_code) == 48, "face code at 48");
VS_STATIC_ASSERT(sizeof(VwTextStart) == 16, "text position is 16 bytes");
VS_STATIC_ASSERT(sizeof(VwPathHeader) == 8, "path header is 8 bytes");
VS_STATIC_ASSERT(sizeof(VwPoint) == 8, "a point is 8 bytes");
VS_STATIC_ASSERT(sizeof(VwPatternRecord) == 40, "pattern record is 40 bytes");
VS_STATIC_ASSERT(offsetof(VwPatternRecord, rows) == 24, "pattern rows at 24");
VS_STATIC_ASSERT(sizeof(VwEmbedInfo) == 1208, "embedded-object block is 1208 bytes");
VS_STATIC_ASSERT(offsetof(VwEmbedInfo, one) == 8, "constant 1 at 8");
VS_STATIC_ASSERT(offsetof(VwEmbedInfo, file_id) == 12, "file id at 12");
VS_STATIC_ASSERT(offsetof(VwEmbedInfo, height_2) == 48, "second height at 48");
VS_STATIC_ASSERT(offsetof(VwEmbedInfo, four) == 156, "constant 4 at 156");
VS_STATIC_ASSERT(offsetof(VwEmbedInfo, offset) == 672, "offset at 672");
VS_STATIC_ASSERT(offsetof(VwEmbedInfo, length) == 676, "length at 676");
VS_STATIC_ASSERT(sizeof(VwEmbedPlace) == 188, "placement block is 188 bytes");
VS_STATIC_ASSERT(offsetof(VwEmbedPlace, x) == 8, "x at 8");
VS_STATIC_ASSERT(offsetof(VwEmbedPlace, width) == 76, "width at 76");
VS_STATIC_ASSERT(offsetof(VwEmbedPlace, height) == 80, "height at 80");

VS_EXTERN_C_END

#endif
