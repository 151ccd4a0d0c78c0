// Test support for either module: one instance block driven through the module's entry points
// (those of the module the test program links) with a recording host. `ResumeData` is the
// module's resume data, which a saved reading point holds.
#ifndef WPG_TEST_MODULE_INSTANCE_H
#define WPG_TEST_MODULE_INSTANCE_H

#include <cstdint>
#include <span>

#include "vs/vs_filter.h"
#include "wpgkit/io.h"
#include "wpgkit/recorder.h"

namespace wpgtest {

// A reading position a host saved between two read calls.
template <class ResumeData>
struct BasicSavedPoint {
  uint32_t position;  // what VwStreamTell stored
  ResumeData data;    // what VwGetData copied out
};

// An instance over some input: VwAllocProc, VwLocalUp, every routine registered, host values
// set. The destructor closes an open stream, then VwLocalDown and VwFreeProc.
template <class ResumeData>
class BasicInstance {
 public:
  using SavedPoint = BasicSavedPoint<ResumeData>;

  explicit BasicInstance(std::span<const uint8_t> input) : io_(input) {
    proc_ = VwAllocProc();
    VwLocalUp(io_.io(), &file_, proc_);
    rec_.Attach(VwSetSoRtn, VwSetUser, proc_);
  }
  ~BasicInstance() {
    if (open_) Close();
    VwIo* io = nullptr;
    if (file_ != nullptr) VwLocalDown(file_, &io);
    if (proc_ != nullptr) VwFreeProc(proc_);
  }
  // Over what a builder (WpgBuilder, Wpg2Builder) has written.
  template <class Builder>
  requires requires(const Builder& b) { b.bytes(); }
  explicit BasicInstance(const Builder& input) : BasicInstance(std::span(input.bytes())) {}
  BasicInstance(const BasicInstance&) = delete;
  BasicInstance& operator=(const BasicInstance&) = delete;

  // With a zero-filled file information record.
  int32_t Open(uint16_t file_id) {
    info_ = VwFileInfo{};
    const int32_t result = VwStreamOpen(file_, file_id, nullptr, &info_, proc_);
    open_ = result == 0;
    return result;
  }
  int32_t Section() { return VwStreamSection(file_, proc_); }
  int32_t Read() { return VwStreamRead(file_, proc_); }
  void Close() {
    VwStreamClose(file_, proc_);
    open_ = false;
  }
  // VwStreamTell, then the position it stored (the first field of the resume data).
  uint32_t Tell() {
    VwStreamTell(file_, proc_);
    ResumeData data;
    VwGetData(&data, proc_);
    return data.position;
  }
  // Sets the position, then VwStreamSeek.
  void Seek(uint32_t position) {
    ResumeData data;
    VwGetData(&data, proc_);
    data.position = position;
    VwSetData(&data, proc_);
    VwStreamSeek(file_, proc_);
  }
  // VwStreamTell, then VwGetData.
  SavedPoint Save() {
    SavedPoint at;
    at.position = Tell();
    VwGetData(&at.data, proc_);
    return at;
  }
  // VwSetData, then VwStreamSeek.
  void Restore(const SavedPoint& at) {
    VwSetData(&at.data, proc_);
    VwStreamSeek(file_, proc_);
  }

  // Reads until the drawing's input ends (-1) or `max_calls` read calls; returns the calls.
  int ReadDrawingToEnd(int max_calls = 1000) {
    int calls = 0;
    while (calls < max_calls) {
      ++calls;
      if (Read() == -1) break;
    }
    return calls;
  }
  // Reads a bitmap stream until its section-end report or `max_calls` read calls.
  int ReadBitmapToEnd(int max_calls = 100000) {
    int calls = 0;
    while (calls < max_calls && !rec_.section_ended()) {
      ++calls;
      Read();
    }
    return calls;
  }

  wpgkit::Recorder& rec() { return rec_; }
  std::vector<std::string> TakeLines() { return rec_.TakeLines(); }
  WpgProc* proc() { return proc_; }
  WpgFile* file() { return file_; }
  wpgkit::MemoryIo& io() { return io_; }
  VwFileInfo& info() { return info_; }

 private:
  wpgkit::MemoryIo io_;
  wpgkit::Recorder rec_;
  WpgFile* file_ = nullptr;
  WpgProc* proc_ = nullptr;
  VwFileInfo info_{};
  bool open_ = false;
};

}  // namespace wpgtest

#endif
