// Fuzz target: the input converted by wpgconv's converter in one process, as `wpgconv convert`
// does: the filter's output built into items and written as SVG or drawn into a PNG or PDF
// page. The last byte picks the format. PNG pages are drawn small (24 pixels an inch, at most a
// megapixel a page or bitmap) so that each input stays quick; the drawing code is the same at
// any resolution.
#include <cstring>
#include <vector>

#include "convert.h"
#include "vs/vs_filter.h"
#include "wpgkit/source.h"

namespace {

const wpgkit::Module& TheModule() {
  static const wpgkit::Module module = wpgkit::Module::FromRoutineTable(VwGetRtns, WpgConst);
  return module;
}

// The process-wide palette as the module starts with it: every input starts from it, as every
// file of a batch starts in a fresh process.
const std::vector<uint8_t>& StartingPalette() {
  static const std::vector<uint8_t> palette(WpgConst, WpgConst + sizeof WpgConst);
  return palette;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memcpy(WpgConst, StartingPalette().data(), sizeof WpgConst);
  const std::vector<uint8_t> input(data, data + size);
  wpgkit::MemorySource source(input);
  wpgconv::ConvertOptions options;
  constexpr wpgconv::OutputFormat kFormats[] = {
      wpgconv::OutputFormat::kSvg, wpgconv::OutputFormat::kPng, wpgconv::OutputFormat::kPdf};
  options.format = kFormats[size > 0 ? data[size - 1] % 3 : 0];
  options.render.dpi = 24;
  options.render.limits.max_pixels = uint64_t{1} << 20;
  std::vector<uint8_t> out;
  wpgconv::ConvertSource(TheModule(), source, "input", options, out);
  return 0;
}
