// The program's loader of the converter module: a module of this build is taken, one whose ABI
// version or struct sizes differ is refused with one line that says why, before anything is
// called through it.
#include <gtest/gtest.h>

#include <string>

#include "render_loader.h"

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

}  // namespace
}  // namespace wpgtest
