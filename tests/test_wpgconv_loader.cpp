// The program's loader of the converter module: a module of this build is taken, one whose ABI
// version or struct sizes differ is refused with one line that says why, before anything is
// called through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion.h"
#include "instance.h"
#include "render_loader.h"
#include "showcase.h"

namespace wpgtest {
namespace {

TEST(RenderLoader, TakesTheModuleOfThisBuild) {
  std::string error;
  const WpgrEntry* entry = wpgconv::LoadRenderEntryFrom(WPG_RENDER_MODULE, error);
  ASSERT_NE(entry, nullptr) << error;
  EXPECT_EQ(entry->abi_version, WPGR_ABI_VERSION);
}

TEST(RenderLoader, RefusesAStaleModuleWithOneLine) {
  struct Case {
    const char* path;
    const char* says;
  };
  const Case cases[] = {
      {WPG_STALE_VERSION_MODULE, "ABI version 0, not "},
      {WPG_STALE_SIZE_MODULE, "structs of other sizes"},
      {"/nonexistent/libwpgconv_render.so", "/nonexistent/libwpgconv_render.so"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(wpgconv::LoadRenderEntryFrom(c.path, error), nullptr) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Through the face: zero-filled options ask for an SVG at the page's own size, and a conversion
// given no filter for WPG 1 fails with one line and writes nothing.
TEST(RenderLoader, ConvertsThroughTheFace) {
  std::string error;
  const WpgrEntry* entry = wpgconv::LoadRenderEntryFrom(WPG_RENDER_MODULE, error);
  ASSERT_NE(entry, nullptr) << error;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wpg_face_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> showcase = wpgconv::ShowcaseDrawing();
  std::ofstream(dir / "in.wpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(showcase.data()),
             static_cast<std::streamsize>(showcase.size()));
  const std::string input = (dir / "in.wpg").string(), output = (dir / "out.svg").string();
  const WpgrOptions options{};

  const wpgconv::Converted refused =
      wpgconv::Convert(*entry, {{VwGetRtns, WpgConst, 2, 0}}, input, output, options);
  EXPECT_EQ(refused.exit_code, wpgconv::kExitFilter);
  EXPECT_NE(refused.failure.find("no filter module for WPG version 1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(output));

  const wpgconv::Converted done =
      wpgconv::Convert(*entry, {{VwGetRtns, WpgConst, 1, 0}}, input, output, options);
  EXPECT_EQ(done.exit_code, wpgconv::kExitOk) << done.failure;
  std::ifstream svg(output);
  const std::string text((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wpgtest
