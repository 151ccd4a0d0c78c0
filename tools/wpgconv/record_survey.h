// What the records of an input show by their framing, for `wpgconv info`: how many there are,
// whether they reach the end record and what lies after it, whether the input cuts one short,
// which records are shorter than their own fields say, which types neither the filter nor the
// converter knows, and what the filter passes over (embedded PostScript, the typefaces of the
// text records).
#ifndef WPGCONV_RECORD_SURVEY_H
#define WPGCONV_RECORD_SURVEY_H

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "wpgkit/records.h"
#include "wpgkit/source.h"

namespace wpgconv {

struct RecordAt {
  uint8_t type = 0;
  uint64_t offset = 0;
};

struct RecordSurvey {
  wpgkit::RecordFormat format = wpgkit::RecordFormat::kWpg1;
  bool has_end = true;   // an end record belongs to the records (not to a lone bitmap record)
  uint64_t records = 0;  // before the end record
  wpgkit::WalkEnd end = wpgkit::WalkEnd::kWalking;
  uint64_t end_offset = 0;    // of the end record or the end byte; where the walk stopped
  uint64_t bytes_after = 0;   // of the input after the end record or the end byte
  uint64_t first_record = 0;  // where the walk started
  bool cut_short = false;     // the input ends inside a record
  // The records whose fields need more bytes than their length gives, which a reader reads
  // past (or, in WPG 2, cuts short).
  std::vector<RecordAt> past_length;
  std::map<uint8_t, uint64_t> unknown_types;  // type -> records
  uint64_t postscript = 0;
  std::vector<uint16_t> typefaces;  // of the text attribute records, in the order first named
};

// Walks the records of an input of `file_id` (a file of either version by its header, other
// inputs by the framing of their id).
RecordSurvey SurveyRecords(wpgkit::Source& source, uint16_t file_id,
                           const std::optional<wpgkit::FileHeader>& header);

}  // namespace wpgconv

#endif
