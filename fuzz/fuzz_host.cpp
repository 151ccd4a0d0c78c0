#include "fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vs/vs_filter.h"
#include "vs/vs_payloads.h"
#include "vs/vs_so.h"
#include "vs_host_control.h"
#include "wpgkit/binder.h"
#include "wpgkit/driver.h"
#include "wpgkit/io.h"
#include "wpgkit/module.h"

namespace {

// How the host behaves, taken from the last kOptionBytes bytes of an input.
struct HostBehaviour {
  uint8_t break_mode;          // 0 never stop, 1 always, 2 every other answer, 3 pseudo-random
  uint8_t fail_alloc_at;       // the Nth allocation fails (0: none)
  uint8_t fail_realloc_at;     // the Nth reallocation fails (0: none)
  uint8_t save_after_read;     // save the position after this read call (0: never)
  uint8_t restore_after_read;  // and restore it after this one, once
  uint8_t second_open;         // 0 none; 1 reopen after a close; 2 reopen without a close
  uint8_t bail_at_trap;        // the Nth guarded region is bailed out of (0: none)
  uint8_t flags;  // bit 0: gradient routine writes its place; bits 1-2: embeds; bit 3: the
                  // stream entry points called once more after the close
};
constexpr size_t kOptionBytes = sizeof(HostBehaviour);
static_assert(kOptionBytes == 8);

constexpr int kMaxDrawingReads = 4000;
constexpr int kMaxBitmapReads = 70000;
constexpr size_t kMaxEmbeds = 4;
// Scanline bytes a run may receive before the host stops reading: a header may announce
// 65535 x 65535 pixels from a few bytes, and decoding all of it is correct but slow to fuzz.
constexpr uint64_t kScanlineBudget = uint64_t{4} << 20;

// The host: the module it drives, its behaviour, and what its routines have seen.
struct Context {
  const wpgkit::Module* module = nullptr;
  uint16_t bitmap_id = 0;
  HostBehaviour how{};
  uint32_t answers = 0;
  uint32_t patterns = 0;
  uint64_t calls = 0;
  uint64_t touched = 0;  // a sum of payload bytes, so the payloads are really read
  bool section_ended = false;
  uint64_t line_bytes = 0;
  uint64_t scanline_bytes = 0;
  std::vector<VwEmbedInfo> embeds;

  bool OverBudget() const { return scanline_bytes > kScanlineBudget; }

  // The routines. Those whose arguments are only numbers stay SODummy (set by VwLocalUp); these
  // look at their payloads or answer.
  void BeforeRoutine(void*) { ++calls; }
  int32_t Break(uint32_t code, uint32_t);
  void BitmapHeader(const void* p);
  void DrawHeader(const void* p) { Touch(p, sizeof(VwVectorHeader)); }
  void Scanline(const void* p);
  void Item(uint32_t, uint32_t size, const void* p) { Touch(p, size); }
  void EmbedInfo(const void* p);
  void EmbedPlace(uint32_t, uint32_t, const void* p) { Touch(p, sizeof(VwEmbedPlace)); }
  void Pattern(uint32_t, uint32_t, uint32_t, const void* record, uint32_t* handle);
  void Gradient(uint32_t, const void* gradient, uint32_t* place);

  void Touch(const void* payload, size_t size);
  int32_t BreakAnswer();
};

void Context::Touch(const void* payload, size_t size) {
  if (payload == nullptr || size == 0) return;
  const auto* p = static_cast<const uint8_t*>(payload);
  touched += p[0] + p[size - 1];
}

int32_t Context::BreakAnswer() {
  const uint32_t n = answers++;
  switch (how.break_mode & 3) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return static_cast<int32_t>(n & 1);
    default:
      return static_cast<int32_t>(((n * 2654435761u) >> 13) & 1);
  }
}

