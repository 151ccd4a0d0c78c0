#include "record_survey.h"

#include <algorithm>
#include <iterator>

#include "vs/vs_filter.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgconv {

namespace {

using wpgkit::RecordFormat;
using wpgkit::RecordFrame;
using wpgkit::SourceReader;

// What the fields of a WPG 1 record need: `fixed` bytes, and `per_item` more for each item that
// the signed word at `count_at` counts (none for a count below 1). A record of length 0 of a
// type that `zero_passes` is passed over unread. A type whose fields are not measured has
// neither.
constexpr int kNoCount = -1;
struct Wpg1Fields {
  uint8_t type;
  uint32_t fixed = 0;
  int count_at = kNoCount;
  uint32_t per_item = 0;
  bool zero_passes = false;
};

// Every WPG 1 record type that the filter reads or the converter looks at.
constexpr Wpg1Fields kWpg1Records[] = {
    {1, 2},               // fill attributes: style, colour
    {2, 4},               // line attributes: style, colour, width
    {5, 8},               // line
    {6, 2, 0, 4},         // polyline: count, points
    {7, 8},               // rectangle
    {8, 2, 0, 4},         // polygon
    {9, 16},              // ellipse or arc
    {11},                 // bitmap covering the drawing
    {12, 6, 0, 1, true},  // text: count, position, characters
    {13, 22},             // text attributes
    {14, 4, 2, 3},        // colour map: first index, count, entries
    {15},                 // start of the drawing
    {17},                 // PostScript
    {19, 6, 4, 4},        // curved polyline: four bytes, count, points
    {20},                 // placed bitmap
    {21, 12, kNoCount, 0, true},
    {22, 12, kNoCount, 0, true},
    {24},      // text with its size
    {25},      // background
    {27},      // placed PostScript
    {31},      // path of kind 4
    {32, 20},  // three-point item
    {36},      // extended attributes
    {46},      // transform
    {47},
};

// The WPG 2 record types the format defines: 1 to 18 and 21 to 63.
bool KnownWpg2Type(uint8_t type) {
  return (type >= 1 && type <= 18) || (type >= 21 && type <= 63);
}

// What the fields of a WPG 2 record need: for an object, its characterization flags with the
// optional fields they call for; then `positions` positions of the drawing's precision and
// `bytes` bytes; then, when `counted`, a word counting items of `item_positions` positions and
// `item_bytes` bytes each. Fields a record holds only on some of its values (a gradient's
// extent, the colours of a gradient brush) are not measured.
struct Wpg2Fields {
  uint8_t type;
  bool object = false;
  uint8_t positions = 0;
  uint8_t bytes = 0;
  bool counted = false;
  uint8_t item_positions = 0;
  uint8_t item_bytes = 0;
};

// The WPG 2 record types the module reads fields of.
constexpr uint8_t kWpg2Start = 1;
constexpr Wpg2Fields kWpg2Records[] = {
    {kWpg2Start, false, 8, 5},     // units, precision, viewport, extent
    {8, false, 0, 2, true, 2, 0},  // pen style definition: style, pairs of lengths
    {18, false, 0, 2},             // object image: the accessory data's length
    {21, true, 0, 0, true, 2, 0},  // polyline: points
    {22, true, 0, 0, true, 2, 0},  // polyspline
    {23, true, 0, 0, true, 6, 0},  // polycurve: nodes of three points
    {24, true, 6},                 // rectangle, corner radii
    {25, true, 8, 2},              // arc: centre, radii, ends, arc flags
    {26, true},                    // compound polygon
    {27, true, 4},                 // bitmap: its placement
    {31, true, 4},                 // chart: its extent
    {32, true, 4},                 // group
    {33, true, 4, 0, true, 0, 8},  // object capsule: descriptions of its images
    {37, false, 0, 4},             // pen fore colour
    {38, false, 0, 8},
    {39, false, 0, 4},  // pen back colour
    {40, false, 0, 8},
    {41, false, 0, 2},  // pen style
    {42, false, 0, 2},  // pen pattern
    {43, false, 0, 4},  // pen size: two words in either precision
    {44, false, 0, 8},  // in 16.16
    {45, false, 0, 2},  // line caps
    {46, false, 0, 1},  // line join
    {47, false, 0, 9},  // brush gradient: angle, reference point, flags
    {48, false, 0, 9},
    {49, false, 0, 5},  // brush fore colour: kind, a colour
    {50, false, 0, 9},
    {51, false, 0, 4},  // brush back colour
    {52, false, 0, 8},
    {53, false, 0, 2},  // brush pattern
    {59, false, 4, 2},  // envelope: definition, extent
    {60, false, 0, 5},  // texture definition: index, colour
    {61, false, 0, 2},  // brush texture
    {63, false, 0, 2},  // pen texture
};

const Wpg2Fields* Wpg2RecordOf(uint8_t type) {
  const auto* row = std::find_if(std::begin(kWpg2Records), std::end(kWpg2Records),
                                 [type](const Wpg2Fields& r) { return r.type == type; });
  return row == std::end(kWpg2Records) ? nullptr : row;
}

// The optional fields of an object by the characterization flag that calls for each, in bytes.
struct OptionalField {
  uint16_t flags;  // any of them
  uint32_t bytes;
};
using wpgkit::kWpg2FlagEditLock, wpgkit::kWpg2FlagObjectId, wpgkit::kWpg2FlagRotate,
    wpgkit::kWpg2FlagScale, wpgkit::kWpg2FlagSkew, wpgkit::kWpg2FlagTaper,
    wpgkit::kWpg2FlagTranslate;
constexpr OptionalField kOptionalFields[] = {
    {kWpg2FlagEditLock, 4},
    {kWpg2FlagRotate, 4},  // its angle
    {kWpg2FlagRotate | kWpg2FlagScale, 8},
    {kWpg2FlagRotate | kWpg2FlagSkew, 8},
    {kWpg2FlagTranslate, 12},
    {kWpg2FlagTaper, 8},
};
constexpr uint16_t kLongObjectId = 0x8000;

// The bytes of an object's characterization flags and the optional fields they call for; an
// object id is a word, or two when the first has its top bit set.
uint64_t ObjectFieldBytes(SourceReader& r, uint64_t at) {
  uint16_t flags = 0;
  if (!r.Word(at, flags)) return 2;
  uint64_t bytes = 2;
  for (const OptionalField& f : kOptionalFields) {
    if (flags & f.flags) bytes += f.bytes;
  }
  if (flags & kWpg2FlagObjectId) {
    uint16_t id = 0;
    const uint64_t id_at = at + 2 + ((flags & kWpg2FlagEditLock) ? 4 : 0);
    bytes += r.Word(id_at, id) && (id & kLongObjectId) ? 4 : 2;
  }
  return bytes;
}

// Whether a WPG 2 record is shorter than its fields, with positions of `position_bytes`.
bool ShorterThanItsFields(SourceReader& r, const RecordFrame& f, const Wpg2Fields& fields,
                          uint32_t position_bytes) {
  uint64_t need = fields.object ? ObjectFieldBytes(r, f.body) : 0;
  need += uint64_t{fields.positions} * position_bytes + fields.bytes;
  if (fields.counted) {
    uint16_t count = 0;
    if (need + 2 <= f.length) r.Word(f.body + need, count);
    need += 2 + uint64_t{count} * (fields.item_positions * position_bytes + fields.item_bytes);
  }
  return need > f.length;
}

// Bytes of a position in the precision Start WPG's fifth byte gives: 2, or 4 for 16.16.
uint32_t PositionBytesOf(SourceReader& r, const RecordFrame& start) {
  uint8_t precision = 0;
  return start.length > 4 && r.Byte(start.body + 4, precision) && precision != 0 ? 4 : 2;
}

const Wpg1Fields* Wpg1RecordOf(uint8_t type) {
  const auto* row = std::find_if(std::begin(kWpg1Records), std::end(kWpg1Records),
                                 [type](const Wpg1Fields& r) { return r.type == type; });
  return row == std::end(kWpg1Records) ? nullptr : row;
}

// Whether a WPG 1 record is shorter than its fields; a count the input does not hold counts
// no items.
bool ShorterThanItsFields(SourceReader& r, const RecordFrame& f, const Wpg1Fields& fields) {
  if (f.length == 0 && fields.zero_passes) return false;
  uint64_t need = fields.fixed;
  int32_t count = 0;
  if (fields.count_at != kNoCount && r.SignedWord(f.body + fields.count_at, count) && count > 0) {
    need += uint64_t{fields.per_item} * static_cast<uint32_t>(count);
  }
  return need > f.length;
}

void NoteTypeface(SourceReader& r, const RecordFrame& f, std::vector<uint16_t>& typefaces) {
  uint16_t typeface;
  if (f.length < wpgkit::kWpg1TypefaceAt + 2 ||
      !r.Word(f.body + wpgkit::kWpg1TypefaceAt, typeface)) {
    return;
  }
  if (std::find(typefaces.begin(), typefaces.end(), typeface) == typefaces.end()) {
    typefaces.push_back(typeface);
  }
}

}  // namespace

