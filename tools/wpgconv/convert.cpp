/*
 * Converts one input into SVG, PNG or PDF bytes and writes them out. The first bytes are checked
 * before the filter runs, the filter's calls build a Scene, and the outcome is checked again
 * before anything is rendered. A refusal at any step becomes a ConvertResult with its exit code
 * and one message. The output is complete in memory before a file is touched, so a failed
 * conversion leaves an existing output as it was.
 */
#include "convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bitmap.h"
#include "files.h"
#include "scene.h"
#include "svg_writer.h"
#include "trace.h"

namespace wpgconv {

namespace {

constexpr uint8_t kGraphicFileType = 0x16;
constexpr uint8_t kStartRecord = 15;
constexpr size_t kFileHeaderSize = 16;

ConvertResult Fail(int code, std::string message) {
  ConvertResult r;
  r.exit_code = code;
  r.message = std::move(message);
  return r;
}

std::string Lower(std::string s) {
  // The cast matters because std::tolower is undefined for negative values, which a plain char
  // above 127 may have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Hex2(uint32_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02x", v & 0xFF);
  return b;
}

// Refuses what the filter cannot make sense of, before the filter sees it.
std::optional<ConvertResult> CheckInput(wpgkit::Source& source, const std::string& name,
                                        uint16_t file_id, bool id_given) {
  // Zero-filled, so bytes past the end of a short input read as 0.
  std::array<uint8_t, kFileHeaderSize> head{};
  const size_t n = source.Peek(0, head);
  if (n == 0) return Fail(kExitUnsupported, name + " is empty, not a WPG file");
  // These checks hold even when the caller gave the file id. The length comes first, since bytes 9
  // and 10 mean nothing in a cut header.
  if (file_id == VW_ID_WPG_FILE) {
    if (n < kFileHeaderSize) {
      return Fail(kExitUnsupported, name + " is not a WPG file (its header is cut short)");
    }
    if (head[9] != kGraphicFileType) {
      return Fail(kExitUnsupported, name + " is a WordPerfect file of another type (file type " +
                                        Hex2(head[9]) + "), not a graphic");
    }
    if (head[10] == 2) {
      return Fail(kExitUnsupported, name + " is a WPG version 2 file; only version 1 is supported");
    }
  }
  // An id given by the caller is taken at its word; only a guess of bare records must be backed by
  // the first byte.
  if (!id_given && file_id == VW_ID_WPG_RECORDS && head[0] != kStartRecord) {
    return Fail(kExitUnsupported, name + " is not a WPG file");
  }
  return std::nullopt;
}

// The order counts: a stream that never started has no results to judge, and -1 must be told apart
// before the test for any other nonzero result, which would report it as encryption.
std::optional<ConvertResult> CheckOutcome(const wpgkit::InputOutcome& outcome, const Scene& scene,
                                          const std::string& name, uint16_t file_id) {
  const wpgkit::StreamOutcome& top = outcome.top;
  if (!top.started) return Fail(kExitFilter, name + ": the filter could not start a stream");
  if (top.open_result == -1) {
    return Fail(kExitUnsupported,
                name + ": the filter does not handle file id " + std::to_string(file_id));
  }
  if (top.open_result != 0) {
    return Fail(kExitUnsupported, name + ": the file header was refused (result " +
                                      std::to_string(top.open_result) +
                                      "): encrypted files are not supported");
  }
  if (top.section_result != 0) {
    return Fail(kExitUnsupported, name + " does not start with a bitmap record");
  }
  if (scene.drawing && !scene.have_header) {
    return Fail(kExitFilter, name + ": the filter reported no drawing header");
  }
  // A missing header is the filter's failure, while a header without usable pixels is the input's,
  // so the two get different exit codes.
  if (!scene.drawing && !scene.own_bitmap.have_header) {
    return Fail(kExitFilter, name + ": the filter reported neither a drawing nor a bitmap");
  }
  if (!scene.drawing && !scene.own_bitmap.usable()) {
    return Fail(kExitUnsupported, name + ": the bitmap has no pixels to convert");
  }
  return std::nullopt;
}

}  // namespace

std::optional<OutputFormat> FormatOfName(const std::string& name) {
  const std::string n = Lower(name);
  if (n == "svg") return OutputFormat::kSvg;
  if (n == "png") return OutputFormat::kPng;
  if (n == "pdf") return OutputFormat::kPdf;
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: in "out.d/page" the dot is at 3 and the
  // slash at 5, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FormatOfName(path.substr(dot + 1));
}

const char* ExtensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng:
      return "png";
    case OutputFormat::kPdf:
      return "pdf";
    default:
      return "svg";
  }
}

