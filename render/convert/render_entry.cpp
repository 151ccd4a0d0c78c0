// The converter module's one export: the face of wpgrender/render.h over ConvertFile.
#include "convert.h"
#include "text_layout.h"
#include "wpgrender/render.h"

namespace wpgconv {

namespace {

// The WPG major version this converter reads its inputs with.
constexpr uint32_t kReadMajor = 1;

ConvertOptions OptionsOf(const WpgrOptions& o) {
  ConvertOptions options;
  options.format = static_cast<OutputFormat>(o.format);
  options.file_id = o.file_id;
  options.render.dpi = o.dpi;
  options.render.transparent = o.transparent != 0;
  if (o.max_pixels > 0) options.render.limits.max_pixels = o.max_pixels;
  if (o.zoom > 0) options.render.zoom = o.zoom;
  options.render.width = o.width;
  options.render.height = o.height;
  options.render.fit = o.fit;
  if (o.has_background != 0) options.render.background = o.background;
  options.render.bands = o.bands;
  options.render.pdf_slice_bytes = o.pdf_slice_bytes;
  return options;
}

const WpgrFilter* FilterFor(const WpgrFilter* filters, uint32_t count, uint32_t major) {
  for (uint32_t i = 0; i < count; ++i) {
    if (filters[i].wpg_major == major && filters[i].get_rtns != nullptr) return &filters[i];
  }
  return nullptr;
}

int32_t Convert(const WpgrFilter* filters, uint32_t filter_count, const char* input,
                const char* output, const WpgrOptions* options, WpgrSayFn say, void* context) {
  ConvertResult result;
  if (options == nullptr || options->format >= std::size(kFormatNames) || input == nullptr ||
      output == nullptr) {
    result.exit_code = kExitUsage;
    result.message = "the converter was called without its input, output or options";
  } else if (const WpgrFilter* filter = FilterFor(filters, filter_count, kReadMajor)) {
    const wpgkit::Module module =
        wpgkit::Module::FromRoutineTable(filter->get_rtns, filter->palette);
    result = ConvertFile(module, input, output, OptionsOf(*options));
  } else {
    result.exit_code = kExitFilter;
    result.message = "no filter module for WPG version 1 was given";
  }
  if (say != nullptr) {
    for (const std::string& w : result.warnings) say(context, WPGR_SAY_WARNING, w.c_str());
    if (result.exit_code != kExitOk) say(context, WPGR_SAY_FAILURE, result.message.c_str());
  }
  return result.exit_code;
}

constexpr WpgrEntry kEntry{WPGR_ABI_VERSION,    sizeof(WpgrEntry), sizeof(WpgrFilter),
                           sizeof(WpgrOptions), &Convert,          &PrepareFonts};

}  // namespace

}  // namespace wpgconv

extern "C" __attribute__((visibility("default"))) const WpgrEntry* wpgconv_render_entry() {
  return &wpgconv::kEntry;
}
