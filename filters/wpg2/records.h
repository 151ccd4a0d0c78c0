// The drawing record loop's view of a record and its handlers. The loop frames each record
// (class, type, extension count, length), calls the handler of its type, and then puts the
// reader where the record's body ends, whatever the handler read. A record with extension
// records opens a level (Wpg2Level) that the next records fill; the handler says what kind.
#ifndef WPG2_RECORDS_H
#define WPG2_RECORDS_H

#include <cstdint>

#include "wpg2_proc.h"

// A record header as the file frames it.
struct Wpg2Header {
  uint8_t record_class;
  uint8_t type;
  uint32_t extensions;  // records that belong to this one, each counted once with its own
  uint32_t length;      // bytes of the body
  uint32_t start;       // input position of the class byte
  uint32_t body_start;  // input position of the body
};

// State of one record's handling; it does not survive the record.
struct Wpg2Call {
  WpgFile* file;
  Wpg2Proc* proc;
  Wpg2Header record;
  bool object = false;           // an object: the loop asks the host whether to go on after it
  bool extensions_done = false;  // the handler has read the record's extensions itself
  Wpg2LevelKind level = Wpg2LevelKind::kPlain;  // what the record's extensions are to it
  uint8_t group_items = 0;  // the handler sent a group or figure begin item that the level ends
  uint16_t detail = 0;      // Wpg2Level::detail of the level
  uint32_t level_end = 0;   // Wpg2Level::end of an inline level
};

using Wpg2Handler = void (*)(Wpg2Call& call);

// --- framing (framing.cpp) ---
// Reads a count field (1, 3 or 5 bytes), as extension counts and lengths are coded.
uint32_t Wpg2ReadCount(WpgFile* file, Wpg2Proc* proc);
// Reads a record header at the reader's position.
Wpg2Header Wpg2ReadHeader(WpgFile* file, Wpg2Proc* proc);
// Passes over `records` logical records (each with its own extensions) without reading their
// bodies; stops at the end of the input. Returns whether a record of type `wanted` was among
// them (0: none is looked for).
bool Wpg2SkipRecords(WpgFile* file, Wpg2Proc* proc, uint64_t records, uint8_t wanted = 0);

// --- fields (fields.cpp) ---
// A position or size: 16-bit, or 32-bit 16.16 rounded to whole units, as Start WPG says.
int32_t Wpg2ReadPosition(Wpg2Call& call);
// A 32-bit 16.16 value as stored.
int32_t Wpg2ReadFixed(Wpg2Call& call);
// A 16.16 value rounded to the nearest whole unit; the fraction of positions serves rounding
// only.
int32_t Wpg2RoundFixed(int32_t v);
// Four bytes red, green, blue, transparency.
VwColourRgbt Wpg2ReadColour(Wpg2Call& call);
// Four words red, green, blue, transparency, as their high bytes.
VwColourRgbt Wpg2ReadDpColour(Wpg2Call& call);
// Bytes of the body still unread.
uint32_t Wpg2BodyLeft(const Wpg2Call& call);
// A rectangle of four positions, lower left then upper right, as groups, capsules and bitmaps
// give their extent; the record type is the call's.
VwGroup Wpg2ReadExtent(Wpg2Call& call);
// Whether the fields read so far ran past the record's body (or the input): a record too short
// for its fields.
bool Wpg2Overran(const Wpg2Call& call);

// A stretch of the input that ends at `end`, or where the input ends, read field by field: a
// field that would reach past the end reads as 0 and leaves the reader at the end, so that a
// reader of a function inside a record never takes bytes of what follows it.
struct Wpg2Span {
  WpgFile* file;
  Wpg2Proc* proc;
  uint32_t end;

  uint32_t Left() const;
  uint8_t Byte();
  uint16_t Word();
  int16_t SignedWord() { return static_cast<int16_t>(Word()); }
  uint32_t Dword();
  void Skip(uint32_t n);  // at most to the end
  // The first `n` bytes from here (fewer where the stretch ends first) as a stretch of its own.
  Wpg2Span Take(uint32_t n) const;
};

// What an object record's characterization flags and their optional fields say.
struct Wpg2Object {
  uint16_t flags;
  bool has_matrix;
  VwMatrix matrix;
};
enum Wpg2CharacterizationFlag : uint16_t {
  kWpg2Taper = 0x0001,
  kWpg2Translate = 0x0002,
  kWpg2Skew = 0x0004,
  kWpg2Scale = 0x0008,
  kWpg2Rotate = 0x0010,
  kWpg2ObjectId = 0x0020,
  kWpg2EditLock = 0x0080,
  kWpg2LocalState = 0x0400,
  kWpg2Clockwise = 0x0800,
  kWpg2Winding = 0x1000,
  kWpg2Fill = 0x2000,
  kWpg2Close = 0x4000,
  kWpg2Frame = 0x8000,
};
// Reads the flags and their optional fields in their order.
Wpg2Object Wpg2ReadObject(Wpg2Call& call);
// Sends the object's matrix, when it has one, as VW_ATTR_OBJECT_MATRIX.
void Wpg2SendMatrix(Wpg2Proc* proc, const Wpg2Object& object);

