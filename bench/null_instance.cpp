/*
 * Runs an in-memory input through the filter's routine table, with the kit's null host attached
 * once in the constructor and reused by every run.
 */
#include "null_instance.h"

namespace wpgbench {

NullInstance::NullInstance(std::span<const uint8_t> input)
    : io_(input), module_(wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst)) {
  proc_ = module_.alloc_proc();
  if (proc_ == nullptr) return;
  module_.local_up(io_.io(), &file_, proc_);
  // Attaching needs the allocated proc_, so a failed allocation returns earlier and leaves file_
  // null, which both run methods test.
  host_.Attach(module_, proc_);
}

NullInstance::~NullInstance() {
  VwIo* io = nullptr;
  if (file_ != nullptr) module_.local_down(file_, &io);
  if (proc_ != nullptr) module_.free_proc(proc_);
}

bool NullInstance::RunDrawing(uint16_t file_id) {
  if (file_ == nullptr) return false;
  VwFileInfo info{};
  if (module_.open(file_, file_id, nullptr, &info, proc_) != 0) return false;
  // Starts the host's per-stream state afresh, because the same host serves run after run.
  host_.BeginStream();
  const bool ok = module_.section(file_, proc_) == 0;
  while (ok && module_.read(file_, proc_) != VW_READ_END_OF_DRAWING) {
  }
  module_.close(file_, proc_);
  return ok;
}

bool NullInstance::RunBitmap() {
  if (file_ == nullptr) return false;
  VwFileInfo info{};
  if (module_.open(file_, VW_ID_WPG_BITMAP, nullptr, &info, proc_) != 0) return false;
  host_.BeginStream();
  const bool ok = module_.section(file_, proc_) == 0;
  // A read call that sends nothing makes no progress: the stream has nothing more to give.
  uint64_t before = ~uint64_t{0};
  // `before` starts at the largest 64-bit value, which no real count reaches, so the first read is
  // always tried.
  while (ok && !host_.SectionEnded() && host_.calls() != before) {
    before = host_.calls();
    module_.read(file_, proc_);
  }
  module_.close(file_, proc_);
  return ok;
}

}  // namespace wpgbench
