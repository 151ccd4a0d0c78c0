// The process-wide palette WpgConst, which every open copies into its instance and colour map
// records write back, and the colour values of palette entries.
#ifndef WPG_PALETTE_H
#define WPG_PALETTE_H

#include <cstdint>

#include "wpg_proc.h"
// Copies the instance palette into WpgConst inside the guarded region of the named lock, as a
// colour map entry does.
void WpgWritePaletteBack(WpgProc* proc);

// The colour value of palette entry `index`: red + green * 256 + blue * 65536.
inline uint32_t WpgPaletteColour(const WpgProc* proc, uint8_t index) {
  const uint8_t* rgb = proc->palette + 3 * index;
  return uint32_t{rgb[0]} | (uint32_t{rgb[1]} << 8) | (uint32_t{rgb[2]} << 16);
}

#endif
