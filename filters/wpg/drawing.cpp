// The drawing record loop behind VwStreamRead for ids 1507 and 5001: frames records, hands each
// to its handler by type, skips what the handler left unread, closes a pending transform, and
// asks the host after each object whether to go on.
#include <array>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_call.h"
#include "stream.h"

namespace {

struct RecordKind {
  WpgRecordHandler handler;
  WpgBreakRule rule;
};

// A record this loop does not translate: skipped whole by its length.
uint32_t SkipRecord(WpgDrawCall& call) {
  const uint32_t length = call.proc->resume.record_length;
  if (length != 0) WpgSeek(call.file, length, kWpgSeekRelative, call.proc);
  return length;
}

// Record 16: the end report; the host's answer decides whether the call goes on.
uint32_t EndOfDrawing(WpgDrawCall& call) {
  call.stop = WpgSendBreak(call.proc, VW_BREAK_SECTION_END);
  return 0;
}

constexpr std::array<RecordKind, 256> BuildDispatch() {
  using enum WpgBreakRule;
  using namespace wpg_record;
  std::array<RecordKind, 256> table{};
  for (RecordKind& kind : table) kind = {SkipRecord, kOff};
  table[kFillAttributes] = {WpgFillAttributes, kOff};
  table[kLineAttributes] = {WpgLineAttributes, kOff};
  table[kLine] = {WpgLine, kOn};
  table[kPolyline] = {WpgPolyline, kOn};
  table[kRectangle] = {WpgRectangle, kOn};
  table[kPolygon] = {WpgPolygon, kOn};
  table[kEllipse] = {WpgEllipse, kOn};
  table[kBitmap] = {WpgBitmapRecord, kUnchanged};
  table[kText] = {WpgTextRecord, kOnUnlessPassedOver};
  table[kTextAttributes] = {WpgTextAttributes, kOff};
  table[kColourMap] = {WpgColourMap, kOff};
  table[kEnd] = {EndOfDrawing, kOff};
  table[kCurvedPolyline] = {WpgCurvedPolyline, kOn};
  table[kPlacedBitmap] = {WpgBitmapRecord, kUnchanged};
  table[kPassedOver21] = {WpgBitmapCompanion, kOff};
  table[kPassedOver22] = {WpgBitmapCompanion, kOff};
  table[kTextWithSize] = {WpgTextWithSize, kOnUnlessPassedOver};
  table[kPathKind4] = {WpgPathKind4, kOn};
  table[kThreePoint] = {WpgThreePoint, kOn};
  table[kExtendedAttributes] = {WpgExtendedAttributes, kUnchanged};
  table[kTransform] = {WpgTransformRecord, kOff};
  table[kPassedOver47] = {WpgTransformPass, kUnchanged};
  return table;
}
constexpr std::array<RecordKind, 256> kDispatch = BuildDispatch();

bool NextBreakCheck(WpgBreakRule rule, bool before, bool passed_over) {
  switch (rule) {
    case WpgBreakRule::kOff:
      return false;
    case WpgBreakRule::kOn:
      return true;
    case WpgBreakRule::kUnchanged:
      return before;
    case WpgBreakRule::kOnUnlessPassedOver:
      return passed_over ? before : true;
  }
  return before;
}

// The next record starts where this one ends, whatever its handler read: a text code or a
// count that runs past the record (or a negative count) must not make the loop take its next
// type byte from inside this record or the ones after it.
void MoveToRecordEnd(WpgDrawCall& call) {
  const int64_t end = int64_t{call.body_start} + call.proc->resume.record_length;
  if (WpgPosition(call.proc) != end) WpgSeek(call.file, end, kWpgSeekAbsolute, call.proc);
}

}  // namespace

WpgReadEnd WpgReadDrawing(WpgFile* file, WpgProc* proc) {
  WpgDrawCall call{};
  call.file = file;
  call.proc = proc;
  WpgResetTransform(call);
  bool break_check = false;
  WpgSendMode(proc, 1);
  while (call.stop == 0) {
    const uint8_t type = WpgReadByte(file, proc);
    if (type == wpg_record::kEndOfInput) {
      WpgSendBreak(proc, VW_BREAK_SECTION_END);
      return WpgReadEnd::kSectionEnded;  // no loop tail: a restore item still owed is not sent
    }
    proc->resume.record_length = WpgReadRecordLength(file, proc);
    call.body_start = WpgPosition(proc);
    const RecordKind& kind = kDispatch[type];
    call.record_type = type;
    call.passed_over = false;
    const uint32_t consumed = kind.handler(call);
    break_check = NextBreakCheck(kind.rule, break_check, call.passed_over);

    // Loop tail. The length is read again: a bitmap handler may have moved on to the colour
    // map that follows it. A count above the length (read past the record's end, or a negative
    // count seen unsigned) skips nothing.
    const uint32_t length = proc->resume.record_length;
    if (consumed < length) WpgSeek(file, length - consumed, kWpgSeekRelative, proc);
    MoveToRecordEnd(call);
    WpgRestoreStep(call);
    if (break_check) call.stop = WpgSendBreak(proc, VW_BREAK_OBJECT);
  }
  return WpgReadEnd::kPaused;
}
