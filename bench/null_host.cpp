/*
 * Plays the host to the filter, reducing everything the filter sends to a call count and a
 * checksum. The constructor sets up the filter's blocks, registers a routine for each output code
 * it handles and passes the address of the totals, which the routines get back as their first user
 * pointer. RunDrawing and RunBitmap then drive one stream through open, section, repeated reads
 * and close. The totals also link the routines: a bitmap header sets the line length that later
 * scanlines need, and a section break sets the flag that ends RunBitmap.
 */
#include "null_host.h"

#include <cstring>

#include "vs/vs_payloads.h"
#include "vs/vs_so.h"

namespace wpgbench {

namespace {

NullTotals* Totals(void* user_1) {
  return static_cast<NullTotals*>(user_1);
}

// An add, not a hash: each call's cost must stay small beside the filter's.
void Fold(NullTotals* t, uint64_t value) {
  ++t->calls;
  t->checksum += value;
}

// Sums a payload of 32-bit fields field by field, as a host reads it; a wider load over two
// fields the filter has just stored would stall on their forwarding.
void FoldFields(NullTotals* t, const void* payload, size_t size) {
  const auto* p = static_cast<const uint8_t*>(payload);
  uint64_t sum = size;
  // Only whole fields are read: a size of 10 reads offsets 0 and 4, and the last two bytes count
  // only through `size`, which starts the sum.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t field;
    std::memcpy(&field, p + i, sizeof field);
    sum += field;
  }
  Fold(t, sum);
}

// Sums the bytes of a scanline, eight at a time (the tail byte by byte).
void FoldLine(NullTotals* t, const uint8_t* line, size_t size) {
  uint64_t sum = size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, line + i, sizeof word);
    sum += word;
  }
  for (; i < size; ++i) sum += line[i];
  Fold(t, sum);
}

int32_t OneNumber(uint32_t a, void* u1, void*) {
  Fold(Totals(u1), a);
  return 0;
}
int32_t TwoNumbers(uint32_t a, uint32_t b, void* u1, void*) {
  // The factor 31 makes the order of the arguments matter: (1, 2) gives 33, (2, 1) gives 63. Its
  // ull suffix keeps the sum in 64 bits.
  Fold(Totals(u1), a * 31ull + b);
  return 0;
}
int32_t ThreeNumbers(uint32_t a, uint32_t b, uint32_t c, void* u1, void*) {
  Fold(Totals(u1), (a * 31ull + b) * 31 + c);
  return 0;
}
int32_t FourNumbers(uint32_t a, uint32_t b, uint32_t c, uint32_t d, void* u1, void*) {
  Fold(Totals(u1), ((a * 31ull + b) * 31 + c) * 31 + d);
  return 0;
}
int32_t NoArguments(void* u1, void*) {
  Fold(Totals(u1), 1);
  return 0;
}
int32_t Break(uint32_t code, uint32_t zero, void* u1, void*) {
  if (code == VW_BREAK_SECTION_END) Totals(u1)->section_ended = true;
  Fold(Totals(u1), code * 31ull + zero);
  return 0;  // never stop: a whole section in one read call
}
int32_t BitmapHeader(const void* header, void* u1, void*) {
  VwBitmapHeader h;
  std::memcpy(&h, header, sizeof h);
  // Scanlines arrive without a length, so it is worked out here, rounded up to whole bytes: 2001
  // pixels of 1 bit give 2008 / 8 = 251. The width is widened first so that the product cannot
  // overflow 32 bits.
  Totals(u1)->line_bytes = static_cast<uint32_t>((uint64_t{h.width} * h.bits_per_pixel + 7) / 8);
  FoldFields(Totals(u1), header, sizeof h);
  return 0;
}
int32_t Scanline(const void* line, void* u1, void*) {
  FoldLine(Totals(u1), static_cast<const uint8_t*>(line), Totals(u1)->line_bytes);
  return 0;
}
int32_t DrawHeader(const void* header, void* u1, void*) {
  FoldFields(Totals(u1), header, sizeof(VwVectorHeader));
  return 0;
}
int32_t Item(uint32_t item, uint32_t size, const void* payload, void* u1, void*) {
  // A null payload is folded with size 0, so nothing is read through it but the call still counts.
  FoldFields(Totals(u1), payload, payload == nullptr ? 0 : size);
  Totals(u1)->checksum += item;
  return 0;
}
int32_t EmbedInfo(const void* info, void* u1, void*) {
  FoldFields(Totals(u1), info, sizeof(VwEmbedInfo));
  return 0;
}
int32_t EmbedPlace(uint32_t zero, uint32_t offset, const void* place, void* u1, void*) {
  FoldFields(Totals(u1), place, sizeof(VwEmbedPlace));
  Totals(u1)->checksum += zero + offset;
  return 0;
}
int32_t Pattern(uint32_t a, uint32_t size, uint32_t b, const void* record, uint32_t* handle,
                void* u1, void*) {
  // This must come before the handle is set: it raises the call count, so the first handle is at
  // least 1 and later ones differ.
  FoldFields(Totals(u1), record, sizeof(VwPatternRecord));
  Totals(u1)->checksum += a + size + b;
  *handle = static_cast<uint32_t>(Totals(u1)->calls);
  return 0;
}
int32_t Gradient(uint32_t code, const void* gradient, uint32_t* place, void* u1, void*) {
  FoldFields(Totals(u1), gradient, sizeof(VwGradient));
  Totals(u1)->checksum += code + *place;
  return 0;
}

