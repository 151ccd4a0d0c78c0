// Fields of WPG 2 records: positions of the file's precision, fixed-point values, colours, and
// the characterization flags of objects with their optional fields.
#include "reader.h"
#include "records.h"
#include "so_send.h"

namespace {

// The high byte of a 16-bit colour channel.
uint32_t HighByte(uint16_t channel) {
  return channel >> 8;
}

// A field the input ended inside reads as 0, as one the stretch ends inside.
template <class Value>
Value UnlessPastEnd(const Wpg2Proc* proc, Value v) {
  return WpgPastEnd(proc) ? Value{0} : v;
}

}  // namespace

int32_t Wpg2RoundFixed(int32_t v) {
  return static_cast<int32_t>((int64_t{v} + 0x8000) >> 16);
}

int32_t Wpg2ReadPosition(Wpg2Call& call) {
  if (call.proc->resume.precision == 0) return WpgReadSignedWord(call.file, call.proc);
  return Wpg2RoundFixed(static_cast<int32_t>(WpgReadDword(call.file, call.proc)));
}

int32_t Wpg2ReadFixed(Wpg2Call& call) {
  return static_cast<int32_t>(WpgReadDword(call.file, call.proc));
}

VwColourRgbt Wpg2ReadColour(Wpg2Call& call) {
  return WpgReadDword(call.file, call.proc);  // red first: the low byte
}

VwColourRgbt Wpg2ReadDpColour(Wpg2Call& call) {
  uint32_t colour = 0;
  for (int channel = 0; channel < 4; ++channel) {
    colour |= HighByte(WpgReadWord(call.file, call.proc)) << (8 * channel);
  }
  return colour;
}

uint32_t Wpg2BodyLeft(const Wpg2Call& call) {
  const uint64_t end = uint64_t{call.record.body_start} + call.record.length;
  const uint32_t at = WpgPosition(call.proc);
  return at < end ? static_cast<uint32_t>(end - at) : 0;
}

VwGroup Wpg2ReadExtent(Wpg2Call& call) {
  VwGroup g{};
  g.left = Wpg2ReadPosition(call);
  g.bottom = Wpg2ReadPosition(call);
  g.right = Wpg2ReadPosition(call);
  g.top = Wpg2ReadPosition(call);
  g.record_type = call.record.type;
  return g;
}

bool Wpg2Overran(const Wpg2Call& call) {
  return WpgPastEnd(call.proc) ||
         WpgPosition(call.proc) > uint64_t{call.record.body_start} + call.record.length;
}

Wpg2Object Wpg2ReadObject(Wpg2Call& call) {
  WpgFile* file = call.file;
  Wpg2Proc* proc = call.proc;
  Wpg2Object o{};
  o.flags = WpgReadWord(file, proc);
  if (o.flags & kWpg2EditLock) WpgReadDword(file, proc);
  if (o.flags & kWpg2ObjectId) {
    // A short id, or a long one whose first word has its high bit set.
    if (WpgReadWord(file, proc) & 0x8000) WpgReadWord(file, proc);
  }
  VwMatrix& m = o.matrix;
  m.sx = VW_FIXED_ONE;
  m.sy = VW_FIXED_ONE;
  m.flags = o.flags & (kWpg2Taper | kWpg2Translate | kWpg2Skew | kWpg2Scale | kWpg2Rotate);
  o.has_matrix = m.flags != 0;
  if (o.flags & kWpg2Rotate) m.angle = Wpg2ReadFixed(call);
  if (o.flags & (kWpg2Rotate | kWpg2Scale)) {
    m.sx = Wpg2ReadFixed(call);
    m.sy = Wpg2ReadFixed(call);
  }
  if (o.flags & (kWpg2Rotate | kWpg2Skew)) {
    m.kx = Wpg2ReadFixed(call);
    m.ky = Wpg2ReadFixed(call);
  }
  if (o.flags & kWpg2Translate) {
    // The real files give each translation as its fraction word, then its 32-bit integer part
    // (the order of a 16.16 value widened), not integer first.
    m.tx_fraction = WpgReadWord(file, proc);
    m.tx_integer = static_cast<int32_t>(WpgReadDword(file, proc));
    m.ty_fraction = WpgReadWord(file, proc);
    m.ty_integer = static_cast<int32_t>(WpgReadDword(file, proc));
  }
  if (o.flags & kWpg2Taper) {
    m.px = Wpg2ReadFixed(call);
    m.py = Wpg2ReadFixed(call);
  }
  return o;
}

void Wpg2SendMatrix(Wpg2Proc* proc, const Wpg2Object& object) {
  if (object.has_matrix) Wpg2SendAttrBlock(proc, VW_ATTR_OBJECT_MATRIX, object.matrix);
}

// Past the end of the input the reader stands still: nothing is left there.
uint32_t Wpg2Span::Left() const {
  const uint32_t at = WpgPosition(proc);
  return at < end && !WpgPastEnd(proc) ? end - at : 0;
}

uint8_t Wpg2Span::Byte() {
  return Left() >= 1 ? UnlessPastEnd(proc, WpgReadByte(file, proc)) : 0;
}

uint16_t Wpg2Span::Word() {
  if (Left() < 2) {
    Skip(Left());
    return 0;
  }
  return UnlessPastEnd(proc, WpgReadWord(file, proc));
}

uint32_t Wpg2Span::Dword() {
  if (Left() < 4) {
    Skip(Left());
    return 0;
  }
  return UnlessPastEnd(proc, WpgReadDword(file, proc));
}

void Wpg2Span::Skip(uint32_t n) {
  const uint32_t left = Left();
  if (n > 0 && left > 0) WpgSeek(file, int64_t{n < left ? n : left}, kWpgSeekRelative, proc);
}

Wpg2Span Wpg2Span::Take(uint32_t n) const {
  const uint32_t left = Left();
  return Wpg2Span{file, proc, WpgPosition(proc) + (n < left ? n : left)};
}
