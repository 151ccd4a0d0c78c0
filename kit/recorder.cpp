/*
 * Takes the output routines a filter calls and writes the calls down as text lines: the routine
 * number, its numeric arguments, then the payload in a compact form. Payload routines go through
 * WithPayload, which joins Line and FormatPayload and hands the result to Add; Add passes the line
 * to sink or stores it for TakeLines. BitmapHeader has to come before Scanline, because the header
 * kept in bitmap_header_ gives the number of bytes in a scanline.
 */
#include "wpgkit/recorder.h"

#include <cstring>

#include "vs/vs_so.h"
#include "wpgkit/binder.h"

namespace wpgkit {

namespace {

// Digits come out lowest first, so they are buffered and pushed in reverse. The loop body runs
// once even for 0, which gives "0", and 24 places hold the 20 digits of the largest value.
void AppendNumber(std::string& s, uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) s.push_back(digits[--n]);
}

// Bytes of a scanline for a bitmap header: ceil(width * bits_per_pixel / 8).
size_t LineBytesOf(const VwBitmapHeader& header) {
  // One factor is widened first so that a large width cannot overflow 32 bits. A width of 10 at 1
  // bit gives (10 + 7) / 8 = 2 bytes.
  const uint64_t bits = uint64_t{header.width} * header.bits_per_pixel;
  return static_cast<size_t>((bits + 7) / 8);
}

}  // namespace

// Prints the payload as 32-bit words with their index and leaves out the zero words: 5, 0, -2
// become "{0:5,2:-2}". One to three bytes left at the end are ignored, and a null payload gives
// "{}".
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
    // The negation is done in 64-bit unsigned arithmetic, so the lowest int32_t prints as
    // 2147483648 without overflow.
    AppendNumber(s, v < 0 ? uint64_t{0} - static_cast<uint64_t>(int64_t{v}) : uint64_t(v));
  }
  s.push_back('}');
  return s;
}

std::string Recorder::Line(int routine, std::initializer_list<uint32_t> args) {
  std::string s;
  AppendNumber(s, static_cast<uint64_t>(routine));
  for (uint32_t a : args) {
    s.push_back(' ');
    AppendNumber(s, a);
  }
  return s;
}

Recorder::Recorder() = default;

void Recorder::Attach(VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user, WpgProc* proc) {
  const auto routines = EveryRoutine<Recorder>();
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

// With the header zeroed, scanline_bytes() is 0 until the next BitmapHeader.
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

void Recorder::WithPayload(int routine, std::initializer_list<uint32_t> args, const void* payload,
                           size_t size) {
  if (!keep_lines) return;
  std::string s = Line(routine, args);
  s.push_back(' ');
  s += FormatPayload(payload, size);
  Add(std::move(s));
}

// --- the routines; every one records its line and answers 0 unless a policy says otherwise ---

int32_t Recorder::Break(uint32_t code, uint32_t zero) {
  Numbers(SO_BREAK, code, zero);
  // The flag is set before on_break runs, so a policy already sees the section as ended.
  if (code == VW_BREAK_SECTION_END) section_ended_ = true;
  return on_break ? on_break(code) : 0;
}
void Recorder::BitmapHeader(const void* header) {
  // The copy comes before WithPayload, which returns early without keep_lines; scanline_bytes()
  // needs the header either way.
  std::memcpy(&bitmap_header_, header, sizeof bitmap_header_);
  WithPayload(SO_BITMAP_HEADER, {}, header, sizeof(VwBitmapHeader));
}
void Recorder::Scanline(const void* line) {
  if (!keep_lines) return;
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t n = scanline_bytes();
  const auto* bytes = static_cast<const uint8_t*>(line);
  std::string s = Line(SO_SCANLINE, {});
  const size_t start = s.size() + 1;
  // Filling with spaces leaves the separator at start - 1; the loop overwrites the rest with two
  // hex digits per byte.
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
  // The block is kept even when keep_lines is off.
  embeds_.push_back(block);
  WithPayload(SO_EMBED_INFO, {}, info, sizeof block);
}
void Recorder::EmbedPlace(uint32_t zero, uint32_t offset, const void* place) {
  WithPayload(SO_EMBED_PLACE, {zero, offset}, place, sizeof(VwEmbedPlace));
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

}  // namespace wpgkit
