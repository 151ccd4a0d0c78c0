// Scanline decoding (id 5010): the run-length encoded pixel data after the bitmap record's
// header becomes scanlines, one SO routine 30 call each. A read call returns when the host's
// break routine asks for a pause after a scanline, or when the section ends; everything the next
// call needs lies in resume_data, so the host may also save a point and come back to it.
//
// Codes, each a control byte c and its data:
//   0x80 k       k bytes of 0xFF
//   0x81..0xFF v v, c - 0x80 times
//   0x01..0x7F   c bytes as they follow
//   0x00 r       the line buffer passed on r more times; r = 0 restarts the current line
// At depth 2 every data byte holds four 2-bit pixels and is written as two bytes of one pixel
// per half byte; the 0xFF bytes of code 0x80 are written as they are, two per k.
#include <algorithm>
#include <array>
#include <cstring>

#include "reader.h"
#include "records.h"
#include "so_call.h"
#include "stream.h"

namespace {

constexpr uint8_t kRepeatCode = 0x00;
constexpr uint8_t kFfRunCode = 0x80;
constexpr uint16_t kTwoBitDepth = 2;
constexpr uint32_t kLongestLiteral = 0x7F;

// A depth-2 data byte widened to two bytes.
struct PixelPair {
  uint8_t first;
  uint8_t second;
};

constexpr PixelPair Widen(uint8_t v) {
  return {static_cast<uint8_t>(((v >> 6) << 4) | ((v >> 4) & 3)),
          static_cast<uint8_t>((((v >> 2) & 3) << 4) | (v & 3))};
}

constexpr std::array<PixelPair, 256> BuildWidenTable() {
  std::array<PixelPair, 256> table{};
  for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = Widen(static_cast<uint8_t>(v));
  return table;
}
constexpr std::array<PixelPair, 256> kWiden = BuildWidenTable();
static_assert(kWiden[0x1B].first == 0x01 && kWiden[0x1B].second == 0x23, "pixels in order");
static_assert(kWiden[0xFF].first == 0x33 && kWiden[0xFF].second == 0x33, "0xFF widens to 0x33");

// One read call of a bitmap stream. Each step that can end the call returns true when the call
// must return: the section has ended (break code 2 sent) or the host asked for a pause.
//
// Invariant: p <= capacity, and capacity is the size of the locked scanline buffer; every write
// lands in [p, capacity).
class ScanlineReader {
 public:
  ScanlineReader(WpgFile* file, WpgProc* proc)
      : file_(file),
        proc_(proc),
        line_(proc->line_buffer),
        capacity_(proc->line_buffer_size),
        line_bytes_(proc->line_bytes),
        two_bit_(proc->bitmap_depth == kTwoBitDepth) {}

  void Run();
  // Whether the call has sent the end report of the section.
  bool ended() const { return ended_; }

 private:
  int16_t& pending() { return proc_->resume.pending_repeats; }
  bool BufferHoldsSavedLine() const {
    return proc_->resume.saved_line_start == proc_->buffered_line_start;
  }
  // Record bytes not yet read, as a signed count.
  int32_t Remaining() const { return static_cast<int32_t>(proc_->resume.record_length); }
  // Counts bytes as read; bytes read again to rebuild a line were counted the first time.
  void Count(uint32_t n) {
    if (!rebuilding_) proc_->resume.record_length -= n;
  }
  uint8_t Next() { return WpgReadByte(file_, proc_); }
  uint32_t Room() const { return capacity_ - p_; }
  int32_t Position() const { return static_cast<int32_t>(WpgPosition(proc_)); }

  bool EndSection() {
    WpgSendBreak(proc_, VW_BREAK_SECTION_END);
    ended_ = true;
    return true;
  }
  bool PassOnScanline();
  bool PassOnOwedCopies();
  void StartRebuild();
  bool CompleteLine();
  bool RepeatCode();
  void Fill(uint8_t v, uint32_t count);
  void FfRun();
  void ByteRun(uint32_t n);
  void Literal(uint32_t n);

