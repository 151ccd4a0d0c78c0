// Runs a fuzz target's entry over files and directories of inputs, for builds without
// libFuzzer: the seed corpus and the kept regression cases run as ordinary tests this way.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wpgkit/io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  if (S_ISDIR(st.st_mode)) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return 1;
    int failures = 0;
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      failures += RunPath(path + "/" + entry->d_name);
    }
    closedir(dir);
    return failures;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!wpgkit::ReadFile(path, bytes, error)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) failures += RunPath(argv[i]);
  return failures == 0 ? 0 : 1;
}
