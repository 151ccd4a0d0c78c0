#include "instance.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "vs_host_control.h"

namespace wpgtest {

namespace {

struct PaletteSnapshot {
  uint8_t bytes[768];
  PaletteSnapshot() { std::memcpy(bytes, WpgConst, sizeof bytes); }
};
const PaletteSnapshot g_initial_palette;

}  // namespace

const uint8_t* InitialPalette() {
  return g_initial_palette.bytes;
}

Instance::Instance(std::span<const uint8_t> input) : io_(input) {
  proc_ = VwAllocProc();
  VwLocalUp(io_.io(), &file_, proc_);
  rec_.Attach(VwSetSoRtn, VwSetUser, proc_);
}

Instance::~Instance() {
  if (open_) Close();
  VwIo* io = nullptr;
  if (file_ != nullptr) VwLocalDown(file_, &io);
  if (proc_ != nullptr) VwFreeProc(proc_);
}

int32_t Instance::Open(uint16_t file_id) {
  info_ = VwFileInfo{};
  const int32_t result = VwStreamOpen(file_, file_id, nullptr, &info_, proc_);
  open_ = result == 0;
  return result;
}

void Instance::Close() {
  VwStreamClose(file_, proc_);
  open_ = false;
}

uint32_t Instance::Tell() {
  VwStreamTell(file_, proc_);
  return proc_->resume.position;
}

void Instance::Seek(uint32_t position) {
  proc_->resume.position = position;
  VwStreamSeek(file_, proc_);
}

SavedPoint Instance::Save() {
  SavedPoint at;
  at.position = Tell();
  VwGetData(&at.data, proc_);
  return at;
}

void Instance::Restore(const SavedPoint& at) {
  VwSetData(&at.data, proc_);
  VwStreamSeek(file_, proc_);
}

int Instance::ReadDrawingToEnd(int max_calls) {
  int calls = 0;
  while (calls < max_calls) {
    ++calls;
    if (Read() == -1) break;
  }
  return calls;
}

int Instance::ReadBitmapToEnd(int max_calls) {
  int calls = 0;
  while (calls < max_calls && !rec_.section_ended()) {
    ++calls;
    Read();
  }
  return calls;
}

std::string ColourLine(uint32_t colour) {
  return "39 262 4 " + wpgkit::FormatPayload(&colour, sizeof colour);
}

std::string BackColourLine(uint32_t colour) {
  return "39 264 4 " + wpgkit::FormatPayload(&colour, sizeof colour);
}

std::string TextColourLine(uint32_t colour) {
  return "88 0 " + std::to_string(colour);
}

std::string BrushLine(int32_t style, uint32_t colour, uint32_t hatch) {
  const VwBrush brush{style, colour, hatch};
  return "39 258 12 " + wpgkit::FormatPayload(&brush, sizeof brush);
}

std::vector<uint8_t> DrawingInput(const WpgBuilder& records, uint16_t width, uint16_t height) {
  WpgBuilder b;
  b.Start(width, height).Raw(Bytes{}.raw(records.bytes()));
  return b.Take();
}

Lines DrawingLines(const WpgBuilder& records) {
  const std::vector<uint8_t> input = DrawingInput(records);
  Instance inst(input);
  EXPECT_EQ(inst.Open(VW_ID_WPG_RECORDS), 0);
  EXPECT_EQ(inst.Section(), 0);
  inst.rec().Clear();
  inst.ReadDrawingToEnd();
  return inst.TakeLines();
}

void HostTest::SetUp() {
  std::memcpy(WpgConst, InitialPalette(), sizeof WpgConst);
  vs_host_fail_alloc_at(0);
  vs_host_fail_realloc_at(0);
  vs_host_bail_out_at_trap(0);
  vs_host_set_lock_operations(1, 1);
}

void HostTest::TearDown() {
  char message[256];
  EXPECT_TRUE(vs_host_check_clean(message, sizeof message)) << message;
}

void ScratchDirTest::SetUp() {
  HostTest::SetUp();
  char dir[] = "/tmp/wpg-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  dir_ = dir;
}

void ScratchDirTest::TearDown() {
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
  HostTest::TearDown();
}

}  // namespace wpgtest
