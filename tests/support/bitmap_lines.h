// Expected trace lines of bitmap streams of either module, and a reader that runs a bitmap stream
// to its end report whatever the stream did before.
#ifndef WPG_TEST_BITMAP_LINES_H
#define WPG_TEST_BITMAP_LINES_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_instance.h"

namespace wpgtest {

using Lines = std::vector<std::string>;

inline constexpr char kEndLine[] = "5 2 0";
inline constexpr char kScanlineBreak[] = "5 8 0";

// "30 " and the bytes in lower-case hex, as the recorder prints a scanline.
inline std::string ScanlineLine(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "30 ";
  for (uint8_t b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

inline std::string ScanlineLine(size_t n, uint8_t v) {
  return ScanlineLine(std::vector<uint8_t>(n, v));
}

// The scanlines of rows as a whole section reads them: a break with code 8 after every line
// but the last, the end report after it.
inline Lines SectionLines(std::span<const std::vector<uint8_t>> rows) {
  Lines lines;
  for (size_t i = 0; i < rows.size(); ++i) {
    lines.push_back(ScanlineLine(rows[i]));
    lines.push_back(i + 1 < rows.size() ? kScanlineBreak : kEndLine);
  }
  return lines;
}

// The palette calls for `count` entries of `palette` (768 bytes).
inline Lines PaletteLines(const uint8_t* palette, int count) {
  Lines lines{"27"};
  for (int i = 0; i < count; ++i) {
    const uint8_t* rgb = palette + 3 * i;
    lines.push_back("28 " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
                    std::to_string(rgb[2]));
  }
  lines.push_back("29");
  return lines;
}

// Read calls until one ends with the end report (or `max_calls`); the lines of all of them.
template <class Instance>
Lines ReadToSectionEnd(Instance& inst, int max_calls = 100000) {
  Lines all;
  for (int call = 0; call < max_calls; ++call) {
    EXPECT_EQ(inst.Read(), 0);
    Lines got = inst.TakeLines();
    const bool ended = !got.empty() && got.back() == kEndLine;
    all.insert(all.end(), got.begin(), got.end());
    if (ended) break;
  }
  return all;
}

}  // namespace wpgtest

#endif
