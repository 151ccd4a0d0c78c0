// Test support for either module: the fixture every test uses, which fails a test that leaves
// host resources held, and the fixture of tests that write files. Each module's support library
// compiles it against that module, whose WpgConst it restores.
#ifndef WPG_TEST_HOST_TEST_H
#define WPG_TEST_HOST_TEST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace wpgtest {

// The fixture of every test: restores the initial process palette before the test, and fails
// the test if host memory, lock references, critical sections or bail-out frames are left held.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The fixture of tests that write files: a fresh directory under /tmp, removed afterwards.
class ScratchDirTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// The initial contents of WpgConst, taken when the tests start.
const uint8_t* InitialPalette();

}  // namespace wpgtest

#endif
