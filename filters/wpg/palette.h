// The process-wide palette WpgConst and the named lock that guards it.
#ifndef WPG_PALETTE_H
#define WPG_PALETTE_H

#include <cstdint>

#include "vs/vs_host.h"
#include "wpg_proc.h"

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

// Copies the instance palette into WpgConst under the lock, as a colour map entry does.
void WpgWritePaletteBack(WpgProc* proc);

// The colour value of palette entry `index`: red + green * 256 + blue * 65536.
inline uint32_t WpgPaletteColour(const WpgProc* proc, uint8_t index) {
  const uint8_t* rgb = proc->palette + 3 * index;
  return uint32_t{rgb[0]} | (uint32_t{rgb[1]} << 8) | (uint32_t{rgb[2]} << 16);
}

#endif
