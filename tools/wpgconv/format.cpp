/*
 * Finds an output format by comparing a lower-cased name with kFormatNames, whose order must match
 * the values of OutputFormat because the index found is cast to it.
 */
#include "format.h"

#include <cctype>

namespace wpgconv {

std::optional<OutputFormat> FormatOfName(const std::string& name) {
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (uint32_t i = 0; i < std::size(kFormatNames); ++i) {
    if (n == kFormatNames[i]) return static_cast<OutputFormat>(i);
  }
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // The last dot must follow the last slash: "a.svg/b" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FormatOfName(path.substr(dot + 1));
}

}  // namespace wpgconv
