/*
 * Draws the shapes, text runs and bitmaps of a scene through one cairo context, whose device units
 * are pixels for a PNG and points for a PDF. PrepareContext sets the scale and the lasting state
 * first; after that each item saves the context, applies its own transform, draws and restores, so
 * nothing it sets reaches the next item. A shape goes from path to fill to stroke, all on the same
 * current path. Bitmaps are resampled here rather than by cairo. The last pattern tile, the count
 * of missing glyphs and the warnings carry over from item to item.
 */
#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wpgconv {

namespace {

// Embedded bitmaps in a PDF are kept at up to this resolution of their placement.
constexpr double kPdfImageDpi = 300;

// cairo takes the terms as xx, yx, xy, yy, x0, y0, so a point maps to x' = a*x + c*y + e and y' =
// b*x + d*y + f.
cairo_matrix_t Matrix(const Affine& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
  return m;
}

// Glyphs placed and shaped as the drawing sizes them, not fitted to whole pixels, as SVG
// renderers place them.
void UnhintedText(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // cairo copies the options into the context, so they can be destroyed right after.
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// cairo's caps and joins, by the values of LineCap and LineJoin.
constexpr cairo_line_cap_t kCairoCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                           CAIRO_LINE_CAP_SQUARE};
// Bevel stands before round here, the reverse of cairo's own numbering, so a plain cast of
// LineJoin would swap the two.
constexpr cairo_line_join_t kCairoJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_BEVEL,
                                             CAIRO_LINE_JOIN_ROUND};
static_assert(static_cast<int>(LineCap::kRound) == 1 && static_cast<int>(LineCap::kSquare) == 2 &&
                  static_cast<int>(LineJoin::kBevel) == 1 &&
                  static_cast<int>(LineJoin::kRound) == 2,
              "cairo's caps and joins stand in the order of ours");

// Swaps red and blue, since cairo's pixel has red above blue, and makes the pixel opaque whatever
// the top byte held: 0x332211 becomes 0xFF112233.
uint32_t Argb(uint32_t c) {
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// cairo's pixel of a colour value with its opacity in the top byte: each channel weighed by it.
uint32_t Premultiplied(uint32_t c) {
  const uint32_t a = c >> 24;
  // Adding 127 rounds to the nearest value. At opacity 128 a channel of 255 gives 32767 / 255 =
  // 128, so no channel comes out above the alpha, as cairo's premultiplied format requires.
  const auto channel = [a](uint32_t v) { return (v * a + 127) / 255; };
  return a << 24 | channel(c & 0xFF) << 16 | channel((c >> 8) & 0xFF) << 8 |
         channel((c >> 16) & 0xFF);
}

// cairo's pixel of a colour value of an opacity.
uint32_t PixelOf(uint32_t colour, uint8_t opacity) {
  // The mask clears the bits above the colour so that they cannot mix with the opacity placed
  // there.
  return opacity == 255 ? Argb(colour)
                        : Premultiplied((colour & VW_COLOUR_MASK) | uint32_t{opacity} << 24);
}

}  // namespace

