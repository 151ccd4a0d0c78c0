#include "wpgkit/recorder.h"

#include <cstring>
#include <string_view>

#include "vs/vs_so.h"
#include "wpgkit/routine_table.h"

namespace wpgkit {

namespace {

// The value every recorder stores as user_2; routines check they receive it.
char g_user_2_tag;

Recorder* Rec(void* user_1) {
  return static_cast<Recorder*>(user_1);
}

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

std::string LineWithPayload(int routine, std::initializer_list<uint32_t> args, const void* payload,
                            size_t size) {
  std::string s = Line(routine, args);
  s.push_back(' ');
  s += FormatPayload(payload, size);
  return s;
}

// Every routine records its line and answers 0, except where the policy says otherwise.
bool Start(void* user_1, void* user_2) {
  Recorder* r = Rec(user_1);
  return r->CheckUser(user_2) && r->keep_lines;
}

int32_t Char(uint32_t code, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_CHAR, {code}));
  return 0;
}
int32_t Special(uint32_t code, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_SPECIAL, {code}));
  return 0;
}
int32_t Break(uint32_t code, uint32_t zero, void* u1, void* u2) {
  Recorder* r = Rec(u1);
  if (Start(u1, u2)) r->Add(Line(SO_BREAK, {code, zero}));
  if (code == VW_BREAK_SECTION_END) r->OnSectionEnd();
  return r->on_break ? r->on_break(code) : 0;
}
int32_t SectionKind(uint32_t kind, uint32_t a, uint32_t b, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_SECTION_KIND, {kind, a, b}));
  return 0;
}
int32_t Error(uint32_t code, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_ERROR, {code}));
  return 0;
}
int32_t BitmapHeader(const void* header, void* u1, void* u2) {
  VwBitmapHeader h;
  std::memcpy(&h, header, sizeof h);
  Rec(u1)->OnBitmapHeader(h);
  if (Start(u1, u2)) Rec(u1)->Add(LineWithPayload(SO_BITMAP_HEADER, {}, header, sizeof h));
  return 0;
}
int32_t PaletteBegin(void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_PALETTE_BEGIN, {}));
  return 0;
}
int32_t PaletteEntry(uint32_t r, uint32_t g, uint32_t b, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_PALETTE_ENTRY, {r, g, b}));
  return 0;
}
int32_t PaletteEnd(void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_PALETTE_END, {}));
  return 0;
}
int32_t Scanline(const void* line, void* u1, void* u2) {
  if (!Start(u1, u2)) return 0;
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t n = Rec(u1)->scanline_bytes();
  const auto* bytes = static_cast<const uint8_t*>(line);
  std::string s = "30 ";
  s.resize(3 + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    s[3 + 2 * i] = kHex[bytes[i] >> 4];
    s[4 + 2 * i] = kHex[bytes[i] & 15];
  }
  Rec(u1)->Add(std::move(s));
  return 0;
}
int32_t DrawHeader(const void* header, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(LineWithPayload(SO_DRAW_HEADER, {}, header, 48));
  return 0;
}
int32_t DrawItem(uint32_t item, uint32_t size, const void* payload, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(LineWithPayload(SO_DRAW_ITEM, {item, size}, payload, size));
  return 0;
}
int32_t DrawAttr(uint32_t item, uint32_t size, const void* payload, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(LineWithPayload(SO_DRAW_ATTR, {item, size}, payload, size));
  return 0;
}
int32_t EmbedInfo(const void* info, void* u1, void* u2) {
  VwEmbedInfo block;
  std::memcpy(&block, info, sizeof block);
  Rec(u1)->OnEmbedInfo(block);
  if (Start(u1, u2)) Rec(u1)->Add(LineWithPayload(SO_EMBED_INFO, {}, info, sizeof block));
  return 0;
}
int32_t EmbedStart(uint32_t code, uint32_t offset, uint32_t zero, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_EMBED_START, {code, offset, zero}));
  return 0;
}
int32_t EmbedEnd(uint32_t code, uint32_t offset, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_EMBED_END, {code, offset}));
  return 0;
}
int32_t EmbedPlace(uint32_t zero, uint32_t offset, const void* place, void* u1, void* u2) {
  if (Start(u1, u2)) {
    Rec(u1)->Add(LineWithPayload(SO_EMBED_PLACE, {zero, offset}, place, sizeof(VwEmbedPlace)));
  }
  return 0;
}
int32_t TextColour(uint32_t zero, uint32_t colour, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_TEXT_COLOUR, {zero, colour}));
  return 0;
}
int32_t CharSet(uint32_t charset, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_CHAR_SET, {charset}));
  return 0;
}
int32_t Pattern(uint32_t a, uint32_t size, uint32_t b, const void* record, uint32_t* handle,
                void* u1, void* u2) {
  Recorder* r = Rec(u1);
  if (Start(u1, u2)) {
    r->Add(LineWithPayload(SO_PATTERN, {a, size, b}, record, sizeof(VwPatternRecord)));
  }
  *handle = ++*r->pattern_counter;
  return 0;
}
int32_t Gradient(uint32_t code, const void* gradient, uint32_t* place, void* u1, void* u2) {
  Recorder* r = Rec(u1);
  if (Start(u1, u2)) r->Add(LineWithPayload(SO_GRADIENT, {code}, gradient, sizeof(VwGradient)));
  if (r->on_gradient) r->on_gradient(place);
  return 0;
}
int32_t CharAttr(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, void* u1, void* u2) {
  if (Start(u1, u2)) Rec(u1)->Add(Line(SO_CHAR_ATTR, {kind, a, b, c}));
  return 0;
}

