// The words of a warning about a count of things.
#ifndef WPGCONV_SAYS_H
#define WPGCONV_SAYS_H

#include <cstdint>
#include <string>

namespace wpgconv {

// A warning about `n` things: `one` for one of them, else the count followed by `many`.
inline std::string Says(uint64_t n, const std::string& one, const std::string& many) {
  return n == 1 ? one : std::to_string(n) + " " + many;
}

}  // namespace wpgconv

#endif
