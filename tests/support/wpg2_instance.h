// Test support of the WPG 2 module: its instance over some input (module_instance.h), the
// fixtures (host_test.h), whole drawings read through it, and the trace lines of its payloads.
#ifndef WPG_TEST_WPG2_INSTANCE_H
#define WPG_TEST_WPG2_INSTANCE_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host_test.h"
#include "module_instance.h"
#include "wpg2_proc.h"
#include "wpgkit/recorder.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgtest {

using wpgkit::Bytes;
using wpgkit::Point;
using wpgkit::Wpg2Builder;
using wpgkit::Wpg2Object;
using wpgkit::Wpg2Rect;
using Lines = std::vector<std::string>;
using Wpg2Instance = BasicInstance<Wpg2ResumeData>;
using Wpg2SavedPoint = BasicSavedPoint<Wpg2ResumeData>;

// The page of the drawings the tests build: 1200 units per inch, 10 x 10 inches.
inline constexpr Wpg2Rect kPage{0, 0, 12000, 12000};

// Runs a whole drawing: open with `file_id` (5002: records from Start WPG on; 1508: a file with
// its prefix), section, reads to the end. Returns the lines of the reads only, or with
// `with_section` those of the section too.
Lines Wpg2Lines(std::span<const uint8_t> input, uint16_t file_id = VW_ID_WPG2_RECORDS,
                bool with_section = false);
inline Lines Wpg2Lines(const Wpg2Builder& b, uint16_t file_id = VW_ID_WPG2_RECORDS) {
  return Wpg2Lines(b.bytes(), file_id);
}

// The lines of the reads of a drawing of id 5002: Start WPG of kPage in `precision`, what
// `records` writes, End WPG.
Lines Wpg2DrawingLines(const std::function<void(Wpg2Builder&)>& records, uint8_t precision = 0);

// The trace lines of an embedded range (SO routines 49, 44, 50 and 75) of `file_id` at
// `offset`, placed in the rectangle `at`.
Lines EmbedLines(uint32_t file_id, uint32_t offset, uint32_t length, const VwGroup& at);

// The trace line of an item (SO routine 38) or an attribute (39) with its payload.
std::string ItemLine(uint32_t code, const void* payload, size_t size);
std::string AttrLine(uint32_t code, const void* payload, size_t size);
template <class T>
std::string Item(uint32_t code, const T& payload) {
  return ItemLine(code, &payload, sizeof payload);
}
template <class T>
std::string Attr(uint32_t code, const T& payload) {
  return AttrLine(code, &payload, sizeof payload);
}
// An item without payload, as figure and group ends are sent.
std::string Item(uint32_t code);

// The lines of `lines` whose routine and code are those given ("38 1100", "39 1201", ...), in
// order.
Lines Only(const Lines& lines, const std::string& prefix);

}  // namespace wpgtest

#endif
