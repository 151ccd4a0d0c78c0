// Test support: one instance block driven through the module's entry points with a recording
// host, and the fixture every test uses, which fails a test that leaves host resources held.
#ifndef WPG_TEST_INSTANCE_H
#define WPG_TEST_INSTANCE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vs/vs_filter.h"
#include "wpg_proc.h"
#include "wpgkit/binder.h"
#include "wpgkit/builder.h"
#include "wpgkit/io.h"
#include "wpgkit/recorder.h"

namespace wpgtest {

using wpgkit::Bytes;
using wpgkit::LengthForm;
using wpgkit::WpgBuilder;
using Lines = std::vector<std::string>;

// A reading position a host saved between two read calls.
struct SavedPoint {
  uint32_t position;   // what VwStreamTell stored
  WpgResumeData data;  // what VwGetData copied out
};

// An instance over some input: VwAllocProc, VwLocalUp, every routine registered, host values
// set. The destructor closes an open stream, then VwLocalDown and VwFreeProc.
class Instance {
 public:
  explicit Instance(std::span<const uint8_t> input);
  explicit Instance(const WpgBuilder& input) : Instance(std::span(input.bytes())) {}
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  int32_t Open(uint16_t file_id);  // with a zero-filled file information record
  int32_t Section() { return VwStreamSection(file_, proc_); }
  int32_t Read() { return VwStreamRead(file_, proc_); }
  void Close();
  uint32_t Tell();                     // VwStreamTell, then the position it stored
  void Seek(uint32_t position);        // sets position, then VwStreamSeek
  SavedPoint Save();                   // VwStreamTell, then VwGetData
  void Restore(const SavedPoint& at);  // VwSetData, then VwStreamSeek

  // Reads until the drawing's input ends (-1) or `max_calls` read calls; returns the calls.
  int ReadDrawingToEnd(int max_calls = 1000);
  // Reads a bitmap stream until its section-end report or `max_calls` read calls.
  int ReadBitmapToEnd(int max_calls = 100000);

  wpgkit::Recorder& rec() { return rec_; }
  Lines TakeLines() { return rec_.TakeLines(); }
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

// Trace lines that carry a colour value, the colour written as 0xBBGGRR (blue, green and red
// bytes) where the trace prints it in decimal.
std::string ColourLine(uint32_t colour);      // item 262: "39 262 4 {0:<colour>}"
std::string BackColourLine(uint32_t colour);  // item 264: "39 264 4 {0:<colour>}"
std::string TextColourLine(uint32_t colour);  // SO routine 88: "88 0 <colour>"
// Item 258, the brush: "39 258 12 {...}".
std::string BrushLine(int32_t style, uint32_t colour, uint32_t hatch);

// Input of id 5001: a start record of the given size followed by `records`.
std::vector<uint8_t> DrawingInput(const WpgBuilder& records, uint16_t width = 4800,
                                  uint16_t height = 3600);

// Runs a whole drawing (id 5001): open, section, reads to the end; returns the lines of the
// reads only (from the first read's item 263 on).
Lines DrawingLines(const WpgBuilder& records);

// The fixture of every test: restores the initial process palette before the test, and fails
// the test if host memory, lock references, critical sections or bail-out frames are left held.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The fixture of tests that write files: a fresh directory under /tmp, removed afterwards.
class ScratchDirTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// The initial contents of WpgConst, taken when the tests start.
const uint8_t* InitialPalette();

}  // namespace wpgtest

#endif
