// Test support for the converter's tests of WPG 2 drawings: the two modules as a converter holds
// them, the WPG 1 module the test program links and the WPG 2 module loaded from its shared
// object (whose exported names are the same, so it cannot be linked beside the other).
#ifndef WPG_TEST_BOTH_MODULES_H
#define WPG_TEST_BOTH_MODULES_H

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host_test.h"
#include "vs/vs_filter.h"
#include "wpgkit/driver.h"
#include "wpgkit/module.h"

namespace wpgtest {

// The WPG 2 module, loaded once; its process palette as it was when it was loaded.
struct LoadedWpg2 {
  wpgkit::LoadedModule module;
  std::string error;
  std::vector<uint8_t> initial_palette;
  LoadedWpg2() {
    if (!module.Load(WPG2_MODULE, error)) return;
    const uint8_t* palette = module.module().palette;
    if (palette != nullptr) initial_palette.assign(palette, palette + VW_PALETTE_SIZE);
  }
};

inline LoadedWpg2& TheWpg2Module() {
  static LoadedWpg2 loaded;
  return loaded;
}

// Both modules; the test fails where the WPG 2 module cannot be loaded.
inline wpgkit::ModuleSet BothModules() {
  static const wpgkit::Module wpg1 = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  LoadedWpg2& wpg2 = TheWpg2Module();
  EXPECT_TRUE(wpg2.error.empty()) << wpg2.error;
  return {&wpg1, wpg2.error.empty() ? &wpg2.module.module() : nullptr};
}

// Both process palettes as a fresh process has them: a colour map left by one run would change
// the next.
inline void ResetPalettes() {
  std::memcpy(WpgConst, InitialPalette(), sizeof WpgConst);
  LoadedWpg2& wpg2 = TheWpg2Module();
  if (wpg2.module.module().palette != nullptr && !wpg2.initial_palette.empty()) {
    std::memcpy(wpg2.module.module().palette, wpg2.initial_palette.data(), VW_PALETTE_SIZE);
  }
}

}  // namespace wpgtest

#endif
