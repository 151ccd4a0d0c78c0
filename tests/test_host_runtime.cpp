// The stand-in host runtime keeps the contracts the module relies on.
#include <csetjmp>
#include <cstring>

#include "instance.h"
#include "vs_host_control.h"

namespace wpgtest {
namespace {

// Calls the host's entry points directly: memory handles, global options, named locks and bail-out
// frames. The vs_host_ control calls arm failures and read counters. That state lives in the host
// rather than in a test, so each test gives back the handles, options, lock references and frames
// it takes.
class HostRuntime : public HostTest {};

TEST_F(HostRuntime, NewMemoryIsZeroFilledAndSoIsWhatAReallocationAdds) {
  const SysHandle h = SYSNativeAlloc(16);
  ASSERT_NE(h, 0u);
  auto* p = static_cast<uint8_t*>(SYSNativeLock(h));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  // The non-zero fill lets the later loops tell the 16 bytes carried over from the 48 added ones.
  std::memset(p, 0xAB, 16);
  SYSNativeUnlock(h);
  // On success h2 takes the place of h, so only h2 is locked and freed from here on.
  const SysHandle h2 = SYSNativeReAlloc(h, 64);
  ASSERT_NE(h2, 0u);
  p = static_cast<uint8_t*>(SYSNativeLock(h2));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0xAB);
  for (int i = 16; i < 64; ++i) EXPECT_EQ(p[i], 0);
  SYSNativeUnlock(h2);
  SYSNativeFree(h2);
}

TEST_F(HostRuntime, AllocationOfZeroBytesSucceeds) {
  const SysHandle h = SYSNativeAlloc(0);
  ASSERT_NE(h, 0u);
  EXPECT_NE(SYSNativeLock(h), nullptr);
  SYSNativeUnlock(h);
  SYSNativeFree(h);
}

TEST_F(HostRuntime, AFailedReallocationKeepsTheOldHandleValidAndUnlocked) {
  const SysHandle h = SYSNativeAlloc(8);
  static_cast<uint8_t*>(SYSNativeLock(h))[0] = 7;
  SYSNativeUnlock(h);
  // Arms the very next reallocation to fail; the 7 stored before it shows that the old block kept
  // its contents.
  vs_host_fail_realloc_at(1);
  EXPECT_EQ(SYSNativeReAlloc(h, 100), 0u);
  EXPECT_EQ(vs_host_memory_stats().locked_handles, 0u);
  EXPECT_EQ(static_cast<uint8_t*>(SYSNativeLock(h))[0], 7);
  SYSNativeUnlock(h);
  SYSNativeFree(h);
}

TEST_F(HostRuntime, TheNthAllocationFails) {
  // The count starts here: a succeeds, b is the second call and gets 0, and c succeeds again
  // because the failure strikes once.
  vs_host_fail_alloc_at(2);
  const SysHandle a = SYSNativeAlloc(4);
  const SysHandle b = SYSNativeAlloc(4);
  const SysHandle c = SYSNativeAlloc(4);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_NE(c, 0u);
  SYSNativeFree(a);
  SYSNativeFree(c);
}

TEST_F(HostRuntime, MisuseIsCountedAndReported) {
  const SysHandle h = SYSNativeAlloc(4);
  SYSNativeLock(h);
  SYSNativeFree(h);       // locked
  SYSNativeFree(999999);  // unknown
  // The refused free of the locked handle leaves it alive, which is why it can still be unlocked
  // and freed below.
  EXPECT_EQ(vs_host_memory_stats().misuses, 2u);
  EXPECT_EQ(vs_host_check_clean(nullptr, 0), 0);
  SYSNativeUnlock(h);
  SYSNativeFree(h);
  vs_host_forget_misuse();
}

TEST_F(HostRuntime, OptionsAreUnsetUntilSet) {
  uint8_t area[VS_OPTION_AREA_SIZE];
  uint32_t size = sizeof area;
  EXPECT_NE(UTGetGlobalOption(VS_OPTION_SCRATCH_KIB, area, &size), 0);
  vs_host_set_option(VS_OPTION_SCRATCH_KIB, 3);
  EXPECT_EQ(UTGetGlobalOption(VS_OPTION_SCRATCH_KIB, area, &size), 0);
  // The option arrives as raw bytes, so it is copied out rather than read through a cast pointer.
  uint32_t value;
  std::memcpy(&value, area, 4);
  EXPECT_EQ(value, 3u);
  vs_host_clear_option(VS_OPTION_SCRATCH_KIB);
  EXPECT_NE(UTGetGlobalOption(VS_OPTION_SCRATCH_KIB, area, &size), 0);
}

TEST_F(HostRuntime, NamedLocksAreReferenceCountedPerName) {
  VwLockTable* table = nullptr;
  SYSGetGlobalData(VS_GLOBAL_LOCK_TABLE, &table);
  ASSERT_NE(table, nullptr);
  VwLockHandle a = table->acquire("test.lock");
  VwLockHandle b = table->acquire("test.lock");
  // One name yields one handle, but each acquire adds a reference, so two releases are needed to
  // reach 0.
  EXPECT_EQ(a, b);
  EXPECT_EQ(vs_host_lock_references_of("test.lock"), 2);
  SPEnterCriticalSection(a);
  EXPECT_TRUE(vs_host_in_critical_section(a));
  EXPECT_EQ(vs_host_critical_sections_held(), 1);
  SPLeaveCriticalSection(a);
  table->release(a);
  table->release(b);
  EXPECT_EQ(vs_host_lock_references_of("test.lock"), 0);
}

TEST_F(HostRuntime, ABailOutJumpsToTheInnermostFrameAndPopsIt) {
  sigjmp_buf env;
  volatile int jumped = 0;
  // Returns 0 first, which pushes the frame; the bail-out then returns here again with a non-zero
  // value and takes the else branch.
  if (sigsetjmp(env, 0) == 0) {
    Win32VPushBailOutEx(env, "test", 1);
    EXPECT_EQ(vs_host_bail_out_depth(), 1);
    vs_host_bail_out();
  } else {
    jumped = 1;
  }
  EXPECT_EQ(jumped, 1);
  EXPECT_EQ(vs_host_bail_out_depth(), 0);
}

TEST_F(HostRuntime, TheTrapsDestructorPopsItsFrame) {
  sigjmp_buf env;
  if (sigsetjmp(env, 0) == 0) {
    const auto pushed = static_cast<int16_t>(Win32VPushBailOutEx(env, "test", 2));
    {
      // The inner block ends the trap's life before the depth is read again.
      QuorExceptionTrap trap(pushed, "test", 2);
      EXPECT_EQ(vs_host_bail_out_depth(), 1);
    }
    EXPECT_EQ(vs_host_bail_out_depth(), 0);
  } else {
    ADD_FAILURE() << "no bail-out was asked for";
  }
}

}  // namespace
}  // namespace wpgtest
