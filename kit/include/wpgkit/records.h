// The records of a WPG input by their framing alone, for hosts that look at what a filter
// passes over or at how a file is framed. A WPG 1 record is a type byte, a length field and
// its body; a WPG 2 record a class byte, a type byte, an extension count (how many records
// that follow belong to it), a length field and its body. Both counts are written in 1, 3 or
// 5 bytes: one byte below 255; else 255 and a word; a word with its top bit set is the high
// half of a 31-bit count whose low half follows.
#ifndef WPGKIT_RECORDS_H
#define WPGKIT_RECORDS_H

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "wpgkit/source.h"

namespace wpgkit {

// The four bytes every WPG file, and every WordPerfect file, starts with.
inline constexpr uint8_t kWpgMagic[] = {0xFF, 0x57, 0x50, 0x43};

// The first bytes of a WPG file, of either version: FF 57 50 43, the offset of the first
// record, the product type (1), the file type (22 for a graphic), the major and minor version
// and the encryption key.
struct FileHeader {
  uint32_t data_start = 0;
  uint8_t product_type = 0;
  uint8_t file_type = 0;
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t key = 0;
};
inline constexpr uint8_t kGraphicFileType = 22;
inline constexpr size_t kFileHeaderSize = 16;

// The header of a file that starts with FF 57 50 43 and holds all 16 bytes of it.
std::optional<FileHeader> ReadFileHeader(Source& source);

// Little-endian bytes, words and double words of a source through a window of it, of at most
// `window` bytes and no more than the source holds, so that a small input takes no larger
// buffer than itself.
// Invariant: the window holds the bytes [base_, base_ + size_) of the source.
class SourceReader {
 public:
  SourceReader(Source& source, size_t window)
      : source_(source), window_(static_cast<size_t>(std::min<uint64_t>(window, source.size()))) {}

  uint64_t size() const { return source_.size(); }
  bool Byte(uint64_t at, uint8_t& out);
  bool Word(uint64_t at, uint16_t& out);
  bool SignedWord(uint64_t at, int32_t& out);
  bool Dword(uint64_t at, uint32_t& out);
  // The bytes from `at` up to `end`, as far as the input has them.
  void Bytes(uint64_t at, uint64_t end, std::vector<uint8_t>& out);

 private:
  Source& source_;
  std::vector<uint8_t> window_;
  uint64_t base_ = 0;
  size_t size_ = 0;
};

enum class RecordFormat : uint8_t { kWpg1, kWpg2 };

// The record types that end the records of a drawing: WPG 1's end record, WPG 2's End WPG.
inline constexpr uint8_t kWpg1EndRecord = 16;
inline constexpr uint8_t kWpg2EndRecord = 2;
// A WPG 1 type byte of 255 ends a drawing as the end of its input does: the filter reads every
// byte past the end as 255.
inline constexpr uint8_t kWpg1EndByte = 0xFF;
// The WPG 1 records that carry PostScript for a printer, which a drawing cannot show; record
// 27 gives where it stands.
inline constexpr uint8_t kWpg1PlacedPostScript = 27;
inline constexpr uint8_t kWpg1PostScriptRecords[] = {17, kWpg1PlacedPostScript};
bool IsWpg1PostScript(uint8_t type);
// The WPG 1 text attribute record, and where its body holds the typeface number.
inline constexpr uint8_t kWpg1TextAttributes = 13;
inline constexpr uint64_t kWpg1TypefaceAt = 14;

// A record as its framing gives it.
struct RecordFrame {
  uint64_t offset = 0;  // of its first byte
  uint8_t type = 0;
  uint8_t record_class = 0;  // WPG 2
  uint32_t extension = 0;    // WPG 2: the records that follow and belong to it
  uint64_t body = 0;
  uint32_t length = 0;
  uint64_t end() const { return body + length; }
};

// The record at `offset`; nothing when the input ends inside its type or count fields.
std::optional<RecordFrame> FrameAt(SourceReader& reader, uint64_t offset, RecordFormat format);

// The framing of the records of an input of `file_id`: WPG 2 for the ids of the WPG 2 module
// (1508, 5002, 5011), WPG 1 for any other.
RecordFormat RecordFormatOf(uint16_t file_id);

// Where the records of an input of `file_id` start: at the offset a file header or prefix gives
// (1507, 1508), at the start (5001 and 5002, and a bitmap record of 5010 or 5011); past the end
// for any other id.
uint64_t FirstRecordOffset(SourceReader& reader, uint16_t file_id);

// How a walk over records ended.
enum class WalkEnd : uint8_t {
  kWalking,     // Next has not yet returned nothing
  kEndRecord,   // at the end record, which Next does not return (end_record() is it)
  kEndByte,     // WPG 1: at a type byte of 255
  kInputEnded,  // the input ends where a record would start
  kCutShort,    // the input ends inside a record's type or count fields
};

// The records one after the other from `first` up to the end record, a WPG 1 type byte of 255,
// or the end of the input. A record that the input cuts short inside its body is returned;
// the walk ends after it.
class RecordWalk {
 public:
  RecordWalk(SourceReader& reader, RecordFormat format, uint64_t first);
  std::optional<RecordFrame> Next();
  uint64_t at() const { return at_; }
  // Walks on from `at`, also after the walk has ended.
  void Seek(uint64_t at) {
    at_ = at;
    end_ = WalkEnd::kWalking;
  }
  WalkEnd end() const { return end_; }
  const RecordFrame& end_record() const { return end_record_; }

 private:
  SourceReader& reader_;
  RecordFormat format_;
  uint64_t at_;
  WalkEnd end_ = WalkEnd::kWalking;
  RecordFrame end_record_;
};

}  // namespace wpgkit

#endif
