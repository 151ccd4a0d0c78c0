// Colours named on the command line: the CSS colour keywords and #rrggbb (or #rgb).
#ifndef WPGCONV_COLOUR_H
#define WPGCONV_COLOUR_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace wpgconv {

// The colour value (red in the low byte, green in the second, blue in the third) of a CSS
// colour keyword, any case, or of #rrggbb or #rgb; nothing for anything else.
std::optional<uint32_t> ParseColour(std::string_view text);

}  // namespace wpgconv

#endif