  WpgFile* const file_;
  WpgProc* const proc_;
  uint8_t* const line_;
  const uint32_t capacity_;
  const uint32_t line_bytes_;
  const bool two_bit_;
  uint32_t p_ = 0;           // next byte of the line buffer to write
  int32_t line_start_ = 0;   // input position of the encoded line being decoded
  bool rebuilding_ = false;  // decoding the saved line again for the copies still owed
  int32_t rebuild_start_ = 0;
  bool ended_ = false;
};

// Sends the line buffer. The section ends at the height; otherwise the host may pause.
bool ScanlineReader::PassOnScanline() {
  WpgSendScanline(proc_);
  ++proc_->resume.lines_done;
  if (uint32_t{proc_->resume.lines_done} >= proc_->bitmap_header.height) return EndSection();
  return WpgSendBreak(proc_, VW_BREAK_SCANLINE) != 0;
}

// Passes on the buffered line as often as copies are owed. The count drops before each copy,
// so at a pause it says exactly how many are still owed.
bool ScanlineReader::PassOnOwedCopies() {
  while (pending() > 0) {
    --pending();
    if (PassOnScanline()) return true;
  }
  return false;
}

// The buffer no longer holds the line the owed copies repeat (the host restored an earlier
// point): that line is decoded again from its saved position, and the reader comes back to
// line_start_ once it is complete.
void ScanlineReader::StartRebuild() {
  rebuilding_ = true;
  rebuild_start_ = proc_->resume.saved_line_start;
  WpgSeek(file_, rebuild_start_, kWpgSeekAbsolute, proc_);
}

bool ScanlineReader::CompleteLine() {
  const int32_t start = rebuilding_ ? rebuild_start_ : line_start_;
  proc_->resume.saved_line_start = start;
  proc_->buffered_line_start = start;
  p_ = 0;
  if (!rebuilding_) return PassOnScanline();
  rebuilding_ = false;
  WpgSeek(file_, line_start_, kWpgSeekAbsolute, proc_);
  --pending();  // the rebuilt line is the first of the owed copies
  if (PassOnScanline()) return true;
  return PassOnOwedCopies();
}

bool ScanlineReader::RepeatCode() {
  // Lines are saved from the code after a repeat, so a rebuild that meets one was not given the
  // data of one line; decoding it again would never end.
  if (rebuilding_) return EndSection();
  const uint8_t r = Next();
  Count(1);
  pending() = r;
  p_ = 0;
  line_start_ = Position();
  if (r == 0) return false;  // the line starts again; what it wrote so far is overwritten
  if (!BufferHoldsSavedLine()) {
    StartRebuild();
    return false;
  }
  return PassOnOwedCopies();
}

void ScanlineReader::Fill(uint8_t v, uint32_t count) {
  const uint32_t n = std::min(count, Room());
  std::memset(line_ + p_, v, n);
  p_ += n;
}

void ScanlineReader::FfRun() {
  const uint32_t k = Next();
  Count(1);
  Fill(0xFF, two_bit_ ? 2 * k : k);
}

void ScanlineReader::ByteRun(uint32_t n) {
  const uint8_t v = Next();
  Count(1);
  if (!two_bit_) return Fill(v, n);
  const PixelPair pair = kWiden[v];
  if (pair.first == pair.second) return Fill(pair.first, 2 * n);
  const uint32_t bytes = std::min(2 * n, Room());
  uint8_t* out = line_ + p_;
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    out[i] = pair.first;
    out[i + 1] = pair.second;
  }
  if (bytes % 2 != 0) out[bytes - 1] = pair.first;
  p_ += bytes;
}

void ScanlineReader::Literal(uint32_t n) {
  Count(n);
  if (!two_bit_) {
    const uint32_t kept = std::min(n, Room());
    WpgReadBytes(file_, proc_, line_ + p_, kept);
    p_ += kept;
    WpgSkipBytes(file_, proc_, n - kept);  // beyond the capacity: read and dropped
    return;
  }
  uint8_t data[kLongestLiteral];
  WpgReadBytes(file_, proc_, data, n);
  const uint32_t bytes = std::min(2 * n, Room());
  uint8_t* out = line_ + p_;
  for (uint32_t i = 0; i < bytes; ++i) {
    const PixelPair pair = kWiden[data[i / 2]];
    out[i] = i % 2 == 0 ? pair.first : pair.second;
  }
  p_ += bytes;
}

void ScanlineReader::Run() {
  line_start_ = Position();
  if (pending() > 0) {
    if (!BufferHoldsSavedLine()) {
      StartRebuild();
    } else if (PassOnOwedCopies()) {
      return;
    }
  }
  for (;;) {
    if (Remaining() <= 0) {
      EndSection();  // a line complete or partly filled here is not passed on
      return;
    }
    if (p_ >= line_bytes_) {
      if (CompleteLine()) return;
      if (Remaining() <= 0) {
        EndSection();
        return;
      }
      line_start_ = Position();
    }
    const uint8_t c = Next();
    Count(1);
    if (c == kRepeatCode) {
      if (RepeatCode()) return;
    } else if (c == kFfRunCode) {
      FfRun();
    } else if (c > kFfRunCode) {
      ByteRun(c - kFfRunCode);
    } else {
      Literal(c);
    }
  }
}

}  // namespace

WpgReadEnd WpgReadBitmap(WpgFile* file, WpgProc* proc) {
  // Without a scanline buffer of a whole line (the section could not get one) no line exists
  // to pass on.
  if (proc->line_buffer == nullptr || proc->line_buffer_size < proc->line_bytes) {
    WpgSendBreak(proc, VW_BREAK_SECTION_END);
    return WpgReadEnd::kSectionEnded;
  }
  ScanlineReader reader(file, proc);
  reader.Run();
  return reader.ended() ? WpgReadEnd::kSectionEnded : WpgReadEnd::kPaused;
}
