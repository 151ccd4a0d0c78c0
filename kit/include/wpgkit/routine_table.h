// A host's table of SO routines: each entry names a routine by its number, and one call
// registers the whole table with an instance.
#ifndef WPGKIT_ROUTINE_TABLE_H
#define WPGKIT_ROUTINE_TABLE_H

#include <cstdint>
#include <span>

#include "vs/vs_filter.h"

namespace wpgkit {

struct RoutineEntry {
  int16_t routine;
  VwRtn function;
};

// A routine of its own type as a table entry; the filter converts it back before the call.
template <class F>
VwRtn AsRoutine(F* function) {
  return reinterpret_cast<VwRtn>(function);
}

// Registers every routine of `table` with the instance through VwSetSoRtn.
inline void RegisterRoutines(std::span<const RoutineEntry> table, VwSetSoRtnFn set_so_rtn,
                             WpgProc* proc) {
  for (const RoutineEntry& entry : table) set_so_rtn(entry.routine, entry.function, proc);
}

}  // namespace wpgkit

#endif
