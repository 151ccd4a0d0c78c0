#include "trace.h"

#include <array>

#include "wpgkit/recorder.h"

namespace wpgconv {

uint16_t InputFileId(wpgkit::Source& source, uint16_t given) {
  if (given != 0) return given;
  std::array<uint8_t, 4> first{};
  const size_t n = source.Peek(0, first);
  return wpgkit::ChooseFileId(std::span(first.data(), n));
}

void RunTrace(const wpgkit::Module& module, wpgkit::Source& source, const TraceOptions& options,
              const std::function<void(const std::string& line)>& out) {
  wpgkit::Recorder recorder;
  recorder.sink = out;
  const int32_t answer = options.break_every ? 1 : 0;
  recorder.on_break = [answer](uint32_t) { return answer; };
  wpgkit::RecorderRoutines routines(recorder);
  wpgkit::RunInput(module, source, InputFileId(source, options.file_id), routines);
}

}  // namespace wpgconv
