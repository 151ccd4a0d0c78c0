// The program's side of the converter module: the module wpgconv loads when it converts, so
// that tracing and measuring the filter load none of the converter's libraries. It is found
// beside the program and spoken to only through the face of wpgrender/render.h.
#ifndef WPGCONV_RENDER_LOADER_H
#define WPGCONV_RENDER_LOADER_H

#include <string>

#include "wpgrender/render.h"

namespace wpgconv {

// Loads the converter module found beside the program, once; nullptr, with the reason in
// `error`, when it cannot be loaded or is of another ABI version or struct size.
const WpgrEntry* LoadRenderEntry(std::string& error);

// Loads the converter module at `path` and checks its entry; nullptr, with a one-line reason
// in `error`, when it cannot be used.
const WpgrEntry* LoadRenderEntryFrom(const std::string& path, std::string& error);

}  // namespace wpgconv

#endif