const wpgkit::RoutineEntry kRoutines[] = {
    {SO_CHAR, wpgkit::AsRoutine(Char)},
    {SO_SPECIAL, wpgkit::AsRoutine(Special)},
    {SO_BREAK, wpgkit::AsRoutine(Break)},
    {SO_SECTION_KIND, wpgkit::AsRoutine(SectionKind)},
    {SO_ERROR, wpgkit::AsRoutine(Error)},
    {SO_BITMAP_HEADER, wpgkit::AsRoutine(BitmapHeader)},
    {SO_PALETTE_BEGIN, wpgkit::AsRoutine(PaletteBegin)},
    {SO_PALETTE_ENTRY, wpgkit::AsRoutine(PaletteEntry)},
    {SO_PALETTE_END, wpgkit::AsRoutine(PaletteEnd)},
    {SO_SCANLINE, wpgkit::AsRoutine(Scanline)},
    {SO_DRAW_HEADER, wpgkit::AsRoutine(DrawHeader)},
    {SO_DRAW_ITEM, wpgkit::AsRoutine(DrawItem)},
    {SO_DRAW_ATTR, wpgkit::AsRoutine(DrawAttr)},
    {SO_EMBED_INFO, wpgkit::AsRoutine(EmbedInfo)},
    {SO_EMBED_START, wpgkit::AsRoutine(EmbedStart)},
    {SO_EMBED_END, wpgkit::AsRoutine(EmbedEnd)},
    {SO_EMBED_PLACE, wpgkit::AsRoutine(EmbedPlace)},
    {SO_TEXT_COLOUR, wpgkit::AsRoutine(TextColour)},
    {SO_CHAR_SET, wpgkit::AsRoutine(CharSet)},
    {SO_PATTERN, wpgkit::AsRoutine(Pattern)},
    {SO_GRADIENT, wpgkit::AsRoutine(Gradient)},
    {SO_CHAR_ATTR, wpgkit::AsRoutine(CharAttr)},
};
static_assert(sizeof kRoutines / sizeof kRoutines[0] ==
              sizeof kRecordedRoutines / sizeof kRecordedRoutines[0]);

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
  wpgkit::RegisterRoutines(kRoutines, set_so_rtn, proc);
  set_user(this, &g_user_2_tag, proc);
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
  const uint64_t bits = uint64_t{bitmap_header_.width} * bitmap_header_.bits_per_pixel;
  return static_cast<size_t>((bits + 7) / 8);
}

void Recorder::Add(std::string line) {
  if (sink) {
    sink(line);
    return;
  }
  lines_.push_back(std::move(line));
}

bool Recorder::CheckUser(void* user_2) {
  ++calls_;
  if (user_2 != &g_user_2_tag) ++user_mismatches_;
  return true;
}

void Recorder::OnBitmapHeader(const VwBitmapHeader& header) {
  bitmap_header_ = header;
}

}  // namespace wpgkit
