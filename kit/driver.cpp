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
  if (result != 0) return line;
  line += ' ';
  line += Number(info.kind);
  line += ' ';
  line += Number(info.charset);
  const size_t n = strnlen(info.name, sizeof info.name);
  if (n > 0) {
    line += ' ';
    line.append(info.name, n);
  }
  return line;
}

bool IsDrawingId(uint16_t file_id) {
  return file_id == VW_ID_WPG_FILE || file_id == VW_ID_WPG_RECORDS;
}

}  // namespace

void RecorderRoutines::Attach(const Module& module, WpgProc* proc) {
  recorder_.Attach(module.set_so_rtn, module.set_user, proc);
}

std::vector<EmbedRange> RecorderRoutines::Embeds() const {
  std::vector<EmbedRange> out;
  for (const VwEmbedInfo& e : recorder_.embeds()) out.push_back({e.offset, e.length});
  return out;
}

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

uint16_t InputFileId(Source& source, uint16_t given) {
  if (given != 0) return given;
  std::array<uint8_t, 4> first{};
  const size_t n = source.Peek(0, first);
  return ChooseFileId(std::span(first.data(), n));
}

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
  routines.Attach(module, proc);

  out.open_result = module.open(file, file_id, nullptr, &out.info, proc);
  routines.Note(OpenLine(file_id, out.open_result, out.info));
  if (out.open_result == 0) {
    routines.Note("section");
    out.section_result = module.section(file, proc);
    routines.Note("section -> " + Number(out.section_result));
    const bool drawing = IsDrawingId(file_id);
    while (out.section_result == 0 && out.read_calls < max_reads) {
      routines.Note("read");
      out.last_read = module.read(file, proc);
      ++out.read_calls;
      routines.Note("read -> " + Number(out.last_read));
      const bool drawing_ended = out.last_read == VW_READ_END_OF_DRAWING ||
                                 (routines.StopsAtSectionEnd() && routines.SectionEnded());
      if (drawing ? drawing_ended : routines.SectionEnded()) break;
    }
    module.close(file, proc);
    routines.Note("close");
  }
  VwIo* returned = nullptr;
  module.local_down(file, &returned);
  module.free_proc(proc);
  return out;
}

InputOutcome RunInput(const Module& module, Source& source, uint16_t file_id, Routines& routines,
                      int max_reads) {
  InputOutcome out;
  {
    std::unique_ptr<IoObject> io = source.Open(0, source.size());
    out.top = RunStream(module, io->io(), file_id, routines, max_reads);
  }
  out.embeds = routines.Embeds();
  for (size_t i = 0; i < out.embeds.size(); ++i) {
    routines.BeginEmbed(i, out.embeds[i]);
    out.embedded.push_back(RunEmbedded(module, source, out.embeds[i], routines, max_reads));
  }
  return out;
}

StreamOutcome RunEmbedded(const Module& module, Source& source, const EmbedRange& range,
                          Routines& routines, int max_reads) {
  routines.Note("embed " + Number(range.offset) + " " + Number(range.length));
  std::unique_ptr<IoObject> io = source.Open(range.offset, range.length);
  return RunStream(module, io->io(), VW_ID_WPG_BITMAP, routines, max_reads);
}

}  // namespace wpgkit
