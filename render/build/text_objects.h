// The text objects of WPG 2 drawings: text lines, text blocks and text paths with their runs,
// made into one text run of the scene each. The words of a run come as characters of the
// WordPerfect 6 sets, mapped to UTF-8; its typefaces, sizes and character attributes make its
// spans, its line ends, tabs and advances its lines and the steps between spans; the object's
// matrix (and the groups' around it) places it on the page, and a text path's sub-paths are the
// path its letters follow.
#ifndef WPGCONV_TEXT_OBJECTS_H
#define WPGCONV_TEXT_OBJECTS_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "charset.h"
#include "figures.h"
#include "scene.h"
#include "vs/vs_payloads.h"

namespace wpgconv {

// The size of a text in a drawing that gives none (12 points, in 3600ths of an inch).
inline constexpr int32_t kDefaultTextSize = 600;

class TextObjectBuilder {
 public:
  // `figures` gives the maps of objects and groups, the pen and brush in force and a text
  // path's path; `mapper` maps the characters; `emit` takes each finished run.
  TextObjectBuilder(FigureBuilder& figures, CharsetMapper& mapper,
                    std::function<void(TextRun&&)> emit)
      : figures_(figures), mapper_(mapper), emit_(std::move(emit)) {}

  // The drawing's units: page units per drawing unit across and up, and the page's colour.
  void SetUnits(double page_per_unit_x, double page_per_unit_y) {
    units_x_ = page_per_unit_x;
    units_y_ = page_per_unit_y;
  }
  void SetPaper(uint32_t colour) { paper_ = colour; }

  // Takes an item or attribute of WPG 2 text; false for any other code, or for the run items
  // of a text outside any WPG 2 text object.
  bool OnItem(uint32_t item, std::span<const uint8_t> payload);
  bool OnAttr(uint32_t item, std::span<const uint8_t> payload);
  // Whether a text object is open: characters, character attributes, line breaks and text
  // colours are then its own.
  bool Active() const { return object_ != nullptr; }
  void OnChar(uint32_t charset, uint32_t code);
  void OnCharAttr(uint32_t kind, uint32_t a, uint32_t b);
  void OnLineBreak();
  void OnTextColour(uint32_t colour);
  // The pen in force has changed: an outline takes it from the next character on.
  void OnPen() {
    if (Active()) UpdateLook();
  }

 private:
  void BeginObject(const VwTextObject& t);
  void EndObject();
  void BeginPath(const VwTextPath& p);
  void EndPath();
  // The run's transform and object for a line or a block under `map` (drawing units to page).
  void PlaceLineOrBlock(const VwTextObject& t, const Projective& map);
  // A text path's container: the path and how the letters follow it, or false when the path
  // has nothing to follow.
  bool PlaceOnPath(const FigureBuilder::TextPathGeometry& path);
  void SetFace(const VwTypeface& face);
  void SetSize(const VwTextSize& size);
  // The attributes the next characters take, from the state in force.
  void UpdateLook();
  // The span the next characters go to: the last of the line while it looks as the next ones
  // do and no step comes between.
  TextSpan& SpanFor(const TextSpan& look);
  // A tab, advance or alignment end: the next span starts with it.
  void Step(const TextStep& step);
  void StartLine();

  FigureBuilder& figures_;
  CharsetMapper& mapper_;
  std::function<void(TextRun&&)> emit_;
  double units_x_ = 1, units_y_ = 1;
  uint32_t paper_ = VW_COLOUR_WHITE;

  // The defaults every text object starts from.
  std::shared_ptr<const NamedFace> default_face_ = std::make_shared<NamedFace>();
  VwTextSize default_size_{kDefaultTextSize, kDefaultTextSize};

  // The text path being received.
  bool in_path_ = false;
  VwTextPath path_{};

  // The object being received, and the state of its text.
  std::unique_ptr<TextObject> object_;
  TextRun run_;
  std::shared_ptr<const NamedFace> face_;
  VwTextSize size_{};
  uint32_t colour_ = 0;
  uint32_t justification_ = VW_JUSTIFY_LEFT;
  double spacing_ = 1;
  // The character attributes switched on, by VwCharAttribute and VwCharAttribute2 number, and
  // when each of the relative sizes was (the last one switched on counts).
  std::array<bool, 64> on_{};
  std::array<uint64_t, 5> size_order_{};
  uint64_t switches_ = 0;
  bool underline_spaces_ = true, underline_tabs_ = false;
  int overstrike_ = 0, overstrikes_ = 0;
  TextStep step_;        // the step the next span starts with
  TextSpan look_;        // what the next characters look like
  TextSpan small_look_;  // the same for lower-case letters under small capitals
  bool split_ = false;   // the next character starts a span of its own
  CharsetMapper names_;  // for typeface names, whose characters are not counted
};

}  // namespace wpgconv

#endif
