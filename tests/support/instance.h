// Test support of the WPG 1 module: its instance over some input (module_instance.h), the
// fixtures (host_test.h), and the inputs and trace lines its tests share.
#ifndef WPG_TEST_INSTANCE_H
#define WPG_TEST_INSTANCE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_test.h"
#include "module_instance.h"
#include "vs/vs_filter.h"
#include "wpg_proc.h"
#include "wpgkit/binder.h"
#include "wpgkit/builder.h"
#include "wpgkit/io.h"
#include "wpgkit/recorder.h"

namespace wpgtest {

using wpgkit::Bytes;
using wpgkit::LengthForm;
using wpgkit::WpgBuilder;
using Lines = std::vector<std::string>;

using SavedPoint = BasicSavedPoint<WpgResumeData>;
using Instance = BasicInstance<WpgResumeData>;

// Trace lines that carry a colour value, the colour written as 0xBBGGRR (blue, green and red
// bytes) where the trace prints it in decimal.
std::string ColourLine(uint32_t colour);      // item 262: "39 262 4 {0:<colour>}"
std::string BackColourLine(uint32_t colour);  // item 264: "39 264 4 {0:<colour>}"
std::string TextColourLine(uint32_t colour);  // SO routine 88: "88 0 <colour>"
// Item 258, the brush: "39 258 12 {...}".
std::string BrushLine(int32_t style, uint32_t colour, uint32_t hatch);

// Input of id 5001: a start record of the given size followed by `records`.
std::vector<uint8_t> DrawingInput(const WpgBuilder& records, uint16_t width = 4800,
                                  uint16_t height = 3600);

// Runs a whole drawing (id 5001): open, section, reads to the end; returns the lines of the
// reads only (from the first read's item 263 on).
Lines DrawingLines(const WpgBuilder& records);

}  // namespace wpgtest

#endif
