/*
 * Runs an input through a module with callbacks that do no output work, and reduces what they
 * receive to a call count and a 64-bit sum. RunNull hands the driver one NullRoutines object,
 * whose Attach registers the callback table and passes the object itself as the first user
 * pointer. Each callback recovers the object from that pointer and adds its arguments and payload
 * to the totals. A bitmap header has to arrive before its scanlines, since it sets how many bytes
 * of each are read.
 */
#include "null_host.h"

#include <cstring>
#include <vector>

#include "vs/vs_payloads.h"
#include "vs/vs_so.h"
#include "wpgkit/routine_table.h"

namespace wpgconv {

namespace {

class NullRoutines : public wpgkit::Routines {
 public:
  void Attach(const wpgkit::Module& module, WpgProc* proc) override;
  // Resets only what belongs to one stream. The totals, pattern handles and embed list carry on,
  // so the result covers every stream run with this object.
  void BeginStream() override {
    section_ended_ = false;
    line_bytes_ = 0;
  }
  bool SectionEnded() const override { return section_ended_; }
  std::vector<wpgkit::EmbedRange> Embeds() const override { return embeds_; }
  NullResult result() const { return {calls_, hash_}; }

  // The checksum adds what the routines receive: cheap beside the filter, and enough that no
  // payload can be left unread.
  void Word(uint64_t v) {
    // Every routine reaches Word exactly once, so this counts callbacks; Bytes leaves it alone.
    ++calls_;
    hash_ += v;
  }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    // Starting from the length keeps zero-filled payloads of different sizes apart. Six bytes 01
    // 00 00 00 02 03 give 6 + 1 + 2 + 3 = 12 on a little-endian machine.
    uint64_t sum = n;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t w;
      std::memcpy(&w, b + i, 4);
      sum += w;
    }
    for (; i < n; ++i) sum += b[i];
    hash_ += sum;
  }

  bool section_ended_ = false;
  size_t line_bytes_ = 0;
  uint32_t patterns_ = 0;
  uint64_t calls_ = 0;
  uint64_t hash_ = 0;
  std::vector<wpgkit::EmbedRange> embeds_;
};

NullRoutines* Self(void* user_1) {
  return static_cast<NullRoutines*>(user_1);
}

int32_t One(uint32_t a, void* u, void*) {
  Self(u)->Word(a);
  return 0;
}
int32_t Two(uint32_t a, uint32_t b, void* u, void*) {
  Self(u)->Word(uint64_t{a} << 32 | b);
  return 0;
}
int32_t Three(uint32_t a, uint32_t b, uint32_t c, void* u, void*) {
  // The shifted c overlaps both a and b, hence the exclusive or: 1, 2, 3 give 0x100030002.
  Self(u)->Word((uint64_t{a} << 32 | b) ^ (uint64_t{c} << 16));
  return 0;
}
int32_t Four(uint32_t a, uint32_t b, uint32_t c, uint32_t d, void* u, void*) {
  Self(u)->Word((uint64_t{a} << 32 | b) ^ (uint64_t{c} << 48 | d));
  return 0;
}
int32_t None(void* u, void*) {
  Self(u)->Word(0);
  return 0;
}
int32_t Break(uint32_t code, uint32_t zero, void* u, void* v) {
  if (code == VW_BREAK_SECTION_END) Self(u)->section_ended_ = true;
  return Two(code, zero, u, v);
}
int32_t BitmapHeader(const void* header, void* u, void*) {
  VwBitmapHeader h;
  std::memcpy(&h, header, sizeof h);
  // Rounds up to whole bytes, in 64 bits so that the product does not wrap at 32: 10 pixels of 1
  // bit give 17 / 8 = 2.
  Self(u)->line_bytes_ = static_cast<size_t>((uint64_t{h.width} * h.bits_per_pixel + 7) / 8);
  Self(u)->Word(0);
  Self(u)->Bytes(header, sizeof h);
  return 0;
}
int32_t Scanline(const void* line, void* u, void*) {
  Self(u)->Word(30);
  Self(u)->Bytes(line, Self(u)->line_bytes_);
  return 0;
}
template <size_t kSize>
int32_t Block(const void* block, void* u, void*) {
  Self(u)->Word(kSize);
  Self(u)->Bytes(block, kSize);
  return 0;
}
int32_t Item(uint32_t item, uint32_t size, const void* payload, void* u, void*) {
  Self(u)->Word(uint64_t{item} << 32 | size);
  // An item without a payload still counts, with its code and size.
  if (payload != nullptr) Self(u)->Bytes(payload, size);
  return 0;
}
int32_t EmbedInfo(const void* info, void* u, void* v) {
  VwEmbedInfo e;
  std::memcpy(&e, info, sizeof e);
  Self(u)->embeds_.push_back({e.offset, e.length});
  // Block does the counting, so the embed is counted once.
  return Block<sizeof(VwEmbedInfo)>(info, u, v);
}
int32_t EmbedPlace(uint32_t zero, uint32_t offset, const void* place, void* u, void*) {
  Self(u)->Word(uint64_t{zero} << 32 | offset);
  Self(u)->Bytes(place, sizeof(VwEmbedPlace));
  return 0;
}
// Handles start at 1 and keep rising across streams.
int32_t Pattern(uint32_t a, uint32_t size, uint32_t b, const void* record, uint32_t* handle,
                void* u, void*) {
  Self(u)->Word((uint64_t{a} << 32 | size) ^ b);
  Self(u)->Bytes(record, sizeof(VwPatternRecord));
  *handle = ++Self(u)->patterns_;
  return 0;
}
int32_t Gradient(uint32_t code, const void* gradient, uint32_t*, void* u, void*) {
  Self(u)->Word(code);
  Self(u)->Bytes(gradient, sizeof(VwGradient));
  return 0;
}