ConvertResult ConvertSource(const wpgkit::Module& module, wpgkit::Source& source,
                            const std::string& name, const ConvertOptions& options,
                            std::vector<uint8_t>& out) {
  // An option of 0 leaves the choice to InputFileId; CheckInput is told which case it was.
  const uint16_t file_id = InputFileId(source, options.file_id);
  if (auto refused = CheckInput(source, name, file_id, options.file_id != 0)) return *refused;
  Scene scene;
  const SceneResult built = BuildScene(module, source, file_id, scene, options.render.limits);
  if (auto failed = CheckOutcome(built.outcome, scene, name, file_id)) return *failed;
  // A background given by the caller replaces the drawing's own, and its gradient has to be
  // switched off with it.
  if (options.render.background) {
    scene.background = *options.render.background;
    scene.background_gradient = false;
  }

  ConvertResult result;
  // Copied before rendering, because RenderCairo is handed this list as well. A failure below
  // returns a fresh result without these warnings.
  result.warnings = scene.warnings;
  std::string error;
  bool ok = true;
  const PageStretch stretch = StretchOf(scene, options.render);
  switch (options.format) {
    case OutputFormat::kSvg: {
      SvgOptions svg;
      svg.transparent = options.render.transparent;
      svg.stretch_x = stretch.x;
      svg.stretch_y = stretch.y;
      const std::string text = WriteSvg(scene, svg);
      out.assign(text.begin(), text.end());
      break;
    }
    case OutputFormat::kPng:
      // A bitmap on its own at its own size is written line by line, never held as a page.
      ok = scene.drawing || stretch.x != 1 || stretch.y != 1
               ? RenderCairo(scene, RasterFormat::kPng, options.render, out, result.warnings, error)
               : EncodePng(scene.own_bitmap, out, error);
      break;
    case OutputFormat::kPdf:
      ok = RenderCairo(scene, RasterFormat::kPdf, options.render, out, result.warnings, error);
      break;
  }
  if (!ok) return Fail(kExitFilter, name + ": " + error);
  // The count is read only after the output has been made, and gives one warning however many
  // characters were replaced.
  if (scene.unmapped_characters > 0) {
    result.warnings.push_back(std::to_string(scene.unmapped_characters) +
                              " characters could not be mapped to Unicode and were replaced "
                              "by U+FFFD");
  }
  return result;
}

ConvertResult ConvertFile(const wpgkit::Module& module, const std::string& input,
                          const std::string& output, const ConvertOptions& options) {
  wpgkit::FileSource source;
  std::string error;
  const std::string name = InputName(input);
  if (!OpenInput(input, source, error)) return Fail(kExitIo, "cannot read " + name + ": " + error);
  std::vector<uint8_t> bytes;
  ConvertResult result = ConvertSource(module, source, name, options, bytes);
  // Returning here keeps the output from being opened or replaced when there is nothing valid to
  // write.
  if (result.exit_code != kExitOk) return result;
  if (!WriteOutput(output, bytes, error)) {
    return Fail(kExitIo, "cannot write " + OutputName(output) + ": " + error);
  }
  return result;
}

// Writes a temporary file and renames it over `path`, so a reader finds either the old file or the
// whole new one. Once the temporary file exists, each failure removes it and leaves its reason in
// `error`.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary file stands in the target's own directory, as rename cannot cross file systems:
  // "a/b.svg" gives "a/.b.svg.XXXXXX". mkstemp writes the final name into this string.
  std::string temp = (slash == std::string::npos ? "" : dir) + "." + base + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  auto fail = [&](int e) {
    // The error text is made first, from the saved number, since close and unlink may change
    // errno.
    error = std::strerror(e);
    close(fd);
    unlink(temp.c_str());
    return false;
  };
  // The mask can only be read by setting it, so it is put back at once. mkstemp makes the file
  // private to its owner; with a mask of 022 the next step gives it the usual 0644.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) return fail(errno);
  // write may take only part of the bytes, so the loop goes on from `done`. An interrupted call is
  // repeated, and a return of 0 is treated as an I/O error rather than tried forever.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // close can report a delayed write error, so it is checked before the rename. The lambda is not
  // used here, as it would close the descriptor a second time.
  if (close(fd) != 0) {
    error = std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace wpgconv
