#include "record_survey.h"

#include <algorithm>
#include <iterator>

#include "vs/vs_filter.h"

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
  const bool wpg2 = header && header->major == 2;
  s.format = wpg2 ? RecordFormat::kWpg2 : RecordFormat::kWpg1;
  s.fields_measured = !wpg2;
  s.has_end = file_id != VW_ID_WPG_BITMAP;
  const uint64_t first = wpg2 ? header->data_start : wpgkit::FirstRecordOffset(r, file_id);
  wpgkit::RecordWalk walk(r, s.format, first);
  uint64_t last_end = first;
  while (const std::optional<RecordFrame> f = walk.Next()) {
    ++s.records;
    last_end = f->end();
    if (wpg2) {
      if (!KnownWpg2Type(f->type)) ++s.unknown_types[f->type];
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
