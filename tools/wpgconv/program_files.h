// Files the program finds by its own location: in a build tree in lib/ beside its bin/, in an
// installation in its library directory, or next to the program itself.
#ifndef WPGCONV_PROGRAM_FILES_H
#define WPGCONV_PROGRAM_FILES_H

#include <string>

namespace wpgconv {

// The first of `../lib/NAME`, `../INSTALL_DIR/NAME` and `NAME` beside the program that can be
// read, as a path without `..` from the program's own resolved location; the first of them
// when none can.
std::string FileBesideProgram(const std::string& name, const std::string& install_dir);

}  // namespace wpgconv

#endif
