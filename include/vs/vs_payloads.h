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

enum {
  VW_BITMAP_FLAG_A = 0x01,
  VW_BITMAP_FLAG_MONO = 0x04,
  VW_BITMAP_FLAG_COLOUR = 0x08,
  /* WPG 2 bitmaps of direct colour: 24 bits per pixel, the bytes red, green, blue */
  VW_BITMAP_FLAG_RGB = 0x10,
  /* WPG 2 bitmaps of direct colour with transparency: 32 bits per pixel, the bytes red, green,
   * blue and alpha (255 opaque, 0 wholly transparent) */
  VW_BITMAP_FLAG_ALPHA = 0x20
};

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

/* SO_EMBED_INFO: where an embedded bitmap lies in the input, 1208 bytes. A WPG 2 drawing sends
 * it too: for a Bitmap record (file id 5011, the range from its header to the end of its last
 * extension record) and for the WPG 1 file an object capsule holds (file id 1507, the range of
 * that file, which the host opens with the WPG 1 module and draws in the placement). */
typedef struct VwEmbedInfo {
  uint32_t size; /* 1208 */
  uint32_t zero_1;
  uint32_t one;     /* 1 */
  uint32_t file_id; /* 5010; from a WPG 2 drawing 5011 or 1507 */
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

/* SO_EMBED_PLACE: where an embedded bitmap goes in the drawing, 188 bytes: x and y are its left
 * and top edge, y growing upward. */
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

/* ------------------------------------------------------------------------------------------
 * Payloads of the items and attributes that only the WPG 2 module sends (vs_so.h,
 * VwDrawItem2 and VwDrawAttr2). Positions are drawing units of the file (VwDrawingFrame),
 * y growing upward; a file of 32-bit positions has them rounded to whole units.
 * ------------------------------------------------------------------------------------------ */

/* A colour with transparency: red in the low byte, green in the second, blue in the third and
 * the transparency in the top byte, 0 opaque and 255 wholly transparent. With a top byte of 0 it
 * is a colour value as every other item gives it. Colours the file gives with 16 bits per
 * channel are sent as their high bytes. */
typedef uint32_t VwColourRgbt;
#define VW_RGBT_TRANSPARENCY_SHIFT 24

/* VW_ATTR_FRAME: the drawing's coordinate frame, 44 bytes. Drawing units are units_x per inch
 * across and units_y per inch upward (the drawing header's units_x and units_y hold the same,
 * and its width and height are the extent's). The page is the image extent: the point (x, y)
 * lies (x - extent_left, y - extent_bottom) from the page's lower left corner. Where the file's
 * image extent shares no area with its viewport, the extent sent is the viewport. */
typedef struct VwDrawingFrame {
  int32_t extent_left;
  int32_t extent_bottom;
  int32_t extent_right;
  int32_t extent_top;
  int32_t viewport_left; /* the viewport as the file gives it; the filter draws the extent */
  int32_t viewport_bottom;
  int32_t viewport_right;
  int32_t viewport_top;
  uint32_t units_x;
  uint32_t units_y;
  uint32_t precision; /* 0: the file's positions are 16-bit; 1: 16.16, rounded to whole units */
} VwDrawingFrame;

/* VW_ATTR_OBJECT_MATRIX: the transformation of the next object, 48 bytes. A point (x, y) of the
 * object goes to
 *   x' = (sx * x + kx * y + tx) / w,   y' = (ky * x + sy * y + ty) / w,   w = px * x + py * y + 1,
 * that is the row vector (x, y, 1) times the matrix [[sx, ky, px], [kx, sy, py], [tx, ty, 1]],
 * in the drawing's frame (y growing upward). Each term is a 16.16 fixed-point value as the file
 * stores it (value / 65536), the translation a 32-bit integer part and a 16-bit fraction. Terms
 * the file leaves out hold the identity's values (sx = sy = 65536, the rest 0). A point inside
 * a group goes through its object's matrix, then the group's, then those of the groups around
 * it. The terms hold the whole transformation; `angle` only names the rotation the file states,
 * and a host draws by the terms (the files store a rotation by a as sx = sy = s cos a,
 * kx = s sin a, ky = -s sin a, which the formula turns clockwise by a). */
typedef struct VwMatrix {
  uint32_t flags; /* VwMatrixFlag: the terms the file gave */
  int32_t angle;  /* the rotation the file states, degrees in 16.16; the terms already hold it */
  int32_t sx;
  int32_t ky;
  int32_t kx;
  int32_t sy;
  int32_t tx_integer;
  uint32_t tx_fraction; /* tx = tx_integer + tx_fraction / 65536 */
  int32_t ty_integer;
  uint32_t ty_fraction;
  int32_t px;
  int32_t py;
} VwMatrix;

/* Bits of VwMatrix.flags, as the file's characterization flags name them. */
enum VwMatrixFlag {
  VW_MATRIX_TAPER = 0x01,     /* px, py */
  VW_MATRIX_TRANSLATE = 0x02, /* tx, ty */
  VW_MATRIX_SKEW = 0x04,      /* kx, ky */
  VW_MATRIX_SCALE = 0x08,     /* sx, sy */
  VW_MATRIX_ROTATE = 0x10     /* angle, sx, sy, kx, ky */
};
#define VW_FIXED_ONE 65536

/* VW_ITEM_FIGURE_BEGIN: how the figure that follows is drawn, 8 bytes. */
typedef struct VwFigure {
  uint32_t rendition;   /* VwRendition bits */
  uint32_t record_type; /* the WPG 2 record it comes from: 21 to 26 */
} VwFigure;

enum VwRendition {
  VW_RENDER_FRAME = 0x01,  /* outlined with the pen in force */
  VW_RENDER_FILL = 0x02,   /* filled with the brush in force; an open sub-path fills as if closed
                              by a straight line */
  VW_RENDER_WINDING = 0x04 /* filled by the non-zero winding rule; otherwise even-odd */
};

/* VW_ITEM_SUBPATH_BEGIN: a sub-path of points, 12 bytes; `count` points follow. */
typedef struct VwSubpath {
  uint32_t kind;  /* VwSubpathKind */
  uint32_t count; /* points that follow */
  uint32_t flags; /* VwSubpathFlag */
} VwSubpath;

enum VwSubpathKind {
  VW_SUBPATH_LINES = 1,  /* straight lines from point to point */
  VW_SUBPATH_BEZIER = 2, /* cubic Bezier segments: the first point, then two control points and
                            an end point per segment (a count of 3k + 1); a closed one holds
                            its closing segment */
  /* the control points of a uniform cubic B-spline. Open: the curve starts at the first point
   * and ends at the last (as if each were given three times); closed: the periodic spline over
   * all the points. With fewer than three points it is drawn as straight lines. */
  VW_SUBPATH_BSPLINE = 3
};

enum VwSubpathFlag {
  VW_SUBPATH_CLOSED = 0x01,   /* the outline is closed: a closing line back to the first point
                                 (lines), or as the kind says */
  VW_SUBPATH_CLOCKWISE = 0x02 /* the file's direction flag; it does not change the shape */
};

/* VW_ITEM_ROUND_RECT: a rectangle with rounded corners, 28 bytes. Radii of 0 or below give
 * square corners. */
typedef struct VwRoundRect {
  int32_t left;
  int32_t bottom;
  int32_t right;
  int32_t top;
  int32_t radius_x;
  int32_t radius_y;
  uint32_t flags; /* VW_SUBPATH_CLOCKWISE */
} VwRoundRect;

/* VW_ITEM_ELLIPTIC_ARC: an arc of the ellipse about (centre_x, centre_y) with the two radii,
 * 40 bytes. It runs counterclockwise from where the ray from the centre through the centre plus
 * (start_x, start_y) meets the ellipse to where the ray through the centre plus (end_x, end_y)
 * does; with equal offsets it is the whole ellipse (closure VW_ARC_FULL). */
typedef struct VwEllipticArc {
  int32_t centre_x;
  int32_t centre_y;
  int32_t radius_x;
  int32_t radius_y;
  int32_t start_x;
  int32_t start_y;
  int32_t end_x;
  int32_t end_y;
  uint32_t closure; /* VwArcClosure */
  uint32_t flags;   /* VW_SUBPATH_CLOCKWISE */
} VwEllipticArc;

enum VwArcClosure {
  VW_ARC_OPEN = 0,  /* an open arc; a filled figure fills it as if closed by its chord */
  VW_ARC_CHORD = 1, /* closed by the line between its ends */
  VW_ARC_WEDGE = 2, /* closed by the lines from its ends to the centre */
  VW_ARC_FULL = 3   /* the whole ellipse */
};

/* VW_ITEM_GROUP_BEGIN: a group, 20 bytes. */
typedef struct VwGroup {
  int32_t left; /* the group's extent as the file gives it, before its matrix */
  int32_t bottom;
  int32_t right;
  int32_t top;
  uint32_t record_type; /* 32 a group; 31 the drawing of a chart; 59 the objects of an envelope */
} VwGroup;

/* VW_ITEM_NOT_DRAWN: what the filter did not draw, or drew simplified, 12 bytes. */
typedef struct VwNotDrawn {
  uint32_t reason;      /* VwNotDrawnReason */
  uint32_t record_type; /* the WPG 2 record type it comes from */
  uint32_t detail;      /* as the reason says */
} VwNotDrawn;

enum VwNotDrawnReason {
  VW_NOT_DRAWN_TEXT = 1,       /* a text record, passed over (not sent: the module reads text) */
  VW_NOT_DRAWN_FORMAT = 2,     /* an object capsule image in a format the filter does not
                                  read; detail: the format code */
  VW_DRAWN_UNDISTORTED = 3,    /* an envelope: what it holds follows, without its distortion */
  VW_DRAWN_TEXTURE_COLOUR = 4, /* a texture is drawn as its dominant colour (the brush or pen
                                  detail holds it); detail: the texture index */
  VW_NOT_DRAWN_TOO_DEEP = 5,   /* records nested deeper than VW_WPG2_MAX_DEPTH, passed over;
                                  detail: the limit */
  VW_NOT_DRAWN_NO_BITMAP = 6,  /* a bitmap record without bitmap data, or too short for its
                                  placement */
  VW_NOT_DRAWN_TRANSFER = 7,   /* a colour transfer, not applied */
  VW_DRAWN_SOLID_PEN = 8       /* a pen pattern is drawn solid in the pen's colour; detail:
                                  the pattern number */
};

/* Groups, compound polygons, capsules and extension records nest at most this deep; what lies
 * deeper is passed over with VW_NOT_DRAWN_TOO_DEEP. */
enum { VW_WPG2_MAX_DEPTH = 16 };

/* VW_ATTR_PEN_DETAIL: the pen in force, 36 bytes, sent with VW_ATTR_PEN (whose style, widths and
 * colour give as much of it as a WPG 1 host draws). */
typedef struct VwPenDetail {
  VwColourRgbt fore;
  VwColourRgbt back; /* the colour between the dots of a pen pattern */
  int32_t width;     /* drawing units; 0 is the thinnest line the device draws */
  int32_t height;
  uint32_t initial_cap;  /* VwLineCap of the path's start */
  uint32_t terminal_cap; /* VwLineCap of its end */
  uint32_t join;         /* VwLineJoin */
  uint32_t style;        /* 0 solid; otherwise the dash array of that number (VW_ATTR_DASHES) */
  uint32_t pattern;      /* 0 solid; otherwise a pen pattern, drawn solid */
} VwPenDetail;

/* Line caps and joins. The file's user-defined caps and joins (10 and up) and numbers it does
 * not define are sent as VW_CAP_FLAT and VW_JOIN_NONE. */
enum VwLineCap { VW_CAP_FLAT = 0, VW_CAP_ROUND = 1, VW_CAP_SQUARE = 2 };
enum VwLineJoin {
  VW_JOIN_NONE = 0, /* the segments end unjoined; hosts draw it as a bevel */
  VW_JOIN_BEVEL = 1,
  VW_JOIN_MITER = 2,
  VW_JOIN_ROUND = 3
};

/* VW_ATTR_DASHES: the dash array of pen style `style`, 12 bytes and 4 per length. The lengths
 * alternate drawn and skipped, the first drawn; a length is lengths[i] / units_per_inch inches:
 * 1200 per inch for the built-in styles 1 to 15, the drawing's units_x for a style the file
 * defines. Sent by a Pen Style record that names a built-in style, and by every Pen Style
 * Definition; the array of a style is the last one sent for its number. */
enum { VW_DASH_MAX = 32 };
typedef struct VwDashes {
  uint32_t style;
  uint32_t units_per_inch;
  uint32_t count; /* lengths that follow, even, at most VW_DASH_MAX */
  uint32_t lengths[VW_DASH_MAX];
} VwDashes;

/* VW_ATTR_BRUSH_DETAIL: the brush in force, 56 bytes, sent with VW_ATTR_BRUSH (solid in the
 * fore colour, as a WPG 1 host draws it). */
typedef struct VwBrushDetail {
  VwColourRgbt fore; /* the solid colour and a pattern's dots; a gradient's first colour */
  VwColourRgbt back; /* the colour between a pattern's dots */
  uint32_t kind;     /* VwBrushKind */
  uint32_t pattern;  /* VW_BRUSH_KIND_PATTERN: the pattern number */
  uint32_t texture;  /* VW_BRUSH_KIND_TEXTURE: the texture index */
  VwColourRgbt texture_colour; /* VW_BRUSH_KIND_TEXTURE: its dominant colour, drawn instead */
  /* VW_BRUSH_KIND_PATTERN: the pattern's 16 x 16 cell, tiled from the drawing's origin: rows
   * from the top, bit 15 of a row its leftmost pixel, 1 drawn in the fore colour and 0 in the
   * back colour. */
  uint16_t cell[16];
} VwBrushDetail;

enum VwBrushKind {
  VW_BRUSH_KIND_SOLID = 0,
  VW_BRUSH_KIND_PATTERN = 1,  /* the cell holds the pattern */
  VW_BRUSH_KIND_GRADIENT = 2, /* VW_ATTR_GRADIENT_GEOMETRY and VW_ATTR_GRADIENT_COLOURS */
  VW_BRUSH_KIND_TEXTURE = 3
};

/* VW_ATTR_GRADIENT_GEOMETRY: where a gradient lies, 32 bytes (a Brush Gradient record). */
typedef struct VwGradientGeometry {
  int32_t angle;        /* degrees in 16.16, counterclockwise from bands running across (colour
                           changing from top to bottom) */
  uint32_t reference_x; /* the gradient's centre, from the lower left corner of the extent, in
                           65535ths of its width */
  uint32_t reference_y; /* the same, in 65535ths of its height */
  uint32_t flags;       /* VwGradientFlag */
  int32_t extent_left;  /* VW_GRADIENT_ANCHORED: the extent; otherwise each object's own */
  int32_t extent_bottom;
  int32_t extent_right;
  int32_t extent_top;
} VwGradientGeometry;

enum VwGradientFlag {
  VW_GRADIENT_SMOOTH = 0x01,  /* as many bands as the device shows; the positions are each
                                 colour's share of the extent. Otherwise the positions count the
                                 bands between two colours. */
  VW_GRADIENT_ANCHORED = 0x02 /* the extent fields hold the gradient's extent */
};

/* VW_ATTR_GRADIENT_COLOURS: a gradient's kind and colours, 520 bytes (a Brush Fore Color record
 * of a gradient). colours[0] is the inner colour, at the reference point; colours[count - 1] the
 * outer one; positions[i] weighs the stretch from colours[i] to colours[i + 1] (count - 1 of
 * them). Counts beyond VW_GRADIENT_COLOURS_MAX are cut there. */
enum { VW_GRADIENT_COLOURS_MAX = 64 };
typedef struct VwGradientColours {
  uint32_t kind;  /* VwGradientKind2 */
  uint32_t count; /* 1 to VW_GRADIENT_COLOURS_MAX */
  VwColourRgbt colours[VW_GRADIENT_COLOURS_MAX];
  uint32_t positions[VW_GRADIENT_COLOURS_MAX];
} VwGradientColours;

enum VwGradientKind2 {
  VW_GRADIENT2_LINEAR = 1,
  VW_GRADIENT2_POLYGONAL = 2,
  VW_GRADIENT2_CONCENTRIC_CIRCLES = 3,
  VW_GRADIENT2_CONVERGENT_CIRCLES = 4,
  VW_GRADIENT2_CONCENTRIC_ELLIPSES = 5,
  VW_GRADIENT2_CONVERGENT_ELLIPSES = 6,
  VW_GRADIENT2_CONCENTRIC_SQUARES = 7,
  VW_GRADIENT2_CONVERGENT_SQUARES = 8,
  VW_GRADIENT2_CONCENTRIC_RECTANGLES = 9,
  VW_GRADIENT2_CONVERGENT_RECTANGLES = 10
};

/* ------------------------------------------------------------------------------------------
 * Text (VW_ITEM_TEXT_OBJECT_BEGIN and the items and attributes that follow it in vs_so.h).
 * ------------------------------------------------------------------------------------------ */

/* How lines are set between their edges, and where a text line's reference point lies along it
 * (left, centre or right). */
enum VwTextJustification {
  VW_JUSTIFY_LEFT = 0,
  VW_JUSTIFY_FULL = 1, /* stretched to both edges, but for a paragraph's last line */
  VW_JUSTIFY_CENTRE = 2,
  VW_JUSTIFY_RIGHT = 3,
  VW_JUSTIFY_FULL_ALL_LINES = 4 /* stretched to both edges, the last line too */
};

/* Which height of the letters a text line's reference point, or a text path, lies at. */
enum VwTextVertical {
  VW_TEXT_TOP = 0,      /* the top of the tallest letters */
  VW_TEXT_CAP = 1,      /* the top of the capitals */
  VW_TEXT_X_LINE = 2,   /* the top of the lower-case letters */
  VW_TEXT_BASELINE = 3, /* the line the letters stand on */
  VW_TEXT_BOTTOM = 4    /* the bottom of the descenders */
};

/* VW_ITEM_TEXT_OBJECT_BEGIN: where a text object's text goes, 44 bytes, in drawing units before
 * the object's matrix. A text line is one line whose reference point (x, y) lies at `horizontal`
 * along it and at height `vertical`, its baseline turned `baseline_angle` counterclockwise; its
 * line breaks start new lines below, aligned the same. A text block flows its text from the top
 * of its box down, each line set between the box's left and right by the justification in force,
 * with a leading of 1/16 of the tallest size of the line above between lines. */
typedef struct VwTextObject {
  uint32_t record_type; /* VwTextObjectKind */
  uint32_t flags;       /* VwTextObjectFlag */
  int32_t x;            /* a text line's reference point */
  int32_t y;
  int32_t left; /* a text block's box */
  int32_t bottom;
  int32_t right;
  int32_t top;
  uint32_t horizontal;    /* a text line: VW_JUSTIFY_LEFT, VW_JUSTIFY_CENTRE or VW_JUSTIFY_RIGHT */
  uint32_t vertical;      /* a text line: VwTextVertical */
  int32_t baseline_angle; /* a text line: degrees in 16.16 */
} VwTextObject;

/* The record a text object comes from. */
enum VwTextObjectKind { VW_TEXT_OBJECT_LINE = 28, VW_TEXT_OBJECT_BLOCK = 29 };

enum VwTextObjectFlag {
  VW_TEXT_MIRROR_ALONG = 0x01, /* mirrored about the text's centre along the baseline: the text
                                  reads from right to left, each letter turned over */
  VW_TEXT_MIRROR_OVER = 0x02,  /* mirrored over the baseline: upside down */
  VW_TEXT_IN_PATH = 0x04       /* the container of a text path: the text follows the path */
};

/* VW_ITEM_TEXT_PATH_BEGIN: how a text follows its path, 16 bytes. The letters stand on the path
 * at their height `vertical`, one after another along it in its direction, each turned to the
 * path where it stands. `position` is the point of the path, in 65536ths of its length from its
 * start, about which the text is justified (left: the text starts there; centre: its middle is
 * there; right: it ends there); full justification spreads the text over the whole path, from
 * `position` on for a closed path. */
typedef struct VwTextPath {
  uint32_t flags;         /* VwTextPathFlag */
  uint32_t vertical;      /* VwTextVertical */
  uint32_t justification; /* VW_JUSTIFY_LEFT, _CENTRE, _RIGHT or _FULL */
  uint32_t position;      /* 0 to 65535 */
} VwTextPath;

enum VwTextPathFlag {
  VW_TEXT_PATH_MIRROR_ALONG = 0x01, /* the text mirrored along the path about its centre */
  VW_TEXT_PATH_MIRROR_OVER = 0x02,  /* the text mirrored over the path, to its other side */
  VW_TEXT_PATH_WRAP = 0x04,         /* text longer than the path goes on round it past its ends;
                                       otherwise it goes on straight, the way the path last went */
  VW_TEXT_PATH_DISPLAY = 0x08       /* the path is drawn too */
};

/* VW_ITEM_TEXT_LINE_END: the kind of a line break. */
enum VwTextLineEnd {
  VW_LINE_END_SOFT = 1, /* the line wraps: the paragraph goes on on the next line */
  VW_LINE_END_HARD = 2  /* the paragraph ends */
};

/* VW_ITEM_TEXT_TAB: a tab, 24 bytes. The text after it goes to `position` (1200ths of an inch
 * from the left edge of the text's region: a text block's left, a text line's start) and is set
 * there as the type says, up to the next tab, line break or VW_ITEM_TEXT_ALIGN_END. */
typedef struct VwTextTab {
  uint32_t type;             /* VwTabType; another value is set as a left-aligned tab */
  uint32_t flags;            /* the low three bits of the file's tab code, as it gives them */
  int32_t position;          /* 1200ths of an inch */
  uint32_t align_character;  /* a decimal tab: the WordPerfect 6 word it aligns on */
  uint32_t leader_character; /* the WordPerfect 6 word of its dot leader */
  uint32_t leader_spacing;   /* spaces between the leader's characters */
} VwTextTab;

enum VwTabType {
  VW_TAB_BACK = 0x00,               /* back to the position, left of the line's start */
  VW_TAB_LEFT = 0x10,               /* the text starts at the position */
  VW_TAB_LEFT_INDENT = 0x30,        /* the following lines of the paragraph start there too */
  VW_TAB_LEFT_RIGHT_INDENT = 0x38,  /* they start there, and end as far from the right edge */
  VW_TAB_CENTRE_ON_REGION = 0x40,   /* the text centred between the region's edges */
  VW_TAB_CENTRE_ON_POSITION = 0x48, /* the text centred on where the line stands */
  VW_TAB_CENTRE = 0x50,             /* the text centred on the position */
  VW_TAB_FLUSH_RIGHT = 0x80,        /* the text ends at the region's right edge */
  VW_TAB_RIGHT = 0x90,              /* the text ends at the position */
  VW_TAB_DECIMAL = 0xD0             /* the text's alignment character at the position */
};

/* VW_ITEM_TEXT_ADVANCE: the text moves, 12 bytes. */
typedef struct VwTextAdvance {
  uint32_t axis;     /* 0 along the line, to the right; 1 across it, downwards */
  uint32_t relative; /* 1: by `amount` from where the text stands; 0: to `amount` from the text
                        region's left edge (axis 0) or its first baseline (axis 1) */
  int32_t amount;    /* 1200ths of an inch */
} VwTextAdvance;

/* VW_ATTR_TYPEFACE: a typeface by its name, 140 bytes. The name is WordPerfect 6 words (the set
 * in the high byte, as VW_CHARSET_WP6 says), cut after VW_TYPEFACE_NAME_MAX; words past
 * name_length are 0. Weight and slant are those the file names for the face. */
enum { VW_TYPEFACE_NAME_MAX = 64 };
typedef struct VwTypeface {
  uint32_t weight;      /* 100 thin to 900 black: 400 regular, 700 bold */
  uint32_t slant;       /* VwTypefaceSlant */
  uint32_t name_length; /* words of the name, at most VW_TYPEFACE_NAME_MAX */
  uint16_t name[VW_TYPEFACE_NAME_MAX];
} VwTypeface;

enum VwTypefaceSlant { VW_SLANT_UPRIGHT = 0, VW_SLANT_ITALIC = 1, VW_SLANT_OBLIQUE = 2 };

/* VW_ATTR_TEXT_SIZE: the size of the letters, 8 bytes, in 3600ths of an inch: `height` the size of
 * the face, `width` what its letters are stretched to across (the height again for letters of
 * their own shape). */
typedef struct VwTextSize {
  int32_t width;
  int32_t height;
} VwTextSize;

VS_STATIC_ASSERT(sizeof(VwDrawingFrame) == 44, "drawing frame is 44 bytes");
VS_STATIC_ASSERT(offsetof(VwDrawingFrame, viewport_left) == 16, "viewport at 16");
VS_STATIC_ASSERT(offsetof(VwDrawingFrame, units_x) == 32, "units at 32");
VS_STATIC_ASSERT(sizeof(VwMatrix) == 48, "matrix is 48 bytes");
VS_STATIC_ASSERT(offsetof(VwMatrix, sx) == 8, "sx at 8");
VS_STATIC_ASSERT(offsetof(VwMatrix, tx_integer) == 24, "translation at 24");
VS_STATIC_ASSERT(offsetof(VwMatrix, px) == 40, "perspective at 40");
VS_STATIC_ASSERT(sizeof(VwFigure) == 8, "figure is 8 bytes");
VS_STATIC_ASSERT(sizeof(VwSubpath) == 12, "sub-path is 12 bytes");
VS_STATIC_ASSERT(sizeof(VwRoundRect) == 28, "rounded rectangle is 28 bytes");
VS_STATIC_ASSERT(sizeof(VwEllipticArc) == 40, "elliptic arc is 40 bytes");
VS_STATIC_ASSERT(offsetof(VwEllipticArc, closure) == 32, "closure at 32");
VS_STATIC_ASSERT(sizeof(VwGroup) == 20, "group is 20 bytes");
VS_STATIC_ASSERT(sizeof(VwNotDrawn) == 12, "not-drawn item is 12 bytes");
VS_STATIC_ASSERT(sizeof(VwPenDetail) == 36, "pen detail is 36 bytes");
VS_STATIC_ASSERT(offsetof(VwPenDetail, initial_cap) == 16, "caps at 16");
VS_STATIC_ASSERT(offsetof(VwPenDetail, style) == 28, "pen style at 28");
VS_STATIC_ASSERT(sizeof(VwDashes) == 12 + 4 * VW_DASH_MAX, "dashes are 140 bytes at most");
VS_STATIC_ASSERT(offsetof(VwDashes, lengths) == 12, "lengths at 12");
VS_STATIC_ASSERT(sizeof(VwBrushDetail) == 56, "brush detail is 56 bytes");
VS_STATIC_ASSERT(offsetof(VwBrushDetail, cell) == 24, "the cell at 24");
VS_STATIC_ASSERT(sizeof(VwGradientGeometry) == 32, "gradient geometry is 32 bytes");
VS_STATIC_ASSERT(sizeof(VwGradientColours) == 8 + 8 * VW_GRADIENT_COLOURS_MAX,
                 "gradient colours are 520 bytes");
VS_STATIC_ASSERT(offsetof(VwGradientColours, positions) == 8 + 4 * VW_GRADIENT_COLOURS_MAX,
                 "positions follow the colours");

VS_STATIC_ASSERT(sizeof(VwTextObject) == 44, "text object is 44 bytes");
VS_STATIC_ASSERT(offsetof(VwTextObject, left) == 16, "the box at 16");
VS_STATIC_ASSERT(offsetof(VwTextObject, horizontal) == 32, "alignment at 32");
VS_STATIC_ASSERT(sizeof(VwTextPath) == 16, "text path is 16 bytes");
VS_STATIC_ASSERT(sizeof(VwTextTab) == 24, "tab is 24 bytes");
VS_STATIC_ASSERT(offsetof(VwTextTab, position) == 8, "tab position at 8");
VS_STATIC_ASSERT(sizeof(VwTextAdvance) == 12, "advance is 12 bytes");
VS_STATIC_ASSERT(sizeof(VwTypeface) == 12 + 2 * VW_TYPEFACE_NAME_MAX, "typeface is 140 bytes");
VS_STATIC_ASSERT(offsetof(VwTypeface, name) == 12, "the name at 12");
VS_STATIC_ASSERT(sizeof(VwTextSize) == 8, "text size is 8 bytes");

VS_EXTERN_C_END

#endif
