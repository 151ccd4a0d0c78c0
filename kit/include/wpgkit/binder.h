// Typed binding of a host's SO routines, and the host side's only conversions of routine
// pointers: between the slots of the routine tables and the types of their routines, and of the
// module's VwGetRtns as the dynamic loader finds it.
//
// A host is an object whose member functions take the own arguments of the routines it serves;
// Bind<SO_X, &Host::OnX>() builds the C routine for number SO_X from the member, with the host
// object as user_1, and BindNumbers<SO_X, Host>() one that passes a routine's numbers to the
// host's Numbers(SO_X, ...). The routine's type comes from the interface's table of routine
// types (VwSoRoutineType), and a member whose parameters drift from it fails to compile. A host
// that has a public member BeforeRoutine(void* user_2) hears of every call before its routine
// runs.
#ifndef WPGKIT_BINDER_H
#define WPGKIT_BINDER_H

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>

#include "vs/vs_filter.h"
#include "vs/vs_so.h"

namespace wpgkit {

// One routine of a host: its number and what VwSetSoRtn stores for it.
struct RoutineEntry {
  int16_t routine;
  VwRtn function;
};

// A C routine of exactly the type of routine `kRoutine`, as an entry.
template <int kRoutine>
RoutineEntry Routine(VwSoRoutineType<kRoutine> function) {
  return {kRoutine, reinterpret_cast<VwRtn>(function)};
}

// Routine `kRoutine` as a module that calls it holds it: for stand-in modules in tests.
template <int kRoutine>
VwSoRoutineType<kRoutine> RoutineIn(VwRtn slot) {
  return reinterpret_cast<VwSoRoutineType<kRoutine>>(slot);
}

// The entry point in slot `kSlot` of a routine table that VwGetRtns filled.
template <int kSlot>
VwEntryType<kSlot> EntryIn(const VwRtn* table) {
  return reinterpret_cast<VwEntryType<kSlot>>(table[kSlot]);
}

// VwGetRtns at the address the dynamic loader found for the symbol (null when it found none).
inline VwGetRtnsFn GetRtnsAt(void* symbol) {
  return reinterpret_cast<VwGetRtnsFn>(symbol);
}

namespace binding {

template <int kRoutine, auto kMember>
struct Trampoline;

// The member R (Host::*)(A...) as the C routine int32_t (A..., void* user_1, void* user_2).
template <int kRoutine, class Host, class R, class... A, R (Host::*kMember)(A...)>
struct Trampoline<kRoutine, kMember> {
  static_assert(std::is_void_v<R> || std::is_same_v<R, int32_t>,
                "a routine answers nothing or a 32-bit result");

  static int32_t Call(A... args, void* user_1, void* user_2) {
    Host* host = static_cast<Host*>(user_1);
    if constexpr (requires { host->BeforeRoutine(user_2); }) host->BeforeRoutine(user_2);
    if constexpr (std::is_void_v<R>) {
      (host->*kMember)(args...);
      return 0;
    } else {
      return (host->*kMember)(args...);
    }
  }

  static_assert(std::is_same_v<decltype(&Call), VwSoRoutineType<kRoutine>>,
                "the member's parameters are not the own arguments of the routine's number");
};

template <class Routine>
struct OwnArgumentCount;
template <class R, class... P>
struct OwnArgumentCount<R (*)(P...)> {
  static constexpr size_t value = sizeof...(P) - 2;  // all but user_1 and user_2
};

template <int kRoutine, class Host, class Indices>
struct NumbersTrampoline;

// A routine whose own arguments are all numbers, as a call of Host::Numbers(kRoutine, ...).
template <int kRoutine, class Host, size_t... kIndex>
struct NumbersTrampoline<kRoutine, Host, std::index_sequence<kIndex...>> {
  template <size_t>
  using Number = uint32_t;

  static int32_t Call(Number<kIndex>... numbers, void* user_1, void* user_2) {
    Host* host = static_cast<Host*>(user_1);
    if constexpr (requires { host->BeforeRoutine(user_2); }) host->BeforeRoutine(user_2);
    host->Numbers(kRoutine, numbers...);
    return 0;
  }