int32_t Context::Break(uint32_t code, uint32_t) {
  if (code == VW_BREAK_SECTION_END) section_ended = true;
  if (code == VW_BREAK_SCANLINE && OverBudget()) return 1;
  return BreakAnswer();
}

void Context::BitmapHeader(const void* p) {
  VwBitmapHeader header;
  std::memcpy(&header, p, sizeof header);
  line_bytes = (uint64_t{header.width} * header.bits_per_pixel + 7) / 8;
}

void Context::Scanline(const void* p) {
  if (line_bytes > 0) Touch(p, static_cast<size_t>(line_bytes));
  scanline_bytes += line_bytes + 1;
}

void Context::EmbedInfo(const void* p) {
  VwEmbedInfo info;
  std::memcpy(&info, p, sizeof info);
  embeds.push_back(info);
}

void Context::Pattern(uint32_t, uint32_t, uint32_t, const void* record, uint32_t* handle) {
  Touch(record, sizeof(VwPatternRecord));
  *handle = ++patterns;
}

void Context::Gradient(uint32_t, const void* gradient, uint32_t* place) {
  Touch(gradient, sizeof(VwGradient));
  if (how.flags & 1) *place = 0xC0DE;
}

void AttachHost(WpgProc* proc, Context& c) {
  using wpgkit::Bind;
  const wpgkit::RoutineEntry routines[] = {
      Bind<SO_BREAK, &Context::Break>(),
      Bind<SO_BITMAP_HEADER, &Context::BitmapHeader>(),
      Bind<SO_DRAW_HEADER, &Context::DrawHeader>(),
      Bind<SO_SCANLINE, &Context::Scanline>(),
      Bind<SO_DRAW_ITEM, &Context::Item>(),
      Bind<SO_DRAW_ATTR, &Context::Item>(),
      Bind<SO_EMBED_INFO, &Context::EmbedInfo>(),
      Bind<SO_EMBED_PLACE, &Context::EmbedPlace>(),
      Bind<SO_PATTERN, &Context::Pattern>(),
      Bind<SO_GRADIENT, &Context::Gradient>(),
  };
  wpgkit::AttachRoutines(routines, &c, c.module->set_so_rtn, c.module->set_user, proc);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// After the close the stream entry points are out of order: each is refused and does nothing.
void CallAfterClose(WpgFile* file, WpgProc* proc, Context& c) {
  const wpgkit::Module& m = *c.module;
  const uint64_t calls = c.calls;
  const int32_t results[] = {m.section(file, proc), m.read(file, proc), m.tell(file, proc),
                             m.seek(file, proc)};
  for (int32_t result : results) {
    if (result != VW_OUT_OF_ORDER) Fail("a stream entry point ran after the close");
  }
  if (c.calls != calls) Fail("a stream entry point sent output after the close");
}

bool MoreReads(uint16_t file_id, int32_t result, const Context& c, int reads) {
  if (file_id == c.bitmap_id) {
    return !c.section_ended && !c.OverBudget() && reads < kMaxBitmapReads;
  }
  return result != -1 && reads < kMaxDrawingReads;
}

// Reads a stream that has been opened and whose section succeeded, saving and restoring the
// position where the behaviour says.
void ReadStream(WpgFile* file, WpgProc* proc, uint16_t file_id, Context& c) {
  const wpgkit::Module& m = *c.module;
  uint8_t saved[VW_RESUME_DATA_MAX];
  bool have_saved = false;
  bool restored = false;
  int reads = 0;
  int32_t result = 0;
  do {
    result = m.read(file, proc);
    ++reads;
    if (reads == c.how.save_after_read) {
      m.tell(file, proc);
      m.get_data(saved, proc);
      have_saved = true;
    }
    if (have_saved && !restored && reads == c.how.restore_after_read) {
      m.set_data(saved, proc);
      m.seek(file, proc);
      restored = true;
      c.section_ended = false;
      result = 0;
    }
  } while (MoreReads(file_id, result, c, reads));
}

// One stream over `input`: open, section, reads, and a second open when asked; then close.
void RunStream(uint16_t file_id, const uint8_t* data, size_t size, Context& c) {
  const wpgkit::Module& m = *c.module;
  WpgProc* proc = m.alloc_proc();
  if (proc == nullptr) return;
  wpgkit::MemoryIo io(std::span<const uint8_t>(data, size));
  WpgFile* file = nullptr;
  m.local_up(io.io(), &file, proc);
  if (file == nullptr) {
    m.free_proc(proc);
    return;
  }
  AttachHost(proc, c);
  const int opens = c.how.second_open % 3 == 0 ? 1 : 2;
  bool open = false;
  for (int n = 0; n < opens; ++n) {
    if (n == 1 && c.how.second_open % 3 == 1 && open) {
      m.close(file, proc);
      open = false;
    }
    VwFileInfo info{};
    c.section_ended = false;
    const int32_t opened = m.open(file, file_id, nullptr, &info, proc);
    if (opened != 0) continue;  // a refused header has closed itself
    open = true;
    if (m.section(file, proc) == 0) ReadStream(file, proc, file_id, c);
  }
  if (open) m.close(file, proc);
  if (c.how.flags & 8) CallAfterClose(file, proc, c);
  VwIo* back = nullptr;
  m.local_down(file, &back);
  m.free_proc(proc);
}

// The module as the host holds it, and its process palette as the process started with it,
// taken at the first input (a target drives one module).
struct HeldModule {
  wpgkit::Module module;
  uint8_t initial_palette[768];
  explicit HeldModule(const FuzzModule& m)
      : module(wpgkit::Module::FromRoutineTable(m.get_rtns, m.palette)) {
    std::memcpy(initial_palette, m.palette, sizeof initial_palette);
  }
};

void CheckHostIsClean() {
  char message[256];
  if (!vs_host_check_clean(message, sizeof message)) {
    std::fprintf(stderr, "host resources left held after the run: %s\n", message);
    std::abort();
  }
}

}  // namespace

