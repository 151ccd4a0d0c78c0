// Calls to the host's output routines. Each routine is looked up in the SO routine table of the
// instance by its number at the moment of the call (so_slots.h, shared with the WPG 2 module)
// and called with its own arguments followed by user_1 and user_2.
#ifndef WPG_SO_CALL_H
#define WPG_SO_CALL_H

#include <cstdint>

#include "so_slots.h"
#include "wpg_proc.h"

inline void WpgSendChar(WpgProc* p, uint32_t code) {
  wpg_so::Routine<SO_CHAR>(p)(code, p->user_1, p->user_2);
}
inline void WpgSendSpecial(WpgProc* p, uint32_t code) {
  wpg_so::Routine<SO_SPECIAL>(p)(code, p->user_1, p->user_2);
}
// Returns the break routine's answer, its low 16 bits as a signed value; non-zero means stop.
inline int16_t WpgSendBreak(WpgProc* p, uint32_t code) {
  const int32_t answer = wpg_so::Routine<SO_BREAK>(p)(code, 0, p->user_1, p->user_2);
  return static_cast<int16_t>(answer);
}
inline void WpgSendSectionKind(WpgProc* p, uint32_t kind) {
  wpg_so::Routine<SO_SECTION_KIND>(p)(kind, 0, 0, p->user_1, p->user_2);
}
inline void WpgSendError(WpgProc* p, uint32_t code) {
  wpg_so::Routine<SO_ERROR>(p)(code, p->user_1, p->user_2);
}
inline void WpgSendBitmapHeader(WpgProc* p) {
  wpg_so::Routine<SO_BITMAP_HEADER>(p)(&p->bitmap_header, p->user_1, p->user_2);
}
inline void WpgSendScanline(WpgProc* p) {
  wpg_so::Routine<SO_SCANLINE>(p)(p->line_buffer, p->user_1, p->user_2);
}
inline void WpgSendDrawHeader(WpgProc* p) {
  wpg_so::Routine<SO_DRAW_HEADER>(p)(&p->vector_header, p->user_1, p->user_2);
}
inline void WpgSendItem(WpgProc* p, uint32_t item, uint32_t size, const void* payload) {
  wpg_so::Routine<SO_DRAW_ITEM>(p)(item, size, payload, p->user_1, p->user_2);
}
inline void WpgSendAttr(WpgProc* p, uint32_t item, uint32_t size, const void* payload) {
  wpg_so::Routine<SO_DRAW_ATTR>(p)(item, size, payload, p->user_1, p->user_2);
}
// Item 263 with a 32-bit value: 1 at the start of every read call and after text attributes, 2
// after pen and brush attributes and in the drawing section header.
inline void WpgSendMode(WpgProc* p, uint32_t value) {
  WpgSendAttr(p, VW_ATTR_MODE, sizeof value, &value);
}
inline void WpgSendEmbedInfo(WpgProc* p) {
  wpg_so::Routine<SO_EMBED_INFO>(p)(&p->embed_info, p->user_1, p->user_2);
}
inline void WpgSendEmbedStart(WpgProc* p, uint32_t offset) {
  wpg_so::Routine<SO_EMBED_START>(p)(VW_EMBED_CODE, offset, 0, p->user_1, p->user_2);
}
inline void WpgSendEmbedEnd(WpgProc* p, uint32_t offset) {
  wpg_so::Routine<SO_EMBED_END>(p)(VW_EMBED_CODE, offset, p->user_1, p->user_2);
}
inline void WpgSendEmbedPlace(WpgProc* p, uint32_t offset) {
  wpg_so::Routine<SO_EMBED_PLACE>(p)(0, offset, &p->embed_place, p->user_1, p->user_2);
}
inline void WpgSendTextColour(WpgProc* p, uint32_t colour) {
  wpg_so::Routine<SO_TEXT_COLOUR>(p)(0, colour, p->user_1, p->user_2);
}
inline void WpgSendCharSet(WpgProc* p, uint32_t charset) {
  wpg_so::Routine<SO_CHAR_SET>(p)(charset, p->user_1, p->user_2);
}
inline void WpgSendPattern(WpgProc* p, const VwPatternRecord* record, uint32_t* handle) {
  wpg_so::Routine<SO_PATTERN>(p)(1, sizeof(VwPatternRecord), 1, record, handle, p->user_1,
                                 p->user_2);
}
inline void WpgSendGradient(WpgProc* p, uint32_t* place) {
  wpg_so::Routine<SO_GRADIENT>(p)(VW_GRADIENT_CODE, &p->gradient, place, p->user_1, p->user_2);
}
inline void WpgSendCharAttr(WpgProc* p, uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
  wpg_so::Routine<SO_CHAR_ATTR>(p)(kind, a, b, c, p->user_1, p->user_2);
}

// The palette: SO routine 27, entries 0 .. count - 1 through SO routine 28, SO routine 29.
inline void WpgSendPalette(WpgProc* p, uint32_t count) {
  wpg_so::Routine<SO_PALETTE_BEGIN>(p)(p->user_1, p->user_2);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rgb = p->palette + 3 * i;
    wpg_so::Routine<SO_PALETTE_ENTRY>(p)(rgb[0], rgb[1], rgb[2], p->user_1, p->user_2);
  }
  wpg_so::Routine<SO_PALETTE_END>(p)(p->user_1, p->user_2);
}

#endif
