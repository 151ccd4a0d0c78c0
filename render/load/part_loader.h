// The parts of the render library that are shared objects of their own, loaded only when a
// conversion needs them: the cairo page writer for PNG and PDF, and the text setter with Pango
// and fontconfig. Each part exports one function that returns its entry, a struct that starts
// with a PartHeader; a part whose header differs from what the caller was built with is
// refused.
#ifndef WPGCONV_PART_LOADER_H
#define WPGCONV_PART_LOADER_H

#include <cstdint>
#include <string>

namespace wpgconv {

inline constexpr uint32_t kPartVersion = 1;

struct PartHeader {
  uint32_t version = kPartVersion;
  uint32_t size = 0;  // of the whole entry
};

// Loads `file` from the directory of the shared object holding this code, once, and returns
// what its function `symbol` returns when that entry is of kPartVersion and `size` bytes;
// nullptr, with the reason in `error`, otherwise.
const PartHeader* LoadPart(const char* file, const char* symbol, uint32_t size, std::string& error);

template <class Entry>
const Entry* LoadPartEntry(const char* file, const char* symbol, std::string& error) {
  return reinterpret_cast<const Entry*>(LoadPart(file, symbol, sizeof(Entry), error));
}

}  // namespace wpgconv

#endif
