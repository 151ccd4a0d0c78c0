// Text records of a drawing: 13 sets and reports the text attributes; 12 and 24 place one run of
// the character stream at a point, 24 also setting the character height.
#include "palette.h"
#include "reader.h"
#include "records.h"
#include "so_call.h"

namespace {

constexpr uint32_t kTextStartFlags = 24;
constexpr uint32_t kRecord12Fields = 6;
constexpr uint32_t kRecord24Fields = 21;
constexpr uint32_t kRecord13Length = 22;

// Typeface numbers the host knows by weight and face code; any other gets the last row.
struct Typeface {
  uint16_t number;
  int32_t weight;
  int32_t face_code;
  bool keeps_width;
};
constexpr Typeface kTypefaces[] = {
    {3408, 700, 33, true},
    {6480, 400, 48, false},
};
constexpr Typeface kOtherTypeface = {0, 700, 81, true};

const Typeface& FindTypeface(uint16_t number) {
  for (const Typeface& face : kTypefaces) {
    if (face.number == number) return face;
  }
  return kOtherTypeface;
}

int32_t SignedWord(WpgFile* file, WpgProc* proc) {
  return WpgReadSignedWord(file, proc);
}

// A count with bit 15 set would ask the decoder for billions of bytes: the run is empty.
uint32_t RunLength(int32_t count) {
  return count < 0 ? 0 : static_cast<uint32_t>(count);
}

// The position, the run between its begin and end items, and the end-of-run code. Returns the
// bytes of the character stream that count as consumed.
uint32_t SendRun(WpgDrawCall& call, int32_t x, int32_t y, int32_t count) {
  WpgProc* proc = call.proc;
  const uint32_t length = RunLength(count);
  proc->text_start = {x, y, kTextStartFlags, static_cast<int32_t>(length)};
  WpgSendItem(proc, VW_ITEM_TEXT_POSITION, sizeof proc->text_start, &proc->text_start);
  WpgSendItem(proc, VW_ITEM_TEXT_BEGIN, 0, nullptr);
  WpgPutText(length, call.file, proc);
  WpgSendItem(proc, VW_ITEM_TEXT_END, 0, nullptr);
  WpgSendSpecial(proc, VW_SPECIAL_RUN_END);
  return length;
}

}  // namespace

uint32_t WpgTextRecord(WpgDrawCall& call) {
  WpgFile* file = call.file;
  WpgProc* proc = call.proc;
  if (proc->resume.record_length == 0) {
    call.passed_over = true;
    return 0;
  }
  const int32_t count = SignedWord(file, proc);
  const int32_t x = SignedWord(file, proc);
  const int32_t y = SignedWord(file, proc);
  return kRecord12Fields + SendRun(call, x, y, count);
}

uint32_t WpgTextAttributes(WpgDrawCall& call) {
  WpgFile* file = call.file;
  WpgProc* proc = call.proc;
  VwTextFont& font = proc->text_font;
  const int32_t width = SignedWord(file, proc);
  font.height = SignedWord(file, proc);
  WpgSkipBytes(file, proc, 5 * 2);
  const Typeface& face = FindTypeface(WpgReadWord(file, proc));
  font.width = face.keeps_width ? width : 0;
  font.weight = face.weight;
  font.face_code = face.face_code;

  WpgSkipBytes(file, proc, 1 + 2);
  const uint32_t colour = WpgPaletteColour(proc, WpgReadByte(file, proc));
  WpgSendAttr(proc, VW_ATTR_COLOUR, sizeof colour, &colour);

  const int32_t angle = SignedWord(file, proc) * 10;
  font.angle = angle;
  font.angle_2 = angle;
  WpgSendAttr(proc, VW_ATTR_FONT, sizeof font, &font);
  WpgSendMode(proc, 1);
  return kRecord13Length;
}

uint32_t WpgTextWithSize(WpgDrawCall& call) {
  WpgFile* file = call.file;
  WpgProc* proc = call.proc;
  constexpr uint32_t kLeadingLength = 4;
  if (WpgReadDword(file, proc) != 0) {
    call.passed_over = true;
    return kLeadingLength;
  }
  WpgReadWord(file, proc);  // rotation
  const int32_t count = SignedWord(file, proc);
  const int32_t x = SignedWord(file, proc);
  const int32_t y = WpgReadWord(file, proc);  // unsigned, unlike record 12
  WpgSkipBytes(file, proc, 2 * 2 + 2);        // two words, then the width word
  const int32_t h = SignedWord(file, proc);
  WpgReadByte(file, proc);
  proc->text_font.height = h * 3 / 4;
  return kRecord24Fields + SendRun(call, x, y, count);
}
