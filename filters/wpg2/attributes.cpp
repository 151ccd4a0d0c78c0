// Pen and brush attributes: colours with transparency, pen styles with the built-in dash
// tables and pen style definitions, pen sizes, line caps and joins, brush gradients, textures.
// The pen and the brush live in the resume data; every record that changes one reports it
// whole. A gradient's geometry and colours go to the host as each record gives them.
#include <algorithm>
#include <array>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"

namespace {

constexpr VwColourRgbt kBlack = 0x000000;
constexpr VwColourRgbt kWhite = 0xFFFFFF;
constexpr uint32_t kBuiltInDashUnits = 1200;
constexpr uint32_t kBuiltInStyles = 16;

// The built-in pen styles 1 to 15: drawn and skipped lengths in 1200ths of an inch. The unit is
// not stated; the pictures of the styles are screen pictures at 96 pixels per inch (as are the
// pattern swatches beside them, a pixel per dot), in which the long styles take 12.5 to 13.6
// units a pixel; and a pen as wide as style 3's dashes then draws square dots, as the clip
// art that uses it is drawn. Style 9's third length is the dot of 18 its picture shows
// (long dash, dot, dot), not the 138 of the written table. Style 0 is solid.
struct BuiltInDashes {
  uint8_t count;
  uint16_t lengths[8];
};
constexpr BuiltInDashes kBuiltInDashes[kBuiltInStyles] = {
    {0, {}},
    {2, {218, 73}},
    {2, {145, 73}},
    {2, {73, 73}},
    {2, {36, 36}},
    {2, {18, 18}},
    {2, {18, 55}},
    {6, {18, 55, 18, 55, 18, 127}},
    {4, {164, 55, 18, 55}},
    {6, {145, 36, 18, 36, 18, 36}},
    {6, {91, 55, 91, 55, 18, 55}},
    {8, {91, 36, 91, 36, 18, 36, 18, 36}},
    {4, {182, 73, 73, 73}},
    {6, {182, 36, 55, 36, 55, 36}},
    {6, {255, 73, 255, 73, 73, 73}},
    {8, {273, 36, 273, 36, 55, 36, 55, 36}},
};

// Caps and joins the file numbers; user-defined ones (10 and up) and numbers not defined are
// drawn as the default flat cap and as no join, as rendering applications are told to.
uint32_t CapOf(uint8_t v) {
  return v <= VW_CAP_SQUARE ? v : uint32_t{VW_CAP_FLAT};
}
uint32_t JoinOf(uint8_t v) {
  return v <= VW_JOIN_ROUND ? v : uint32_t{VW_JOIN_NONE};
}

bool IsDp(uint8_t type) {
  using namespace wpg2_record;
  return type == kDpPenForeColour || type == kDpPenBackColour || type == kDpPenSize ||
         type == kDpBrushGradient || type == kDpBrushForeColour || type == kDpBrushBackColour;
}

VwColourRgbt ReadAnyColour(Wpg2Call& call) {
  return IsDp(call.record.type) ? Wpg2ReadDpColour(call) : Wpg2ReadColour(call);
}

void SendBuiltInDashes(Wpg2Proc* proc, uint32_t style) {
  VwDashes& d = proc->dashes;
  const BuiltInDashes& b = kBuiltInDashes[style];
  d.style = style;
  d.units_per_inch = kBuiltInDashUnits;
  d.count = b.count;
  std::copy(b.lengths, b.lengths + b.count, d.lengths);
  Wpg2SendAttr(proc, VW_ATTR_DASHES, 12 + 4 * d.count, &d);
}

// The texture colour of a texture index: its dominant colour, or the brush's fore colour for
// an index no Texture Definition named.
VwColourRgbt TextureColour(const Wpg2Proc* proc, uint16_t index, VwColourRgbt otherwise) {
  for (const Wpg2TextureColour& t : proc->resume.textures) {
    if (t.used != 0 && t.index == index) return t.colour;
  }
  return otherwise;
}

}  // namespace

void Wpg2SetBrushKind(VwBrushDetail& brush, uint32_t kind) {
  brush.kind = kind;
  if (kind != VW_BRUSH_KIND_TEXTURE) {
    brush.texture = 0;
    brush.texture_colour = 0;
  }
  if (kind != VW_BRUSH_KIND_PATTERN) std::fill(std::begin(brush.cell), std::end(brush.cell), 0);
}

void Wpg2ResetAttributes(Wpg2Proc* proc) {
  VwPenDetail& pen = proc->resume.pen;
  pen = VwPenDetail{};
  pen.fore = kBlack;
  pen.back = kWhite;
  pen.join = VW_JOIN_BEVEL;
  VwBrushDetail& brush = proc->resume.brush;
  brush = VwBrushDetail{};
  brush.fore = kBlack;
  brush.back = kWhite;
}

