// Runs a module's streams the way a host does: one stream from open to close with any set of SO
// routines, and the embedded ranges a drawing refers to, each run again as a bitmap stream of
// its own. The module and the input come from module.h and source.h.
#ifndef WPGKIT_DRIVER_H
#define WPGKIT_DRIVER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vs/vs_filter.h"
#include "wpgkit/module.h"
#include "wpgkit/recorder.h"
#include "wpgkit/source.h"

namespace wpgkit {

// A byte range of the input that a drawing refers to as an embedded bitmap (or, from a WPG 2
// drawing, an embedded WPG 1 file), with the file id to open it with.
struct EmbedRange {
  uint32_t offset;
  uint32_t length;
  uint16_t file_id = VW_ID_WPG_BITMAP;
};

// The SO routines of a host, as the driver needs to know them.
class Routines {
 public:
  virtual ~Routines() = default;
  // Registers the routines with the instance (VwSetSoRtn) and stores the host values
  // (VwSetUser).
  virtual void Attach(const Module& module, WpgProc* proc) = 0;
  // A new stream starts: forget what belongs to one stream.
  virtual void BeginStream() {}
  // Whether a break with code 2 (end of the section) has come in this stream.
  virtual bool SectionEnded() const = 0;
  // Whether the host stops reading a drawing at its end report (answered 1, so the read
  // returns 0) rather than reading on until the input ends.
  virtual bool StopsAtSectionEnd() const { return false; }
  // The embedded ranges received so far (SO routine 44).
  virtual std::vector<EmbedRange> Embeds() const { return {}; }
  // The embedded range `index` is about to be run as a stream of its own.
  virtual void BeginEmbed(size_t /*index*/, const EmbedRange& /*range*/) {}
  // A line of the host's own procedure ("open 1507 -> 0 ...", "read", ...).
  virtual void Note(std::string_view /*line*/) {}
};

// The routines of a Recorder: every call becomes a trace line.
class RecorderRoutines : public Routines {
 public:
  explicit RecorderRoutines(Recorder& recorder) : recorder_(recorder) {}
  void Attach(const Module& module, WpgProc* proc) override;
  void BeginStream() override { recorder_.ResetStream(); }
  bool SectionEnded() const override { return recorder_.section_ended(); }
  std::vector<EmbedRange> Embeds() const override;
  void Note(std::string_view line) override { recorder_.Note(std::string(line)); }

 private:
  Recorder& recorder_;
};

inline constexpr int kMaxReadCalls = 100000;

// The file id a host gives an input: 1507 when it starts with FF 57 50 43, 5010 when its
// first byte is 11 or 20, else 5001.
uint16_t ChooseFileId(std::span<const uint8_t> first_bytes);
// The file id for an input: the one given, or the one its first bytes call for.
uint16_t InputFileId(Source& source, uint16_t given);

// Which module an input needs and the file id to open it with: the WPG 2 module (id 1508) for
// a file whose prefix gives major version 2 (byte 10 of FF 57 50 43 ...), and for an OLE
// compound document (which that module refuses with VW_OPEN_REFUSED_OLE); otherwise the WPG 1
// module with ChooseFileId's id.
enum class ModuleKind : uint8_t { kWpg1, kWpg2 };
struct ModuleChoice {
  ModuleKind module;
  uint16_t file_id;
};
ModuleChoice ChooseModule(std::span<const uint8_t> first_bytes);
// The file id an embedded range is opened with, from its SO_EMBED_INFO block's: 5011 (a WPG 2
// bitmap) and 1507 (a WPG 1 file in a WPG 2 drawing) as given, anything else 5010.
uint16_t EmbedFileId(uint32_t info_file_id);
// The file name of a module's shared object: libvs_wpg.so or libvs_wpg2.so.
const char* ModuleFileName(ModuleKind module);
// The module that handles a file id: the WPG 2 module for 1508, 5002 and 5011.
ModuleKind ModuleOfId(uint16_t file_id);
// The module and file id for an input: the id given (not 0) with its module, or what the
// input's first bytes call for (ChooseModule).
ModuleChoice ChooseInputModule(Source& source, uint16_t given);

// The modules a host opens streams with, one of each kind (null when it has none): an input
// and each embedded range go to the module of their file id.
struct ModuleSet {
  const Module* wpg1 = nullptr;
  const Module* wpg2 = nullptr;
  ModuleSet() = default;
  ModuleSet(const Module* wpg1_module, const Module* wpg2_module)
      : wpg1(wpg1_module), wpg2(wpg2_module) {}
  // One module for every stream, whatever its file id.
  ModuleSet(const Module& module) : wpg1(&module), wpg2(&module) {}  // NOLINT: implicit
  const Module* Of(ModuleKind kind) const { return kind == ModuleKind::kWpg2 ? wpg2 : wpg1; }
  const Module* ForId(uint16_t file_id) const { return Of(ModuleOfId(file_id)); }
};

// What became of one stream.
struct StreamOutcome {
  bool started = false;      // the instance block and the file record could be had
  int32_t open_result = -1;  // VwStreamOpen's result
  VwFileInfo info{};         // the file information record after the open
  int32_t section_result = 0;
  int read_calls = 0;
  int32_t last_read = 0;  // the last VwStreamRead result
  bool opened() const { return started && open_result == 0; }
};

// Runs one stream: VwAllocProc, VwLocalUp over `io`, the routines attached, VwStreamOpen with
// a zero-filled file information record, VwStreamSection, VwStreamRead until the drawing's
// input ends (-1; ids 1507 and 5001; or its end report, for routines that stop there) or the
// section has ended (other ids), at most `max_reads` calls, then VwStreamClose, VwLocalDown
// and VwFreeProc. A refused open ends the
// stream without a close. Each step is noted in the trace's words.
StreamOutcome RunStream(const Module& module, VwIo* io, uint16_t file_id, Routines& routines,
                        int max_reads = kMaxReadCalls);

// What became of an input: its top-level stream and each embedded stream, in order.
struct InputOutcome {
  StreamOutcome top;
  std::vector<EmbedRange> embeds;
  std::vector<StreamOutcome> embedded;
};

// Runs the input as a stream of `file_id`, then each embedded range its top-level stream
// referred to (Routines::Embeds), in order, with RunEmbedded; each with the module of its file
// id. An embedded drawing's own ranges, whose positions count from the drawing's start, are run
// right after it. A stream whose module is missing is noted and not run.
InputOutcome RunInput(const ModuleSet& modules, Source& source, uint16_t file_id,
                      Routines& routines, int max_reads = kMaxReadCalls);

// Runs an embedded range as a stream of its file id (5010 for a WPG 1 drawing's bitmaps) over
// those bytes (positions count from the range's start) with a new instance block, noting
// "embed <offset> <length>" first (and the id when it is not 5010). A host may call it while
// another stream of the module is open, from inside one of its routines. A range of id 1507 (a
// WPG 1 file a WPG 2 drawing holds) needs the WPG 1 module: the host passes that module.
StreamOutcome RunEmbedded(const Module& module, Source& source, const EmbedRange& range,
                          Routines& routines, int max_reads = kMaxReadCalls);

}  // namespace wpgkit

#endif