// The cast drops the signature, so the compiler cannot check that a routine in Register fits the
// arguments sent for its code.
template <class F>
VwRtn R(F* f) {
  return reinterpret_cast<VwRtn>(f);
}

void Register(WpgProc* proc) {
  VwSetSoRtn(SO_CHAR, R(OneNumber), proc);
  VwSetSoRtn(SO_SPECIAL, R(OneNumber), proc);
  VwSetSoRtn(SO_BREAK, R(Break), proc);
  VwSetSoRtn(SO_SECTION_KIND, R(ThreeNumbers), proc);
  VwSetSoRtn(SO_ERROR, R(OneNumber), proc);
  VwSetSoRtn(SO_BITMAP_HEADER, R(BitmapHeader), proc);
  VwSetSoRtn(SO_PALETTE_BEGIN, R(NoArguments), proc);
  VwSetSoRtn(SO_PALETTE_ENTRY, R(ThreeNumbers), proc);
  VwSetSoRtn(SO_PALETTE_END, R(NoArguments), proc);
  VwSetSoRtn(SO_SCANLINE, R(Scanline), proc);
  VwSetSoRtn(SO_DRAW_HEADER, R(DrawHeader), proc);
  VwSetSoRtn(SO_DRAW_ITEM, R(Item), proc);
  VwSetSoRtn(SO_DRAW_ATTR, R(Item), proc);
  VwSetSoRtn(SO_EMBED_INFO, R(EmbedInfo), proc);
  VwSetSoRtn(SO_EMBED_START, R(ThreeNumbers), proc);
  VwSetSoRtn(SO_EMBED_END, R(TwoNumbers), proc);
  VwSetSoRtn(SO_EMBED_PLACE, R(EmbedPlace), proc);
  VwSetSoRtn(SO_TEXT_COLOUR, R(TwoNumbers), proc);
  VwSetSoRtn(SO_CHAR_SET, R(OneNumber), proc);
  VwSetSoRtn(SO_PATTERN, R(Pattern), proc);
  VwSetSoRtn(SO_GRADIENT, R(Gradient), proc);
  VwSetSoRtn(SO_CHAR_ATTR, R(FourNumbers), proc);
}

}  // namespace

NullInstance::NullInstance(std::span<const uint8_t> input) : io_(input) {
  proc_ = VwAllocProc();
  if (proc_ == nullptr) return;
  VwLocalUp(io_.io(), &file_, proc_);
  Register(proc_);
  // The filter keeps a pointer into this object, which therefore must not move while proc_ is in
  // use.
  VwSetUser(&totals_, nullptr, proc_);
}

NullInstance::~NullInstance() {
  VwIo* io = nullptr;
  // Undoes the constructor in reverse; either pointer is null if set-up stopped early.
  if (file_ != nullptr) VwLocalDown(file_, &io);
  if (proc_ != nullptr) VwFreeProc(proc_);
}

bool NullInstance::RunDrawing(uint16_t file_id) {
  if (file_ == nullptr) return false;
  VwFileInfo info{};
  if (VwStreamOpen(file_, file_id, nullptr, &info, proc_) != 0) return false;
  const bool ok = VwStreamSection(file_, proc_) == 0;
  // Only -1 ends the reads. A refused section skips them but still reaches the close, since the
  // open succeeded.
  while (ok && VwStreamRead(file_, proc_) != -1) {
  }
  VwStreamClose(file_, proc_);
  return ok;
}

bool NullInstance::RunBitmap() {
  if (file_ == nullptr) return false;
  VwFileInfo info{};
  if (VwStreamOpen(file_, VW_ID_WPG_BITMAP, nullptr, &info, proc_) != 0) return false;
  // A flag left over from an earlier run on this instance would end the loop below before its
  // first read.
  totals_.section_ended = false;
  const bool ok = VwStreamSection(file_, proc_) == 0;
  // A read call that sends nothing makes no progress: the stream has nothing more to give.
  uint64_t before = ~uint64_t{0};
  while (ok && !totals_.section_ended && totals_.calls != before) {
    before = totals_.calls;
    VwStreamRead(file_, proc_);
  }
  VwStreamClose(file_, proc_);
  return ok;
}

}  // namespace wpgbench
