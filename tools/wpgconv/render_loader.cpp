// The program's side of the converter module: found beside the program and loaded on first use.
#include <dlfcn.h>

#include "program_files.h"
#include "render_entry.h"

#ifndef WPG_INSTALL_RENDERDIR
#define WPG_INSTALL_RENDERDIR "lib"
#endif

namespace wpgconv {

const RenderEntry* LoadRenderEntry(std::string& error) {
  static const RenderEntry* entry = nullptr;
  static std::string load_error;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string path = FileBesideProgram(kRenderModuleName, WPG_INSTALL_RENDERDIR);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      load_error = why != nullptr ? why : path;
    } else if (auto* get =
                   reinterpret_cast<const RenderEntry* (*)()>(dlsym(handle, kRenderEntryName))) {
      entry = get();
    } else {
      load_error = path + " has no " + kRenderEntryName;
    }
  }
  if (entry == nullptr) error = load_error;
  return entry;
}

}  // namespace wpgconv
