// The scene builder: the SO routines of the converter, which turn what a module reports for an
// input into the page and its items and hand each to a sink as it completes, and the runs of an
// input through a module with them.
#ifndef WPGCONV_SCENE_BUILDER_H
#define WPGCONV_SCENE_BUILDER_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "charset.h"
#include "figures.h"
#include "record_scan.h"
#include "scene.h"
#include "scene_sink.h"
#include "text_objects.h"
#include "vs/vs_payloads.h"
#include "wpgkit/driver.h"

namespace wpgconv {

// Decodes the embedded range of an image as a bitmap stream of its own, reads how its record
// asks for it to be turned into the image, and appends what it warns about.
using EmbedDecoder = std::function<void(const wpgkit::EmbedRange& range, ImageItem& image,
                                        Bitmap& bitmap, std::vector<std::string>& warnings)>;

// Draws the WPG 1 file an embedded range of a WPG 2 drawing holds in its placement: the items
// of that drawing go to `sink`, mapped from its page into the placement rectangle, their fills'
// definitions added to `scene`; it appends what it warns about.
using DrawingPlacer =
    std::function<void(const wpgkit::EmbedRange& range, const ImageItem& placement, SceneSink& sink,
                       Scene& scene, std::vector<std::string>& warnings)>;

// What a scene is built with besides the input.
struct SceneOptions {
  Limits limits;
  std::optional<uint32_t> background;  // page colour in place of the drawing's background
  bool embedded = false;               // a drawing another one embeds, drawn into its page
  // What the records say of the text runs, read as they come; none for a builder that is
  // given no input of its own.
  TextRecords* text_records = nullptr;
};

// The SO routines of the converter. The top-level stream gives the page and its items, which
// go to the sink as they complete; a bitmap stream fills the scene's own bitmap. An embedded
// bitmap is decoded by `decode` when the drawing places it, so that it takes its place among
// the items and the colours in force there. The drawing ends at its end report: the builder
// answers it with 1, so the driver reads no further, and nothing reported after it is drawn.
class SceneBuilder : public wpgkit::Routines {
 public:
  SceneBuilder(Scene& scene, SceneSink& sink, SceneOptions options = {}, EmbedDecoder decode = {},
               DrawingPlacer place = {});
  ~SceneBuilder() override;

  void Attach(const wpgkit::Module& module, WpgProc* proc) override;
  void BeginStream() override;
  bool SectionEnded() const override { return section_ended_; }
  bool StopsAtSectionEnd() const override { return true; }
  // Ends the scene: counts what could not be mapped, and says what the output leaves out.
  void Finish();
  // Marks where the drawing places what it cannot show: a thin dashed frame over each
  // placement of embedded PostScript, drawn over the drawing once it has ended.
  void FramePostScript(const std::vector<RecordBox>& boxes);

  // The routines, each with the own arguments of its number; bound through the kit's binder
  // and callable directly.
  void OnChar(uint32_t code);
  void OnSpecial(uint32_t code);
  int32_t OnBreak(uint32_t code, uint32_t zero);
  void OnSectionKind(uint32_t kind, uint32_t zero_1, uint32_t zero_2);
  void OnError(uint32_t code);
  void OnBitmapHeader(const void* header);
  void OnPaletteBegin();
  void OnPaletteEntry(uint32_t r, uint32_t g, uint32_t b);
  void OnPaletteEnd() {}
  void OnScanline(const void* line);
  void OnDrawHeader(const void* header);
  void OnDrawItem(uint32_t item, uint32_t size, const void* payload);
  void OnDrawAttr(uint32_t item, uint32_t size, const void* payload);
  void OnEmbedInfo(const void* info);
  void OnEmbedPlace(uint32_t zero, uint32_t offset, const void* place);
  void OnTextColour(uint32_t zero, uint32_t colour);
  void OnCharSet(uint32_t charset) { charset_ = charset; }
  void OnPattern(uint32_t one_a, uint32_t size, uint32_t one_b, const void* record,
                 uint32_t* handle);
  void OnGradient(uint32_t code, const void* gradient, uint32_t* place);
  void OnCharAttr(uint32_t kind, uint32_t a, uint32_t b, uint32_t c);

  // One drawing item as it came: its code, and its payload as bytes and as its first words.
  struct ItemCall {
    uint32_t item;
    std::span<const uint8_t> bytes;
    std::array<int32_t, 6> v;
  };

