// Calls to the host's output routines. Each routine is looked up in the SO routine table of the
// instance by its number at the moment of the call and called with its own arguments followed by
// user_1 and user_2. This file is the module's only place that converts between a slot of a
// routine table and a routine type, both ways, and each conversion takes its type from the
// interface's table of routine types.
#ifndef WPG_SO_CALL_H
#define WPG_SO_CALL_H

#include <array>
#include <cstdint>

#include "wpg_proc.h"

namespace wpg_so {

// Routine ids in the order of their slots in the table; {0, 0} is a slot no id reaches.
struct IdRange {
  int16_t first;
  int16_t last;
};
inline constexpr IdRange kSlotOrder[] = {
    {1, 1},     {138, 139}, {129, 129}, {146, 146}, {131, 132}, {2, 26},    {135, 136}, {27, 30},
    {113, 113}, {109, 112}, {31, 35},   {104, 104}, {36, 69},   {122, 122}, {70, 75},   {114, 114},
    {76, 103},  {105, 108}, {115, 118}, {0, 0},     {0, 0},     {121, 121}, {123, 128}, {130, 130},
    {133, 134}, {137, 137}, {140, 140}, {143, 143}, {141, 142}, {144, 145}, {147, 150}};

inline constexpr int16_t kNoSlot = -1;

// Slot of every id 0..150; kNoSlot for 0, 119 and 120.
constexpr std::array<int16_t, VW_SO_LAST + 1> BuildSlotOfId() {
  std::array<int16_t, VW_SO_LAST + 1> slot_of{};
  for (auto& s : slot_of) s = kNoSlot;
  int16_t slot = 0;
  for (const IdRange& range : kSlotOrder) {
    if (range.first == 0) {
      ++slot;
      continue;
    }
    for (int id = range.first; id <= range.last; ++id) slot_of[static_cast<size_t>(id)] = slot++;
  }
  return slot_of;
}
inline constexpr std::array<int16_t, VW_SO_LAST + 1> kSlotOfId = BuildSlotOfId();

constexpr int CountSlots() {
  int n = 0;
  for (const IdRange& range : kSlotOrder) n += range.first == 0 ? 1 : range.last - range.first + 1;
  return n;
}
constexpr bool EveryIdButTwoHasOneSlot() {
  std::array<int, VW_SO_SLOTS> uses{};
  for (int id = VW_SO_FIRST; id <= VW_SO_LAST; ++id) {
    const int16_t slot = kSlotOfId[static_cast<size_t>(id)];
    if ((id == 119 || id == 120) != (slot == kNoSlot)) return false;
    if (slot != kNoSlot && uses[static_cast<size_t>(slot)]++ != 0) return false;
  }
  return true;
}
static_assert(CountSlots() == VW_SO_SLOTS, "the slot order lists 150 slots");
static_assert(EveryIdButTwoHasOneSlot(), "ids 1..150 but 119 and 120 each own one slot");
static_assert(kSlotOfId[1] == 0 && kSlotOfId[138] == 1 && kSlotOfId[2] == 7, "slot order");

// The routine `kRoutine` of the instance, of the type the interface gives its number.
template <int kRoutine>
VwSoRoutineType<kRoutine> Routine(const WpgProc* proc) {
  static_assert(kSlotOfId[kRoutine] != kNoSlot, "the routine has a slot");
  return reinterpret_cast<VwSoRoutineType<kRoutine>>(proc->so_table[kSlotOfId[kRoutine]]);
}

// An entry point as the routine table of VwGetRtns holds it, checked against its slot's type.
template <int kSlot>
VwRtn EntrySlot(VwEntryType<kSlot> entry) {
  return reinterpret_cast<VwRtn>(entry);
}

// SODummy as every unset SO routine slot holds it.
inline VwRtn DummySlot() {
  return reinterpret_cast<VwRtn>(SODummy);
}

}  // namespace wpg_so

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
