// Bitmap records in drawings (types 11 and 20). Their pixels are not decoded here: the host
// receives the record's place in the input and a placement rectangle, opens that byte range as
// a stream of id 5010 and reads the bitmap back through the filter. A colour map that directly
// follows a bitmap record belongs to the range and is passed over by the drawing. Records 21
// and 22 are passed over.
#include <algorithm>
#include <cstring>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_call.h"
#include "stream.h"

namespace {

constexpr uint32_t kTypeByteSize = 1;
// Records 21 and 22 are moved over by this much, never past their own end.
constexpr uint32_t kCompanionStep = 12;

struct Placement {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Record 20 carries its rectangle; it goes from the lower left corner (x1, y2).
Placement ReadPlacement(WpgFile* file, WpgProc* proc) {
  WpgReadWord(file, proc);  // word A
  const int32_t x1 = WpgReadSignedWord(file, proc);
  const int32_t y1 = WpgReadSignedWord(file, proc);
  const int32_t x2 = WpgReadSignedWord(file, proc);
  const int32_t y2 = WpgReadSignedWord(file, proc);
  return {x1, y2, x2 - x1, y2 - y1};
}

// Record 11 covers the whole drawing.
Placement DrawingPlacement(const WpgProc* proc) {
  const auto width = static_cast<int32_t>(proc->vector_header.width);
  const auto height = static_cast<int32_t>(proc->vector_header.height);
  return {0, height, width, height};
}

void FillEmbedInfo(WpgProc* proc, const Placement& place, uint32_t offset, uint32_t length) {
  VwEmbedInfo& info = proc->embed_info;
  info.size = sizeof info;
  info.one = 1;
  info.file_id = VW_ID_WPG_BITMAP;
  info.height = static_cast<uint32_t>(place.height);
  info.width = static_cast<uint32_t>(place.width);
  info.height_2 = info.height;
  info.width_2 = info.width;
  info.four = 4;
  info.offset = offset;
  info.length = length;
}

void FillEmbedPlace(WpgProc* proc, const Placement& place) {
  VwEmbedPlace& where = proc->embed_place;
  where.one = 1;
  where.two = 2;
  where.x = place.x;
  where.y = place.y;
  where.width = place.width;
  where.height = place.height;
}

// Takes a colour map that directly follows into the range: its body and length become the
// record the loop tail skips to the end of, and the map never reaches the drawing's palette.
// Any other byte is left for the loop to read as the next type. Returns the consumed count.
uint32_t TakeFollowingColourMap(WpgDrawCall& call) {
  WpgFile* file = call.file;
  WpgProc* proc = call.proc;
  const uint32_t next = WpgPosition(proc);
  if (WpgReadByte(file, proc) != wpg_record::kColourMap) {
    WpgSeek(file, next, kWpgSeekAbsolute, proc);
    return proc->resume.record_length;
  }
  const uint32_t map_length = WpgReadRecordLength(file, proc);
  proc->resume.record_length = map_length;
  call.body_start = WpgPosition(proc);
  proc->embed_info.length += kTypeByteSize + proc->length_field_size + map_length;
  return 0;
}

}  // namespace

uint32_t WpgBitmapRecord(WpgDrawCall& call) {
  WpgFile* file = call.file;
  WpgProc* proc = call.proc;
  const uint32_t length = proc->resume.record_length;
  const uint32_t body_start = WpgPosition(proc);
  const uint32_t offset = body_start - proc->length_field_size - kTypeByteSize;
  const uint32_t framed_length = kTypeByteSize + proc->length_field_size + length;
  std::memset(&proc->embed_place, 0, sizeof proc->embed_place);
  std::memset(&proc->embed_info, 0, sizeof proc->embed_info);

  const bool placed = call.record_type == wpg_record::kPlacedBitmap;
  const Placement place = placed ? ReadPlacement(file, proc) : DrawingPlacement(proc);
  FillEmbedInfo(proc, place, offset, framed_length);
  WpgReadWord(file, proc);  // width in pixels
  WpgReadWord(file, proc);  // height in pixels
  FillEmbedPlace(proc, place);

  // To the record's own end, backwards when the record is shorter than the words read. The
  // target is taken from where the body began: past the end of the input the reader's position
  // no longer counts the bytes it delivered.
  WpgSeek(file, int64_t{body_start} + length, kWpgSeekAbsolute, proc);
  const uint32_t consumed = TakeFollowingColourMap(call);

  WpgSendEmbedStart(proc, offset);
  WpgSendEmbedInfo(proc);
  WpgSendEmbedEnd(proc, offset);
  WpgSendEmbedPlace(proc, offset);
  return consumed;
}

uint32_t WpgBitmapCompanion(WpgDrawCall& call) {
  const uint32_t step = std::min(kCompanionStep, call.proc->resume.record_length);
  if (step != 0) WpgSeek(call.file, step, kWpgSeekRelative, call.proc);
  return step;
}