// --- the drawing (drawing.cpp, section.cpp) ---
int32_t Wpg2DrawingSection(WpgFile* file, Wpg2Proc* proc);

// --- attributes (attributes.cpp, patterns.cpp) ---
void Wpg2PenColour(Wpg2Call& call);           // 37 to 40
void Wpg2PenStyle(Wpg2Call& call);            // 41
void Wpg2PenPattern(Wpg2Call& call);          // 42
void Wpg2PenSize(Wpg2Call& call);             // 43, 44
void Wpg2LineCap(Wpg2Call& call);             // 45
void Wpg2LineJoin(Wpg2Call& call);            // 46
void Wpg2PenStyleDefinition(Wpg2Call& call);  // 8
void Wpg2PenTexture(Wpg2Call& call);          // 63
void Wpg2BrushGradient(Wpg2Call& call);       // 47, 48
void Wpg2BrushForeColour(Wpg2Call& call);     // 49, 50
void Wpg2BrushBackColour(Wpg2Call& call);     // 51, 52
void Wpg2BrushPattern(Wpg2Call& call);        // 53
void Wpg2BrushTexture(Wpg2Call& call);        // 61
void Wpg2TextureDefinition(Wpg2Call& call);   // 60
void Wpg2PatternDefinition(Wpg2Call& call);   // 9
void Wpg2PatternBitmap(Wpg2Call& call);       // 14 inside a pattern definition
// Makes the brush one of `kind`; the fields of the other kinds are cleared, so that the brush
// detail holds only what its kind uses.
void Wpg2SetBrushKind(VwBrushDetail& brush, uint32_t kind);
// The defaults in force when a drawing starts.
void Wpg2ResetAttributes(Wpg2Proc* proc);
// Sends VW_ATTR_PEN and VW_ATTR_PEN_DETAIL, VW_ATTR_BRUSH and VW_ATTR_BRUSH_DETAIL.
void Wpg2ReportPen(Wpg2Proc* proc);
void Wpg2ReportBrush(Wpg2Proc* proc);
// The colour a brush shows where one colour is drawn: its fore colour, or a texture's dominant
// colour.
uint32_t Wpg2BrushColour(const VwBrushDetail& brush);
// The built-in 16 x 16 cell of pattern `number` (numbers from 32 on: solid).
const uint16_t* Wpg2BuiltInPattern(uint32_t number);

// --- shapes (shapes.cpp) ---
void Wpg2Polyline(Wpg2Call& call);    // 21
void Wpg2Polyspline(Wpg2Call& call);  // 22
void Wpg2Polycurve(Wpg2Call& call);   // 23
void Wpg2Rectangle(Wpg2Call& call);   // 24
void Wpg2Arc(Wpg2Call& call);         // 25

// --- groups (groups.cpp) ---
void Wpg2Group(Wpg2Call& call);            // 32
void Wpg2CompoundPolygon(Wpg2Call& call);  // 26
void Wpg2Chart(Wpg2Call& call);            // 31
void Wpg2Envelope(Wpg2Call& call);         // 59
void Wpg2ColourTransfer(Wpg2Call& call);   // 11
// Closes a level that ends: its group or figure end item, and the attributes a group of local
// state restores.
void Wpg2CloseLevel(Wpg2Proc* proc, const Wpg2Level& level, uint32_t depth);

// --- text (text_objects.cpp, text_data.cpp, typeface.cpp) ---
void Wpg2TextLine(Wpg2Call& call);      // 28
void Wpg2TextBlock(Wpg2Call& call);     // 29
void Wpg2TextPath(Wpg2Call& call);      // 30
void Wpg2TextData(Wpg2Call& call);      // 15
void Wpg2FontSettings(Wpg2Call& call);  // 34
// Whether the records being read are the runs of a text object.
bool Wpg2InText(const Wpg2Proc* proc);
// Whether the shapes being read are sub-paths of a figure or a path around them rather than
// figures of their own: inside a compound polygon or a text path.
bool Wpg2ShapesAreSubpaths(const Wpg2Proc* proc);
// The text object or text path being read (the innermost level) restores the pen and brush it
// started with when it ends: a record inside it has changed them.
void Wpg2RestoreRenditionAtEnd(Wpg2Proc* proc);
// Sends a text size in 3600ths of an inch: where one of the two is 0 the other stands for both;
// with both 0 nothing is sent.
void Wpg2SendTextSize(Wpg2Proc* proc, int32_t width, int32_t height);
// A typeface description, as Font Settings records and font changes give it: the fixed part of
// the descriptor (passed over), the bytes of the four strings, and the strings (the typeface's
// name, its attributes, an extension and a group, each null-terminated WordPerfect words).
VwTypeface Wpg2ReadTypeface(Wpg2Span& in);

// --- bitmaps and capsules (bitmap_records.cpp, capsules.cpp) ---
void Wpg2BitmapRecord(Wpg2Call& call);   // 27
void Wpg2ObjectCapsule(Wpg2Call& call);  // 33
void Wpg2ObjectImage(Wpg2Call& call);    // 18

#endif
