// The named lock "Filters.WPG.ACC" and the guarded regions: work run inside the lock's critical
// section and a bail-out frame of the host, from which the host may jump back out.
#ifndef WPG_GUARD_H
#define WPG_GUARD_H

#include <cstdint>

// Source lines the host's bail-out frames name for the two guarded regions.
inline constexpr int32_t kWpgOpenRegionLine = 258;
inline constexpr int32_t kWpgColourMapRegionLine = 1204;

// Fetches the handle of the named lock into the process-wide variable (when the host's lock
// table can acquire), as every open does.
void WpgAcquireLock();
// Releases one reference of the stored handle (when the lock table can release).
void WpgReleaseLock();

// Runs `work(context)` inside the critical section of the lock (when there is a lock) and a
// bail-out frame of the host for `line`. Returns false when the host bailed out of the work.
bool WpgRunGuarded(int32_t line, void (*work)(void*), void* context);

#endif
