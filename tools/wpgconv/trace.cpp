/*
 * Runs an input through its module against routines that record into a Recorder, whose sink passes
 * the lines to the caller.
 */
#include "trace.h"

#include "wpgkit/recorder.h"

namespace wpgconv {

void RunTrace(const wpgkit::ModuleSet& modules, wpgkit::Source& source, const TraceOptions& options,
              const std::function<void(const std::string& line)>& out) {
  wpgkit::Recorder recorder;
  recorder.sink = out;
  const int32_t answer = options.break_every ? 1 : 0;
  // The same answer for the whole run, whatever the argument.
  recorder.on_break = [answer](uint32_t) { return answer; };
  wpgkit::RecorderRoutines routines(recorder);
  // The option may be 0, so the run takes the id from the choice.
  const wpgkit::ModuleChoice choice = wpgkit::ChooseInputModule(source, options.file_id);
  wpgkit::RunInput(modules, source, choice.file_id, routines);
}

}  // namespace wpgconv
