/*
 * Opens the converter's shared library, accepts its entry only if the ABI version and struct sizes
 * match those compiled in here, and keeps the first outcome for the life of the process.
 */
#include "render_loader.h"

#include <dlfcn.h>

#include "program_files.h"

#ifndef WPG_INSTALL_RENDERDIR
#define WPG_INSTALL_RENDERDIR "lib"
#endif

namespace wpgconv {

namespace {

// The reason an entry cannot be used, or empty.
std::string Mismatch(const std::string& path, const WpgrEntry& entry) {
  if (entry.abi_version != WPGR_ABI_VERSION) {
    return path + " is of converter ABI version " + std::to_string(entry.abi_version) + ", not " +
           std::to_string(WPGR_ABI_VERSION) + " (a module of another build)";
  }
  // Catches a struct whose size changed while the version number stayed the same.
  if (entry.entry_size != sizeof(WpgrEntry) || entry.filter_size != sizeof(WpgrFilter) ||
      entry.options_size != sizeof(WpgrOptions)) {
    return path + " takes structs of other sizes than this program's (a module of another build)";
  }
  return "";
}

}  // namespace

const WpgrEntry* LoadRenderEntryFrom(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : path;
    return nullptr;
  }
  auto* get = reinterpret_cast<WpgrEntryFn>(dlsym(handle, WPGR_ENTRY_NAME));
  const WpgrEntry* entry = get != nullptr ? get() : nullptr;
  if (entry == nullptr) {
    error = path + " has no " + WPGR_ENTRY_NAME;
  } else {
    // Overwrites whatever the caller left in `error`; a match makes it empty, which the test below
    // takes as success.
    error = Mismatch(path, *entry);
  }
  // The handle stays open on success, because the entry's code lives in the module.
  if (error.empty()) return entry;
  dlclose(handle);
  return nullptr;
}

const WpgrEntry* LoadRenderEntry(std::string& error) {
  // A failure is kept too: later calls do not retry but report this same reason.
  static std::string load_error;
  static const WpgrEntry* entry =
      LoadRenderEntryFrom(FileBesideProgram(WPGR_MODULE_NAME, WPG_INSTALL_RENDERDIR), load_error);
  if (entry == nullptr) error = load_error;
  return entry;
}

}  // namespace wpgconv
