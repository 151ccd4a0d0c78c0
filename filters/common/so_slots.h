// The SO routine table as both filter modules keep it: the slot of every routine id, a routine
// taken from its slot with the type the interface gives its number, entry points as the
// routine table of VwGetRtns holds them, and SODummy as every unset slot holds it. This file is
// the only place that converts between a slot of a routine table and a routine type, both ways.
// An instance block (of either module) keeps its routines in `so_table` and its host values in
// `user_1` and `user_2`.
#ifndef WPG_COMMON_SO_SLOTS_H
#define WPG_COMMON_SO_SLOTS_H

#include <array>
#include <cstdint>

#include "vs/vs_filter.h"
#include "vs/vs_so.h"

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
template <int kRoutine, class Proc>
VwSoRoutineType<kRoutine> Routine(const Proc* proc) {
  static_assert(kSlotOfId[kRoutine] != kNoSlot, "the routine has a slot");
  return reinterpret_cast<VwSoRoutineType<kRoutine>>(proc->so_table[kSlotOfId[kRoutine]]);
}

// Calls routine `kRoutine` of the instance with its own arguments, then user_1 and user_2.
template <int kRoutine, class Proc, class... Args>
int32_t Call(const Proc* proc, Args... args) {
  return Routine<kRoutine>(proc)(args..., proc->user_1, proc->user_2);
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

#endif