  static_assert(std::is_same_v<decltype(&Call), VwSoRoutineType<kRoutine>>,
                "the routine's own arguments are not all numbers");
};

}  // namespace binding

// Routine `kRoutine` served by the member `kMember` of the host object that user_1 points to.
template <int kRoutine, auto kMember>
RoutineEntry Bind() {
  return Routine<kRoutine>(&binding::Trampoline<kRoutine, kMember>::Call);
}

// Routine `kRoutine`, whose own arguments are all numbers, served by the host's member
// Numbers(int routine, uint32_t...), which hears the routine's number and its arguments.
template <int kRoutine, class Host>
RoutineEntry BindNumbers() {
  constexpr size_t kCount = binding::OwnArgumentCount<VwSoRoutineType<kRoutine>>::value;
  using Trampoline = binding::NumbersTrampoline<kRoutine, Host, std::make_index_sequence<kCount>>;
  return Routine<kRoutine>(&Trampoline::Call);
}

// Every routine the filter calls, for a host that serves them all alike: those whose own
// arguments are all numbers go to Host::Numbers, each other one to the public member named after
// it (Break, BitmapHeader, Scanline, DrawHeader, DrawItem, DrawAttr, EmbedInfo, EmbedPlace,
// Pattern, Gradient).
template <class Host>
auto EveryRoutine() {
  const auto routines = std::to_array<RoutineEntry>({
      BindNumbers<SO_CHAR, Host>(),
      BindNumbers<SO_SPECIAL, Host>(),
      Bind<SO_BREAK, &Host::Break>(),
      BindNumbers<SO_SECTION_KIND, Host>(),
      BindNumbers<SO_ERROR, Host>(),
      Bind<SO_BITMAP_HEADER, &Host::BitmapHeader>(),
      BindNumbers<SO_PALETTE_BEGIN, Host>(),
      BindNumbers<SO_PALETTE_ENTRY, Host>(),
      BindNumbers<SO_PALETTE_END, Host>(),
      Bind<SO_SCANLINE, &Host::Scanline>(),
      Bind<SO_DRAW_HEADER, &Host::DrawHeader>(),
      Bind<SO_DRAW_ITEM, &Host::DrawItem>(),
      Bind<SO_DRAW_ATTR, &Host::DrawAttr>(),
      Bind<SO_EMBED_INFO, &Host::EmbedInfo>(),
      BindNumbers<SO_EMBED_START, Host>(),
      BindNumbers<SO_EMBED_END, Host>(),
      Bind<SO_EMBED_PLACE, &Host::EmbedPlace>(),
      BindNumbers<SO_TEXT_COLOUR, Host>(),
      BindNumbers<SO_CHAR_SET, Host>(),
      Bind<SO_PATTERN, &Host::Pattern>(),
      Bind<SO_GRADIENT, &Host::Gradient>(),
      BindNumbers<SO_CHAR_ATTR, Host>(),
  });
  static_assert(routines.size() == std::size(kVwSoRoutinesCalled), "every routine is served");
  return routines;
}

// What hosts bound here store as user_2, so that a routine can tell that the filter passed the
// two host values in their places.
inline char g_host_tag;
inline void* HostTag() {
  return &g_host_tag;
}

// Registers one routine with the instance through VwSetSoRtn.
inline void Register(const RoutineEntry& entry, VwSetSoRtnFn set_so_rtn, WpgProc* proc) {
  set_so_rtn(entry.routine, entry.function, proc);
}

// Registers every routine of `table`, then stores `host` as user_1 and HostTag() as user_2
// through VwSetUser.
inline void AttachRoutines(std::span<const RoutineEntry> table, void* host, VwSetSoRtnFn set_so_rtn,
                           VwSetUserFn set_user, WpgProc* proc) {
  for (const RoutineEntry& entry : table) Register(entry, set_so_rtn, proc);
  set_user(host, HostTag(), proc);
}

}  // namespace wpgkit

#endif
