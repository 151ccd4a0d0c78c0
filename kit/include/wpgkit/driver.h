// Drives a filter module the way a host does: the entry points taken from the module's routine
// table, one stream run from open to close with any set of SO routines, and the embedded
// ranges a drawing refers to, each run again as a bitmap stream of its own.
#ifndef WPGKIT_DRIVER_H
#define WPGKIT_DRIVER_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vs/vs_filter.h"
#include "wpgkit/recorder.h"

namespace wpgkit {

// The entry points of a module, as its routine table hands them out, and its process-wide
// palette (the exported WpgConst).
struct Module {
  VwStreamOpenFn open = nullptr;
  VwStreamSectionFn section = nullptr;
  VwStreamReadFn read = nullptr;
  VwStreamTellFn tell = nullptr;
  VwStreamSeekFn seek = nullptr;
  VwGetDataFn get_data = nullptr;
  VwSetDataFn set_data = nullptr;
  VwLocalUpFn local_up = nullptr;
  VwLocalDownFn local_down = nullptr;
  VwAllocProcFn alloc_proc = nullptr;
  VwFreeProcFn free_proc = nullptr;
  VwSetUserFn set_user = nullptr;
  VwSetSoRtnFn set_so_rtn = nullptr;
  VwStreamCloseFn close = nullptr;
  VwGetInfoFn get_info = nullptr;
  uint8_t* palette = nullptr;  // 768 bytes, may be null when the module does not export it

  // Fills the entry points from the routine table that `get_rtns` writes (n = 36).
  static Module FromRoutineTable(VwGetRtnsFn get_rtns, uint8_t* palette);
  // True when every entry point a stream needs is present.
  bool complete() const;
};

// A module loaded at run time with dlopen; unloaded when destroyed.
class LoadedModule {
 public:
  LoadedModule() = default;
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Loads the shared object at `path` and takes VwGetRtns and WpgConst from it.
  bool Load(const std::string& path, std::string& error);
  const Module& module() const { return module_; }
  // The module's version text: what the exported `version` points to after its leading zero
  // byte ("TARN_VER=1.0.0"), empty when the module exports none.
  const std::string& version_text() const { return version_text_; }

 private:
  void* handle_ = nullptr;
  std::string version_text_;
  Module module_;
};

// An I/O object a stream reads through.
class IoObject {
 public:
  virtual ~IoObject() = default;
  virtual VwIo* io() = 0;
};

// Where the bytes of an input come from; hands out I/O objects over ranges of it.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t size() const = 0;
  // An I/O object over [offset, offset + length), clipped to the end of the input.
  virtual std::unique_ptr<IoObject> Open(uint64_t offset, uint64_t length) = 0;
  // Copies up to `dest.size()` bytes from `offset`; returns how many there were.
  virtual size_t Peek(uint64_t offset, std::span<uint8_t> dest) = 0;
};

// Bytes held in memory.
class MemorySource : public Source {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  uint64_t size() const override { return bytes_.size(); }
  std::unique_ptr<IoObject> Open(uint64_t offset, uint64_t length) override;
  size_t Peek(uint64_t offset, std::span<uint8_t> dest) override;

 private:
  std::vector<uint8_t> bytes_;
};

// An open file read on demand with pread; the file is never held whole.
class FileSource : public Source {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool OpenFile(const std::string& path, std::string& error);
  uint64_t size() const override { return size_; }
  std::unique_ptr<IoObject> Open(uint64_t offset, uint64_t length) override;
  size_t Peek(uint64_t offset, std::span<uint8_t> dest) override;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// A byte range of the input that a drawing refers to as an embedded bitmap.
struct EmbedRange {
  uint32_t offset;
  uint32_t length;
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

inline constexpr uint16_t kIdFile = 1507;
inline constexpr uint16_t kIdRecords = 5001;
inline constexpr uint16_t kIdBitmap = 5010;
inline constexpr int kMaxReadCalls = 100000;

// The file id a host gives an input: 1507 when it starts with FF 57 50 43, 5010 when its
// first byte is 11 or 20, else 5001.
uint16_t ChooseFileId(std::span<const uint8_t> first_bytes);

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
// referred to (Routines::Embeds), in order, with RunEmbedded.
InputOutcome RunInput(const Module& module, Source& source, uint16_t file_id, Routines& routines,
                      int max_reads = kMaxReadCalls);

// Runs an embedded range as a stream of id 5010 over those bytes (positions count from the
// range's start) with a new instance block, noting "embed <offset> <length>" first. A host
// may call it while another stream of the module is open, from inside one of its routines.
StreamOutcome RunEmbedded(const Module& module, Source& source, const EmbedRange& range,
                          Routines& routines, int max_reads = kMaxReadCalls);

}  // namespace wpgkit

#endif
