// The text part's one export.
#include "text_pango.h"
#include "text_part.h"

namespace {

wpgconv::TextSetter* MakeSetter() {
  // Gives up ownership, so whoever calls through the table must delete the setter.
  return wpgconv::NewPangoTextSetter().release();
}

constexpr wpgconv::TextPart kEntry{
    {wpgconv::kPartVersion, sizeof(wpgconv::TextPart)}, &MakeSetter, &wpgconv::PrepareFontConfig};

}  // namespace

// Unmangled, so it can be looked up by name; the header returned has static storage.
extern "C" __attribute__((visibility("default"))) const wpgconv::PartHeader* wpgconv_text_part() {
  return &kEntry.header;
}
