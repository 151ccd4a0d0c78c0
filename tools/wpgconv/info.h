// `wpgconv info`: what a file is and holds, without drawing it. The converter reads it as a
// conversion would and says whether it refuses it and what a conversion would warn about; the
// filter module runs it through the counting host; the record survey looks at its framing.
// Printed for a person, or as one JSON object per line.
#ifndef WPGCONV_INFO_H
#define WPGCONV_INFO_H

#include <optional>
#include <string>
#include <vector>

#include "content_count.h"
#include "conversion.h"
#include "record_survey.h"
#include "wpgkit/driver.h"
#include "wpgkit/records.h"

namespace wpgconv {

struct FileInfo {
  std::string input;     // as given
  int exit_code = 0;     // 0: described; else why it is not: 2 unreadable, 3 not WPG, ...
  std::string reason;    // the failure's one line
  uint16_t file_id = 0;  // the input was opened with
  uint64_t bytes = 0;
  std::optional<wpgkit::FileHeader> header;
  std::string not_read;  // why the module could not read its contents; empty when it did
  Contents contents;
  RecordSurvey survey;
  std::vector<std::string> warnings;  // of a conversion into SVG
  double milliseconds = 0;
};

// What the converter and the modules of one read need.
struct Readers {
  const WpgrEntry& render;
  const Filters& filters;
  wpgkit::ModuleSet modules;
};

// Describes one input (a path, or '-' for standard input), opened with `file_id` (0: chosen
// from its first bytes). A file with a WPG header is described even when the module refuses
// to read it; any other input that the converter refuses fails with its refusal.
FileInfo Describe(const Readers& readers, const std::string& input, uint16_t file_id);

// The description for a person: a line naming the file, then a line per topic.
std::string InfoText(const FileInfo& info);
// The description as one JSON object, without a line end.
std::string InfoJson(const FileInfo& info);

}  // namespace wpgconv

#endif
