// The converter module's one export: the face of wpgrender/render.h over ConvertFile.
#include "convert.h"
#include "text_layout.h"
#include "wpgkit/files.h"
#include "wpgrender/render.h"

namespace wpgconv {

namespace {

// Zero or negative max_pixels and zoom, and a background whose flag is 0, leave the defaults of
// RenderOptions in force; the other fields are taken as they come. The cast of the format is
// unchecked, so the caller must first have refused numbers outside kFormatNames, as RunWithModules
// does.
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

// The modules of the filters given: the first of each WPG major version.
struct GivenModules {
  wpgkit::Module modules[2];
  wpgkit::ModuleSet set;
  // The set points into this object's own modules array, so a copy would hold pointers into the
  // object it was copied from.
  GivenModules(const GivenModules&) = delete;
  GivenModules(const WpgrFilter* filters, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const WpgrFilter& f = filters[i];
      if (f.get_rtns == nullptr || (f.wpg_major != 1 && f.wpg_major != 2)) continue;
      // The slot is a reference into the set, so the assignment at the end of the loop fills in
      // wpg1 or wpg2 itself. Version 1 is kept in modules[0] and version 2 in modules[1]; a second
      // filter of a version already filled is passed over.
      const wpgkit::Module*& slot = f.wpg_major == 1 ? set.wpg1 : set.wpg2;
      if (slot != nullptr) continue;
      wpgkit::Module& module = modules[f.wpg_major - 1];
      module = wpgkit::Module::FromRoutineTable(f.get_rtns, f.palette);
      slot = &module;
    }
  }
};

// Runs `run` with the modules that read the inputs, when the call gives all it needs (`given`),
// and says its warnings and failure.
template <class Run>
int32_t RunWithModules(bool given, const WpgrFilter* filters, uint32_t filter_count,
                       const WpgrOptions* options, WpgrSayFn say, void* context, Run run) {
  ConvertResult result;
  // The order matters: options is tested for null before its format is read, and the format is
  // tested before OptionsOf casts it.
  if (!given || options == nullptr || options->format >= std::size(kFormatNames)) {
    result.exit_code = kExitUsage;
    result.message = "the converter was called without its input, output or options";
  } else {
    // A null filter list counts as empty whatever its count says. The modules live until the end
    // of this block, which is long enough because run finishes inside it.
    const GivenModules modules(filters, filters != nullptr ? filter_count : 0);
    result = run(modules.set, OptionsOf(*options));
  }
  if (say != nullptr) {
    // The strings handed over belong to result and end with this call, so a callback that needs
    // one later must copy it. Warnings are said before the failure.
    for (const std::string& w : result.warnings) say(context, WPGR_SAY_WARNING, w.c_str());
    if (result.exit_code != kExitOk) say(context, WPGR_SAY_FAILURE, result.message.c_str());
  }
  return result.exit_code;
}

int32_t Convert(const WpgrFilter* filters, uint32_t filter_count, const char* input,
                const char* output, const WpgrOptions* options, WpgrSayFn say, void* context) {
  // The null test is evaluated before the lambda can run, so ConvertFile never builds a
  // std::string from a null pointer.
  return RunWithModules(input != nullptr && output != nullptr, filters, filter_count, options, say,
                        context, [&](const wpgkit::ModuleSet& modules, const ConvertOptions& o) {
                          return ConvertFile(modules, input, output, o);
                        });
}

int32_t Inspect(const WpgrFilter* filters, uint32_t filter_count, const char* input,
                const char* name, const WpgrOptions* options, WpgrSayFn say, void* context) {
  return RunWithModules(input != nullptr, filters, filter_count, options, say, context,
                        [&](const wpgkit::ModuleSet& modules, const ConvertOptions& o) {
                          // Without a name, messages use the one derived from the input; this is
                          // worked out only once input is known not to be null.
                          return InspectFile(modules, input,
                                             name != nullptr ? name : wpgkit::InputName(input), o);
                        });
}

// The values are positional and must follow the field order of WpgrEntry. The sizes are those this
// module was built with, so a caller can compare them with its own before it passes any structure.
constexpr WpgrEntry kEntry{
    WPGR_ABI_VERSION, sizeof(WpgrEntry), sizeof(WpgrFilter), sizeof(WpgrOptions), &Convert,
    &PrepareFonts,    &Inspect};

}  // namespace

}  // namespace wpgconv

extern "C" __attribute__((visibility("default"))) const WpgrEntry* wpgconv_render_entry() {
  // The entry has static storage, so the pointer holds for as long as the module stays loaded, and
  // the caller must not free it.
  return &wpgconv::kEntry;
}
