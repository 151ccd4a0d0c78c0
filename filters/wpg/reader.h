// The buffered input reader. All input goes through the 4096-byte buffer of WpgProc, filled
// from the host's I/O object. Past the end of the input every byte reads as 0xFF; the end is
// data, not an error.
#ifndef WPG_READER_H
#define WPG_READER_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "wpg_proc.h"

// Refills the buffer and returns its first byte, or 0xFF at the end of the input.
uint8_t WpgFillBuffer(WpgFile* file, WpgProc* proc);

// Returns the next input byte. The common case is a counter decrement and a pointer step.
inline uint8_t WpgReadByte(WpgFile* file, WpgProc* proc) {
  if (--proc->buffer_left < 0) return WpgFillBuffer(file, proc);
  return *proc->buffer_next++;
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

// Reads n bytes into dest, as n calls of WpgReadByte would: what the buffer still holds is
// copied in one step, and a refill (or the end of the input, which delivers 0xFF) goes through
// WpgReadByte.
inline void WpgReadBytes(WpgFile* file, WpgProc* proc, uint8_t* dest, uint32_t n) {
  while (n > 0) {
    if (proc->buffer_left <= 0) {
      *dest++ = WpgReadByte(file, proc);
      --n;
      continue;
    }
    const uint32_t chunk = std::min(n, static_cast<uint32_t>(proc->buffer_left));
    std::memcpy(dest, proc->buffer_next, chunk);
    proc->buffer_next += chunk;
    proc->buffer_left = static_cast<int16_t>(proc->buffer_left - static_cast<int16_t>(chunk));
    dest += chunk;
    n -= chunk;
  }
}

// The input position of the next byte to be delivered.
inline uint32_t WpgPosition(const WpgProc* proc) {
  // Unsigned arithmetic: after a seek outside the input buffer_end is 2^31 and the signed sum
  // would overflow.
  return proc->buffer_end - kWpgBufferSize + static_cast<uint32_t>(proc->buffer_count) -
         static_cast<uint32_t>(proc->buffer_left);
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
