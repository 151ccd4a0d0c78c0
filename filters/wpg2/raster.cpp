#include "raster.h"

#include <algorithm>
#include <cstring>

#include "reader.h"

namespace {

// Instructions of the run-length code. The two ranges between them are literal runs
// (0x00-0x7C) and repeated samples (0x80-0xFC), each of the count plus one.
constexpr uint8_t kSampleSize = 0x7D;
constexpr uint8_t kXor = 0x7E;
constexpr uint8_t kBlack = 0x7F;
constexpr uint8_t kExtend = 0xFD;
constexpr uint8_t kRepeatRaster = 0xFE;
constexpr uint8_t kWhite = 0xFF;
constexpr uint8_t kRepeatBit = 0x80;
constexpr uint32_t kLargestSample = 8;

// Writes a raster of `bytes` bytes of which the first `stored` land in `out`; the rest is
// counted and dropped.
class RasterWriter {
 public:
  RasterWriter(uint8_t* out, uint32_t bytes, uint32_t stored)
      : out_(out), bytes_(bytes), stored_(stored) {}
  void Fill(uint8_t v, uint64_t n) {
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, bytes_ - at_));
    if (at_ < stored_) std::memset(out_ + at_, v, std::min(k, stored_ - at_));
    at_ += k;
  }
  void Put(const uint8_t* unit, uint32_t size, uint32_t times) {
    for (uint32_t t = 0; t < times && at_ < bytes_; ++t) {
      for (uint32_t i = 0; i < size && at_ < bytes_; ++i, ++at_) {
        if (at_ < stored_) out_[at_] = unit[i];
      }
    }
  }
  // Reads `n` bytes of the input into the raster.
  void Read(WpgFile* file, Wpg2Proc* proc, uint32_t n) {
    const uint32_t k = std::min(n, bytes_ - at_);
    const uint32_t kept = at_ < stored_ ? std::min(k, stored_ - at_) : 0;
    WpgReadBytes(file, proc, out_ + at_, kept);
    WpgSkipBytes(file, proc, n - kept);
    at_ += k;
  }
  bool Full() const { return at_ >= bytes_; }
  uint32_t written() const { return at_; }

 private:
  uint8_t* out_;
  uint32_t bytes_;
  uint32_t stored_;
  uint32_t at_ = 0;
};

bool AtEnd(const Wpg2Proc* proc, uint32_t end) {
  return WpgPastEnd(proc) || WpgPosition(proc) >= end;
}

// Bytes of the coded data not yet read.
uint32_t BytesLeft(const Wpg2Proc* proc, uint32_t end) {
  const uint32_t at = WpgPosition(proc);
  return end > at ? end - at : 0;
}

}  // namespace

uint32_t Wpg2DecodeRaster(WpgFile* file, Wpg2Proc* proc, const Wpg2RasterInput& in, uint8_t* out,
                          const uint8_t* previous, uint32_t bytes, uint32_t stored) {
  std::memset(out, 0, stored);
  RasterWriter w(out, bytes, stored);
  if (in.compression != 1) {
    w.Read(file, proc, std::min(bytes, BytesLeft(proc, in.end)));
    return 0;
  }
  uint32_t& n = *in.sample_size;
  bool xor_raster = false;
  uint8_t unit[kLargestSample] = {};
  uint32_t unit_size = 0;
  while (!w.Full() && !AtEnd(proc, in.end)) {
    const uint8_t c = WpgReadByte(file, proc);
    switch (c) {
      case kSampleSize:
        n = std::clamp<uint32_t>(WpgReadByte(file, proc), 1, kLargestSample);
        break;
      case kXor:
        xor_raster = true;
        break;
      case kBlack:
        w.Fill(0x00, uint64_t{n} * (WpgReadByte(file, proc) + 1u));
        break;
      case kWhite:
        w.Fill(0xFF, uint64_t{n} * (WpgReadByte(file, proc) + 1u));
        break;
      case kExtend:
        w.Put(unit, unit_size, WpgReadByte(file, proc) + 1u);
        break;
      case kRepeatRaster: {
        const uint32_t copies = WpgReadByte(file, proc) + 1u;
        // A raster repeat starts a raster; inside one it has no raster to repeat and is dropped.
        if (w.written() == 0 && !xor_raster) return copies;
        break;
      }
      default:
        if (c & kRepeatBit) {
          WpgReadBytes(file, proc, unit, n);
          unit_size = n;
          w.Put(unit, n, (c & ~kRepeatBit) + 1u);
        } else {
          // A literal stretch that runs past the coded data ends with it.
          w.Read(file, proc, std::min(n * (c + 1u), BytesLeft(proc, in.end)));
        }
    }
  }
  if (xor_raster) {
    for (uint32_t i = 0; i < stored; ++i) out[i] ^= previous[i];
  }
  return 0;
}
