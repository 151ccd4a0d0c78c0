// The WPG 2 module's calls to the host's output routines, each through the SO routine table
// (so_slots.h).
#ifndef WPG2_SO_SEND_H
#define WPG2_SO_SEND_H

#include <cstdint>

#include "so_slots.h"
#include "wpg2_proc.h"

// Returns the break routine's answer, its low 16 bits as a signed value; non-zero means stop.
inline int16_t Wpg2SendBreak(Wpg2Proc* p, uint32_t code) {
  return static_cast<int16_t>(wpg_so::Call<SO_BREAK>(p, code, uint32_t{0}));
}
inline void Wpg2SendSectionKind(Wpg2Proc* p, uint32_t kind) {
  wpg_so::Call<SO_SECTION_KIND>(p, kind, uint32_t{0}, uint32_t{0});
}
inline void Wpg2SendError(Wpg2Proc* p, uint32_t code) {
  wpg_so::Call<SO_ERROR>(p, code);
}
inline void Wpg2SendItem(Wpg2Proc* p, uint32_t item, uint32_t size, const void* payload) {
  wpg_so::Call<SO_DRAW_ITEM>(p, item, size, payload);
}
inline void Wpg2SendAttr(Wpg2Proc* p, uint32_t item, uint32_t size, const void* payload) {
  wpg_so::Call<SO_DRAW_ATTR>(p, item, size, payload);
}
// An item or attribute whose payload is one block.
template <class Block>
void Wpg2SendItemBlock(Wpg2Proc* p, uint32_t item, const Block& block) {
  Wpg2SendItem(p, item, sizeof block, &block);
}
template <class Block>
void Wpg2SendAttrBlock(Wpg2Proc* p, uint32_t item, const Block& block) {
  Wpg2SendAttr(p, item, sizeof block, &block);
}
inline void Wpg2SendNotDrawn(Wpg2Proc* p, uint32_t reason, uint32_t record_type, uint32_t detail) {
  Wpg2SendItemBlock(p, VW_ITEM_NOT_DRAWN, VwNotDrawn{reason, record_type, detail});
}

// Text output: characters, character sets, character attributes, the text colour, specials.
inline void Wpg2SendChar(Wpg2Proc* p, uint32_t code) {
  wpg_so::Call<SO_CHAR>(p, code);
}
inline void Wpg2SendCharSet(Wpg2Proc* p, uint32_t charset) {
  wpg_so::Call<SO_CHAR_SET>(p, charset);
}
inline void Wpg2SendCharAttr(Wpg2Proc* p, uint32_t kind, uint32_t a, uint32_t b) {
  wpg_so::Call<SO_CHAR_ATTR>(p, kind, a, b, uint32_t{0});
}
inline void Wpg2SendTextColour(Wpg2Proc* p, uint32_t colour) {
  wpg_so::Call<SO_TEXT_COLOUR>(p, uint32_t{0}, colour);
}
inline void Wpg2SendSpecial(Wpg2Proc* p, uint32_t code) {
  wpg_so::Call<SO_SPECIAL>(p, code);
}

// The palette: SO routine 27, entries 0 .. count - 1 through SO routine 28, SO routine 29.
inline void Wpg2SendPalette(Wpg2Proc* p, uint32_t count) {
  wpg_so::Call<SO_PALETTE_BEGIN>(p);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rgb = p->palette + 3 * i;
    wpg_so::Call<SO_PALETTE_ENTRY>(p, uint32_t{rgb[0]}, uint32_t{rgb[1]}, uint32_t{rgb[2]});
  }
  wpg_so::Call<SO_PALETTE_END>(p);
}

#endif
