/*
 * Opens a shared object lying beside this module, calls its exported function and accepts the
 * entry it returns only if version and size match. The result is kept per file name for the life
 * of the process, a failure included, so a failed load is not tried again. The handle is never
 * closed, which keeps the returned entry valid.
 */
#include "part_loader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <utility>

namespace wpgconv {

namespace {

// The directory of the shared object (or program) this code is linked into, with its '/'.
std::string OwnDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LoadPart), &info) == 0 || info.dli_fname == nullptr) {
    return "";
  }
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  // Without a slash dlopen gets a bare file name and looks for it on its own search path.
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

struct Loaded {
  const PartHeader* entry = nullptr;
  std::string error;
};

Loaded Load(const char* file, const char* symbol, uint32_t size) {
  const std::string path = OwnDirectory() + file;
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return {nullptr, why != nullptr ? why : "cannot load " + path};
  }
  auto* get = reinterpret_cast<const PartHeader* (*)()>(dlsym(handle, symbol));
  if (get == nullptr) return {nullptr, path + " has no " + symbol};
  const PartHeader* entry = get();
  if (entry == nullptr || entry->version != kPartVersion || entry->size != size) {
    return {nullptr, path + " is of another build (its entry's version or size differs)"};
  }
  return {entry, ""};
}

}  // namespace

const PartHeader* LoadPart(const char* file, const char* symbol, uint32_t size,
                           std::string& error) {
  static std::mutex mutex;
  static std::map<std::string, Loaded> parts;
  std::lock_guard lock(mutex);
  auto it = parts.find(file);
  // The file name alone is the key: symbol and size count only in a file's first call.
  if (it == parts.end()) it = parts.emplace(file, Load(file, symbol, size)).first;
  if (it->second.entry == nullptr) error = it->second.error;
  return it->second.entry;
}

}  // namespace wpgconv