 private:
  // The handlers of the drawing items, one per kind.
  void Ellipse(const ItemCall& d);
  void Line(const ItemCall& d);
  void Rectangle(const ItemCall& d);
  void PathBegin(const ItemCall& d);
  void PathPoints(const ItemCall& d);
  void PathEnd(const ItemCall& d);
  void ThreePoint(const ItemCall& d);
  void Arc(const ItemCall& d);
  void TextPosition(const ItemCall& d);
  void TextBegin(const ItemCall& d);
  void TextEnd(const ItemCall& d);
  struct ItemHandler {
    uint32_t item;
    void (SceneBuilder::*handle)(const ItemCall&);
  };
  static const ItemHandler kItemHandlers[];

  Point2 Page(double x, double y) const { return {x, scene_.height - y}; }
  // The transform in force, as a map of page coordinates.
  Affine PageTransform() const;
  // Whether what the module reports now belongs to the drawing's page.
  bool Drawing() const { return page_begun_ && !drawing_ended_; }
  // Gives a shape the attributes and transform in force, and hands it on.
  void AddShape(Shape&& shape);
  // Counts a finished text run and hands it to the sink.
  void EmitText(const TextRun& run);
  // Counts a finished shape and hands it to the sink.
  void EmitShape(Shape&& shape);
  // A WPG 2 drawing's frame: its units and the extent that is the page.
  void SetFrame(const VwDrawingFrame& frame);
  // Where an embedded range goes on the page, from its placement block.
  void PlaceImage(const VwEmbedPlace& place, ImageItem& image) const;
  Shape BoxShape(ShapeKind kind, const int32_t* v) const;
  void StartTextLine();
  // Takes the run's text from the record's bytes where they are UTF-8 that the filter's
  // WordPerfect reading of them lost characters of.
  void ReadAsUtf8();
  TextSpan& Span();
  void SetTextColour(uint32_t colour);
  void ApplyTransform(const VwTransform& t);
  void WarnAboutLeftOut();
  // Says which bitmaps were over the pixel limit; returns how many.
  size_t WarnAboutSkippedBitmaps();
  void NoteSkipped(const Bitmap& bitmap);

  Scene& scene_;
  SceneSink& sink_;
  SceneOptions options_;
  EmbedDecoder decode_;
  DrawingPlacer place_;
  CharsetMapper charset_mapper_;
  FigureBuilder figures_;
  TextObjectBuilder text_objects_;                // WPG 2 text
  double units_scale_x_ = 1, units_scale_y_ = 1;  // page units per drawing unit
  Affine frame_;                                  // a WPG 2 drawing's units to page coordinates
  Style style_;
  Affine transform_;  // drawing coordinates to drawing coordinates
  bool section_ended_ = false;
  bool page_begun_ = false;
  bool drawing_ended_ = false;                    // the drawing's end report has come
  std::optional<wpgkit::EmbedRange> last_embed_;  // the range the last embed information gave
  uint32_t pattern_counter_ = 0;

  // What the output leaves out, counted as the items go by.
  uint64_t items_ = 0;
  uint64_t collapsed_ = 0;  // under a transform that collapses them
  uint64_t outside_ = 0;    // wholly outside the page
  uint64_t undecoded_ = 0;  // bitmaps without pixels
  uint64_t skipped_ = 0;    // bitmaps over the pixel limit, and the largest of them
  uint32_t skipped_width_ = 0, skipped_height_ = 0;

  // A path being received.
  int32_t path_kind_ = 0;
  std::vector<Point2> path_points_;
  bool in_path_ = false;

  // Text.
  VwTextFont font_{};
  uint32_t text_colour_ = 0;
  uint32_t charset_ = VW_CHARSET_INITIAL;
  Point2 text_position_;
  const TextRecord* text_record_ = nullptr;  // what the records say of the run at text_position_
  uint64_t run_characters_ = 0;              // the characters the filter has sent for the run
  uint64_t utf8_runs_ = 0;                   // runs read from their bytes as UTF-8
  bool in_text_ = false;
  TextRun run_;
  TextSpan attributes_;  // the attributes the next span starts with
};

// Runs an input through the module: its page and items go to `sink` as they come, each
// embedded bitmap decoded where the drawing places it; a bitmap stream's pixels go into
// scene.own_bitmap.
struct SceneResult {
  wpgkit::InputOutcome outcome;
};
SceneResult RunScene(const wpgkit::ModuleSet& modules, wpgkit::Source& source, uint16_t file_id,
                     Scene& scene, SceneSink& sink, const SceneOptions& options = {});
// The same, with every item kept in the scene.
SceneResult BuildScene(const wpgkit::ModuleSet& modules, wpgkit::Source& source, uint16_t file_id,
                       Scene& scene, Limits limits = {});

}  // namespace wpgconv

#endif
