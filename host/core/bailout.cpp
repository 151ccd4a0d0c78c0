// Bail-out frames: a per-thread stack of jump buffers. A module pushes a frame after setting
// its jump point and pops it through the trap's destructor; a host failure jumps back to the
// innermost frame, popping it on the way.
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vs_host_control.h"

extern "C" int64_t vs_host_sections_held_by_this_thread();

namespace {

struct Frame {
  __jmp_buf_tag* env;
  const char* source_path;
  int32_t line;
};

thread_local std::vector<Frame> t_frames;
std::atomic<uint64_t> g_traps{0};
std::atomic<uint64_t> g_bail_at_trap{0};
std::atomic<bool> g_require_section{false};
std::atomic<uint64_t> g_trap_violations{0};

[[noreturn]] void JumpToInnermost() {
  if (t_frames.empty()) {
    std::fprintf(stderr, "stand-in host: bail-out without a frame\n");
    std::abort();
  }
  __jmp_buf_tag* env = t_frames.back().env;
  t_frames.pop_back();
  siglongjmp(env, 1);
}

// Decrements the trap countdown; true when this trap is the one chosen to bail out.
bool TrapChosen() {
  uint64_t n = g_bail_at_trap.load();
  while (n != 0) {
    if (g_bail_at_trap.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

}  // namespace

extern "C" {

int32_t Win32VPushBailOutEx(sigjmp_buf env, const char* source_path, int32_t line) {
  t_frames.push_back(Frame{env, source_path, line});
  return static_cast<int32_t>(t_frames.size());
}

int64_t vs_host_bail_out_depth(void) {
  return static_cast<int64_t>(t_frames.size());
}

void vs_host_bail_out(void) {
  JumpToInnermost();
}

void vs_host_bail_out_at_trap(uint64_t n) {
  g_bail_at_trap.store(n);
}

uint64_t vs_host_traps_constructed(void) {
  return g_traps.load();
}

void vs_host_require_section_for_traps(int enabled) {
  g_require_section.store(enabled != 0);
}

uint64_t vs_host_trap_violations(void) {
  return g_trap_violations.load();
}

}  // extern "C"

QuorExceptionTrap::QuorExceptionTrap(int16_t push_result, const char* source_path, int32_t line)
    : frame_(nullptr) {
  g_traps.fetch_add(1);
  if (push_result <= 0 || static_cast<size_t>(push_result) != t_frames.size()) {
    std::fprintf(stderr, "stand-in host: trap at %s:%d does not match the innermost frame\n",
                 source_path ? source_path : "?", line);
    std::abort();
  }
  frame_ = &t_frames.back();
  if (g_require_section.load() && vs_host_sections_held_by_this_thread() == 0) {
    g_trap_violations.fetch_add(1);
  }
  if (TrapChosen()) JumpToInnermost();
}

QuorExceptionTrap::~QuorExceptionTrap() {
  if (t_frames.empty() || frame_ != &t_frames.back()) {
    std::fprintf(stderr, "stand-in host: trap destroyed out of order\n");
    std::abort();
  }
  t_frames.pop_back();
}