// Entries of one type hold functions of different signatures, so each row's function must take
// exactly the arguments the module passes for that code.
const wpgkit::RoutineEntry kRoutines[] = {
    {SO_CHAR, wpgkit::AsRoutine(One)},
    {SO_SPECIAL, wpgkit::AsRoutine(One)},
    {SO_BREAK, wpgkit::AsRoutine(Break)},
    {SO_SECTION_KIND, wpgkit::AsRoutine(Three)},
    {SO_ERROR, wpgkit::AsRoutine(One)},
    {SO_BITMAP_HEADER, wpgkit::AsRoutine(BitmapHeader)},
    {SO_PALETTE_BEGIN, wpgkit::AsRoutine(None)},
    {SO_PALETTE_ENTRY, wpgkit::AsRoutine(Three)},
    {SO_PALETTE_END, wpgkit::AsRoutine(None)},
    {SO_SCANLINE, wpgkit::AsRoutine(Scanline)},
    {SO_DRAW_HEADER, wpgkit::AsRoutine(Block<sizeof(VwVectorHeader)>)},
    {SO_DRAW_ITEM, wpgkit::AsRoutine(Item)},
    {SO_DRAW_ATTR, wpgkit::AsRoutine(Item)},
    {SO_EMBED_INFO, wpgkit::AsRoutine(EmbedInfo)},
    {SO_EMBED_START, wpgkit::AsRoutine(Three)},
    {SO_EMBED_END, wpgkit::AsRoutine(Two)},
    {SO_EMBED_PLACE, wpgkit::AsRoutine(EmbedPlace)},
    {SO_TEXT_COLOUR, wpgkit::AsRoutine(Two)},
    {SO_CHAR_SET, wpgkit::AsRoutine(One)},
    {SO_PATTERN, wpgkit::AsRoutine(Pattern)},
    {SO_GRADIENT, wpgkit::AsRoutine(Gradient)},
    {SO_CHAR_ATTR, wpgkit::AsRoutine(Four)},
};

// Only its address matters; no routine reads through the second user pointer.
char g_user_2;

void NullRoutines::Attach(const wpgkit::Module& module, WpgProc* proc) {
  wpgkit::RegisterRoutines(kRoutines, module.set_so_rtn, proc);
  // Must precede the first callback, because every routine dereferences this pointer.
  module.set_user(this, &g_user_2, proc);
}

}  // namespace

NullResult RunNull(const wpgkit::Module& module, wpgkit::Source& source, uint16_t file_id) {
  NullRoutines routines;
  wpgkit::RunInput(module, source, file_id, routines);
  return routines.result();
}

}  // namespace wpgconv
