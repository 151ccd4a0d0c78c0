// Output formats by name and by a file's extension.
#ifndef WPGCONV_FORMAT_H
#define WPGCONV_FORMAT_H

#include <optional>
#include <string>

#include "wpgrender/render.h"

namespace wpgconv {

// The format a name gives, any case.
std::optional<OutputFormat> FormatOfName(const std::string& name);
// The format an output's extension names, if any.
std::optional<OutputFormat> FormatOfExtension(const std::string& path);

}  // namespace wpgconv

#endif
