// The scene: what a module reports for one input, turned from its SO calls into shapes, text
// runs and images on a page. The scene builder hands each completed item to a sink as the
// module reports it, so that a writer can write or draw it at once; a collecting sink keeps
// them all in a Scene instead. Geometry is kept in page coordinates: drawing units (1200 per
// inch) with y growing downwards from the top of the page, so the writers need no flip of
// their own.
#ifndef WPGCONV_SCENE_H
#define WPGCONV_SCENE_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "bitmap.h"
#include "charset.h"
#include "vs/vs_payloads.h"
#include "wpgkit/driver.h"

namespace wpgconv {

struct Point2 {
  double x = 0;
  double y = 0;
};

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  Point2 Apply(Point2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // The map that applies `inner` first, then this one.
  Affine Then(const Affine& inner) const;
  double determinant() const { return a * d - b * c; }
  // Whether the map keeps shapes drawable: finite, and not collapsing the plane onto a line.
  bool usable() const;
};

// The drawing attributes in force for an item.
struct Style {
  VwPen pen{};
  VwBrush brush{};
  uint32_t back_colour = VW_COLOUR_WHITE;
};

enum class ShapeKind {
  kEllipse,       // whole ellipse in `box`
  kArc,           // open elliptical arc in `box`
  kChord,         // arc closed by its chord
  kPie,           // arc closed through the centre
  kLine,          // points[0] to points[1]
  kRectangle,     // corners points[0] and points[1]
  kPolyline,      // open
  kPolygon,       // closed
  kBezier,        // open cubic segments: points 0, (1, 2, 3), (4, 5, 6), ...
  kClosedBezier,  // cubic segments as kBezier, closed back to point 0
  kCircleArc,     // the circular arc through points 0, 1 and 2
};

struct Shape {
  ShapeKind kind = ShapeKind::kLine;
  std::vector<Point2> points;
  // Ellipses and arcs: the bounding box and, for arcs, the angles in degrees measured
  // counter-clockwise as the drawing sees them.
  Point2 box_min, box_max;
  double start = 0, end = 0;
  Style style;
  Affine transform;     // page coordinates to page coordinates
  bool filled = false;  // painted with the brush
  bool stroked = true;  // outlined with the pen
};

// A stretch of text with one set of character attributes.
struct TextSpan {
  std::string utf8;
  double size = 0;  // cell height, drawing units
  uint32_t colour = 0;
  bool bold = false, italic = false, underline = false, double_underline = false;
  bool subscript = false, superscript = false;
  std::string lang;  // BCP 47 tag of the double-byte set the text came in, or empty
};

// One line of a run: its spans, and the size in force where it began (which gives an empty
// line its height).
struct TextLine {
  double size = 0;
  std::vector<TextSpan> spans;
};

struct TextRun {
  Point2 position;    // page coordinates of the first line's baseline start
  double height = 0;  // cell height of the run's font, drawing units
  double angle = 0;   // degrees, counter-clockwise as the drawing sees it
  int weight = 400;
  std::string family;  // serif, sans-serif or monospace
  std::vector<TextLine> lines;
  Affine transform;
};

// How a bitmap record asks for its image to be turned, as image tools read it: mirrored left
// to right, flipped top to bottom, then turned clockwise on the page about the placement's
// centre.
struct Orientation {
  bool mirror = false;
  bool flip = false;
  double degrees = 0;
  bool identity() const { return !mirror && !flip && degrees == 0; }
};

struct ImageItem {
  uint32_t offset = 0;
  uint32_t length = 0;
  Point2 top_left;  // page coordinates
  double width = 0, height = 0;
  Orientation orientation;
  Affine transform;
  int bitmap = -1;  // index into Scene::bitmaps, in a collected scene
  // The map from the placement rectangle, as the image fills it, to page coordinates: the
  // orientation about its centre, then the transform.
  Affine Placement() const;
};

using Item = std::variant<Shape, TextRun, ImageItem>;

struct Pattern8 {
  std::array<uint16_t, 8> rows{};
};

struct Limits {
  uint64_t max_pixels = uint64_t{256} << 20;  // per bitmap and per output page
};

// The page and what its items refer to: the header's size and background, the pattern and
// gradient definitions, and the warnings so far. While a drawing streams, a writer reads the
// definitions from here as its items come; `items` and `bitmaps` are filled only by a
// collecting sink.
struct Scene {
  bool drawing = false;  // a drawing section; otherwise a bitmap stream
  bool have_header = false;
  double width = 0, height = 0;  // drawing units
  uint32_t background = VW_COLOUR_WHITE;
  uint32_t second_colour = VW_COLOUR_WHITE;
  bool background_gradient = false;
  VwGradient page_gradient{};
  std::vector<Item> items;
  std::map<uint32_t, Pattern8> patterns;  // by the handle the pattern routine returned
  std::vector<VwGradient> gradients;      // gradient id n is gradients[n - 1]
  std::vector<Bitmap> bitmaps;            // the bitmaps of the image items, in a collected scene
  Bitmap own_bitmap;                      // the input itself, when it is a bitmap stream
  std::vector<std::string> warnings;
  uint64_t unmapped_characters = 0;
};

// Where the scene builder hands a drawing's page and each of its items, in the order the
// module reports them.
class SceneSink {
 public:
  virtual ~SceneSink() = default;
  // The drawing header has come: the page's size and background are known. Comes once,
  // before any item.
  virtual void BeginPage(const Scene& scene) = 0;
  virtual void OnShape(const Shape& shape) = 0;
  virtual void OnText(const TextRun& run) = 0;
  // An embedded bitmap in its placement, decoded at the point of the drawing where it stands.
  virtual void OnImage(const ImageItem& image, const Bitmap& bitmap) = 0;
};

// Keeps every item in the scene (and each image's bitmap in scene.bitmaps), for the writers'
// scene-based entry points.
class CollectingSink : public SceneSink {
 public:
  explicit CollectingSink(Scene& scene) : scene_(scene) {}
  void BeginPage(const Scene&) override {}
  void OnShape(const Shape& shape) override { scene_.items.emplace_back(shape); }
  void OnText(const TextRun& run) override { scene_.items.emplace_back(run); }
  void OnImage(const ImageItem& image, const Bitmap& bitmap) override;

