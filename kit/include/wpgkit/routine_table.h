// Untyped routine tables, kept only until the last of their users binds through binder.h.
#ifndef WPGKIT_ROUTINE_TABLE_H
#define WPGKIT_ROUTINE_TABLE_H

#include <span>

#include "wpgkit/binder.h"

namespace wpgkit {

template <class F>
VwRtn AsRoutine(F* function) {
  return reinterpret_cast<VwRtn>(function);
}

inline void RegisterRoutines(std::span<const RoutineEntry> table, VwSetSoRtnFn set_so_rtn,
                             WpgProc* proc) {
  for (const RoutineEntry& entry : table) Register(entry, set_so_rtn, proc);
}

}  // namespace wpgkit

#endif