void FuzzRunInput(const FuzzModule& fuzz_module, uint16_t file_id, const uint8_t* data,
                  size_t size) {
  static const HeldModule held(fuzz_module);
  Context c;
  c.module = &held.module;
  c.bitmap_id = fuzz_module.bitmap_id;
  if (size >= kOptionBytes) {
    std::memcpy(&c.how, data + size - kOptionBytes, kOptionBytes);
    size -= kOptionBytes;
  }
  // Each run starts from the same process state, so that a finding reproduces alone.
  std::memcpy(fuzz_module.palette, held.initial_palette, sizeof held.initial_palette);
  vs_host_abort_on_misuse(1);
  vs_host_fail_alloc_at(c.how.fail_alloc_at);
  vs_host_fail_realloc_at(c.how.fail_realloc_at);
  vs_host_bail_out_at_trap(c.how.bail_at_trap);

  RunStream(file_id, data, size, c);

  // The embedded bitmaps a drawing referred to, opened again as bitmap streams of the module.
  const size_t embeds = std::min<size_t>(c.embeds.size(), (c.how.flags >> 1) & 3);
  for (size_t i = 0; i < embeds && i < kMaxEmbeds; ++i) {
    const VwEmbedInfo info = c.embeds[i];
    if (wpgkit::EmbedFileId(info.file_id) != c.bitmap_id) continue;
    const uint64_t start = std::min<uint64_t>(info.offset, size);
    const uint64_t length = std::min<uint64_t>(info.length, size - start);
    Context inner;
    inner.module = c.module;
    inner.bitmap_id = c.bitmap_id;
    inner.how = c.how;
    inner.how.second_open = 0;
    RunStream(c.bitmap_id, data + start, static_cast<size_t>(length), inner);
  }

  vs_host_fail_alloc_at(0);
  vs_host_fail_realloc_at(0);
  vs_host_bail_out_at_trap(0);
  CheckHostIsClean();
}
