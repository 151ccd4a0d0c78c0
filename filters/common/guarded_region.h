// A module's named lock and its guarded regions: work run inside the lock's critical section and
// a bail-out frame of the host, from which the host may jump back out. Each module names its own
// lock and the source path its bail-out frames report (kWpgLockName, kWpgSourcePath), and keeps
// its own process-wide lock handle.
#ifndef WPG_COMMON_GUARDED_REGION_H
#define WPG_COMMON_GUARDED_REGION_H

#include <cstdint>

// Defined by each module.
extern const char kWpgLockName[];
extern const char kWpgSourcePath[];

// Fetches the handle of the named lock into the process-wide variable (when the host's lock
// table can acquire), as every open does.
void WpgAcquireLock();
// Releases one reference of the stored handle (when the lock table can release).
void WpgReleaseLock();

// Runs `work(context)` inside the critical section of the lock (when there is a lock) and a
// bail-out frame of the host for `line`. Returns false when the host bailed out of the work.
bool WpgRunGuarded(int32_t line, void (*work)(void*), void* context);

#endif
