#include "reader.h"

namespace {

constexpr int64_t kInputLimit = int64_t{1} << 31;  // positions are below 2^31

// Asks the host for a full buffer from `start` and returns the delivered count, at most the
// buffer's size whatever the host reports.
int16_t ReadStretch(WpgFile* file, WpgProc* proc, uint32_t start) {
  VwIo* io = file->io;
  io->seek(io, 0, start);
  proc->buffer_end = start + kWpgBufferSize;
  int32_t delivered = 0;
  io->read(io, proc->buffer, kWpgBufferSize, &delivered);
  int16_t count = static_cast<int16_t>(delivered);
  if (count > static_cast<int16_t>(kWpgBufferSize)) count = static_cast<int16_t>(kWpgBufferSize);
  proc->buffer_count = count;
  return count;
}

// Bytes of the buffer the last host read delivered.
uint32_t Delivered(const WpgProc* proc) {
  return proc->buffer_count > 0 ? static_cast<uint32_t>(proc->buffer_count) : 0;
}

// Puts the reader at byte `offset` of the buffered stretch: within the delivered bytes, or
// `offset` - delivered bytes past the end of the input.
void StandAt(WpgProc* proc, uint32_t offset) {
  const uint32_t delivered = Delivered(proc);
  const uint32_t inside = std::min(offset, delivered);
  proc->buffer_next = proc->buffer + inside;
  proc->buffer_left = static_cast<int16_t>(delivered - inside);
  proc->past_end = static_cast<uint16_t>(offset - inside);
}

// The state after a fetch past the end of the input: one byte past the last delivered byte.
uint8_t DeliverPastEnd(WpgProc* proc) {
  proc->buffer_left = 0;
  proc->past_end = 1;
  return 0xFF;
}

// The state after a seek outside the input: as if the buffer ending at 2^31 had come back empty.
void StandPastInput(WpgProc* proc) {
  proc->buffer_end = static_cast<uint32_t>(kInputLimit);
  proc->buffer_count = 0;
  proc->buffer_next = proc->buffer;
  DeliverPastEnd(proc);
}

}  // namespace

uint8_t WpgFillBuffer(WpgFile* file, WpgProc* proc) {
  // The last read was short (or the reader stands past the end): the input is exhausted.
  if (WpgPastEnd(proc) || proc->buffer_count < static_cast<int16_t>(kWpgBufferSize)) {
    return DeliverPastEnd(proc);
  }
  if (ReadStretch(file, proc, proc->buffer_end) <= 0) return DeliverPastEnd(proc);
  StandAt(proc, 1);
  return proc->buffer[0];
}

int32_t WpgSeek(WpgFile* file, int64_t target, uint32_t mode, WpgProc* proc) {
  const int64_t t = mode == kWpgSeekRelative ? int64_t{WpgPosition(proc)} + target : target;
  if (t < 0 || t >= kInputLimit) {
    StandPastInput(proc);
    return 0;
  }
  const int64_t start = int64_t{proc->buffer_end} - kWpgBufferSize;
  if (start <= t && t < start + proc->buffer_count) {
    // Inside the buffered stretch: nothing is read.
    StandAt(proc, static_cast<uint32_t>(t - start));
    file->io->seek(file->io, 0, proc->buffer_end);
    return 0;
  }
  const int64_t base = t / kWpgBufferSize * kWpgBufferSize;
  if (ReadStretch(file, proc, static_cast<uint32_t>(base)) > 0) {
    // At or beyond the delivered bytes the reader stands at the end or past it, and the next
    // fetch finds the short read and returns 0xFF.
    StandAt(proc, static_cast<uint32_t>(t - base));
  } else {
    proc->buffer_next = proc->buffer;
    DeliverPastEnd(proc);
  }
  return 0;
}

uint32_t WpgReadRecordLength(WpgFile* file, WpgProc* proc) {
  proc->length_field_size = 1;
  const uint8_t first = WpgReadByte(file, proc);
  if (first != 0xFF) return first;
  proc->length_field_size = 3;
  const uint16_t word = WpgReadWord(file, proc);
  if ((word & 0x8000) == 0) return word;
  proc->length_field_size = 5;
  const uint16_t low = WpgReadWord(file, proc);
  return (uint32_t{word & 0x7FFFu} << 16) | low;
}

void WpgResetReader(WpgProc* proc) {
  proc->buffer_count = static_cast<int16_t>(kWpgBufferSize);
  proc->buffer_end = 0;
  proc->buffer_left = 0;
  proc->past_end = 0;
  proc->buffer_next = proc->buffer;
}
