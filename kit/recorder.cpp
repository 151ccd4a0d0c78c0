#include "wpgkit/recorder.h"

#include <cstring>

#include "vs/vs_so.h"
#include "wpgkit/binder.h"

namespace wpgkit {

namespace {

void AppendNumber(std::string& s, uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) s.push_back(digits[--n]);
}

std::string Line(int routine, std::initializer_list<uint32_t> args) {
  std::string s;
  AppendNumber(s, static_cast<uint64_t>(routine));
  for (uint32_t a : args) {
    s.push_back(' ');
    AppendNumber(s, a);
  }
  return s;
}

// Bytes of a scanline for a bitmap header: ceil(width * bits_per_pixel / 8).
size_t LineBytesOf(const VwBitmapHeader& header) {
  const uint64_t bits = uint64_t{header.width} * header.bits_per_pixel;
  return static_cast<size_t>((bits + 7) / 8);
}

}  // namespace

std::string FormatPayload(const void* payload, size_t size) {
  std::string s = "{";
  const auto* bytes = static_cast<const uint8_t*>(payload);
  bool first = true;
  for (size_t i = 0; payload != nullptr && i + 4 <= size; i += 4) {
    int32_t v;
    std::memcpy(&v, bytes + i, 4);
    if (v == 0) continue;
    if (!first) s.push_back(',');
    first = false;
    AppendNumber(s, i / 4);
    s.push_back(':');
    if (v < 0) s.push_back('-');
    AppendNumber(s, v < 0 ? uint64_t{0} - static_cast<uint64_t>(int64_t{v}) : uint64_t(v));
  }
  s.push_back('}');
  return s;
}

Recorder::Recorder() = default;

void Recorder::Attach(VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user, WpgProc* proc) {
  const RoutineEntry routines[] = {
      Bind<SO_CHAR, &Recorder::Char>(),
      Bind<SO_SPECIAL, &Recorder::Special>(),
      Bind<SO_BREAK, &Recorder::Break>(),
      Bind<SO_SECTION_KIND, &Recorder::SectionKind>(),
      Bind<SO_ERROR, &Recorder::Error>(),
      Bind<SO_BITMAP_HEADER, &Recorder::BitmapHeader>(),
      Bind<SO_PALETTE_BEGIN, &Recorder::PaletteBegin>(),
      Bind<SO_PALETTE_ENTRY, &Recorder::PaletteEntry>(),
      Bind<SO_PALETTE_END, &Recorder::PaletteEnd>(),
      Bind<SO_SCANLINE, &Recorder::Scanline>(),
      Bind<SO_DRAW_HEADER, &Recorder::DrawHeader>(),
      Bind<SO_DRAW_ITEM, &Recorder::DrawItem>(),
      Bind<SO_DRAW_ATTR, &Recorder::DrawAttr>(),
      Bind<SO_EMBED_INFO, &Recorder::EmbedInfo>(),
      Bind<SO_EMBED_START, &Recorder::EmbedStart>(),
      Bind<SO_EMBED_END, &Recorder::EmbedEnd>(),
      Bind<SO_EMBED_PLACE, &Recorder::EmbedPlace>(),
      Bind<SO_TEXT_COLOUR, &Recorder::TextColour>(),
      Bind<SO_CHAR_SET, &Recorder::CharSet>(),
      Bind<SO_PATTERN, &Recorder::Pattern>(),
      Bind<SO_GRADIENT, &Recorder::Gradient>(),
      Bind<SO_CHAR_ATTR, &Recorder::CharAttr>(),
  };
  static_assert(std::size(routines) == std::size(kVwSoRoutinesCalled),
                "every routine the filter calls is recorded");
  AttachRoutines(routines, this, set_so_rtn, set_user, proc);
}

void Recorder::Note(std::string line) {
  Add(std::move(line));
}

std::vector<std::string> Recorder::TakeLines() {
  std::vector<std::string> out;
  out.swap(lines_);
  return out;
}

void Recorder::ResetStream() {
  section_ended_ = false;
  bitmap_header_ = VwBitmapHeader{};
}

size_t Recorder::scanline_bytes() const {
  return LineBytesOf(bitmap_header_);
}

void Recorder::Add(std::string line) {
  if (sink) {
    sink(line);
    return;
  }
  lines_.push_back(std::move(line));
}

void Recorder::BeforeRoutine(void* user_2) {
  ++calls_;
  if (user_2 != HostTag()) ++user_mismatches_;
}

void Recorder::Numbers(int routine, std::initializer_list<uint32_t> args) {
  if (keep_lines) Add(Line(routine, args));
}

