/*
 * Hands a conversion or an inspection to the converter module through its entry functions and
 * gathers the exit code and messages into one Converted. The result's address travels as the
 * context pointer, so Say can fill it while the call runs.
 */
#include "conversion.h"

namespace wpgconv {

namespace {

// A later failure line replaces an earlier one, while warnings pile up in order.
void Say(void* context, uint32_t kind, const char* line) {
  auto& converted = *static_cast<Converted*>(context);
  if (kind == WPGR_SAY_FAILURE) {
    converted.failure = line;
  } else {
    converted.warnings.emplace_back(line);
  }
}

}  // namespace

WpgrFilter FilterOf(const wpgkit::LoadedModule& module, wpgkit::ModuleKind kind) {
  // Any kind other than kWpg2 is passed as major version 1.
  const uint32_t major = kind == wpgkit::ModuleKind::kWpg2 ? 2 : 1;
  return {module.get_rtns(), module.module().palette, major, 0};
}

Converted Convert(const WpgrEntry& entry, const Filters& filters, const std::string& input,
                  const std::string& output, const WpgrOptions& options) {
  Converted converted;
  converted.exit_code =
      entry.convert_file(filters.data(), static_cast<uint32_t>(filters.size()), input.c_str(),
                         output.c_str(), &options, &Say, &converted);
  return converted;
}

Converted Inspect(const WpgrEntry& entry, const Filters& filters, const std::string& input,
                  const std::string& name, const WpgrOptions& options) {
  Converted inspected;
  inspected.exit_code = entry.inspect_file(filters.data(), static_cast<uint32_t>(filters.size()),
                                           input.c_str(), name.c_str(), &options, &Say, &inspected);
  return inspected;
}

}  // namespace wpgconv
