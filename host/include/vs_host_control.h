/* Control and accounting of the stand-in host runtime, for tests, tools and fuzz targets. It is
 * not part of what a filter module sees. */
#ifndef VS_HOST_CONTROL_H
#define VS_HOST_CONTROL_H

#include "vs/vs_host.h"

VS_EXTERN_C_BEGIN

/* --- memory (utility library) --- */

/* Counters of the handle table. */
typedef struct VsMemoryStats {
  uint64_t allocations;   /* successful SYSNativeAlloc calls */
  uint64_t reallocations; /* successful SYSNativeReAlloc calls */
  uint64_t frees;
  uint64_t live_handles;
  uint64_t locked_handles;
  uint64_t live_bytes;
  uint64_t misuses; /* freeing a locked or unknown handle, locking an unknown one, ... */
} VsMemoryStats;
VS_HOST_API VsMemoryStats vs_host_memory_stats(void);

/* Makes the Nth allocation (or reallocation) from now fail, counting from 1; 0 turns it off. */
VS_HOST_API void vs_host_fail_alloc_at(uint64_t n);
VS_HOST_API void vs_host_fail_realloc_at(uint64_t n);
/* When set, every misuse aborts the process after its report; otherwise it is counted. */
VS_HOST_API void vs_host_abort_on_misuse(int enabled);
/* Forgets the misuse counted so far, after a test that provoked it on purpose. */
VS_HOST_API void vs_host_forget_misuse(void);

/* --- options (utility library) --- */
VS_HOST_API void vs_host_set_option(uint32_t option, uint32_t value);
VS_HOST_API void vs_host_clear_option(uint32_t option);

/* --- named locks, critical sections, bail-out frames (core library) --- */

/* Lock handles are created once per name and live for the process; this counts the references
 * taken through the lock table and not yet released, over all names. */
VS_HOST_API int64_t vs_host_lock_references(void);
/* References of one name; 0 for a name never acquired. */
VS_HOST_API int64_t vs_host_lock_references_of(const char* name);
/* How many times the lock table's acquire operation has run. */
VS_HOST_API uint64_t vs_host_lock_acquisitions(void);
/* Critical sections entered and not yet left, over all threads. */
VS_HOST_API int64_t vs_host_critical_sections_held(void);
/* Total entries into critical sections since the start of the process. */
VS_HOST_API uint64_t vs_host_critical_section_entries(void);
/* Whether the calling thread holds the critical section of a handle. */
VS_HOST_API int vs_host_in_critical_section(VwLockHandle handle);
/* Removes one or both operations of the lock table (as a host without named locks would). */
VS_HOST_API void vs_host_set_lock_operations(int acquire_present, int release_present);
/* Bail-out frames pushed and not yet popped on the calling thread. */
VS_HOST_API int64_t vs_host_bail_out_depth(void);
/* Jumps back to the innermost bail-out frame of the calling thread; aborts if there is none. */
VS_HOST_API void vs_host_bail_out(void);
/* Makes the Nth trap constructed from now bail out at once, counting from 1; 0 turns it off. */
VS_HOST_API void vs_host_bail_out_at_trap(uint64_t n);
/* When set, a trap constructed by a thread that holds no critical section is counted as a
 * violation: the guarded work of a module must run inside the lock's critical section. */
VS_HOST_API void vs_host_require_section_for_traps(int enabled);
VS_HOST_API uint64_t vs_host_trap_violations(void);
/* Number of traps constructed since the start of the process. */
VS_HOST_API uint64_t vs_host_traps_constructed(void);

/* A one-line description of anything left over (live handles, lock references, held critical
 * sections, bail-out frames, misuse); returns 1 when the host is clean. `out` may be null. */
VS_HOST_API int vs_host_check_clean(char* out, size_t out_size);

VS_EXTERN_C_END

#endif
