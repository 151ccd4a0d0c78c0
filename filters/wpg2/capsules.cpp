// Object capsules (type 33) and their object images (type 18). Of the descriptions a capsule
// gives, the first in WPG 2 format is drawn, read in place as records of this drawing; failing
// that the first in WPG 1 format, which the host opens with the WPG 1 module (file id 1507)
// and draws in the capsule's rectangle; failing both, the capsule is not drawn and the host is
// told the format of its first description.
#include <algorithm>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"

void Wpg2SendEmbed(Wpg2Proc* proc, uint16_t file_id, uint32_t offset, uint32_t length,
                   const VwGroup& at);

namespace {

constexpr uint32_t kDescriptionBytes = 8;  // format, revision, flags, depth, two resolutions
constexpr uint16_t kNoImage = 0xFFFF;
constexpr uint16_t kIndexBits = 12;
constexpr uint16_t kIndexMask = (1u << kIndexBits) - 1;

// Where the records of the innermost inline level around end (none: no limit), so that an
// image inside another stays inside it.
uint64_t EnclosingEnd(const Wpg2Proc* proc) {
  for (uint32_t d = proc->resume.depth; d > 0; --d) {
    const Wpg2Level& level = proc->resume.levels[d - 1];
    if (level.kind == Wpg2LevelKind::kInline) return level.end;
  }
  return UINT32_MAX;
}

}  // namespace

void Wpg2ObjectCapsule(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  const Wpg2Object o = Wpg2ReadObject(call);
  const VwGroup at = Wpg2ReadExtent(call);
  const uint32_t claimed = WpgReadWord(call.file, proc);
  const uint32_t count = std::min(claimed, Wpg2BodyLeft(call) / kDescriptionBytes);
  uint16_t chosen = kNoImage;
  uint8_t chosen_format = 0;
  uint8_t first_format = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t format = WpgReadByte(call.file, proc);
    WpgSkipBytes(call.file, proc, kDescriptionBytes - 1);
    if (i == 0) first_format = format;
    const bool better = format == wpg2_record::kFormatWpg2 ||
                        (format == wpg2_record::kFormatWpg1 && chosen_format != format);
    if (i <= kIndexMask && chosen_format != wpg2_record::kFormatWpg2 && better) {
      chosen = static_cast<uint16_t>(i);
      chosen_format = format;
    }
  }
  call.object = true;
  if (chosen == kNoImage || call.record.extensions == 0 || Wpg2Overran(call)) {
    Wpg2SendNotDrawn(proc, VW_NOT_DRAWN_FORMAT, call.record.type, first_format);
    call.level = Wpg2LevelKind::kSkip;
    return;
  }
  Wpg2SendMatrix(proc, o);
  Wpg2SendItemBlock(proc, VW_ITEM_GROUP_BEGIN, at);
  proc->resume.capsule_extent[proc->resume.depth] = at;
  call.level = Wpg2LevelKind::kCapsule;
  call.group_items = 1;
  call.detail = static_cast<uint16_t>((chosen_format << kIndexBits) | chosen);
  call.level_end = call.record.extensions;  // the image count the level starts from
}

void Wpg2ObjectImage(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  auto& r = proc->resume;
  if (r.depth == 0 || r.levels[r.depth - 1].kind != Wpg2LevelKind::kCapsule) return;
  const Wpg2Level& level = r.levels[r.depth - 1];
  const uint32_t index = level.end - level.remaining;
  if (index != (level.detail & kIndexMask)) return;
  const uint8_t format = static_cast<uint8_t>(level.detail >> kIndexBits);
  const uint16_t accessory = WpgReadWord(call.file, proc);
  WpgSeek(call.file, accessory, kWpgSeekRelative, proc);
  const uint64_t end = uint64_t{call.record.body_start} + call.record.length;
  const uint32_t data = WpgPosition(proc);
  if (data >= end) return;
  if (format == wpg2_record::kFormatWpg1) {
    call.object = true;
    Wpg2SendEmbed(proc, VW_ID_WPG_FILE, data, static_cast<uint32_t>(end - data),
                  proc->resume.capsule_extent[r.depth - 1]);
    return;
  }
  if (r.depth >= kWpg2MaxDepth) {
    Wpg2SendNotDrawn(proc, VW_NOT_DRAWN_TOO_DEEP, call.record.type, kWpg2MaxDepth);
    return;
  }
  call.level = Wpg2LevelKind::kInline;
  call.level_end = static_cast<uint32_t>(std::min<uint64_t>(end, EnclosingEnd(proc)));
}