void Recorder::WithPayload(int routine, std::initializer_list<uint32_t> args, const void* payload,
                           size_t size) {
  if (!keep_lines) return;
  std::string s = Line(routine, args);
  s.push_back(' ');
  s += FormatPayload(payload, size);
  Add(std::move(s));
}

// --- the routines; every one records its line and answers 0 unless a policy says otherwise ---

void Recorder::Char(uint32_t code) {
  Numbers(SO_CHAR, {code});
}
void Recorder::Special(uint32_t code) {
  Numbers(SO_SPECIAL, {code});
}
int32_t Recorder::Break(uint32_t code, uint32_t zero) {
  Numbers(SO_BREAK, {code, zero});
  if (code == VW_BREAK_SECTION_END) section_ended_ = true;
  return on_break ? on_break(code) : 0;
}
void Recorder::SectionKind(uint32_t kind, uint32_t zero_1, uint32_t zero_2) {
  Numbers(SO_SECTION_KIND, {kind, zero_1, zero_2});
}
void Recorder::Error(uint32_t code) {
  Numbers(SO_ERROR, {code});
}
void Recorder::BitmapHeader(const void* header) {
  std::memcpy(&bitmap_header_, header, sizeof bitmap_header_);
  WithPayload(SO_BITMAP_HEADER, {}, header, sizeof(VwBitmapHeader));
}
void Recorder::PaletteBegin() {
  Numbers(SO_PALETTE_BEGIN, {});
}
void Recorder::PaletteEntry(uint32_t red, uint32_t green, uint32_t blue) {
  Numbers(SO_PALETTE_ENTRY, {red, green, blue});
}
void Recorder::PaletteEnd() {
  Numbers(SO_PALETTE_END, {});
}
void Recorder::Scanline(const void* line) {
  if (!keep_lines) return;
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t n = scanline_bytes();
  const auto* bytes = static_cast<const uint8_t*>(line);
  std::string s = Line(SO_SCANLINE, {});
  const size_t start = s.size() + 1;
  s.resize(start + 2 * n, ' ');
  for (size_t i = 0; i < n; ++i) {
    s[start + 2 * i] = kHex[bytes[i] >> 4];
    s[start + 2 * i + 1] = kHex[bytes[i] & 15];
  }
  Add(std::move(s));
}
void Recorder::DrawHeader(const void* header) {
  WithPayload(SO_DRAW_HEADER, {}, header, sizeof(VwVectorHeader));
}
void Recorder::DrawItem(uint32_t item, uint32_t size, const void* payload) {
  WithPayload(SO_DRAW_ITEM, {item, size}, payload, size);
}
void Recorder::DrawAttr(uint32_t item, uint32_t size, const void* payload) {
  WithPayload(SO_DRAW_ATTR, {item, size}, payload, size);
}
void Recorder::EmbedInfo(const void* info) {
  VwEmbedInfo block;
  std::memcpy(&block, info, sizeof block);
  embeds_.push_back(block);
  WithPayload(SO_EMBED_INFO, {}, info, sizeof block);
}
void Recorder::EmbedStart(uint32_t code, uint32_t offset, uint32_t zero) {
  Numbers(SO_EMBED_START, {code, offset, zero});
}
void Recorder::EmbedEnd(uint32_t code, uint32_t offset) {
  Numbers(SO_EMBED_END, {code, offset});
}
void Recorder::EmbedPlace(uint32_t zero, uint32_t offset, const void* place) {
  WithPayload(SO_EMBED_PLACE, {zero, offset}, place, sizeof(VwEmbedPlace));
}
void Recorder::TextColour(uint32_t zero, uint32_t colour) {
  Numbers(SO_TEXT_COLOUR, {zero, colour});
}
void Recorder::CharSet(uint32_t charset) {
  Numbers(SO_CHAR_SET, {charset});
}
void Recorder::Pattern(uint32_t one_a, uint32_t size, uint32_t one_b, const void* record,
                       uint32_t* handle) {
  WithPayload(SO_PATTERN, {one_a, size, one_b}, record, sizeof(VwPatternRecord));
  *handle = ++*pattern_counter;
}
void Recorder::Gradient(uint32_t code, const void* gradient, uint32_t* place) {
  WithPayload(SO_GRADIENT, {code}, gradient, sizeof(VwGradient));
  if (on_gradient) on_gradient(place);
}
void Recorder::CharAttr(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
  Numbers(SO_CHAR_ATTR, {kind, a, b, c});
}

}  // namespace wpgkit