void Wpg2ReportPen(Wpg2Proc* proc) {
  const VwPenDetail& d = proc->resume.pen;
  const VwPen pen{d.style == 0 ? int32_t{VW_PEN_SOLID} : int32_t{VW_PEN_DASHED}, d.width, d.height,
                  d.fore & VW_COLOUR_MASK};
  Wpg2SendAttrBlock(proc, VW_ATTR_PEN, pen);
  Wpg2SendAttrBlock(proc, VW_ATTR_PEN_DETAIL, d);
}

uint32_t Wpg2BrushColour(const VwBrushDetail& brush) {
  return brush.kind == VW_BRUSH_KIND_TEXTURE ? brush.texture_colour : brush.fore;
}

void Wpg2ReportBrush(Wpg2Proc* proc) {
  const VwBrushDetail& d = proc->resume.brush;
  const VwBrush brush{VW_BRUSH_SOLID, Wpg2BrushColour(d) & VW_COLOUR_MASK, 0};
  Wpg2SendAttrBlock(proc, VW_ATTR_BRUSH, brush);
  Wpg2SendAttrBlock(proc, VW_ATTR_BRUSH_DETAIL, d);
}

void Wpg2PenColour(Wpg2Call& call) {
  using namespace wpg2_record;
  const uint8_t type = call.record.type;
  const VwColourRgbt c = ReadAnyColour(call);
  if (type == kPenForeColour || type == kDpPenForeColour) {
    call.proc->resume.pen.fore = c;
  } else {
    call.proc->resume.pen.back = c;
  }
  Wpg2ReportPen(call.proc);
}

void Wpg2PenStyle(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  const uint16_t style = WpgReadWord(call.file, proc);
  proc->resume.pen.style = style;
  const bool defined = style < kBuiltInStyles && (proc->resume.defined_dashes >> style) & 1;
  if (style != 0 && style < kBuiltInStyles && !defined) SendBuiltInDashes(proc, style);
  Wpg2ReportPen(proc);
}

void Wpg2PenPattern(Wpg2Call& call) {
  const uint16_t pattern = WpgReadWord(call.file, call.proc);
  call.proc->resume.pen.pattern = pattern;
  if (pattern != 0) {
    Wpg2SendNotDrawn(call.proc, VW_DRAWN_SOLID_PEN, call.record.type, pattern);
  }
  Wpg2ReportPen(call.proc);
}

// Pen Size gives its sizes as 16-bit words whatever the drawing's precision (the description
// marks no field of it as doubled); DP Pen Size gives them in 16.16, rounded to whole units.
void Wpg2PenSize(Wpg2Call& call) {
  VwPenDetail& pen = call.proc->resume.pen;
  if (call.record.type == wpg2_record::kDpPenSize) {
    pen.width = Wpg2RoundFixed(Wpg2ReadFixed(call));
    pen.height = Wpg2RoundFixed(Wpg2ReadFixed(call));
  } else {
    pen.width = WpgReadSignedWord(call.file, call.proc);
    pen.height = WpgReadSignedWord(call.file, call.proc);
  }
  Wpg2ReportPen(call.proc);
}

void Wpg2LineCap(Wpg2Call& call) {
  VwPenDetail& pen = call.proc->resume.pen;
  pen.initial_cap = CapOf(WpgReadByte(call.file, call.proc));
  pen.terminal_cap = CapOf(WpgReadByte(call.file, call.proc));
  Wpg2ReportPen(call.proc);
}

void Wpg2LineJoin(Wpg2Call& call) {
  call.proc->resume.pen.join = JoinOf(WpgReadByte(call.file, call.proc));
  Wpg2ReportPen(call.proc);
}

// A definition with more pairs than VW_DASH_MAX holds is cut there; one that claims more than
// its record holds is cut at the record's end.
void Wpg2PenStyleDefinition(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  const uint16_t style = WpgReadWord(call.file, proc);
  const uint32_t pairs = WpgReadWord(call.file, proc);
  const uint32_t bytes_per_length = proc->resume.precision == 0 ? 2 : 4;
  const uint32_t fit = Wpg2BodyLeft(call) / (2 * bytes_per_length);
  const uint32_t count = 2 * std::min({pairs, fit, uint32_t{VW_DASH_MAX / 2}});
  VwDashes& d = proc->dashes;
  d.style = style;
  d.units_per_inch = proc->vector_header.units_x;
  d.count = count;
  for (uint32_t i = 0; i < count; ++i) {
    d.lengths[i] = static_cast<uint32_t>(std::max(0, Wpg2ReadPosition(call)));
  }
  if (style < kBuiltInStyles) proc->resume.defined_dashes |= uint16_t(1u << style);
  Wpg2SendAttr(proc, VW_ATTR_DASHES, 12 + 4 * d.count, &d);
}

