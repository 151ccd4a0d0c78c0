/*
 * Reads the framing of WPG files and steps from record to record without interpreting the bodies.
 * SourceReader serves little-endian values from a window that Source::Peek fills, FrameAt uses it
 * to decode one record header, and RecordWalk chains the frames from a starting offset such as
 * FirstRecordOffset returns. A read past the input comes back as false or nullopt, which the walk
 * turns into a WalkEnd reason.
 */
#include "wpgkit/records.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "vs/vs_filter.h"

namespace wpgkit {

namespace {

// Where a file's header keeps the offset of its first record.
constexpr uint64_t kDataStartAt = 4;
constexpr uint8_t kCountEscape = 0xFF;
constexpr uint16_t kLongCountBit = 0x8000;

// A count field at `at`: its value and where it ends.
struct Count {
  uint32_t value;
  uint64_t end;
};
// A count takes one, three or five bytes. 20 is 0x20 and ends at at + 1; FF 34 12 is 0x1234 and
// ends at at + 3; FF 01 80 02 00 has the long bit set, so its 15 remaining bits go on top: 1 << 16
// | 2 = 65538, ending at at + 5.
std::optional<Count> CountAt(SourceReader& r, uint64_t at) {
  uint8_t first;
  if (!r.Byte(at, first)) return std::nullopt;
  if (first != kCountEscape) return Count{first, at + 1};
  uint16_t word;
  if (!r.Word(at + 1, word)) return std::nullopt;
  if ((word & kLongCountBit) == 0) return Count{word, at + 3};
  uint16_t low;
  if (!r.Word(at + 3, low)) return std::nullopt;
  return Count{uint32_t{word & 0x7FFFu} << 16 | low, at + 5};
}

}  // namespace

std::optional<FileHeader> ReadFileHeader(Source& source) {
  std::array<uint8_t, kFileHeaderSize> b{};
  if (source.Peek(0, b) < b.size() ||
      !std::equal(std::begin(kWpgMagic), std::end(kWpgMagic), b.begin())) {
    return std::nullopt;
  }
  FileHeader h;
  // The top byte is widened to unsigned before the shift, as a value of 0x80 or more would not fit
  // a signed int.
  h.data_start = b[4] | b[5] << 8 | b[6] << 16 | uint32_t{b[7]} << 24;
  h.product_type = b[8];
  h.file_type = b[9];
  h.major = b[10];
  h.minor = b[11];
  h.key = static_cast<uint16_t>(b[12] | b[13] << 8);
  return h;
}

// Refills the window starting at the wanted offset whenever that offset lies outside it, so reads
// that move forward share one Peek and a step back before base_ costs a new one. A failed read
// leaves size_ at 0, which makes the next call try again.
bool SourceReader::Byte(uint64_t at, uint8_t& out) {
  if (at < base_ || at - base_ >= size_) {
    base_ = at;
    size_ = source_.Peek(at, window_);
    if (size_ == 0) return false;
  }
  out = window_[at - base_];
  return true;
}

// The two bytes are fetched separately, so a word may lie across the end of the window.
bool SourceReader::Word(uint64_t at, uint16_t& out) {
  uint8_t lo, hi;
  if (!Byte(at, lo) || !Byte(at + 1, hi)) return false;
  out = static_cast<uint16_t>(lo | hi << 8);
  return true;
}

bool SourceReader::SignedWord(uint64_t at, int32_t& out) {
  uint16_t word;
  if (!Word(at, word)) return false;
  out = static_cast<int16_t>(word);
  return true;
}

bool SourceReader::Dword(uint64_t at, uint32_t& out) {
  uint16_t lo, hi;
  if (!Word(at, lo) || !Word(at + 2, hi)) return false;
  out = lo | uint32_t{hi} << 16;
  return true;
}

// Stops quietly at the first byte that cannot be read, so out may hold fewer than end - at bytes.
void SourceReader::Bytes(uint64_t at, uint64_t end, std::vector<uint8_t>& out) {
  out.clear();
  uint8_t b;
  for (; at < end && Byte(at, b); ++at) out.push_back(b);
}

bool IsWpg1PostScript(uint8_t type) {
  return std::find(std::begin(kWpg1PostScriptRecords), std::end(kWpg1PostScriptRecords), type) !=
         std::end(kWpg1PostScriptRecords);
}

// WPG 2 puts a class byte before the type and an extension count before the length; WPG 1 has
// neither. The body itself is not read, so a frame can state a length that goes past the input.
std::optional<RecordFrame> FrameAt(SourceReader& r, uint64_t offset, RecordFormat format) {
  RecordFrame f;
  f.offset = offset;
  uint64_t at = offset;
  if (format == RecordFormat::kWpg2) {
    if (!r.Byte(at++, f.record_class)) return std::nullopt;
  }
  if (!r.Byte(at++, f.type)) return std::nullopt;
  if (format == RecordFormat::kWpg2) {
    const std::optional<Count> extension = CountAt(r, at);
    if (!extension) return std::nullopt;
    f.extension = extension->value;
    at = extension->end;
  }
  const std::optional<Count> length = CountAt(r, at);
  if (!length) return std::nullopt;
  f.length = length->value;
  f.body = length->end;
  return f;
}

RecordFormat RecordFormatOf(uint16_t file_id) {
  const bool wpg2 =
      file_id == VW_ID_WPG2_FILE || file_id == VW_ID_WPG2_RECORDS || file_id == VW_ID_WPG2_BITMAP;
  return wpg2 ? RecordFormat::kWpg2 : RecordFormat::kWpg1;
}

uint64_t FirstRecordOffset(SourceReader& r, uint16_t file_id) {
  uint32_t start;
  switch (file_id) {
    case VW_ID_WPG_RECORDS:
    case VW_ID_WPG_BITMAP:
    case VW_ID_WPG2_RECORDS:
    case VW_ID_WPG2_BITMAP:
      return 0;
    case VW_ID_WPG_FILE:
    case VW_ID_WPG2_FILE:
      if (r.Dword(kDataStartAt, start)) return start;
      break;
    default:
      break;
  }
  // An unknown id or an unreadable offset yields the input size, so a walk from there ends at once
  // with kInputEnded.
  return r.size();
}

RecordWalk::RecordWalk(SourceReader& reader, RecordFormat format, uint64_t first)
    : reader_(reader), format_(format), at_(first) {}

// Once end_ has left kWalking, further calls return nullopt and the reason stays. The end record
// is not returned as a frame but kept in end_record_.
std::optional<RecordFrame> RecordWalk::Next() {
  if (end_ != WalkEnd::kWalking) return std::nullopt;
  if (at_ >= reader_.size()) {
    end_ = WalkEnd::kInputEnded;
    return std::nullopt;
  }
  // A WPG 1 type byte of 255 has no length field after it.
  uint8_t type;
  if (format_ == RecordFormat::kWpg1 && reader_.Byte(at_, type) && type == kWpg1EndByte) {
    end_ = WalkEnd::kEndByte;
    return std::nullopt;
  }
  const std::optional<RecordFrame> f = FrameAt(reader_, at_, format_);
  const uint8_t end_type = format_ == RecordFormat::kWpg1 ? kWpg1EndRecord : kWpg2EndRecord;
  if (!f) {
    end_ = WalkEnd::kCutShort;
  } else if (f->type == end_type) {
    end_ = WalkEnd::kEndRecord;
    end_record_ = *f;
  } else {
    at_ = f->end();
    return f;
  }
  return std::nullopt;
}

}  // namespace wpgkit
