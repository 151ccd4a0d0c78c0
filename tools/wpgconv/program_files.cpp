#include "program_files.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace wpgconv {

std::string FileBesideProgram(const std::string& name, const std::string& install_dir) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    self[n] = '\0';
    dir = self;
    dir.resize(dir.rfind('/'));
  }
  const std::string candidates[] = {dir + "/../lib/" + name,
                                    dir + "/../" + install_dir + "/" + name, dir + "/" + name};
  for (const std::string& c : candidates) {
    char resolved[PATH_MAX];
    if (access(c.c_str(), R_OK) == 0) return realpath(c.c_str(), resolved) ? resolved : c;
  }
  return candidates[0];
}

}  // namespace wpgconv
