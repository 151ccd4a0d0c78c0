// Transforms: record 46 places a transformation in front of the next object, and the loop tail
// closes it with a restore item once that object has been sent.
#include "reader.h"
#include "records.h"
#include "so_call.h"

namespace {

struct Fixed {
  uint16_t fraction;
  uint16_t integer_part;
};

// A 16.16 value as the file stores it: the fraction word, then the signed integer word.
Fixed ReadFixed(WpgDrawCall& call) {
  const uint16_t fraction = WpgReadWord(call.file, call.proc);
  const uint16_t integer_part = WpgReadWord(call.file, call.proc);
  return {fraction, integer_part};
}

constexpr Fixed kOne{0, 1};
constexpr Fixed kZero{0, 0};

// Reads a fixed-point term and stores it unless it is the neutral value, setting its flag.
void TakeTerm(WpgDrawCall& call, Fixed neutral, uint32_t flag, uint32_t& field) {
  const Fixed v = ReadFixed(call);
  if (v.fraction == neutral.fraction && v.integer_part == neutral.integer_part) return;
  field = WpgFixedToRatio(v.integer_part, v.fraction);
  call.transform.flags |= flag;
}

// Denominator for a whole part: the finest that keeps the numerator within 16 bits.
uint32_t RatioDenominator(uint32_t whole) {
  return whole <= 31 ? 1000 : whole <= 1599 ? 20 : 1;
}

uint32_t PackRatio(uint32_t numerator, uint32_t denominator) {
  return (uint32_t{static_cast<uint16_t>(numerator)} << 16) | denominator;
}

// Reads one translation group (three words, the middle one used).
void TakeTranslation(WpgDrawCall& call, uint32_t flag, int32_t& field) {
  WpgReadWord(call.file, call.proc);
  const auto value = WpgReadSignedWord(call.file, call.proc);
  WpgReadWord(call.file, call.proc);
  if (value == 0) return;
  field = value;
  call.transform.flags |= flag;
}

}  // namespace

uint32_t WpgFixedToRatio(uint16_t integer_part, uint16_t fraction) {
  if ((integer_part & 0x8000) == 0) {
    const uint32_t d = RatioDenominator(integer_part);
    return PackRatio(integer_part * d + fraction * d / 65535, d);
  }
  if (fraction == 0) return PackRatio(integer_part, 1);
  // A negative value with a fraction: convert its magnitude and negate the numerator.
  const uint32_t whole = 65535u - integer_part;
  const uint32_t rest = 65536u - fraction;
  const uint32_t d = RatioDenominator(whole);
  return PackRatio(0u - (whole * d + rest * d / 65535), d);
}

void WpgResetTransform(WpgDrawCall& call) {
  call.transform = VwTransform{};
  call.transform.always_one = 1;
  call.pending_transform = 0;
}

void WpgSendTransform(WpgDrawCall& call) {
  WpgSendAttr(call.proc, VW_ATTR_TRANSFORM, sizeof call.transform, &call.transform);
}

void WpgRestoreStep(WpgDrawCall& call) {
  if (call.pending_transform == 0) return;
  if (call.pending_transform == 1) {
    call.transform.flags = VW_XF_RESTORE;
    WpgSendTransform(call);
  }
  --call.pending_transform;
}

uint32_t WpgTransformRecord(WpgDrawCall& call) {
  VwTransform& xf = call.transform;
  call.pending_transform = 2;
  xf.flags = 0;
  uint32_t consumed = 2;
  const uint16_t f = WpgReadWord(call.file, call.proc);
  if (f & 0x10) {
    xf.angle = WpgReadSignedWord(call.file, call.proc) * 10;
    consumed += 2;
  }
  if (f & 0x18) {
    TakeTerm(call, kOne, VW_XF_SCALE_X, xf.scale_x);
    TakeTerm(call, kOne, VW_XF_SCALE_Y, xf.scale_y);
    consumed += 8;
  }
  if (f & 0x14) {
    TakeTerm(call, kZero, VW_XF_SKEW_1, xf.skew_1);
    TakeTerm(call, kZero, VW_XF_SKEW_2, xf.skew_2);
    consumed += 8;
  }
  if (f & 0x02) {
    TakeTranslation(call, VW_XF_TRANSLATE_X, xf.translate_x);
    TakeTranslation(call, VW_XF_TRANSLATE_Y, xf.translate_y);
    consumed += 12;
  }
  if (f & 0x01) {
    WpgSkipBytes(call.file, call.proc, 8);
    consumed += 8;
  }
  WpgSendTransform(call);
  return consumed;
}

uint32_t WpgTransformPass(WpgDrawCall&) {
  return 0;
}
