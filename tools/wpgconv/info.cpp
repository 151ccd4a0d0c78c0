/*
 * Gathers what can be told about one input and prints it as text or as a JSON object. Describe
 * times Read, which opens the input, has the converter inspect it, surveys its records and, if the
 * converter accepted it, runs the filter module through a counting host. InfoText and InfoJson
 * work from the resulting FileInfo alone. InfoText does not look at the exit code, so its caller
 * checks that first; InfoJson also prints failed descriptions.
 */
#include "info.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "wpgkit/files.h"

namespace wpgconv {

namespace {

using Json = nlohmann::ordered_json;

// The most records of one kind of fault a description lists one by one.
constexpr size_t kListedRecords = 5;

// A header with another file type does not count, so Read treats such an input like one without a
// header when the converter refuses it.
bool IsWpgFile(const std::optional<wpgkit::FileHeader>& header) {
  return header && header->file_type == wpgkit::kGraphicFileType;
}

// Four significant digits without trailing zeros: 8.50 gives "8.5" and 11.6929 gives "11.69".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The separator is left out as long as nothing has been written, so empty parts at the front leave
// no stray separator.
std::string Joined(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
  return out;
}

// Pads to at least four digits: 5 gives "0x0005".
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", v);
  return text;
}

std::string VersionOf(const FileInfo& info) {
  if (!info.header) return "";
  return std::to_string(info.header->major) + "." + std::to_string(info.header->minor);
}

// An input without a file header by the id it is read with: what it is, and its form in JSON.
struct HeaderlessForm {
  uint16_t file_id;
  const char* what;
  const char* form;
};
constexpr HeaderlessForm kHeaderlessForms[] = {
    {VW_ID_WPG_BITMAP, "WPG 1 bitmap record", "bitmap record"},
    {VW_ID_WPG2_RECORDS, "WPG 2 records without a prefix", "records"},
    {VW_ID_WPG2_BITMAP, "WPG 2 bitmap record", "bitmap record"},
};
// Stands outside the table because HeaderlessFormOf falls back to it for every id the table lacks.
constexpr HeaderlessForm kWpg1Records = {VW_ID_WPG_RECORDS, "WPG 1 records without a file header",
                                         "records"};

const HeaderlessForm& HeaderlessFormOf(uint16_t file_id) {
  for (const HeaderlessForm& f : kHeaderlessForms) {
    if (f.file_id == file_id) return f;
  }
  return kWpg1Records;
}

// What the input is as a whole: "WPG 1.0 drawing", "WPG 1 records without a file header" ...
std::string WhatItIs(const FileInfo& info) {
  const bool read = info.not_read.empty();
  if (info.header) {
    // Drawing or bitmap is known only once the module has read the contents, so an unread file is
    // called just "file".
    const char* section = !read ? "file" : info.contents.drawing ? "drawing" : "bitmap";
    return "WPG " + VersionOf(info) + " " + section;
  }
  return HeaderlessFormOf(info.file_id).what;
}

const char* FormOf(const FileInfo& info) {
  return info.header ? "file" : HeaderlessFormOf(info.file_id).form;
}

// Inches to a ten-thousandth.
double Inches(uint32_t units, uint32_t per_inch) {
  // A resolution of 0 gives 0 instead of a division by zero. Otherwise 1000 units at 1200 per inch
  // are 0.83333, scaled to 8333.3, rounded to 8333 and returned as 0.8333.
  return per_inch == 0 ? 0 : std::round(double(units) / per_inch * 10000) / 10000;
}

const char* PrecisionName(const VwDrawingFrame& f) {
  return f.precision == 0 ? "16-bit" : "16.16";
}

std::string PointText(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The page; for WPG 2 also where its extent lies and the precision of the positions.
std::string PageText(const Contents& c) {
  // The header is dereferenced unchecked, so callers test c.header first. A page of 10200 by 13200
  // units at 1200 per inch begins "8.5 x 11 in, 10200 x 13200 drawing units (1200 per inch)"; the
  // resolution is given twice only when the axes differ.
  const VwVectorHeader& h = *c.header;
  std::string text = Number(Inches(h.width, h.units_x)) + " x " +
                     Number(Inches(h.height, h.units_y)) + " in, " + std::to_string(h.width) +
                     " x " + std::to_string(h.height) + " drawing units (";
  text += h.units_x == h.units_y ? std::to_string(h.units_x)
                                 : std::to_string(h.units_x) + " x " + std::to_string(h.units_y);
  text += " per inch)";
  if (!c.frame) return text;
  const VwDrawingFrame& f = *c.frame;
  return text + " from " + PointText(f.extent_left, f.extent_bottom) + " to " +
         PointText(f.extent_right, f.extent_top) + ", " + PrecisionName(f) + " positions";
}

std::string BitmapText(const BitmapSize& b) {
  return std::to_string(b.width) + " x " + std::to_string(b.height) + ", " +
         Counted(b.depth, "bit", "bits") + " per pixel";
}

std::string ContentsText(const FileInfo& info) {
  // The counts say nothing about an unread input, so the reason takes their place; "nothing" is
  // kept for contents that were read and counted zero throughout.
  if (!info.not_read.empty()) return "not read: " + info.not_read;
  std::vector<std::string> parts;
  for (size_t k = 0; k < kKindCount; ++k) {
    const KindName& name = NameOf(static_cast<Kind>(k));
    if (info.contents.counts[k] > 0)
      parts.push_back(Counted(info.contents.counts[k], name.one, name.many));
  }
  return parts.empty() ? "nothing" : Joined(parts, ", ");
}

// What of the contents is not drawn, or drawn simplified; empty when nothing is.
std::string NotDrawnText(const Contents& c) {
  std::vector<std::string> parts;
  for (uint32_t reason = 0; reason < kNotDrawnReasons; ++reason) {
    if (c.not_drawn[reason] == 0) continue;
    // NotDrawnName is dereferenced unchecked, so it must know a name for every reason below
    // kNotDrawnReasons.
    const KindName& name = *NotDrawnName(reason);
    parts.push_back(Counted(c.not_drawn[reason], name.one, name.many));
  }
  return Joined(parts, ", ");
}

// Characters and their sets come from the counting host but typefaces from the record survey, so
// the text form can name typefaces even for a file the module did not read.
std::string TextText(const FileInfo& info) {
  std::vector<std::string> parts;
  const Contents& c = info.contents;
  if (c.characters > 0) {
    std::vector<std::string> sets;
    for (uint32_t s : c.charsets) sets.push_back(CharsetName(s));
    parts.push_back(Counted(c.characters, "character", "characters") + " in " + Joined(sets, ", "));
  }
  if (!info.survey.typefaces.empty()) {
    std::vector<std::string> faces;
    for (uint16_t t : info.survey.typefaces) faces.push_back(Hex(t));
    parts.push_back((faces.size() == 1 ? "typeface " : "typefaces ") + Joined(faces, ", "));
  }
  return Joined(parts, "; ");
}

std::string RecordList(const std::vector<RecordAt>& records) {
  std::vector<std::string> listed;
  // Seven records give the first five and then "..."; the full number stands in front of the list,
  // where FramingText puts it.
  for (size_t i = 0; i < records.size() && i < kListedRecords; ++i) {
    listed.push_back("type " + std::to_string(records[i].type) + " at byte " +
                     std::to_string(records[i].offset));
  }
  if (records.size() > kListedRecords) listed.push_back("...");
  return Joined(listed, ", ");
}

std::string FramingText(const RecordSurvey& s) {
  std::string text = Counted(s.records, "record", "records");
  // Only an end record or an end byte counts as a proper end; a walk that was cut short or ran out
  // of input does not.
  const bool ended = s.end == wpgkit::WalkEnd::kEndRecord || s.end == wpgkit::WalkEnd::kEndByte;
  if (s.end == wpgkit::WalkEnd::kEndRecord) {
    text += ", then the end record at byte " + std::to_string(s.end_offset);
  } else if (s.end == wpgkit::WalkEnd::kEndByte) {
    text += ", then a type byte 255 at byte " + std::to_string(s.end_offset) +
            ", which ends the drawing";
  } else if (s.has_end) {
    text += "; the input ends without an end record";
  }
  if (ended && s.bytes_after > 0)
    text += " and " + Counted(s.bytes_after, "byte", "bytes") + " after it";
  std::vector<std::string> faults;
  if (s.cut_short) faults.push_back("the input ends inside a record");
  if (!s.past_length.empty()) {
    faults.push_back(Counted(s.past_length.size(), "record shorter than its fields",
                             "records shorter than their fields") +
                     " (" + RecordList(s.past_length) + ")");
  }
  if (!s.unknown_types.empty()) {
    std::vector<std::string> types;
    for (const auto& [type, n] : s.unknown_types) {
      types.push_back(std::to_string(type) + " (" + Counted(n, "record", "records") + ")");
    }
    faults.push_back("record types neither the filter nor the converter reads: " +
                     Joined(types, ", "));
  }
  // Bytes after the end are not listed as a fault but still withhold the verdict. With 12 records,
  // an end record at byte 340 and nothing after it, the text is "12 records, then the end record
  // at byte 340; well framed"; with 3 bytes after it, it stops at "and 3 bytes after it".
  const bool well = (ended || !s.has_end) && s.bytes_after == 0 && faults.empty();
  if (well) return text + "; well framed";
  return faults.empty() ? text : text + "; " + Joined(faults, "; ");
}

// These words are the values of "end" in the JSON output, so rewording one changes what programs
// reading it see.
const char* WalkEndName(wpgkit::WalkEnd end) {
  switch (end) {
    case wpgkit::WalkEnd::kEndRecord:
      return "end record";
    case wpgkit::WalkEnd::kEndByte:
      return "end byte";
    case wpgkit::WalkEnd::kCutShort:
      return "cut short";
    default:
      return "input ended";
  }
}

Json FramingJson(const RecordSurvey& s) {
  Json j;
  j["first_record"] = s.first_record;
  j["records"] = s.records;
  j["end"] = WalkEndName(s.end);
  j["end_offset"] = s.end_offset;
  j["bytes_after_end"] = s.bytes_after;
  j["cut_short"] = s.cut_short;
  // Starting from an explicit array, and from an explicit object below, makes an input without
  // such records print [] and {} rather than null.
  Json past = Json::array();
  for (const RecordAt& r : s.past_length) past.push_back({{"type", r.type}, {"offset", r.offset}});
  j["records_past_length"] = past;
  Json unknown = Json::object();
  // JSON keys are strings, hence the record type is written out as text.
  for (const auto& [type, n] : s.unknown_types) unknown[std::to_string(type)] = n;
  j["unknown_types"] = unknown;
  return j;
}

// All four arguments share a type, so a swapped pair compiles silently; the order is left, bottom,
// right, top.
Json RectJson(int32_t left, int32_t bottom, int32_t right, int32_t top) {
  return {{"left", left}, {"bottom", bottom}, {"right", right}, {"top", top}};
}

// What Start WPG gives beside the page's size.
void AddFrameJson(const VwDrawingFrame& f, Json& page) {
  page["extent"] = RectJson(f.extent_left, f.extent_bottom, f.extent_right, f.extent_top);
  page["viewport"] = RectJson(f.viewport_left, f.viewport_bottom, f.viewport_right, f.viewport_top);
  page["precision"] = PrecisionName(f);
}

// What the module reported; all null when it did not read the input.
void AddContentsJson(const FileInfo& info, Json& j) {
  const Contents& c = info.contents;
  if (!info.not_read.empty()) {
    // These are the same keys that the rest of the method sets, so every described input has them
    // all; a key added below belongs in this list too.
    for (const char* key :
         {"page", "counts", "not_drawn", "characters", "bitmaps", "charsets", "typefaces"}) {
      j[key] = nullptr;
    }
    return;
  }
  if (c.header) {
    const VwVectorHeader& h = *c.header;
    j["page"] = {{"width_inches", Inches(h.width, h.units_x)},
                 {"height_inches", Inches(h.height, h.units_y)},
                 {"width_units", h.width},
                 {"height_units", h.height},
                 {"units_per_inch_x", h.units_x},
                 {"units_per_inch_y", h.units_y}};
    // This adds to the object assigned just above and so has to follow it, as that assignment
    // replaces the whole page.
    if (c.frame) AddFrameJson(*c.frame, j["page"]);
  } else {
    j["page"] = nullptr;
  }
  Json counts;
  // Every kind is written, zero counts included, whereas not_drawn below holds only the reasons
  // that occurred.
  for (size_t k = 0; k < kKindCount; ++k) counts[NameOf(static_cast<Kind>(k)).key] = c.counts[k];
  j["counts"] = counts;
  Json not_drawn = Json::object();
  for (uint32_t reason = 0; reason < kNotDrawnReasons; ++reason) {
    if (c.not_drawn[reason] > 0) not_drawn[NotDrawnName(reason)->key] = c.not_drawn[reason];
  }
  j["not_drawn"] = not_drawn;
  j["characters"] = c.characters;
  Json bitmaps = Json::array();
  for (const BitmapSize& b : c.bitmaps) {
    bitmaps.push_back({{"width", b.width}, {"height", b.height}, {"depth", b.depth}});
  }
  j["bitmaps"] = bitmaps;
  Json sets = Json::array();
  for (uint32_t s : c.charsets) sets.push_back(CharsetName(s));
  j["charsets"] = sets;
  j["typefaces"] = info.survey.typefaces;
}

}  // namespace

namespace {

// Fills a FileInfo step by step and returns early with an exit code and a reason when the input
// cannot be opened, or when the converter refuses something that has no WPG file header.
FileInfo Read(const Readers& readers, const std::string& input, uint16_t file_id) {
  FileInfo info;
  info.input = input;
  const std::string name = wpgkit::InputName(input);
  wpgkit::FileSource source;
  std::string error;
  if (!wpgkit::OpenInput(input, source, error)) {
    info.exit_code = kExitIo;
    info.reason = "cannot read " + name + ": " + error;
    return info;
  }
  info.bytes = source.size();
  info.header = wpgkit::ReadFileHeader(source);
  // The id settled here drives both the survey and the filter module, so the two read the input in
  // the same way.
  info.file_id = wpgkit::ChooseInputModule(source, file_id).file_id;

  WpgrOptions options{};
  // The converter gets the id as the caller gave it, 0 included, and not the one settled above.
  options.file_id = file_id;
  // Inspect takes a path rather than the open source, and `input` may be '-', so the source
  // supplies the path to open.
  const Converted inspected =
      Inspect(readers.render, readers.filters, source.ReopenPath(), name, options);
  // A refused file that has a WPG header goes on: its exit code stays 0, its refusal ends up in
  // not_read, and it still gets its survey.
  if (inspected.exit_code != kExitOk && !IsWpgFile(info.header)) {
    info.exit_code = inspected.exit_code;
    info.reason = inspected.failure;
    return info;
  }
  info.warnings = inspected.warnings;
  // The survey walks the source itself, without the module, which is why framing is available even
  // for contents that were not read.
  info.survey = SurveyRecords(source, info.file_id, info.header);
  if (inspected.exit_code != kExitOk) {
    info.not_read = inspected.failure;
  } else {
    CountingHost host;
    wpgkit::RunInput(readers.modules, source, info.file_id, host);
    info.contents = host.contents();
    // PostScript found by the survey is added to the host's count of that kind. It must come after
    // the copy of the contents, which would overwrite the sum.
    info.contents.counts[static_cast<size_t>(Kind::kPostScript)] += info.survey.postscript;
  }
  return info;
}

}  // namespace

FileInfo Describe(const Readers& readers, const std::string& input, uint16_t file_id) {
  // A steady clock is not moved by changes of the system time, so the difference cannot be
  // negative. It covers opening, inspecting, surveying and counting.
  const auto start = std::chrono::steady_clock::now();
  FileInfo info = Read(readers, input, file_id);
  info.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return info;
}

std::string InfoText(const FileInfo& info) {
  std::string text = wpgkit::InputName(info.input) + ": " + WhatItIs(info) + ", " +
                     Counted(info.bytes, "byte", "bytes") + "\n";
  auto line = [&text](const char* topic, const std::string& value) {
    char label[16];
    // Two spaces, ten columns and one space make 13 characters and a final zero, which fit into
    // 16. A topic over ten characters would push its value out of line, and one over twelve would
    // be cut.
    std::snprintf(label, sizeof label, "  %-10s ", topic);
    text += label + value + "\n";
  };
  const Contents& c = info.contents;
  if (c.header) line("page:", PageText(c));
  // Without a drawing the first bitmap is the picture itself and gets a line of its own; bitmaps
  // inside a drawing are listed together after the contents.
  if (!c.drawing && info.not_read.empty() && !c.bitmaps.empty()) {
    line("bitmap:", BitmapText(c.bitmaps[0]));
  }
  line("contents:", ContentsText(info));
  if (c.drawing && !c.bitmaps.empty()) {
    std::vector<std::string> sizes;
    for (const BitmapSize& b : c.bitmaps) sizes.push_back(BitmapText(b));
    line("bitmaps:", Joined(sizes, "; "));
  }
  if (const std::string n = NotDrawnText(c); !n.empty()) line("not drawn:", n);
  if (const std::string t = TextText(info); !t.empty()) line("text:", t);
  line("framing:", FramingText(info.survey));
  if (info.warnings.empty()) line("warnings:", "none");
  for (const std::string& w : info.warnings) line("warning:", w);
  return text;
}

std::string InfoJson(const FileInfo& info) {
  Json j;
  j["input"] = info.input;
  j["status"] = info.exit_code == kExitOk ? "described" : "failed";
  j["exit"] = info.exit_code;
  j["reason"] = info.reason.empty() ? Json(nullptr) : Json(info.reason);
  // A failed input leaves out the keys set in this block altogether; it keeps input, status, exit,
  // reason, warnings and milliseconds.
  if (info.exit_code == kExitOk) {
    j["format"] = "WPG";
    j["version"] = info.header ? Json(VersionOf(info)) : Json(nullptr);
    j["form"] = FormOf(info);
    j["file_id"] = info.file_id;
    j["bytes"] = info.bytes;
    j["not_read"] = info.not_read.empty() ? Json(nullptr) : Json(info.not_read);
    j["section"] = !info.not_read.empty()  ? Json(nullptr)
                   : info.contents.drawing ? Json("drawing")
                                           : Json("bitmap");
    AddContentsJson(info, j);
    j["framing"] = FramingJson(info.survey);
  }
  j["warnings"] = info.warnings;
  j["milliseconds"] = std::round(info.milliseconds * 1000) / 1000;
  // An indent of -1 keeps the object on one line. Paths may hold bytes that are not valid UTF-8;
  // the library would throw on them by default, and `replace` writes a replacement character
  // instead.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace wpgconv