// Gives a repeating tile of the fill's bits in its two colours. The pointer stays owned by
// last_pattern_ and holds only until a call with a different pattern replaces it; cairo_set_source
// takes its own reference. Anything new that affects the tile's pixels must also join the
// comparison below, or a stale tile is returned.
cairo_pattern_t* Renderer::PatternSource(const Fill& f) {
  CachedPattern& c = last_pattern_;
  if (c.pattern && c.bits.size == f.pattern.size && c.bits.rows == f.pattern.rows &&
      c.colour == f.colour && c.back == f.back && c.opacity == f.opacity &&
      c.back_opacity == f.back_opacity) {
    return c.pattern.get();
  }
  const int size = f.pattern.size;
  Surface cell(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  // cairo requires a flush before its pixels are written directly and a mark_dirty afterwards, or
  // it may go on using what it held before.
  cairo_surface_flush(cell.get());
  auto* data = cairo_image_surface_get_data(cell.get());
  const int stride = cairo_image_surface_get_stride(cell.get());
  const uint32_t fore = PixelOf(f.colour, f.opacity), back = PixelOf(f.back, f.back_opacity);
  for (int row = 0; row < size; ++row) {
    auto* pixels = reinterpret_cast<uint32_t*>(data + row * stride);
    for (int col = 0; col < size; ++col) {
      pixels[col] = PatternBit(f.pattern, row, col) ? fore : back;
    }
  }
  cairo_surface_mark_dirty(cell.get());
  // The pattern keeps its own reference to the surface, so the cell handle may release its one on
  // return.
  PatternPtr p(cairo_pattern_create_for_surface(cell.get()));
  cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(p.get(), CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern's matrix maps user space to the tile, hence the inverse: one bit covers
  // kPatternPixel user units each way, and a tile of size 8 repeats every 8 * kPatternPixel units.
  cairo_matrix_init_scale(&m, 1 / kPatternPixel, 1 / kPatternPixel);
  cairo_pattern_set_matrix(p.get(), &m);
  c = {f.pattern, f.colour, f.back, f.opacity, f.back_opacity, std::move(p)};
  return c.pattern.get();
}

// Sets the context's source for a fill; the bounds matter only to gradients. The source is fixed
// to the user space in force at this call, so the shape's transform must already be applied.
// FillKind::kNone has no branch of its own and must be ruled out beforehand, as DrawShape does.
void Renderer::SourceForFill(const Fill& f, const Bounds& bounds) {
  if (f.kind == FillKind::kSolid) {
    SetColour(cr_, f.colour, f.opacity);
    return;
  }
  if (f.kind == FillKind::kPattern) {
    cairo_set_source(cr_, PatternSource(f));
    return;
  }
  const GradientGeometry g = GradientOver(f, bounds);
  PatternPtr p(
      f.kind == FillKind::kLinearGradient
          ? cairo_pattern_create_linear(g.from.x, g.from.y, g.to.x, g.to.y)
          : cairo_pattern_create_radial(g.focus.x, g.focus.y, 0, g.centre.x, g.centre.y, g.radius));
  for (const ColourStop& s : g.stops) {
    const uint32_t c = s.colour;
    const double r = (c & 0xFF) / 255.0, gr = ((c >> 8) & 0xFF) / 255.0,
                 b = ((c >> 16) & 0xFF) / 255.0;
    if (s.opacity == 255) {
      cairo_pattern_add_color_stop_rgb(p.get(), s.offset, r, gr, b);
    } else {
      cairo_pattern_add_color_stop_rgba(p.get(), s.offset, r, gr, b, s.opacity / 255.0);
    }
  }
  if (!g.space.identity()) {
    // The pattern's matrix maps page coordinates to the gradient's own.
    cairo_matrix_t m = Matrix(g.space);
    // A space that cannot be inverted leaves the pattern with its identity matrix, so the gradient
    // is laid out directly in user coordinates.
    if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(p.get(), &m);
  }
  cairo_set_source(cr_, p.get());
}

// The width in user units of the thinnest line, under the transform in force. In a PDF it is 72 /
// 96 = 0.75 points. It is measured along the device's horizontal only, so a transform that scales
// unevenly gives other thicknesses in other directions.
double Renderer::Hairline() const {
  // A device pixel of a PNG; in a PDF, whose device units are points, a pixel at 96 per inch.
  double dx = pixels_ ? 1 : kPointsPerInch / kUnitsPerInch * kUnitsPerPixel, dy = 0;
  cairo_device_to_user_distance(cr_, &dx, &dy);
  return std::hypot(dx, dy);
}

// Strokes the path already in the context and keeps it. The line settings made here are undone by
// the caller's cairo_restore.
void Renderer::Stroke(const Style& style) {
  const VwPen& pen = style.pen;
  if (!PenVisible(pen)) return;
  SetColour(cr_, pen.colour & VW_COLOUR_MASK, style.pen_opacity);
  // A negative width counts by its size, and a width of 0 means the thinnest line rather than
  // none.
  double width = std::abs(double(pen.width_x));
  if (width == 0) width = Hairline();
  cairo_set_line_width(cr_, width);
  // Butt caps and miter joins are not set, which relies on the context still having cairo's
  // defaults when a shape starts.
  if (style.cap != LineCap::kButt) cairo_set_line_cap(cr_, kCairoCaps[size_t(style.cap)]);
  if (style.join != LineJoin::kMiter) cairo_set_line_join(cr_, kCairoJoins[size_t(style.join)]);
  const std::vector<double> dashes = DashPattern(style);
  // An empty pattern passes a count of 0, which turns dashing off and gives a solid line.
  cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
  cairo_stroke_preserve(cr_);
}

// Adds an arc of an ellipse, with angles in degrees, as a scaled unit circle. The transform is
// restored before anything is stroked, so the pen is not stretched with the circle, while the path
// itself survives the restore. Neither radius may be 0: cairo refuses such a scale and the context
// stays in error from then on.
void Renderer::EllipsePath(double cx, double cy, double rx, double ry, double from, double to) {
  // Counter-clockwise as the drawing sees it is the decreasing angle on the page.
  cairo_save(cr_);
  cairo_translate(cr_, cx, cy);
  cairo_scale(cr_, rx, ry);
  cairo_arc_negative(cr_, 0, 0, 1, -from * std::numbers::pi / 180, -to * std::numbers::pi / 180);
  cairo_restore(cr_);
}

void Renderer::CircleArcPath(const CircleArc& arc, const VwPen& pen) {
  // The offsets run from the arc's first angle in its own direction, in radians, so they are added
  // for a clockwise arc and subtracted for the other.
  const auto piece = [&](double from, double to) {
    if (arc.clockwise) {
      cairo_arc(cr_, arc.centre.x, arc.centre.y, arc.radius, arc.angle_1 + from, arc.angle_1 + to);
    } else {
      cairo_arc_negative(cr_, arc.centre.x, arc.centre.y, arc.radius, arc.angle_1 - from,
                         arc.angle_1 - to);
    }
  };
  // What can be seen, with room for the pen's width, in the arc's own coordinates.
  Box seen;
  cairo_clip_extents(cr_, &seen.x0, &seen.y0, &seen.x1, &seen.y1);
  // For a pen 10 wide and a view of 1000 by 500 the room is 20 + 10 + 5 = 35, plus kThinLine.
  // Without it, the cut ends of a wide stroke could show at the edge of the view.
  const double room = 2.0 * std::abs(static_cast<double>(pen.width_x)) +
                      0.01 * (seen.x1 - seen.x0) + 0.01 * (seen.y1 - seen.y0) + kThinLine;
  seen = {seen.x0 - room, seen.y0 - room, seen.x1 + room, seen.y1 + room};
  // A circle many times what can be seen is drawn where it can be seen: cairo would otherwise
  // build the whole of it out of curves, millions of them for a circle the size of a city.
  constexpr double kHugeArc = 8;
  // With a view of 300 by 400, whose diagonal is 500, radii up to 4000 are drawn whole. The
  // negated comparison also sends a radius that is not a number this way.
  if (!(arc.radius > kHugeArc * std::hypot(seen.x1 - seen.x0, seen.y1 - seen.y0))) {
    piece(0, arc.sweep);
    return;
  }
  for (const auto& [from, to] : ArcPartsInside(arc, seen)) {
    // Without a new sub-path, cairo would join the end of one part to the start of the next with a
    // straight line.
    cairo_new_sub_path(cr_);
    piece(from, to);
  }
}

// Adds the shape's outline to the current path, in the shape's own coordinates, and returns false
// for a kind it does not know, so that nothing is painted. Rectangles must come with two points,
// Bezier curves with at least one and circle arcs with three, since these are read by index.
bool Renderer::ShapePath(const Shape& s) {
  const double cx = (s.box_min.x + s.box_max.x) / 2, cy = (s.box_min.y + s.box_max.y) / 2;
  const double rx = (s.box_max.x - s.box_min.x) / 2, ry = (s.box_max.y - s.box_min.y) / 2;
  switch (s.kind) {
    case ShapeKind::kEllipse:
    case ShapeKind::kArc:
    case ShapeKind::kChord:
    case ShapeKind::kPie: {
      // An ellipse without width or height is drawn as the diagonal of its box, which is then the
      // flat line itself. This also keeps a zero scale out of EllipsePath.
      if (rx <= 0 || ry <= 0) {
        cairo_move_to(cr_, s.box_min.x, s.box_min.y);
        cairo_line_to(cr_, s.box_max.x, s.box_max.y);
        return true;
      }
      if (s.kind == ShapeKind::kEllipse) {
        cairo_new_sub_path(cr_);
        EllipsePath(cx, cy, rx, ry, 0, 360);
        cairo_close_path(cr_);
        return true;
      }
      const double sweep = ArcSweep(s.start, s.end);
      // Starting at the centre makes cairo draw the first radius to the arc's start, and closing
      // the path adds the second. A chord is closed straight from end to end, and an arc stays
      // open.
      if (s.kind == ShapeKind::kPie) cairo_move_to(cr_, cx, cy);
      EllipsePath(cx, cy, rx, ry, s.start, s.start + sweep);
      if (s.kind != ShapeKind::kArc) cairo_close_path(cr_);
      return true;
    }
    case ShapeKind::kLine:
    case ShapeKind::kPolyline:
    case ShapeKind::kPolygon:
      for (size_t i = 0; i < s.points.size(); ++i) {
        (i == 0 ? cairo_move_to : cairo_line_to)(cr_, s.points[i].x, s.points[i].y);
      }
      if (s.kind == ShapeKind::kPolygon) cairo_close_path(cr_);
      return true;
    case ShapeKind::kRectangle: {
      // The two corners may come in any order: (10, 5) and (2, 9) give a rectangle at (2, 5), 8
      // wide and 4 high.
      const Point2 a = s.points[0], b = s.points[1];
      cairo_rectangle(cr_, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                      std::abs(b.y - a.y));
      return true;
    }
    case ShapeKind::kBezier:
    case ShapeKind::kClosedBezier:
      cairo_move_to(cr_, s.points[0].x, s.points[0].y);
      // Each curve takes three points after the one it starts from, and an incomplete group at the
      // end is dropped: 7 points make two curves, and so do 8.
      for (size_t i = 1; i + 2 < s.points.size(); i += 3) {
        cairo_curve_to(cr_, s.points[i].x, s.points[i].y, s.points[i + 1].x, s.points[i + 1].y,
                       s.points[i + 2].x, s.points[i + 2].y);
      }
      if (s.kind == ShapeKind::kClosedBezier) cairo_close_path(cr_);
      return true;
    case ShapeKind::kPath: {
      size_t at = 0;
      for (const PathVerb verb : s.verbs) {
        const size_t take = PointsOf(verb);
        // A verb whose points run out ends the path there, keeping what has been built so far.
        if (at + take > s.points.size()) break;
        const Point2* p = s.points.data() + at;
        switch (verb) {
          case PathVerb::kMove:
            cairo_move_to(cr_, p[0].x, p[0].y);
            break;
          case PathVerb::kLine:
            cairo_line_to(cr_, p[0].x, p[0].y);
            break;
          case PathVerb::kCubic:
            cairo_curve_to(cr_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
          case PathVerb::kClose:
            cairo_close_path(cr_);
            break;
        }
        at += take;
      }
      // The rule stays set until DrawShape restores the context; other shapes fill by cairo's
      // default winding rule.
      if (s.even_odd) cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
      return true;
    }
    case ShapeKind::kCircleArc: {
      const auto arc = CircleThrough(s.points[0], s.points[1], s.points[2]);
      // When no circle can be found through the three points, they are joined by straight lines
      // instead.
      if (!arc) {
        for (size_t i = 0; i < 3; ++i) {
          (i == 0 ? cairo_move_to : cairo_line_to)(cr_, s.points[i].x, s.points[i].y);
        }
        return true;
      }
      CircleArcPath(*arc, s.style.pen);
      return true;
    }
  }
  return false;
}

void Renderer::DrawShape(const Shape& s, const Fill& fill) {
  if (!s.transform.usable()) return;  // the scene says so in a warning
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(s.transform);
  cairo_transform(cr_, &m);
  cairo_new_path(cr_);
  if (ShapePath(s)) {
    if (fill.kind != FillKind::kNone) {
      SourceForFill(fill, FillBounds(s));
      // The fill comes before the stroke so that the line lies over it, and it keeps the path
      // because the stroke needs it again.
      cairo_fill_preserve(cr_);
    }
    if (s.stroked) Stroke(s.style);
  }
  // cairo's save and restore do not cover the current path, so it is cleared by hand.
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

void Renderer::DrawText(const TextRun& run) {
  if (!run.transform.usable()) return;
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(run.transform);
  cairo_transform(cr_, &m);
  cairo_translate(cr_, run.position.x, run.position.y);
  // Moving before turning makes the run rotate about its own position. The angle is in degrees and
  // is negated because cairo turns positive angles from the x axis towards the y axis.
  cairo_rotate(cr_, -run.angle * std::numbers::pi / 180);
  if (TextSetter* setter = text_.Get()) missing_glyphs_ += setter->Draw(cr_, run).missing_glyphs;
  cairo_restore(cr_);
}

void Renderer::DrawImage(const Bitmap& b, const ImageItem& image) {
  const double width = image.width, height = image.height;
  const Affine placement = image.Placement();
  if (!b.usable() || width <= 0 || height <= 0 || !placement.usable()) return;
  cairo_save(cr_);
  const cairo_matrix_t m = Matrix(placement);
  cairo_transform(cr_, &m);
  cairo_translate(cr_, image.top_left.x, image.top_left.y);
  // The image is sampled at the resolution it is shown at, never above its own.
  auto target = [&](double dx, double dy, uint32_t pixels) {
    // Converting a distance leaves out the translation, and taking its length below gives the
    // right size for a rotated image too.
    cairo_user_to_device_distance(cr_, &dx, &dy);
    // A PNG samples bitmaps at its pixels; a PDF, whose units are points, at its own resolution.
    const double shown = std::hypot(dx, dy) * (pixels_ ? 1 : kPdfImageDpi / kPointsPerInch);
    // In a PDF an image 144 points wide gets 144 * 300 / 72 = 600 samples, or fewer if the bitmap
    // has fewer pixels. The small subtraction stops rounding noise from adding a sample, so
    // 200.0000001 stays 200.
    return static_cast<uint32_t>(std::clamp(std::ceil(shown - 1e-6), 1.0, double(pixels)));
  };
  uint32_t tw = target(width, 0, b.width), th = target(0, height, b.height);
  // Both sides are halved together to keep the proportions. With a limit of 6 million, 5000 by
  // 4000 becomes 2500 by 2000. The product is taken in 64 bits because two 32-bit sizes can
  // overflow.
  while (uint64_t{tw} * th > limits_.max_pixels && tw > 1 && th > 1) {
    tw = std::max(1u, tw / 2);
    th = std::max(1u, th / 2);
  }
  const bool alpha = b.has_alpha();
  Surface sampled(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             int(tw), int(th)));
  // cairo reports a failed creation through the surface's status, not a null pointer. The restore
  // before returning balances the save above.
  if (cairo_surface_status(sampled.get()) != CAIRO_STATUS_SUCCESS) {
    warnings_.push_back("skipped a bitmap that could not be sampled");
    cairo_restore(cr_);
    return;
  }
  cairo_surface_flush(sampled.get());
  auto* data = cairo_image_surface_get_data(sampled.get());
  const int stride = cairo_image_surface_get_stride(sampled.get());
  // Each sampled pixel is the mean of the bitmap's pixels it covers: one pixel when the image
  // is enlarged, a block when it is reduced, so that thin lines fade rather than vanish.
  auto edge = [](uint32_t i, uint32_t n, uint32_t pixels) {
    // Neighbouring samples share their edges, so no bitmap pixel is skipped or counted twice: 10
    // pixels in 4 samples have edges at 0, 2, 5, 7 and 10.
    return static_cast<uint32_t>(uint64_t{i} * pixels / n);
  };
  for (uint32_t y = 0; y < th; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    const uint32_t y0 = edge(y, th, b.height), y1 = std::max(y0 + 1, edge(y + 1, th, b.height));
    for (uint32_t x = 0; x < tw; ++x) {
      const uint32_t x0 = edge(x, tw, b.width), x1 = std::max(x0 + 1, edge(x + 1, tw, b.width));
      row[x] =
          alpha ? Premultiplied(b.MeanWithAlpha(x0, x1, y0, y1)) : Argb(b.Mean(x0, x1, y0, y1));
    }
  }
  cairo_surface_mark_dirty(sampled.get());
  // One sample now covers width / tw by height / th units, so the rectangle below is given in
  // samples. The scale must come before the source is set, because the source is fixed to the user
  // space of that moment.
  cairo_scale(cr_, width / tw, height / th);
  cairo_set_source_surface(cr_, sampled.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr_, 0, 0, tw, th);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

// Paints the page's background and must run before the items, which it would otherwise cover. A
// transparent page leaves the surface as it is.
void Renderer::Page(bool transparent) {
  if (transparent) return;
  // Every pixel of the surface, the partly covered last row and column included.
  SourceForFill(PageFill(scene_), {{0, 0}, {scene_.width, scene_.height}});
  cairo_paint(cr_);
}

// Draws the bitmap at one user unit per pixel, so the context's scale alone decides its size on
// the page.
void Renderer::PageBitmap(const Bitmap& b) {
  ImageItem whole;
  whole.width = b.width;
  whole.height = b.height;
  DrawImage(b, whole);
}

// Meant to be called once on a context, before any drawing: the scale multiplies the one already
// there, so a second call would compound it. What is set here lies outside the items' saves and so
// holds for all of them.
void PrepareContext(cairo_t* cr, double scale_x, double scale_y) {
  cairo_scale(cr, scale_x, scale_y);
  cairo_set_miter_limit(cr, kMiterLimit);
  UnhintedText(cr);
}

}  // namespace wpgconv
