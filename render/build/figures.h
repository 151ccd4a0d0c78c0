// The items that only WPG 2 drawings send: figures of sub-paths (lines, cubic Bezier and
// uniform B-spline curves, rounded rectangles, elliptic arcs) under the matrices of their
// objects and groups, drawn with the pen and brush details in force. Each finished figure
// becomes one path shape in page coordinates; what the drawing holds that is not drawn is
// counted for the warnings.
#ifndef WPGCONV_FIGURES_H
#define WPGCONV_FIGURES_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene.h"
#include "vs/vs_payloads.h"

namespace wpgconv {

// A projective map of the plane: x' = (a x + c y + e) / w, y' = (b x + d y + f) / w with
// w = g x + h y + i. Without its perspective row (g = h = 0, i = 1) it is an affine map.
struct Projective {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0, g = 0, h = 0, i = 1;

  static Projective Of(const Affine& t) { return {t.a, t.b, t.c, t.d, t.e, t.f, 0, 0, 1}; }
  // The map a WPG 2 object's matrix gives, in its own frame (y growing upward).
  static Projective Of(const VwMatrix& m);
  // The map that applies `inner` first, then this one.
  Projective Then(const Projective& inner) const;
  bool affine() const { return g == 0 && h == 0 && i == 1; }
  // The affine map it is, or, with a perspective row, its affine part.
  Affine AffinePart() const { return {a, b, c, d, e, f}; }
  // Where `p` goes; false for a point on or beyond the map's horizon (w <= 0).
  bool Apply(Point2 p, Point2& out) const;
  // Whether it keeps shapes drawable: finite, and not collapsing the plane onto a line.
  bool usable() const;
};

class FigureBuilder {
 public:
  // Where the builder hands what it made.
  struct Events {
    std::function<void(Shape&&)> figure;  // a finished figure, in page coordinates
    std::function<void()> collapsed;      // a figure under a map that collapses it, not drawn
  };
  explicit FigureBuilder(Events events) : events_(std::move(events)) {}

  // The drawing's frame has come: `page` maps its drawing units to page coordinates.
  void SetFrame(const Affine& page);
  // Whether the drawing is one of WPG 2, whose frame has come.
  bool active() const { return active_; }
  // Takes an item or attribute that only WPG 2 drawings send; false for any other code.
  bool OnItem(uint32_t item, std::span<const uint8_t> payload);
  bool OnAttr(uint32_t item, std::span<const uint8_t> payload);
  // The map, of page coordinates, of the object placed next (a bitmap or an embedded drawing):
  // its own matrix, which it takes, then those of the groups around it (their affine part).
  Affine TakePlacement();
  // The map, from drawing units to page coordinates, of the text object placed next: its own
  // matrix, which it takes, then those of the groups around it.
  Projective TakeObjectMap();
  // A text path begins: the sub-paths up to its text's container make the path the text
  // follows, each also drawn with the pen in force when `display`.
  void BeginTextPath(bool display);
  // The path a text path's container follows, and the container's own map.
  struct TextPathGeometry {
    std::vector<PathVerb> verbs;  // page coordinates
    std::vector<Point2> points;
    Projective map;        // the text path's (its matrix and its groups'), drawing units to page
    Projective container;  // the same, the container's own matrix after the path's
  };
  // Ends the path of the text path being received, as its container begins; an empty path
  // when none is.
  TextPathGeometry TakeTextPath();
  // The pen and brush in force.
  const Style& style() const { return style_; }
  // Appends a line for each kind of thing the drawing holds that is not drawn as it is.
  void AppendWarnings(std::vector<std::string>& warnings) const;

 private:
  // A sub-path in drawing units, before its map.
  struct Outline {
    std::vector<PathVerb> verbs;
    std::vector<Point2> points;
  };

  void BeginFigure(const VwFigure& figure);
  void EndFigure();
  void BeginSubpath(const VwSubpath& subpath);
  void EndSubpath();
  // The map of a sub-path of the figure: its matrix, if it has one, then the figure's.
  Projective SubpathMap();
  // A rounded rectangle or an elliptic arc, a sub-path of its own.
  void AddClosedShape(uint32_t item, std::span<const uint8_t> payload);
  // Adds an outline in drawing units to the figure through `map`; a displayed text path's
  // sub-path is drawn as well.
  void AddOutline(const Outline& outline, const Projective& map);
  void AddMappedOutline(const Outline& outline, const Projective& map);
  void PenDetail(const VwPenDetail& pen);
  void BrushDetail(const VwBrushDetail& brush);
  // The gradient the last geometry and colours describe, in page coordinates.
  std::shared_ptr<const Wpg2Gradient> Gradient();
  void Dashes(std::span<const uint8_t> payload);
  // The transform the groups open around the next object make, from its units to the page's.
  Projective Enclosing() const;

  Events events_;
  bool active_ = false;
  Projective page_;                    // drawing units to page coordinates
  double page_scale_ = 1;              // page units per drawing unit across
  std::vector<Projective> groups_;     // each open group's map, composed with the enclosing ones
  std::optional<Projective> pending_;  // the matrix of the next object

  // The figure being received, or the path of a text path.
  bool in_figure_ = false;
  bool text_path_ = false;     // the figure is a text path's
  bool display_path_ = false;  // whose sub-paths are drawn as they come
  uint32_t rendition_ = 0;
  Projective figure_map_;
  Shape shape_;
  bool collapsed_ = false;  // a sub-path's map collapses it
  // The sub-path of points being received.
  bool in_subpath_ = false;
  VwSubpath subpath_{};
  Projective subpath_map_;
  std::vector<Point2> subpath_points_;

  Style style_;
  VwPenDetail pen_{};
  VwBrushDetail brush_{};
  std::map<uint32_t, std::vector<double>> dashes_;  // page units, by pen style
  VwGradientGeometry gradient_geometry_{};
  VwGradientColours gradient_colours_{};

  // What is not drawn as the drawing has it, by VwNotDrawnReason, and the gradients of
  // square, rectangular or polygonal bands drawn with round ones.
  std::array<uint64_t, 9> not_drawn_{};
  uint64_t rounded_gradients_ = 0;
};

}  // namespace wpgconv

#endif
