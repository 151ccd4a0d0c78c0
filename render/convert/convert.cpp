#include "convert.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "bitmap.h"
#include "raster_sink.h"
#include "scene.h"
#include "scene_builder.h"
#include "svg_writer.h"
#include "wpgkit/files.h"
#include "wpgkit/output.h"
#include "wpgkit/records.h"

namespace wpgconv {

namespace {

using wpgkit::kFileHeaderSize;
using wpgkit::kGraphicFileType;
constexpr uint8_t kStartRecord = 15;

ConvertResult Fail(int code, std::string message) {
  ConvertResult r;
  r.exit_code = code;
  r.message = std::move(message);
  return r;
}

std::string Hex2(uint32_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02x", v & 0xFF);
  return b;
}

using FileHead = std::array<uint8_t, kFileHeaderSize>;

// Whether the input is read from a WPG file header: a WPG 1 file, or a WPG 2 file that starts
// with its prefix rather than an OLE wrapper (which the module refuses).
bool HasFileHeader(uint16_t file_id, const FileHead& head) {
  return file_id == VW_ID_WPG_FILE ||
         (file_id == VW_ID_WPG2_FILE &&
          std::equal(std::begin(wpgkit::kWpgMagic), std::end(wpgkit::kWpgMagic), head.begin()));
}

// Refuses what the filter cannot make sense of, before the filter sees it.
std::optional<ConvertResult> CheckInput(const FileHead& head, size_t n, const std::string& name,
                                        uint16_t file_id, bool id_given) {
  if (n == 0) return Fail(kExitUnsupported, name + " is empty, not a WPG file");
  if (HasFileHeader(file_id, head)) {
    if (n < kFileHeaderSize) {
      return Fail(kExitUnsupported, name + " is not a WPG file (its header is cut short)");
    }
    if (head[9] != kGraphicFileType) {
      return Fail(kExitUnsupported, name + " is a WordPerfect file of another type (file type " +
                                        Hex2(head[9]) + "), not a graphic");
    }
  }
  if (file_id == VW_ID_WPG_FILE && head[10] == 2) {
    return Fail(kExitUnsupported,
                name + " is a WPG version 2 file, which file id 1507 (WPG 1) does not read");
  }
  if (!id_given && file_id == VW_ID_WPG_RECORDS && head[0] != kStartRecord) {
    return Fail(kExitUnsupported, name + " is not a WPG file");
  }
  return std::nullopt;
}

// The file id an input is read with, and its first bytes.
struct ReadInput {
  uint16_t file_id = 0;
  FileHead head{};
};

// Chooses the module and file id for an input, as the options give them or its first bytes
// call for, and refuses what the filter cannot make sense of.
std::optional<ConvertResult> ReadyInput(const wpgkit::ModuleSet& modules, wpgkit::Source& source,
                                        const std::string& name, const ConvertOptions& options,
                                        ReadInput& in) {
  const wpgkit::ModuleChoice choice = wpgkit::ChooseInputModule(source, options.file_id);
  in.file_id = choice.file_id;
  if (modules.Of(choice.module) == nullptr) {
    return Fail(kExitFilter, std::string("no filter module for WPG version ") +
                                 (choice.module == wpgkit::ModuleKind::kWpg2 ? "2" : "1") +
                                 " was given");
  }
  const size_t head_bytes = source.Peek(0, in.head);
  return CheckInput(in.head, head_bytes, name, in.file_id, options.file_id != 0);
}

// What a module's refusal of a file header says, after the input's name.
std::string Refusal(int32_t open_result, const FileHead& head) {
  switch (open_result) {
    case VW_OPEN_REFUSED_KEY:
      return " is encrypted (its header names a key): encrypted files are not supported";
    case VW_OPEN_REFUSED_OLE:
      return " is a WPG file wrapped in an OLE compound document, which is not supported";
    case VW_OPEN_REFUSED_VERSION:
      return " is not a WPG version 2 file (its header gives version " + std::to_string(head[10]) +
             "." + std::to_string(head[11]) + ")";
    case VW_OPEN_REFUSED_TYPE:
      return " is a WordPerfect file of another type (file type " + Hex2(head[9]) +
             "), not a graphic";
    default:
      return ": the file header was refused (result " + std::to_string(open_result) + ")";
  }
}

std::optional<ConvertResult> CheckOutcome(const wpgkit::InputOutcome& outcome, const Scene& scene,
                                          const std::string& name, uint16_t file_id,
                                          const FileHead& head) {
  const wpgkit::StreamOutcome& top = outcome.top;
  if (!top.started) return Fail(kExitFilter, name + ": the filter could not start a stream");
  if (top.open_result == VW_OPEN_UNKNOWN_ID) {
    return Fail(kExitUnsupported,
                name + ": the filter does not handle file id " + std::to_string(file_id));
  }
  if (top.open_result != 0) return Fail(kExitUnsupported, name + Refusal(top.open_result, head));
  if (top.section_result != 0) {
    return Fail(kExitUnsupported, name + " does not start with a bitmap record");
  }
  if (scene.drawing && !scene.have_header) {
    return Fail(kExitFilter, name + ": the filter reported no drawing header");
  }
  if (!scene.drawing && !scene.own_bitmap.have_header) {
    return Fail(kExitFilter, name + ": the filter reported neither a drawing nor a bitmap");
  }
  if (!scene.drawing && !scene.own_bitmap.usable()) {
    return Fail(kExitUnsupported, name + ": the bitmap has no pixels to convert");
  }
  return std::nullopt;
}

// The warning about characters that have no Unicode form, when there were any.
void AddUnmappedWarning(const Scene& scene, std::vector<std::string>& warnings) {
  if (scene.unmapped_characters == 0) return;
  warnings.push_back(std::to_string(scene.unmapped_characters) +
                     " characters could not be mapped to Unicode and were replaced by U+FFFD");
}

// Opens `input` for a run, or says why it cannot be read.
std::optional<ConvertResult> OpenOrFail(const std::string& input, wpgkit::FileSource& source) {
  std::string error;
  if (wpgkit::OpenInput(input, source, error)) return std::nullopt;
  return Fail(kExitIo, "cannot read " + wpgkit::InputName(input) + ": " + error);
}

}  // namespace

namespace {

// The writer of one output format: a sink for a drawing's items as they come, held back at the
// default resolution while the drawing may be one bitmap, and the page of a bitmap stream once
// its pixels are in.
class FormatWriter {
 public:
  FormatWriter(const ConvertOptions& options, wpgkit::Output& out,
               std::vector<std::string>& warnings)
      : format_(options.format), render_(options.render), out_(out), warnings_(warnings) {
    if (format_ == OutputFormat::kSvg) {
      svg_ = std::make_unique<SvgWriter>(out, options.render);
    } else {
      raster_ =
          NewRasterSink(format_ == OutputFormat::kPng ? RasterFormat::kPng : RasterFormat::kPdf,
                        options.render, out, warnings, error_);
    }
    if (ShowsPixelPages(render_) && writer() != nullptr) {
      hold_ = std::make_unique<PixelPageHold>(*writer(), format_ == OutputFormat::kPng
                                                             ? PixelPages::kCovering
                                                             : PixelPages::kSizedInPixels);
    }
  }
  // Why the writer of the format cannot be had, or empty.
  const std::string& error() const { return error_; }
  SceneSink& sink() { return hold_ ? static_cast<SceneSink&>(*hold_) : *writer(); }

