// The one check a test, tool or fuzz target makes at the end of a run: nothing of the host's is
// left held.
#include <cstdio>

#include "vs_host_control.h"

extern "C" int vs_host_check_clean(char* out, size_t out_size) {
  const VsMemoryStats mem = vs_host_memory_stats();
  const int64_t refs = vs_host_lock_references();
  const int64_t sections = vs_host_critical_sections_held();
  const int64_t frames = vs_host_bail_out_depth();
  const bool clean = mem.live_handles == 0 && mem.locked_handles == 0 && mem.misuses == 0 &&
                     refs == 0 && sections == 0 && frames == 0;
  if (out != nullptr && out_size > 0) {
    std::snprintf(out, out_size,
                  "live handles %llu, locked %llu, misuses %llu, lock references %lld, "
                  "critical sections held %lld, bail-out frames %lld",
                  static_cast<unsigned long long>(mem.live_handles),
                  static_cast<unsigned long long>(mem.locked_handles),
                  static_cast<unsigned long long>(mem.misuses), static_cast<long long>(refs),
                  static_cast<long long>(sections), static_cast<long long>(frames));
  }
  return clean ? 1 : 0;
}
