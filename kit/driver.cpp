/*
 * Chooses a filter module and file id for an input, runs the module over it and then over the
 * drawings and bitmaps embedded in it. RunStream takes one instance through its whole life, while
 * the Routines object receives the module's calls and a note of each step. The embedded ranges
 * collected there feed RunEmbeds, which opens each as a stream of its own and recurses into
 * embedded drawings. InputOutcome gathers the results, with embeds and embedded matched by index.
 */
#include "wpgkit/driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "wpgkit/records.h"

namespace wpgkit {

namespace {

std::string Number(int64_t v) {
  return std::to_string(v);
}

// "open <id> -> <result>", and for an open stream the kind, the character set and the name.
std::string OpenLine(uint16_t file_id, int32_t result, const VwFileInfo& info) {
  std::string line = "open ";
  line += Number(file_id);
  line += " -> ";
  line += Number(result);
  // `info` is read only after a successful open.
  if (result != 0) return line;
  line += ' ';
  line += Number(info.kind);
  line += ' ';
  line += Number(info.charset);
  // The name may fill its array with no closing zero, so the scan is bounded by the array's size.
  const size_t n = strnlen(info.name, sizeof info.name);
  if (n > 0) {
    line += ' ';
    line.append(info.name, n);
  }
  return line;
}

bool IsDrawingId(uint16_t file_id) {
  return file_id == VW_ID_WPG_FILE || file_id == VW_ID_WPG_RECORDS || file_id == VW_ID_WPG2_FILE ||
         file_id == VW_ID_WPG2_RECORDS;
}

}  // namespace

void RecorderRoutines::Attach(const Module& module, WpgProc* proc) {
  recorder_.Attach(module.set_so_rtn, module.set_user, proc);
}

std::vector<EmbedRange> RecorderRoutines::Embeds() const {
  std::vector<EmbedRange> out;
  for (const VwEmbedInfo& e : recorder_.embeds()) {
    out.push_back({e.offset, e.length, EmbedFileId(e.file_id)});
  }
  return out;
}

// Without the magic, a first byte of 11 or 20, the types that Bitmap11 and Bitmap20 write, means a
// lone bitmap record. Anything else, empty input included, is taken as bare records.
uint16_t ChooseFileId(std::span<const uint8_t> first_bytes) {
  if (first_bytes.size() >= std::size(kWpgMagic) &&
      std::equal(std::begin(kWpgMagic), std::end(kWpgMagic), first_bytes.begin())) {
    return VW_ID_WPG_FILE;
  }
  if (!first_bytes.empty() && (first_bytes[0] == 11 || first_bytes[0] == 20)) {
    return VW_ID_WPG_BITMAP;
  }
  return VW_ID_WPG_RECORDS;
}

// Zero means that no id was given, and only then is the source looked at. The span covers just the
// bytes that Peek delivered, so a short input is never judged by the array's zero filling.
uint16_t InputFileId(Source& source, uint16_t given) {
  if (given != 0) return given;
  std::array<uint8_t, 4> first{};
  const size_t n = source.Peek(0, first);
  return ChooseFileId(std::span(first.data(), n));
}

ModuleChoice ChooseModule(std::span<const uint8_t> first_bytes) {
  static constexpr uint8_t kOle[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  static constexpr size_t kMajorVersionAt = 10;
  // Needs at least 11 bytes, so that the version byte can be read. A shorter input that has the
  // magic falls through to kWpg1, where ChooseFileId still recognises it as a file.
  const bool wpg = first_bytes.size() > kMajorVersionAt &&
                   std::equal(std::begin(kWpgMagic), std::end(kWpgMagic), first_bytes.begin());
  const bool ole = first_bytes.size() >= sizeof kOle &&
                   std::equal(kOle, kOle + sizeof kOle, first_bytes.begin());
  if (ole || (wpg && first_bytes[kMajorVersionAt] == 2))
    return {ModuleKind::kWpg2, VW_ID_WPG2_FILE};
  return {ModuleKind::kWpg1, ChooseFileId(first_bytes)};
}

// Two ids pass through; every other value, zero included, becomes VW_ID_WPG_BITMAP.
uint16_t EmbedFileId(uint32_t info_file_id) {
  if (info_file_id == VW_ID_WPG2_BITMAP || info_file_id == VW_ID_WPG_FILE) {
    return static_cast<uint16_t>(info_file_id);
  }
  return VW_ID_WPG_BITMAP;
}

const char* ModuleFileName(ModuleKind module) {
  return module == ModuleKind::kWpg2 ? "libvs_wpg2.so" : "libvs_wpg.so";
}

ModuleKind ModuleOfId(uint16_t file_id) {
  return RecordFormatOf(file_id) == RecordFormat::kWpg2 ? ModuleKind::kWpg2 : ModuleKind::kWpg1;
}

// A given id settles the module too, without reading the source. Otherwise 16 bytes are peeked,
// enough to reach the version at index 10.
ModuleChoice ChooseInputModule(Source& source, uint16_t given) {
  if (given != 0) return {ModuleOfId(given), given};
  std::array<uint8_t, 16> first{};
  const size_t n = source.Peek(0, first);
  return ChooseModule(std::span(first.data(), n));
}

// Runs one stream from alloc_proc to free_proc. `started` is set only once both the instance and
// its file exist; a failure before that returns with nothing left allocated by this function.
StreamOutcome RunStream(const Module& module, VwIo* io, uint16_t file_id, Routines& routines,
                        int max_reads) {
  StreamOutcome out;
  WpgProc* proc = module.alloc_proc();
  if (proc == nullptr) return out;
  WpgFile* file = nullptr;
  module.local_up(io, &file, proc);
  if (file == nullptr) {
    module.free_proc(proc);
    return out;
  }
  out.started = true;
  routines.BeginStream();
  // Every run has a new instance, so the routines are attached each time, and before open, so that
  // they are in place for whatever the module calls from there on.
  routines.Attach(module, proc);

  out.open_result = module.open(file, file_id, nullptr, &out.info, proc);
  routines.Note(OpenLine(file_id, out.open_result, out.info));
  if (out.open_result == 0) {
    routines.Note("section");
    out.section_result = module.section(file, proc);
    routines.Note("section -> " + Number(out.section_result));
    const bool drawing = IsDrawingId(file_id);
    // `max_reads` bounds a module that never reports an end; a failed section skips reading
    // altogether.
    while (out.section_result == 0 && out.read_calls < max_reads) {
      routines.Note("read");
      out.last_read = module.read(file, proc);
      ++out.read_calls;
      routines.Note("read -> " + Number(out.last_read));
      const bool drawing_ended = out.last_read == VW_READ_END_OF_DRAWING ||
                                 (routines.StopsAtSectionEnd() && routines.SectionEnded());
      // A drawing ends by the read result, or at a section end if the routines ask for that. Other
      // streams end at the section end alone, whatever read returned.
      if (drawing ? drawing_ended : routines.SectionEnded()) break;
    }
    // Pairs with a successful open, so it runs even when section failed.
    module.close(file, proc);
    routines.Note("close");
  }
  // The io handed back is dropped, because RunInput and RunEmbedded hold its owner.
  VwIo* returned = nullptr;
  module.local_down(file, &returned);
  module.free_proc(proc);
  return out;
}

namespace {

// Embedded drawings hold no deeper drawings than this.
constexpr int kMostNestedDrawings = 2;

// Runs the embedded ranges from the `first` the routines have received on, each with the module
// of its file id; an embedded drawing's own ranges, whose positions count from its start, right
// after it.
void RunEmbeds(const ModuleSet& modules, Source& source, size_t first, int depth,
               Routines& routines, int max_reads, InputOutcome& out) {
  // A copy, because the runs below can add ranges to the routines. Those belong to the recursive
  // call, not to this loop.
  const std::vector<EmbedRange> embeds = routines.Embeds();
  for (size_t i = first; i < embeds.size(); ++i) {
    const EmbedRange& range = embeds[i];
    // The size before the push is the index that this range is about to get.
    routines.BeginEmbed(out.embeds.size(), range);
    out.embeds.push_back(range);
    const Module* module = modules.ForId(range.file_id);
    if (module == nullptr) {
      routines.Note("embed " + Number(range.offset) + " " + Number(range.length) + " " +
                    Number(range.file_id) + ": no module");
      // An empty outcome keeps `embedded` in step with `embeds`.
      out.embedded.emplace_back();
      continue;
    }
    // Taken before the run: a drawing's own ranges start at this index.
    const size_t before = routines.Embeds().size();
    out.embedded.push_back(RunEmbedded(*module, source, range, routines, max_reads));
    // RunInput starts at depth 1, so ranges inside an embedded drawing still run at depth 2, and
    // those found deeper are received but not run.
    if (IsDrawingId(range.file_id) && depth < kMostNestedDrawings) {
      RangeSource inner(source, range.offset, range.length);
      RunEmbeds(modules, inner, before, depth + 1, routines, max_reads, out);
    }
  }
}

}  // namespace

InputOutcome RunInput(const ModuleSet& modules, Source& source, uint16_t file_id,
                      Routines& routines, int max_reads) {
  InputOutcome out;
  const Module* module = modules.ForId(file_id);
  if (module == nullptr) {
    routines.Note("open " + Number(file_id) + ": no module");
    return out;
  }
  // The routines may already hold ranges from an earlier input; only those after this count are
  // run.
  const size_t before = routines.Embeds().size();
  {
    // The inner block closes the top stream before any embedded one is opened.
    std::unique_ptr<IoObject> io = source.Open(0, source.size());
    out.top = RunStream(*module, io->io(), file_id, routines, max_reads);
  }
  RunEmbeds(modules, source, before, 1, routines, max_reads, out);
  return out;
}

StreamOutcome RunEmbedded(const Module& module, Source& source, const EmbedRange& range,
                          Routines& routines, int max_reads) {
  std::string note = "embed " + Number(range.offset) + " " + Number(range.length);
  // The id is noted only when it differs from the bitmap default of EmbedFileId.
  if (range.file_id != VW_ID_WPG_BITMAP) note += " " + Number(range.file_id);
  routines.Note(note);
  std::unique_ptr<IoObject> io = source.Open(range.offset, range.length);
  return RunStream(module, io->io(), range.file_id, routines, max_reads);
}

}  // namespace wpgkit
