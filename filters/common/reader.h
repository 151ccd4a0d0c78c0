// The buffered input reader of both modules. All input goes through the 4096-byte buffer of the
// instance block, filled from the host's I/O object. Every function works on an instance block
// `Proc` of either module, which holds the fields named below. Past the end of the input every byte
// reads as 0xFF; the end is data, not an error.
//
// Invariant, kept by every function here, with D the bytes the last host read delivered
// (buffer_count, or 0 when that is not positive):
// - buffer_left is never negative outside WpgReadByte, which takes one from it before it looks;
// - buffer_next lies in buffer, and buffer_next + buffer_left is at most buffer + D: the
//   buffer_left bytes from buffer_next are the input from the reader's position on, the bytes
//   the next fetches deliver;
// - past_end is 0 while the reader stands within the delivered input. Otherwise buffer_left
//   is 0, the reader stands past the end of the input, past_end bytes beyond the last delivered
//   byte, and every fetch delivers 0xFF; the first such fetch leaves it one byte beyond, where
//   it stays;
// - the position is buffer_end - 4096 + buffer_count - buffer_left + past_end (WpgPosition).
// Callers outside this file see the buffer only through WpgBuffered and WpgConsume.
#ifndef WPG_COMMON_READER_H
#define WPG_COMMON_READER_H

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>

#include "vs/vs_filter.h"

// Bytes of the input buffer of an instance block.
template <class Proc>
constexpr uint32_t WpgBufferSize() {
  return static_cast<uint32_t>(sizeof(Proc::buffer));
}

// Refills the buffer and returns its first byte, or 0xFF at the end of the input.
template <class Proc>
uint8_t WpgFillBuffer(WpgFile* file, Proc* proc);

// Returns the next input byte. The common case is a counter decrement and a pointer step; the
// decrement comes first, so that the branch waits on it and not on a separate load.
template <class Proc>
inline uint8_t WpgReadByte(WpgFile* file, Proc* proc) {
  if (--proc->buffer_left < 0) return WpgFillBuffer(file, proc);
  return *proc->buffer_next++;
}

// The bytes buffered next: what the next fetches deliver without asking the host. Empty when
// the buffer is used up or the reader stands past the end of the input.
template <class Proc>
inline std::span<const uint8_t> WpgBuffered(const Proc* proc) {
  return {proc->buffer_next, static_cast<size_t>(proc->buffer_left)};
}

// Takes the first n bytes of WpgBuffered (n at most its size) as n fetches would.
template <class Proc>
inline void WpgConsume(Proc* proc, size_t n) {
  assert(n <= static_cast<size_t>(proc->buffer_left));
  proc->buffer_next += n;
  proc->buffer_left = static_cast<int16_t>(proc->buffer_left - static_cast<int16_t>(n));
}

// Whether the reader stands past the end of the input.
template <class Proc>
inline bool WpgPastEnd(const Proc* proc) {
  return proc->past_end != 0;
}

// Two bytes, little-endian; a word may straddle a refill.
template <class Proc>
inline uint16_t WpgReadWord(WpgFile* file, Proc* proc) {
  const uint16_t low = WpgReadByte(file, proc);
  const uint16_t high = WpgReadByte(file, proc);
  return static_cast<uint16_t>(low | (high << 8));
}

// Two bytes, little-endian, as a signed 16-bit value.
template <class Proc>
inline int16_t WpgReadSignedWord(WpgFile* file, Proc* proc) {
  return static_cast<int16_t>(WpgReadWord(file, proc));
}

// Four bytes, little-endian.
template <class Proc>
inline uint32_t WpgReadDword(WpgFile* file, Proc* proc) {
  const uint32_t low = WpgReadWord(file, proc);
  const uint32_t high = WpgReadWord(file, proc);
  return low | (high << 16);
}

// Skips n bytes by reading them; for short distances where a seek would cost more.
template <class Proc>
inline void WpgSkipBytes(WpgFile* file, Proc* proc, uint32_t n) {
  while (n-- > 0) WpgReadByte(file, proc);
}

// Reads n bytes into dest, as n calls of WpgReadByte would: what the buffer holds is copied in
// one step, and a refill (or the end of the input, which delivers 0xFF) goes through
// WpgReadByte.
template <class Proc>
inline void WpgReadBytes(WpgFile* file, Proc* proc, uint8_t* dest, uint32_t n) {
  while (n > 0) {
    const std::span<const uint8_t> buffered = WpgBuffered(proc);
    if (buffered.empty()) {
      *dest++ = WpgReadByte(file, proc);
      --n;
      continue;
    }
    const size_t chunk = std::min<size_t>(n, buffered.size());
    std::memcpy(dest, buffered.data(), chunk);
    WpgConsume(proc, chunk);
    dest += chunk;
    n -= static_cast<uint32_t>(chunk);
  }
}

// The next n bytes, as n fetches would deliver them: where the buffer holds them all, a view
// of them in the buffer; otherwise copied into `scratch`, which has room for n. The view is
// good until the next fetch or seek.
template <class Proc>
inline const uint8_t* WpgTakeBytes(WpgFile* file, Proc* proc, uint32_t n, uint8_t* scratch) {
  const std::span<const uint8_t> buffered = WpgBuffered(proc);
  if (n <= buffered.size()) {
    WpgConsume(proc, n);
    return buffered.data();
  }
  WpgReadBytes(file, proc, scratch, n);
  return scratch;
}