RecordSurvey SurveyRecords(wpgkit::Source& source, uint16_t file_id,
                           const std::optional<wpgkit::FileHeader>& header) {
  RecordSurvey s;
  SourceReader r(source, size_t{1} << 16);
  // A file is read by its header's version whatever the id given; the walk of a file of one
  // version with the other's framing would find nothing of it.
  const bool wpg2 =
      header ? header->major == 2 : wpgkit::RecordFormatOf(file_id) == RecordFormat::kWpg2;
  s.format = wpg2 ? RecordFormat::kWpg2 : RecordFormat::kWpg1;
  s.has_end = file_id != VW_ID_WPG_BITMAP && file_id != VW_ID_WPG2_BITMAP;
  const uint64_t first =
      header ? header->data_start
             : wpgkit::FirstRecordOffset(r, wpg2 ? uint16_t{VW_ID_WPG2_RECORDS} : file_id);
  s.first_record = first;
  wpgkit::RecordWalk walk(r, s.format, first);
  uint64_t last_end = first;
  uint32_t position_bytes = 2;
  while (const std::optional<RecordFrame> f = walk.Next()) {
    ++s.records;
    last_end = f->end();
    if (wpg2) {
      if (!KnownWpg2Type(f->type)) ++s.unknown_types[f->type];
      if (f->type == kWpg2Start) position_bytes = PositionBytesOf(r, *f);
      const Wpg2Fields* fields = Wpg2RecordOf(f->type);
      if (fields != nullptr && ShorterThanItsFields(r, *f, *fields, position_bytes)) {
        s.past_length.push_back({f->type, f->offset});
      }
      continue;
    }
    const Wpg1Fields* fields = Wpg1RecordOf(f->type);
    if (fields == nullptr) {
      ++s.unknown_types[f->type];
      continue;
    }
    if (ShorterThanItsFields(r, *f, *fields)) s.past_length.push_back({f->type, f->offset});
    if (wpgkit::IsWpg1PostScript(f->type)) ++s.postscript;
    if (f->type == wpgkit::kWpg1TextAttributes) NoteTypeface(r, *f, s.typefaces);
  }
  s.end = walk.end();
  const uint64_t size = source.size();
  switch (s.end) {
    case wpgkit::WalkEnd::kEndRecord:
      s.end_offset = walk.end_record().offset;
      s.bytes_after = size - std::min(size, walk.end_record().end());
      s.cut_short = walk.end_record().end() > size;
      break;
    case wpgkit::WalkEnd::kEndByte:
      s.end_offset = walk.at();
      s.bytes_after = size - std::min(size, walk.at() + 1);
      break;
    default:
      s.end_offset = std::min(walk.at(), size);
      s.cut_short = s.end == wpgkit::WalkEnd::kCutShort || last_end > size;
      break;
  }
  return s;
}

}  // namespace wpgconv
