// The filter modules wpgconv drives: the WPG 1 module libvs_wpg.so and the WPG 2 module
// libvs_wpg2.so, found beside the program; a module given with --filter takes the place of the
// one of its own kind, which the file ids it handles tell.
#ifndef WPGCONV_FILTER_MODULES_H
#define WPGCONV_FILTER_MODULES_H

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "conversion.h"
#include "wpgkit/driver.h"
#include "wpgkit/module.h"

namespace wpgconv {

// The kind of module a loaded module is: the WPG 2 module handles file id 1508.
wpgkit::ModuleKind KindOfModule(const wpgkit::Module& module);

// The modules an input needs: both, or the WPG 1 module alone for an input known to be of its
// kind (a WPG 1 file embeds nothing of WPG 2).
enum class ModulesNeeded : uint8_t { kBoth, kWpg1 };

class FilterModules {
 public:
  // Loads the modules `needed`, the one at `filter` in place of the one of its kind. False,
  // with one line in `error`, when any of them cannot be loaded.
  bool Load(const std::optional<std::string>& filter, std::string& error,
            ModulesNeeded needed = ModulesNeeded::kBoth);
  wpgkit::ModuleSet set() const;
  // The modules as the converter takes them.
  Filters ForConverter() const;

  // The version lines of the modules wpgconv loads with `filter`: the path of each and its
  // version text and build time, or why it cannot be loaded.
  static std::string VersionLines(const std::optional<std::string>& filter);

 private:
  struct Loaded {
    std::unique_ptr<wpgkit::LoadedModule> module;
    std::string path;
  };
  std::array<Loaded, 2> modules_;  // by wpgkit::ModuleKind
};

// What a conversion of `input` needs: the WPG 1 module alone when the file id given or the
// file's first bytes say WPG 1; both when they say WPG 2, or when the input is standard input
// or cannot be read here (the conversion then says why).
ModulesNeeded ModulesFor(const std::string& input, uint16_t file_id);

// The path of the module of a kind beside the program.
std::string DefaultModulePath(wpgkit::ModuleKind kind);

}  // namespace wpgconv

#endif