void Wpg2PenTexture(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  const uint16_t index = WpgReadWord(call.file, proc);
  proc->resume.pen.fore = TextureColour(proc, index, proc->resume.pen.fore);
  Wpg2SendNotDrawn(proc, VW_DRAWN_TEXTURE_COLOUR, call.record.type, index);
  Wpg2ReportPen(proc);
}

void Wpg2BrushGradient(Wpg2Call& call) {
  WpgFile* file = call.file;
  Wpg2Proc* proc = call.proc;
  VwGradientGeometry g{};
  g.angle = Wpg2ReadFixed(call);
  g.reference_x = WpgReadWord(file, proc);
  g.reference_y = WpgReadWord(file, proc);
  const uint8_t flags = WpgReadByte(file, proc);
  if (flags & 0x40) g.flags |= VW_GRADIENT_SMOOTH;
  if (flags & 0x80) {
    // The extent is in 16-bit words (Brush Gradient) or in 16.16 (DP Brush Gradient), whatever
    // the drawing's precision.
    g.flags |= VW_GRADIENT_ANCHORED;
    const bool dp = call.record.type == wpg2_record::kDpBrushGradient;
    for (int32_t* field : {&g.extent_left, &g.extent_bottom, &g.extent_right, &g.extent_top}) {
      *field = dp ? Wpg2RoundFixed(Wpg2ReadFixed(call)) : WpgReadSignedWord(file, proc);
    }
  }
  Wpg2SendAttrBlock(proc, VW_ATTR_GRADIENT_GEOMETRY, g);
}

// Gradient type 0: one colour, the pattern kept. Any other: the colours and their positions,
// and the brush becomes a gradient (a pattern is reset to solid). A colour count beyond what
// VwGradientColours holds, or beyond what the record holds, is cut; a count of 0 is taken as 1.
void Wpg2BrushForeColour(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  VwBrushDetail& brush = proc->resume.brush;
  const uint8_t kind = WpgReadByte(call.file, proc);
  if (kind == 0) {
    brush.fore = ReadAnyColour(call);
    if (brush.kind == VW_BRUSH_KIND_GRADIENT) Wpg2SetBrushKind(brush, VW_BRUSH_KIND_SOLID);
    Wpg2ReportBrush(proc);
    return;
  }
  const uint32_t colour_bytes = IsDp(call.record.type) ? 8 : 4;
  const uint32_t claimed = WpgReadWord(call.file, proc);
  // n colours take n colour fields and n - 1 position words.
  const uint32_t fit = (Wpg2BodyLeft(call) + 2) / (colour_bytes + 2);
  const uint32_t count = std::max(1u, std::min({claimed, fit, uint32_t{VW_GRADIENT_COLOURS_MAX}}));
  VwGradientColours& g = proc->gradient_colours;
  g = VwGradientColours{};
  g.kind = kind;
  g.count = count;
  for (uint32_t i = 0; i < count; ++i) g.colours[i] = ReadAnyColour(call);
  // The colours beyond the cut are passed over, so that the positions are read from their place.
  if (claimed > count) {
    WpgSeek(call.file, int64_t{colour_bytes} * (claimed - count), kWpgSeekRelative, proc);
  }
  for (uint32_t i = 0; i + 1 < count; ++i) g.positions[i] = WpgReadWord(call.file, proc);
  brush.fore = g.colours[0];
  Wpg2SetBrushKind(brush, VW_BRUSH_KIND_GRADIENT);
  Wpg2SendAttrBlock(proc, VW_ATTR_GRADIENT_COLOURS, g);
  Wpg2ReportBrush(proc);
}

void Wpg2BrushBackColour(Wpg2Call& call) {
  call.proc->resume.brush.back = ReadAnyColour(call);
  Wpg2ReportBrush(call.proc);
}

void Wpg2BrushTexture(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  VwBrushDetail& brush = proc->resume.brush;
  const uint16_t index = WpgReadWord(call.file, proc);
  Wpg2SetBrushKind(brush, VW_BRUSH_KIND_TEXTURE);
  brush.texture = index;
  brush.texture_colour = TextureColour(proc, index, brush.fore);
  Wpg2SendNotDrawn(proc, VW_DRAWN_TEXTURE_COLOUR, call.record.type, index);
  Wpg2ReportBrush(proc);
}

// Keeps the dominant colour of the texture; its palette and bitmap are passed over. The first
// kWpg2TableEntries indices are kept; a later definition of a kept index replaces it.
void Wpg2TextureDefinition(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  const uint16_t index = WpgReadWord(call.file, proc);
  uint32_t colour = 0;
  for (int channel = 0; channel < 3; ++channel) {
    colour |= uint32_t{WpgReadByte(call.file, proc)} << (8 * channel);
  }
  for (Wpg2TextureColour& t : proc->resume.textures) {
    if (t.used == 0 || t.index == index) {
      t = {index, 1, colour};
      break;
    }
  }
  call.level = Wpg2LevelKind::kSkip;
}
