#include "program_files.h"

#include <limits.h>
#include <unistd.h>

namespace wpgconv {

namespace {

// The directory of the running program, read once. The kernel gives the program's path with
// every link resolved, so the directory above it is the path without its last name.
const std::string& ProgramDirectory() {
  static const std::string dir = [] {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::string(".");
    const std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
  }();
  return dir;
}

// The directory above `dir`, without a slash at its end: empty for the root.
std::string Above(const std::string& dir) {
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? dir + "/.." : dir.substr(0, slash);
}

}  // namespace

std::string FileBesideProgram(const std::string& name, const std::string& install_dir) {
  const std::string& dir = ProgramDirectory();
  const std::string root = Above(dir);
  const std::string candidates[] = {root + "/lib/" + name, root + "/" + install_dir + "/" + name,
                                    dir + "/" + name};
  for (const std::string& c : candidates) {
    if (access(c.c_str(), R_OK) == 0) return c;
  }
  return candidates[0];
}

}  // namespace wpgconv
