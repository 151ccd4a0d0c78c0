// The host's option store. Options are unset until a tool or test sets them.
#include <cstring>
#include <map>
#include <mutex>

#include "vs_host_control.h"

namespace {

// Keeps 32-bit option values by number in one process-wide map, guarded by a mutex that the
// getter, setter and clearer each take.
struct OptionStore {
  std::mutex mutex;
  std::map<uint32_t, uint32_t> values;
};

OptionStore& Store() {
  static OptionStore* store = new OptionStore;
  return *store;
}

}  // namespace

extern "C" {

int32_t UTGetGlobalOption(uint32_t option, void* area, uint32_t* size) {
  OptionStore& s = Store();
  std::lock_guard<std::mutex> guard(s.mutex);
  auto it = s.values.find(option);
  // An unset option and an unusable buffer give the same -1, with the area untouched.
  if (it == s.values.end() || area == nullptr || size == nullptr || *size < sizeof(uint32_t)) {
    return -1;
  }
  // Clears all *size bytes, so that must not exceed the real buffer; with 16, the value fills the
  // first 4 and 12 stay zero.
  std::memset(area, 0, *size);
  std::memcpy(area, &it->second, sizeof(uint32_t));
  return 0;
}

void vs_host_set_option(uint32_t option, uint32_t value) {
  OptionStore& s = Store();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.values[option] = value;
}

void vs_host_clear_option(uint32_t option) {
  OptionStore& s = Store();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.values.erase(option);
}

}  // extern "C"