 private:
  Scene& scene_;
};

// Hands a collected drawing to a sink: its page, then every item in order.
void Replay(const Scene& scene, SceneSink& sink);

// Decodes the embedded range of an image as a bitmap stream of its own, reads how its record
// asks for it to be turned into the image, and appends what it warns about.
using EmbedDecoder =
    std::function<void(ImageItem& image, Bitmap& bitmap, std::vector<std::string>& warnings)>;

// What a scene is built with besides the input.
struct SceneOptions {
  Limits limits;
  std::optional<uint32_t> background;  // page colour in place of the drawing's background
};

// The SO routines of the converter. The top-level stream gives the page and its items, which
// go to the sink as they complete; a bitmap stream fills the scene's own bitmap. An embedded
// bitmap is decoded by `decode` when the drawing places it, so that it takes its place among
// the items and the colours in force there. The drawing ends at its end report: the builder
// answers it with 1, so the driver reads no further, and nothing reported after it is drawn.
class SceneBuilder : public wpgkit::Routines {
 public:
  SceneBuilder(Scene& scene, SceneSink& sink, SceneOptions options = {}, EmbedDecoder decode = {});
  ~SceneBuilder() override;

  void Attach(const wpgkit::Module& module, WpgProc* proc) override;
  void BeginStream() override;
  bool SectionEnded() const override { return section_ended_; }
  bool StopsAtSectionEnd() const override { return true; }
  // Ends the scene: counts what could not be mapped, and says what the output leaves out.
  void Finish();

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
  void AddShape(Shape&& shape);
  Shape BoxShape(ShapeKind kind, const int32_t* v) const;
  void StartTextLine();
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
  CharsetMapper charset_mapper_;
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
SceneResult RunScene(const wpgkit::Module& module, wpgkit::Source& source, uint16_t file_id,
                     Scene& scene, SceneSink& sink, const SceneOptions& options = {});
// The same, with every item kept in the scene.
SceneResult BuildScene(const wpgkit::Module& module, wpgkit::Source& source, uint16_t file_id,
                       Scene& scene, Limits limits = {});

// The font family a face code asks for: its family nibble picks serif, sans-serif or monospace.
std::string FamilyOfFaceCode(int32_t face_code);

}  // namespace wpgconv

#endif
