// The converter in a module of its own, which the program loads only when it converts: cairo,
// Pango, fontconfig, libpng and qpdf cost every process that loads them milliseconds and
// megabytes, which tracing and measuring the filter have no use for.
#ifndef WPGCONV_RENDER_ENTRY_H
#define WPGCONV_RENDER_ENTRY_H

#include <string>
#include <vector>

#include "batch.h"
#include "convert.h"

namespace wpgconv {

// What the converter module offers the program.
struct RenderEntry {
  ConvertResult (*convert_file)(const wpgkit::Module& module, const std::string& input,
                                const std::string& output, const ConvertOptions& options);
  int (*run_batch)(const wpgkit::Module& module, const std::vector<std::string>& inputs,
                   const BatchOptions& options);
};

// The converter module's file, and the name it exports its entry under.
inline constexpr const char* kRenderModuleName = "libwpgconv_render.so";
inline constexpr const char* kRenderEntryName = "wpgconv_render_entry";

// Loads the converter module found beside the program, once; nullptr, with the reason in
// `error`, when it cannot be loaded.
const RenderEntry* LoadRenderEntry(std::string& error);

}  // namespace wpgconv

#endif
