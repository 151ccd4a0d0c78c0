#include "host_test.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "vs/vs_filter.h"
#include "vs_host_control.h"

namespace wpgtest {

namespace {

struct PaletteSnapshot {
  uint8_t bytes[768];
  PaletteSnapshot() { std::memcpy(bytes, WpgConst, sizeof bytes); }
};
const PaletteSnapshot g_initial_palette;

}  // namespace

const uint8_t* InitialPalette() {
  return g_initial_palette.bytes;
}

void HostTest::SetUp() {
  std::memcpy(WpgConst, InitialPalette(), sizeof WpgConst);
  vs_host_fail_alloc_at(0);
  vs_host_fail_realloc_at(0);
  vs_host_bail_out_at_trap(0);
  vs_host_set_lock_operations(1, 1);
}

void HostTest::TearDown() {
  char message[256];
  EXPECT_TRUE(vs_host_check_clean(message, sizeof message)) << message;
}

void ScratchDirTest::SetUp() {
  HostTest::SetUp();
  char dir[] = "/tmp/wpg-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  dir_ = dir;
}

void ScratchDirTest::TearDown() {
  // Empty when the directory could not be made; then nothing is removed.
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
  HostTest::TearDown();
}

}  // namespace wpgtest