// The input position of the next byte to be delivered.
template <class Proc>
inline uint32_t WpgPosition(const Proc* proc) {
  // Unsigned arithmetic: after a seek outside the input buffer_end is 2^31 and a signed sum
  // could overflow. A count the host reported as negative counts as it was reported.
  return proc->buffer_end - WpgBufferSize<Proc>() + static_cast<uint32_t>(proc->buffer_count) -
         static_cast<uint32_t>(proc->buffer_left) + proc->past_end;
}

enum WpgSeekMode : uint32_t { kWpgSeekAbsolute = 0, kWpgSeekRelative = 1 };

// Moves the reader. A relative target counts from the current position. A target outside
// 0 .. 2^31 - 1 leaves the reader past any input, where every byte reads as 0xFF.
template <class Proc>
int32_t WpgSeek(WpgFile* file, int64_t target, uint32_t mode, Proc* proc);

// Reads a record length field (1, 3 or 5 bytes) and sets length_field_size.
template <class Proc>
uint32_t WpgReadRecordLength(WpgFile* file, Proc* proc);

// Prepares the reader of a freshly opened stream: the first fetch fills the buffer from 0.
template <class Proc>
void WpgResetReader(Proc* proc);

// --- definitions ---

namespace wpg_reader_detail {

constexpr int64_t kInputLimit = int64_t{1} << 31;  // positions are below 2^31

// Asks the host for a full buffer from `start` and returns the delivered count, at most the
// buffer's size whatever the host reports.
template <class Proc>
int16_t ReadStretch(WpgFile* file, Proc* proc, uint32_t start) {
  VwIo* io = file->io;
  io->seek(io, 0, start);
  proc->buffer_end = start + WpgBufferSize<Proc>();
  int32_t delivered = 0;
  io->read(io, proc->buffer, WpgBufferSize<Proc>(), &delivered);
  int16_t count = static_cast<int16_t>(delivered);
  if (count > static_cast<int16_t>(WpgBufferSize<Proc>()))
    count = static_cast<int16_t>(WpgBufferSize<Proc>());
  proc->buffer_count = count;
  return count;
}

// Bytes of the buffer the last host read delivered.
template <class Proc>
uint32_t Delivered(const Proc* proc) {
  return proc->buffer_count > 0 ? static_cast<uint32_t>(proc->buffer_count) : 0;
}

// Puts the reader at byte `offset` of the buffered stretch: within the delivered bytes, or
// `offset` - delivered bytes past the end of the input.
template <class Proc>
void StandAt(Proc* proc, uint32_t offset) {
  const uint32_t delivered = Delivered(proc);
  const uint32_t inside = std::min(offset, delivered);
  proc->buffer_next = proc->buffer + inside;
  proc->buffer_left = static_cast<int16_t>(delivered - inside);
  proc->past_end = static_cast<uint16_t>(offset - inside);
}

// The state after a fetch past the end of the input: one byte past the last delivered byte.
template <class Proc>
uint8_t DeliverPastEnd(Proc* proc) {
  proc->buffer_left = 0;
  proc->past_end = 1;
  return 0xFF;
}

// The state after a seek outside the input: as if the buffer ending at 2^31 had come back empty.
template <class Proc>
void StandPastInput(Proc* proc) {
  proc->buffer_end = static_cast<uint32_t>(kInputLimit);
  proc->buffer_count = 0;
  proc->buffer_next = proc->buffer;
  DeliverPastEnd(proc);
}

}  // namespace wpg_reader_detail

template <class Proc>
uint8_t WpgFillBuffer(WpgFile* file, Proc* proc) {
  // The last read was short (or the reader stands past the end): the input is exhausted.
  if (WpgPastEnd(proc) || proc->buffer_count < static_cast<int16_t>(WpgBufferSize<Proc>())) {
    return wpg_reader_detail::DeliverPastEnd(proc);
  }
  if (wpg_reader_detail::ReadStretch(file, proc, proc->buffer_end) <= 0)
    return wpg_reader_detail::DeliverPastEnd(proc);
  wpg_reader_detail::StandAt(proc, 1);
  return proc->buffer[0];
}

template <class Proc>
int32_t WpgSeek(WpgFile* file, int64_t target, uint32_t mode, Proc* proc) {
  const int64_t t = mode == kWpgSeekRelative ? int64_t{WpgPosition(proc)} + target : target;
  if (t < 0 || t >= wpg_reader_detail::kInputLimit) {
    wpg_reader_detail::StandPastInput(proc);
    return 0;
  }
  const int64_t start = int64_t{proc->buffer_end} - WpgBufferSize<Proc>();
  if (start <= t && t < start + proc->buffer_count) {
    // Inside the buffered stretch: nothing is read.
    wpg_reader_detail::StandAt(proc, static_cast<uint32_t>(t - start));
    file->io->seek(file->io, 0, proc->buffer_end);
    return 0;
  }
  const int64_t base = t / WpgBufferSize<Proc>() * WpgBufferSize<Proc>();
  if (wpg_reader_detail::ReadStretch(file, proc, static_cast<uint32_t>(base)) > 0) {
    // At or beyond the delivered bytes the reader stands at the end or past it, and the next
    // fetch finds the short read and returns 0xFF.
    wpg_reader_detail::StandAt(proc, static_cast<uint32_t>(t - base));
  } else {
    proc->buffer_next = proc->buffer;
    wpg_reader_detail::DeliverPastEnd(proc);
  }
  return 0;
}

template <class Proc>
uint32_t WpgReadRecordLength(WpgFile* file, Proc* proc) {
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

template <class Proc>
void WpgResetReader(Proc* proc) {
  proc->buffer_count = static_cast<int16_t>(WpgBufferSize<Proc>());
  proc->buffer_end = 0;
  proc->buffer_left = 0;
  proc->past_end = 0;
  proc->buffer_next = proc->buffer;
}

#endif
