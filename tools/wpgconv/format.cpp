// Output formats by name and by a file's extension.
#include <cctype>
#include <string>

#include "convert.h"

namespace wpgconv {

namespace {

struct FormatName {
  OutputFormat format;
  const char* name;  // also the extension of its files
};
constexpr FormatName kFormatNames[] = {
    {OutputFormat::kSvg, "svg"}, {OutputFormat::kPng, "png"}, {OutputFormat::kPdf, "pdf"}};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::optional<OutputFormat> FormatOfName(const std::string& name) {
  const std::string n = Lower(name);
  for (const FormatName& f : kFormatNames) {
    if (n == f.name) return f.format;
  }
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FormatOfName(path.substr(dot + 1));
}

const char* ExtensionOf(OutputFormat format) {
  for (const FormatName& f : kFormatNames) {
    if (f.format == format) return f.name;
  }
  return kFormatNames[0].name;
}

}  // namespace wpgconv
