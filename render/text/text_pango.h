// The text part's own side: text set with Pango on fonts found by fontconfig.
#ifndef WPGCONV_TEXT_PANGO_H
#define WPGCONV_TEXT_PANGO_H

#include <memory>

#include "text_layout.h"

namespace wpgconv {

std::unique_ptr<TextSetter> NewPangoTextSetter();
// Reads fontconfig's configuration and caches on the calling thread.
void PrepareFontConfig();

}  // namespace wpgconv

#endif
