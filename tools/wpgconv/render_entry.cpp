// The converter module's one export.
#include "render_entry.h"

namespace {

constexpr wpgconv::RenderEntry kEntry{&wpgconv::ConvertFile, &wpgconv::RunBatch};

}  // namespace

extern "C" __attribute__((visibility("default"))) const wpgconv::RenderEntry*
wpgconv_render_entry() {
  return &kEntry;
}