  // Ends a drawing, or writes a bitmap stream's page.
  bool Finish(const Scene& scene, std::string& error) {
    if (hold_) hold_->Release();
    if (svg_) {
      svg_->WaitForImages();
      if (!svg_->failure().empty()) {
        error = svg_->failure();
        return false;
      }
      if (!scene.drawing) svg_->BitmapPage(scene, scene.own_bitmap);
      svg_->Finish();
      for (std::string& w : svg_->FontWarnings()) warnings_.push_back(std::move(w));
      return true;
    }
    // A bitmap on its own at its own size is written line by line, never held as a page.
    const PageStretch stretch = StretchOf(scene, render_);
    if (!scene.drawing && format_ == OutputFormat::kPng && stretch.x == 1 && stretch.y == 1) {
      std::vector<uint8_t> png;
      if (!EncodePng(scene.own_bitmap, png, error)) return false;
      out_.Write(png.data(), png.size());
      return true;
    }
    if (!scene.drawing) raster_->BitmapPage(scene, scene.own_bitmap);
    return raster_->Finish(error);
  }

 private:
  PageWriter* writer() { return svg_ ? static_cast<PageWriter*>(svg_.get()) : raster_.get(); }

  OutputFormat format_;
  RenderOptions render_;
  wpgkit::Output& out_;
  std::vector<std::string>& warnings_;
  std::string error_;
  std::unique_ptr<SvgWriter> svg_;
  std::unique_ptr<RasterSink> raster_;
  std::unique_ptr<PixelPageHold> hold_;  // in front of the writer, at the default resolution
};

}  // namespace

ConvertResult ConvertSource(const wpgkit::ModuleSet& modules, wpgkit::Source& source,
                            const std::string& name, const ConvertOptions& options,
                            wpgkit::Output& out) {
  ReadInput in;
  if (auto refused = ReadyInput(modules, source, name, options, in)) return *refused;
  Scene scene;
  std::vector<std::string> render_warnings;
  FormatWriter writer(options, out, render_warnings);
  if (!writer.error().empty()) {
    return Fail(kExitFilter, "cannot load the PNG and PDF writer: " + writer.error());
  }
  SceneOptions scene_options;
  scene_options.limits = options.render.limits;
  scene_options.background = options.render.background;
  const SceneResult run =
      RunScene(modules, source, in.file_id, scene, writer.sink(), scene_options);
  if (auto failed = CheckOutcome(run.outcome, scene, name, in.file_id, in.head)) return *failed;

  ConvertResult result;
  std::string error;
  if (!writer.Finish(scene, error)) return Fail(kExitFilter, name + ": " + error);
  result.warnings = scene.warnings;
  result.warnings.insert(result.warnings.end(), render_warnings.begin(), render_warnings.end());
  AddUnmappedWarning(scene, result.warnings);
  return result;
}

ConvertResult ConvertSource(const wpgkit::ModuleSet& modules, wpgkit::Source& source,
                            const std::string& name, const ConvertOptions& options,
                            std::vector<uint8_t>& out) {
  out.clear();
  wpgkit::MemoryOutput output(out);
  ConvertResult result = ConvertSource(modules, source, name, options, output);
  if (result.exit_code != kExitOk) out.clear();
  return result;
}

namespace {

// Lets every item go, but finds the fonts of the text that names them, as a writer would: the
// families a machine lacks are said as a conversion says them.
class FontFinder : public DiscardingSink {
 public:
  void OnText(const TextRun& run) override {
    if (!run.object) return;
    if (TextSetter* setter = text.Get()) setter->FindFonts(run);
  }
  TextSetterSlot text;
};

}  // namespace

ConvertResult InspectFile(const wpgkit::ModuleSet& modules, const std::string& input,
                          const std::string& name, const ConvertOptions& options) {
  wpgkit::FileSource source;
  if (auto failed = OpenOrFail(input, source)) return *failed;
  ReadInput in;
  if (auto refused = ReadyInput(modules, source, name, options, in)) return *refused;
  Scene scene;
  FontFinder fonts;
  SceneOptions scene_options;
  scene_options.limits = options.render.limits;
  const SceneResult run = RunScene(modules, source, in.file_id, scene, fonts, scene_options);
  if (auto failed = CheckOutcome(run.outcome, scene, name, in.file_id, in.head)) return *failed;
  ConvertResult result;
  result.warnings = scene.warnings;
  for (std::string& w : fonts.text.FontWarnings()) result.warnings.push_back(std::move(w));
  AddUnmappedWarning(scene, result.warnings);
  return result;
}

ConvertResult ConvertFile(const wpgkit::ModuleSet& modules, const std::string& input,
                          const std::string& output, const ConvertOptions& options) {
  wpgkit::FileSource source;
  if (auto failed = OpenOrFail(input, source)) return *failed;
  std::string error;
  // The output is streamed into a temporary file, which becomes the output only when the
  // conversion has succeeded.
  wpgkit::FileOutput file(output);
  ConvertResult result = ConvertSource(modules, source, wpgkit::InputName(input), options, file);
  if (result.exit_code != kExitOk) return result;
  if (!file.Commit(error))
    return Fail(kExitIo, "cannot write " + wpgkit::OutputName(output) + ": " + error);
  return result;
}

}  // namespace wpgconv
