// The buffered input reader. All input goes through the 4096-byte buffer of WpgProc, filled
// from the host's I/O object. Past the end of the input every byte reads as 0xFF; the end is
// data, not an error.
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
#ifndef WPG_READER_H
#define WPG_READER_H

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>

#include "wpg_proc.h"

// Refills the buffer and returns its first byte, or 0xFF at the end of the input.
uint8_t WpgFillBuffer(WpgFile* file, WpgProc* proc);

// Returns the next input byte. The common case is a counter decrement and a pointer step; the
// decrement comes first, so that the branch waits on it and not on a separate load.
inline uint8_t WpgReadByte(WpgFile* file, WpgProc* proc) {
  if (--proc->buffer_left < 0) return WpgFillBuffer(file, proc);
  return *proc->buffer_next++;
}

// The bytes buffered next: what the next fetches deliver without asking the host. Empty when
// the buffer is used up or the reader stands past the end of the input.
inline std::span<const uint8_t> WpgBuffered(const WpgProc* proc) {
  return {proc->buffer_next, static_cast<size_t>(proc->buffer_left)};
}

// Takes the first n bytes of WpgBuffered (n at most its size) as n fetches would.
inline void WpgConsume(WpgProc* proc, size_t n) {
  assert(n <= static_cast<size_t>(proc->buffer_left));
  proc->buffer_next += n;
  proc->buffer_left = static_cast<int16_t>(proc->buffer_left - static_cast<int16_t>(n));
}

// Whether the reader stands past the end of the input.
inline bool WpgPastEnd(const WpgProc* proc) {
  return proc->past_end != 0;
}

// Two bytes, little-endian; a word may straddle a refill.
inline uint16_t WpgReadWord(WpgFile* file, WpgProc* proc) {
  const uint16_t low = WpgReadByte(file, proc);
  const uint16_t high = WpgReadByte(file, proc);
  return static_cast<uint16_t>(low | (high << 8));
}

// Two bytes, little-endian, as a signed 16-bit value.
inline int16_t WpgReadSignedWord(WpgFile* file, WpgProc* proc) {
  return static_cast<int16_t>(WpgReadWord(file, proc));
}

// Four bytes, little-endian.
inline uint32_t WpgReadDword(WpgFile* file, WpgProc* proc) {
  const uint32_t low = WpgReadWord(file, proc);
  const uint32_t high = WpgReadWord(file, proc);
  return low | (high << 16);
}

// Skips n bytes by reading them; for short distances where a seek would cost more.
inline void WpgSkipBytes(WpgFile* file, WpgProc* proc, uint32_t n) {
  while (n-- > 0) WpgReadByte(file, proc);
}

// Reads n bytes into dest, as n calls of WpgReadByte would: what the buffer holds is copied in
// one step, and a refill (or the end of the input, which delivers 0xFF) goes through
// WpgReadByte.
inline void WpgReadBytes(WpgFile* file, WpgProc* proc, uint8_t* dest, uint32_t n) {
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
inline const uint8_t* WpgTakeBytes(WpgFile* file, WpgProc* proc, uint32_t n, uint8_t* scratch) {
  const std::span<const uint8_t> buffered = WpgBuffered(proc);
  if (n <= buffered.size()) {
    WpgConsume(proc, n);
    return buffered.data();
  }
  WpgReadBytes(file, proc, scratch, n);
  return scratch;
}

// The input position of the next byte to be delivered.
inline uint32_t WpgPosition(const WpgProc* proc) {
  // Unsigned arithmetic: after a seek outside the input buffer_end is 2^31 and a signed sum
  // could overflow. A count the host reported as negative counts as it was reported.
  return proc->buffer_end - kWpgBufferSize + static_cast<uint32_t>(proc->buffer_count) -
         static_cast<uint32_t>(proc->buffer_left) + proc->past_end;
}

enum WpgSeekMode : uint32_t { kWpgSeekAbsolute = 0, kWpgSeekRelative = 1 };

// Moves the reader. A relative target counts from the current position. A target outside
// 0 .. 2^31 - 1 leaves the reader past any input, where every byte reads as 0xFF.
int32_t WpgSeek(WpgFile* file, int64_t target, uint32_t mode, WpgProc* proc);

// Reads a record length field (1, 3 or 5 bytes) and sets length_field_size.
uint32_t WpgReadRecordLength(WpgFile* file, WpgProc* proc);

// Prepares the reader of a freshly opened stream: the first fetch fills the buffer from 0.
void WpgResetReader(WpgProc* proc);

#endif
