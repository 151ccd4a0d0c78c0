// Output formats by name and by a file's extension.
#include <cctype>
#include <string>

#include "convert.h"

namespace wpgconv {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::optional<OutputFormat> FormatOfName(const std::string& name) {
  const std::string n = Lower(name);
  if (n == "svg") return OutputFormat::kSvg;
  if (n == "png") return OutputFormat::kPng;
  if (n == "pdf") return OutputFormat::kPdf;
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FormatOfName(path.substr(dot + 1));
}

const char* ExtensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng:
      return "png";
    case OutputFormat::kPdf:
      return "pdf";
    default:
      return "svg";
  }
}

}  // namespace wpgconv
