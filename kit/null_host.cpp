/*
 * Takes the callbacks of a stream and draws nothing: what they pass is folded into a running
 * checksum. BeginStream must come before each stream and BitmapHeader before its scanlines, since
 * the header sets the line length that Scanline reads. The checksum, the embeds and the pattern
 * count carry on from one stream to the next.
 */
#include "wpgkit/null_host.h"

#include <cstring>

#include "vs/vs_payloads.h"
#include "wpgkit/binder.h"

namespace wpgkit {

namespace {

// Order counts: 1, 2, 3 gives 33 * 31 + 3 = 1026, while 3, 2, 1 gives 95 * 31 + 1 = 2946.
static_assert(CombineNumbers(1, 2, 3) == (1 * 31 + 2) * 31 + 3);

// Each routine folds its whole value in one step: the checksum lives in the host object, which
// the payload could alias, so every further step would store and load it again.
uint64_t SumOfFields(const void* payload, size_t size) {
  if (payload == nullptr) return 0;
  const auto* bytes = static_cast<const uint8_t*>(payload);
  uint64_t sum = size;
  // Only whole four-byte fields are added: of 10 bytes the last two are left out, though the size
  // itself is in the sum.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t field;
    std::memcpy(&field, bytes + i, sizeof field);
    sum += field;
  }
  return sum;
}

uint64_t SumOfLine(const uint8_t* line, size_t size) {
  uint64_t sum = size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, line + i, sizeof word);
    sum += word;
  }
  // The tail goes in byte by byte, so nothing past the line is read: 11 bytes are one word and
  // three bytes.
  for (; i < size; ++i) sum += line[i];
  return sum;
}

}  // namespace

void NullHost::Attach(const Module& module, WpgProc* proc) {
  const auto routines = EveryRoutine<NullHost>();
  AttachRoutines(routines, this, module.set_so_rtn, module.set_user, proc);
}

void NullHost::BeginStream() {
  section_ended_ = false;
  // With a length of 0, a scanline that comes before any header reads nothing.
  line_bytes_ = 0;
}

int32_t NullHost::Break(uint32_t code, uint32_t zero) {
  if (code == VW_BREAK_SECTION_END) section_ended_ = true;
  checksum_ += CombineNumbers(code, zero);
  return 0;
}

void NullHost::BitmapHeader(const void* header) {
  VwBitmapHeader h;
  std::memcpy(&h, header, sizeof h);
  // Widened before multiplying so the product cannot wrap, then rounded up to whole bytes: 10
  // pixels of 1 bit give 17 / 8 = 2.
  line_bytes_ = static_cast<uint32_t>((uint64_t{h.width} * h.bits_per_pixel + 7) / 8);
  checksum_ += SumOfFields(header, sizeof h);
}

void NullHost::Scanline(const void* line) {
  checksum_ += SumOfLine(static_cast<const uint8_t*>(line), line_bytes_);
}

void NullHost::DrawHeader(const void* header) {
  checksum_ += SumOfFields(header, sizeof(VwVectorHeader));
}

void NullHost::DrawItem(uint32_t item, uint32_t size, const void* payload) {
  checksum_ += CombineNumbers(item, size) + SumOfFields(payload, size);
}

void NullHost::EmbedInfo(const void* info) {
  VwEmbedInfo block;
  std::memcpy(&block, info, sizeof block);
  embeds_.push_back({block.offset, block.length, EmbedFileId(block.file_id)});
  checksum_ += SumOfFields(info, sizeof block);
}

void NullHost::EmbedPlace(uint32_t zero, uint32_t offset, const void* place) {
  checksum_ += CombineNumbers(zero, offset) + SumOfFields(place, sizeof(VwEmbedPlace));
}

void NullHost::Pattern(uint32_t one_a, uint32_t size, uint32_t one_b, const void* record,
                       uint32_t* handle) {
  checksum_ += CombineNumbers(one_a, size, one_b) + SumOfFields(record, sizeof(VwPatternRecord));
  *handle = ++patterns_;
}

void NullHost::Gradient(uint32_t code, const void* gradient, uint32_t*) {
  checksum_ += CombineNumbers(code) + SumOfFields(gradient, sizeof(VwGradient));
}

}  // namespace wpgkit
