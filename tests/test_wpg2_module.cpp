// The WPG 2 module through its routine table, as a host drives it with the kit's driver: a
// minimal file, the module an input needs, and the corpus's WPG 2 files read to their end
// through the recorder and the null host with the bitmaps they embed read back as streams of
// id 5011.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vs/vs_filter.h"
#include "wpg2_instance.h"
#include "wpgkit/driver.h"
#include "wpgkit/io.h"
#include "wpgkit/null_host.h"
#include "wpgkit/recorder.h"

namespace wpgtest {
namespace {

class Wpg2Module : public HostTest {
 protected:
  const wpgkit::Module module_ = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
};

// A prefix of 26 bytes with the given file type, major version and key, then a Start WPG
// record (1200 units, 16-bit, an extent of 1200 x 600) and End WPG.
std::vector<uint8_t> File(uint8_t file_type = 22, uint8_t major = 2, uint16_t key = 0) {
  Bytes b;
  b.u8(0xFF).text("WPC").u32(26).u8(1).u8(file_type).u8(major).u8(0).u16(key).u16(0);
  b.u16(0).u8(0).u8(0).u16(0).u32(0);  // the rest of the 26 bytes
  Bytes start;
  start.u16(1200).u16(1200).u8(0);
  for (int v : {0, 0, 1200, 600, 0, 0, 1200, 600, 0}) start.i16(v);
  b.u8(4).u8(1).u8(0).u8(static_cast<uint8_t>(start.size())).raw(start);
  b.u8(4).u8(2).u8(0).u8(0);
  return b.data();
}

wpgkit::StreamOutcome RunFile(const wpgkit::Module& module, const std::vector<uint8_t>& input,
                              uint16_t id, wpgkit::Recorder& rec) {
  wpgkit::MemoryIo io(input);
  wpgkit::RecorderRoutines routines(rec);
  return wpgkit::RunStream(module, io.io(), id, routines);
}

TEST_F(Wpg2Module, AMinimalFileGivesItsFrameAndEnds) {
  wpgkit::Recorder rec;
  const wpgkit::StreamOutcome out = RunFile(module_, File(), VW_ID_WPG2_FILE, rec);
  ASSERT_EQ(out.open_result, 0);
  EXPECT_EQ(out.last_read, VW_READ_END_OF_DRAWING);
  const std::vector<std::string>& lines = rec.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "37 {0:48,2:600,3:1200,5:1200,6:1200,7:268435462,8:16777215,10:16777215}"),
            lines.end());
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "39 1200 44 {2:1200,3:600,6:1200,7:600,8:1200,9:1200}"),
      lines.end());
}

TEST_F(Wpg2Module, ChooseModulePicksByMajorVersion) {
  EXPECT_EQ(wpgkit::ChooseModule(File()).module, wpgkit::ModuleKind::kWpg2);
  EXPECT_EQ(wpgkit::ChooseModule(File()).file_id, VW_ID_WPG2_FILE);
  EXPECT_EQ(wpgkit::ChooseModule(File(22, 1)).module, wpgkit::ModuleKind::kWpg1);
  EXPECT_EQ(wpgkit::ChooseModule(File(22, 1)).file_id, VW_ID_WPG_FILE);
}

// Every WPG 2 file of the corpus reads to its End WPG record, and every bitmap it embeds reads
// to its section's end, through the recorder and through the null host alike.
TEST_F(Wpg2Module, CorpusFilesReadToTheirEnd) {
  const char* dir = std::getenv("WPG_CORPUS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "WPG_CORPUS_DIR is not set";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(wpgkit::ReadFile(path, bytes, error)) << error;
    if (wpgkit::ChooseModule(bytes).module != wpgkit::ModuleKind::kWpg2) continue;
    SCOPED_TRACE(path);
    ++files;
    wpgkit::MemorySource source(bytes);
    wpgkit::Recorder rec;
    wpgkit::RecorderRoutines routines(rec);
    const wpgkit::InputOutcome out = wpgkit::RunInput(module_, source, VW_ID_WPG2_FILE, routines);
    ASSERT_EQ(out.top.open_result, 0);
    EXPECT_EQ(out.top.last_read, VW_READ_END_OF_DRAWING);
    EXPECT_EQ(rec.user_mismatches(), 0u);
    for (size_t i = 0; i < out.embedded.size(); ++i) {
      if (out.embeds[i].file_id != VW_ID_WPG2_BITMAP) continue;
      EXPECT_EQ(out.embedded[i].open_result, 0);
      EXPECT_EQ(out.embedded[i].section_result, 0);
    }
    wpgkit::NullHost null;
    const wpgkit::InputOutcome quiet = wpgkit::RunInput(module_, source, VW_ID_WPG2_FILE, null);
    EXPECT_EQ(quiet.top.last_read, VW_READ_END_OF_DRAWING);
    EXPECT_EQ(quiet.embeds.size(), out.embeds.size());
  }
  EXPECT_EQ(files, 41);
}

}  // namespace
}  // namespace wpgtest
