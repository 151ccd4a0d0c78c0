/*
 * Turns a page and its items into SVG text, written out as the items come. Each item is built in
 * body_, which FlushBody hands to Emit; Emit writes straight to the output while no image is being
 * encoded, and otherwise hangs the text on the last pending image, so document order holds.
 * Bitmaps of modest size are encoded on other threads, and WritePending writes them in order.
 * BeginPage or BitmapPage must come first, since it sets the scene and stretch that later calls
 * read, and Finish last, to drain the queue and close the root element.
 */
#include "svg_writer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <numbers>
#include <system_error>
#include <thread>

#include "bitmap.h"
#include "paint.h"
#include "text_layout.h"

namespace wpgconv {

namespace {

// Appends `hundredths` / 100 with the fraction's trailing zeros left out: -12.5 for -1250.
void AppendHundredths(std::string& out, int64_t hundredths) {
  char buffer[32];
  char* at = buffer;
  // The sign is written apart, since -50 / 100 is 0 in integers and would lose it; this way -50
  // gives -0.5.
  if (hundredths < 0) *at++ = '-';
  // Negated as unsigned, so that even the lowest int64_t has a magnitude.
  const uint64_t magnitude =
      hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
  at = std::to_chars(at, buffer + sizeof buffer, magnitude / 100).ptr;
  const auto fraction = static_cast<unsigned>(magnitude % 100);
  *at++ = '.';
  *at++ = static_cast<char>('0' + fraction / 10);
  // The tenths digit is always written, the second only when it counts: 1250 gives 12.5 and 1205
  // gives 12.05. A multiple of 100 would end in .0, but AppendNum writes whole numbers another
  // way.
  if (fraction % 10 != 0) *at++ = static_cast<char>('0' + fraction % 10);
  out.append(buffer, at);
}

}  // namespace

void AppendNum(std::string& out, double v) {
  // SVG has no notation for NaN or infinity, so either becomes 0.
  if (!std::isfinite(v)) v = 0;
  // Drops rounding noise, such as the 6e-17 that the cosine of a right angle leaves, and turns -0
  // into 0.
  if (std::abs(v) < 1e-9) v = 0;
  char buffer[32];
  // Whole numbers below 10^9, most coordinates, are their digits.
  const bool whole = std::abs(v) < 1e9 && std::trunc(v) == v;
  if (!whole && std::abs(v) < 1e7) {
    // A number that is the nearest double to a decimal of two places below 10^7 (the points of
    // WPG 2 figures) has that decimal as its nine significant digits: written from integers.
    const int64_t hundredths = std::llround(v * 100);
    // The test is exact: 0.1 gives 10, and 10 / 100 is the same double, so it is written from
    // integers; a third gives 33, and 0.33 differs, so it goes on to the nine digits below.
    if (static_cast<double>(hundredths) / 100 == v) {
      AppendHundredths(out, hundredths);
      return;
    }
  }
  const auto [end, ec] =
      whole ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(v))
            : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 9);
  // If the conversion fails, nothing is appended.
  out.append(buffer, ec == std::errc() ? end : buffer);
}

namespace {

std::string Num(double v) {
  std::string out;
  AppendNum(out, v);
  return out;
}

// "#rrggbb" of a colour value with red in the low byte.
std::string Colour(uint32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "#000000";
  // Byte i fills the two digits from place 1 + 2 * i, so 0x0000FF becomes #ff0000. Bits above the
  // low 24 are ignored.
  for (int i = 0; i < 3; ++i) {
    const uint32_t v = (c >> (8 * i)) & 0xFF;
    out[1 + 2 * i] = kHex[v >> 4];
    out[2 + 2 * i] = kHex[v & 0xF];
  }
  return out;
}

std::string Escape(const std::string& text) {
  std::string out;
  // Each character is looked at once, so the ampersands added here are not escaped again. Bytes of
  // UTF-8 sequences pass through unchanged, and quotes are replaced so that the result also fits a
  // double-quoted attribute.
  for (char ch : text) {
    switch (ch) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(ch);
        break;
    }
  }
  return out;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t b0 = bytes[i];
    // Bytes past the end count as zero bits, and characters made of nothing else become '='. The
    // single byte 0x4D gives "TQ==".
    const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[v & 63] : '=');
  }
  return out;
}

void AppendPoint(std::string& out, Point2 p) {
  AppendNum(out, p.x);
  out.push_back(',');
  AppendNum(out, p.y);
}

std::string PointText(Point2 p) {
  std::string out;
  AppendPoint(out, p);
  return out;
}

std::string TransformAttribute(const Affine& t) {
  // The identity gives an empty string, which WriteText also uses to tell whether there is an
  // attribute to extend.
  if (t.identity()) return "";
  return " transform=\"matrix(" + Num(t.a) + " " + Num(t.b) + " " + Num(t.c) + " " + Num(t.d) +
         " " + Num(t.e) + " " + Num(t.f) + ")\"";
}

// The point at `degrees` (counter-clockwise as the drawing sees it) on the ellipse of a box.
Point2 OnEllipse(const Shape& s, double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double cx = (s.box_min.x + s.box_max.x) / 2, cy = (s.box_min.y + s.box_max.y) / 2;
  const double rx = (s.box_max.x - s.box_min.x) / 2, ry = (s.box_max.y - s.box_min.y) / 2;
  // The sine is subtracted because y grows downwards in SVG: in a box from 0,0 to 10,10, 90
  // degrees gives 5,0, the top.
  return {cx + rx * std::cos(r), cy - ry * std::sin(r)};
}

// An opacity of 0 to 255 as SVG gives it, 0 to 1.
std::string Opacity(uint8_t opacity) {
  return Num(opacity / 255.0);
}

// The attributes of each line cap and join, by their value; butt caps and mitred joins are
// SVG's own.
constexpr const char* kCapAttributes[] = {"", " stroke-linecap=\"round\"",
                                          " stroke-linecap=\"square\""};
constexpr const char* kJoinAttributes[] = {"", " stroke-linejoin=\"bevel\"",
                                           " stroke-linejoin=\"round\""};
static_assert(static_cast<int>(LineCap::kRound) == 1 && static_cast<int>(LineCap::kSquare) == 2 &&
                  static_cast<int>(LineJoin::kBevel) == 1 &&
                  static_cast<int>(LineJoin::kRound) == 2,
              "the attributes stand in the order of the caps and joins");

// The commands of the path verbs, by their value.
constexpr const char* kPathCommands[] = {"M", "L", "C", "Z"};
static_assert(static_cast<int>(PathVerb::kLine) == 1 && static_cast<int>(PathVerb::kCubic) == 2 &&
                  static_cast<int>(PathVerb::kClose) == 3,
              "the commands stand in the order of the verbs");

// Bitmaps are enlarged pixel by pixel, as the PNG and PDF outputs show them: the attribute
// for renderers of SVG 1.1, the property for browsers.
constexpr const char* kPixelated =
    " image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";

// The most pixels a bitmap written with repeated pixels may have.
constexpr uint64_t kMaxRepeatedPixels = uint64_t{1} << 24;

// Past this many remembered definitions the memory is cleared, so that a long drawing of ever
// new fills keeps no more than this; a fill used again after that is defined again.
constexpr size_t kRememberedFills = 4096;

// Bitmaps encoded at once: one a core, up to 16, while their copies hold at most 16 MiB; a
// larger bitmap is encoded where it comes, without a copy. What comes after them is kept up to
// 8 MiB before the writer waits for the first.
constexpr size_t kMostPendingBytes = size_t{16} << 20;
constexpr size_t kMostPendingText = size_t{8} << 20;
size_t MostPendingImages() {
  // The library may report 0 cores when it cannot tell; the clamp makes that 1, and with 1
  // WriteImage encodes on the calling thread.
  static const size_t most = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
  return most;
}

}  // namespace

SvgWriter::SvgWriter(wpgkit::Output& out, const RenderOptions& options)
    : out_(out), options_(options) {}
// Futures from std::async wait when destroyed, so a writer dropped before Finish still waits for
// its running encodes, though it no longer writes them.
SvgWriter::~SvgWriter() = default;

// Gives the value of a fill attribute without its quotes. For a pattern or gradient it first emits
// the definition, unless an equal one is remembered, and returns a reference to its id. A solid
// fill's opacity is not part of the result; PaintAttributes adds it.
std::string SvgWriter::FillAttribute(const Fill& f, const Bounds& bounds) {
  switch (f.kind) {
    case FillKind::kNone:
      return "none";
    case FillKind::kSolid:
      return Colour(f.colour);
    default:
      break;
  }
  std::string def;
  if (f.kind == FillKind::kPattern) {
    const double px = kPatternPixel;
    const int size = f.pattern.size;
    const double cell = size * px;
    // The text closes the quote of the attribute before it and leaves its own value open, so that
    // the quote which follows in the caller's string closes whichever came last. The focus and
    // gradientTransform texts below work the same way.
    const auto opacity = [](uint8_t o) {
      return o == 255 ? std::string() : "\" fill-opacity=\"" + Opacity(o);
    };
    // The background is a full cell, and the set bits are one path on top of it. The "@" holds the
    // place of the id.
    def = "<pattern id=\"@\" patternUnits=\"userSpaceOnUse\" width=\"" + Num(cell) +
          "\" height=\"" + Num(cell) + "\"><rect width=\"" + Num(cell) + "\" height=\"" +
          Num(cell) + "\" fill=\"" + Colour(f.back) + opacity(f.back_opacity) + "\"/><path d=\"";
    for (int row = 0; row < size; ++row) {
      for (int col = 0; col < size;) {
        if (!PatternBit(f.pattern, row, col)) {
          ++col;
          continue;
        }
        // Neighbouring set bits in a row become one rectangle: columns 2 to 4 of row 1 start 2
        // pattern pixels across and 1 down, and are 3 wide. The bit at col is set, so end moves on
        // by at least one and the loop advances.
        int end = col;
        while (end < size && PatternBit(f.pattern, row, end)) ++end;
        def += "M" + Num(col * px) + " " + Num(row * px) + "h" + Num((end - col) * px) + "v" +
               Num(px) + "h" + Num(-(end - col) * px) + "z";
        col = end;
      }
    }
    def += "\" fill=\"" + Colour(f.colour) + opacity(f.opacity) + "\"/></pattern>";
  } else {
    // In the shape's own units, so that the angle does not bend with its proportions.
    const GradientGeometry g = GradientOver(f, bounds);
    std::string stops;
    for (const ColourStop& stop : g.stops) {
      stops +=
          "<stop offset=\"" + Num(stop.offset) + "\" stop-color=\"" + Colour(stop.colour) + "\"";
      if (stop.opacity != 255) stops += " stop-opacity=\"" + Opacity(stop.opacity) + "\"";
      stops += "/>";
    }
    if (f.kind == FillKind::kLinearGradient) {
      def = "<linearGradient id=\"@\" gradientUnits=\"userSpaceOnUse\" x1=\"" + Num(g.from.x) +
            "\" y1=\"" + Num(g.from.y) + "\" x2=\"" + Num(g.to.x) + "\" y2=\"" + Num(g.to.y) +
            "\">" + stops + "</linearGradient>";
    } else {
      std::string focus;
      // Without fx and fy, SVG puts the focus at the centre, so they are written only when it lies
      // elsewhere.
      if (g.focus.x != g.centre.x || g.focus.y != g.centre.y) {
        focus = "\" fx=\"" + Num(g.focus.x) + "\" fy=\"" + Num(g.focus.y);
      }
      const Affine& t = g.space;
      const std::string space = t.identity() ? ""
                                             : "\" gradientTransform=\"matrix(" + Num(t.a) + " " +
                                                   Num(t.b) + " " + Num(t.c) + " " + Num(t.d) +
                                                   " " + Num(t.e) + " " + Num(t.f) + ")";
      def = "<radialGradient id=\"@\" gradientUnits=\"userSpaceOnUse\" cx=\"" + Num(g.centre.x) +
            "\" cy=\"" + Num(g.centre.y) + "\" r=\"" + Num(g.radius) + focus + space + "\">" +
            stops + "</radialGradient>";
    }
  }
  // Cleared only when a new definition needs room; one still remembered is found and used as
  // before.
  if (fill_ids_.size() >= kRememberedFills && fill_ids_.find(def) == fill_ids_.end()) {
    fill_ids_.clear();
  }
  // The key is the definition with "@" in place of its id, so equal fills compare equal whatever
  // id they were given.
  auto [it, added] = fill_ids_.try_emplace(def, "");
  if (added) {
    // Patterns and gradients share one counter, giving pattern1 and then gradient2. It is not
    // reset when the memory is cleared, so a new id never repeats one already written.
    it->second =
        (f.kind == FillKind::kPattern ? "pattern" : "gradient") + std::to_string(++fill_count_);
    std::string text = def;
    text.replace(text.find('@'), 1, it->second);
    // Written where it is first used: the element that uses it follows.
    Emit("<defs>\n" + text + "\n</defs>\n");
  }
  return "url(#" + it->second + ")";
}

// Gives the stroke attributes, each with a leading space, so that they can be joined to an element
// as they are.
std::string SvgWriter::StrokeAttributes(const Style& style, const Affine& transform) {
  const VwPen& pen = style.pen;
  if (!PenVisible(pen)) return " stroke=\"none\"";
  std::string a = " stroke=\"" + Colour(pen.colour & VW_COLOUR_MASK) + "\"";
  if (style.pen_opacity != 255) a += " stroke-opacity=\"" + Opacity(style.pen_opacity) + "\"";
  // Width 0 is the thinnest line: a pixel of the page at the size it is shown at.
  const double width = pen.width_x == 0 ? HairlineWidth(transform, kThinLine / stretch_.x)
                                        : std::abs(double(pen.width_x));
  a += " stroke-width=\"" + Num(width) + "\"";
  // The cap and join index the tables directly, so a value added to either enum needs its entry
  // there too.
  a += kCapAttributes[static_cast<size_t>(style.cap)];
  a += kJoinAttributes[static_cast<size_t>(style.join)];
  const std::vector<double> dashes = DashPattern(style);
  if (!dashes.empty()) {
    a += " stroke-dasharray=\"";
    // Dash lengths are separated by spaces, with none before the first: 30 and 10 give "30 10".
    for (size_t i = 0; i < dashes.size(); ++i) a += (i ? " " : "") + Num(dashes[i]);
    a += "\"";
  }
  return a;
}

// Joins fill, stroke and transform into the attributes that every kind of shape ends with.
std::string SvgWriter::PaintAttributes(const Shape& s) {
  // SVG fills with black when nothing is said, so an unfilled shape has to say "none".
  std::string fill = "none";
  if (s.filled) {
    const Fill f = FillOf(*scene_, s.style);
    fill = FillAttribute(f, FillBounds(s));
    if (f.kind == FillKind::kSolid && f.opacity != 255) {
      // The added text starts by closing the fill value's quote and leaves its own open; the
      // return line closes the last one. Pattern and gradient definitions carry their opacities
      // themselves.
      fill += "\" fill-opacity=\"" + Opacity(f.opacity);
    }
    // SVG's own rule is nonzero, so only the even-odd rule is written.
    if (s.even_odd) fill += "\" fill-rule=\"evenodd";
  }
  const std::string stroke =
      s.stroked ? StrokeAttributes(s.style, s.transform) : " stroke=\"none\"";
  return " fill=\"" + fill + "\"" + stroke + TransformAttribute(s.transform);
}

void SvgWriter::WriteShape(const Shape& s) {
  if (!s.note.empty()) {
    // The frame of what the output leaves out, which a viewer names when it is pointed at.
    body_ += "<g><title>" + Escape(std::string(s.note)) + "</title>\n";
    Shape frame = s;
    // With the note cleared, the inner call takes the ordinary way below; with it kept, the
    // recursion would not end.
    frame.note = {};
    WriteShape(frame);
    body_ += "</g>\n";
    return;
  }
  // This may emit a definition at once, while the shape's own text still waits in body_. The
  // definition therefore goes out ahead of the element, and ahead of a group opened for its note.
  const std::string paint = PaintAttributes(s);
  const double cx = (s.box_min.x + s.box_max.x) / 2, cy = (s.box_min.y + s.box_max.y) / 2;
  const double rx = (s.box_max.x - s.box_min.x) / 2, ry = (s.box_max.y - s.box_min.y) / 2;
  switch (s.kind) {
    case ShapeKind::kEllipse:
      body_ += "<ellipse cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" rx=\"" + Num(rx) +
               "\" ry=\"" + Num(ry) + "\"" + paint + "/>\n";
      return;
    case ShapeKind::kLine:
      body_ += "<line x1=\"" + Num(s.points[0].x) + "\" y1=\"" + Num(s.points[0].y) + "\" x2=\"" +
               Num(s.points[1].x) + "\" y2=\"" + Num(s.points[1].y) + "\"" + paint + "/>\n";
      return;
    case ShapeKind::kRectangle: {
      // The two corners may come in either order, but SVG needs sizes that are not negative: 10,5
      // and 2,9 give x 2, y 5, width 8 and height 4.
      const Point2 a = s.points[0], b = s.points[1];
      body_ += "<rect x=\"" + Num(std::min(a.x, b.x)) + "\" y=\"" + Num(std::min(a.y, b.y)) +
               "\" width=\"" + Num(std::abs(b.x - a.x)) + "\" height=\"" +
               Num(std::abs(b.y - a.y)) + "\"" + paint + "/>\n";
      return;
    }
    case ShapeKind::kPolyline:
    case ShapeKind::kPolygon: {
      body_ += s.kind == ShapeKind::kPolygon ? "<polygon points=\"" : "<polyline points=\"";
      for (size_t i = 0; i < s.points.size(); ++i) {
        if (i) body_.push_back(' ');
        AppendPoint(body_, s.points[i]);
      }
      body_ += "\"" + paint + "/>\n";
      return;
    }
    case ShapeKind::kBezier:
    case ShapeKind::kClosedBezier: {
      body_ += "<path d=\"M";
      AppendPoint(body_, s.points[0]);
      // After the start point come groups of three: two controls and an end. Seven points give two
      // curves, at i = 1 and i = 4; a last group short of three points is left out.
      for (size_t i = 1; i + 2 < s.points.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k) {
          body_ += k == 0 ? " C" : " ";
          AppendPoint(body_, s.points[i + k]);
        }
      }
      if (s.kind == ShapeKind::kClosedBezier) body_ += " Z";
      body_ += "\"" + paint + "/>\n";
      return;
    }
    case ShapeKind::kArc:
    case ShapeKind::kChord:
    case ShapeKind::kPie: {
      const double sweep = ArcSweep(s.start, s.end);
      const std::string radii = Num(rx) + " " + Num(ry);
      std::string d = "M" + PointText(OnEllipse(s, s.start));
      // A whole turn is drawn as two halves, since one arc command cannot close on itself.
      if (sweep >= 360) {
        // From a start of 0 this goes to the point at 180, and the command below goes on to 360,
        // which is the start again.
        d += " A" + radii + " 0 0 0 " + PointText(OnEllipse(s, s.start + 180));
      }
      // The flags after the rotation are large-arc and sweep. The first is 1 only between a half
      // and a whole turn, as the halves of a whole turn are not large arcs. The second is 0,
      // counter-clockwise on the page, the way OnEllipse measures its angles.
      d += " A" + radii + " 0 " + (sweep > 180 && sweep < 360 ? "1" : "0") + " 0 " +
           PointText(OnEllipse(s, s.start + sweep));
      // A pie goes to the centre and then closes, a chord closes straight across, and an arc stays
      // open.
      if (s.kind == ShapeKind::kPie) d += " L" + PointText({cx, cy});
      if (s.kind != ShapeKind::kArc) d += " Z";
      body_ += "<path d=\"" + d + "\"" + paint + "/>\n";
      return;
    }
    case ShapeKind::kPath: {
      body_ += "<path d=\"";
      size_t at = 0;
      for (const PathVerb verb : s.verbs) {
        const size_t take = PointsOf(verb);
        // Verbs and points are separate lists. If a verb needs more points than are left, the path
        // ends with what was written before it.
        if (at + take > s.points.size()) break;
        body_ += kPathCommands[static_cast<size_t>(verb)];
        for (size_t k = 0; k < take; ++k) {
          if (k > 0) body_.push_back(' ');
          AppendPoint(body_, s.points[at + k]);
        }
        at += take;
      }
      body_ += "\"" + paint + "/>\n";
      return;
    }
    case ShapeKind::kCircleArc: {
      const auto arc = CircleThrough(s.points[0], s.points[1], s.points[2]);
      // With no circle to be had, the three points are joined by straight lines.
      if (!arc) {
        body_ += "<polyline points=\"" + PointText(s.points[0]) + " " + PointText(s.points[1]) +
                 " " + PointText(s.points[2]) + "\"" + paint + "/>\n";
        return;
      }
      const std::string r = Num(arc->radius);
      // Only the end points are written, so the middle one shows through the flags alone:
      // large-arc when the sweep, here in radians, is over half a turn, then 1 for clockwise on
      // the page.
      body_ += "<path d=\"M" + PointText(s.points[0]) + " A" + r + " " + r + " 0 " +
               (arc->sweep > std::numbers::pi ? "1" : "0") + " " + (arc->clockwise ? "1" : "0") +
               " " + PointText(s.points[2]) + "\"" + paint + "/>\n";
      return;
    }
  }
}

namespace {

// Whether a frame only moves what it holds.
bool OnlyMoves(const Affine& f) {
  // Compared exactly: any stretch or turn, however small, gives the piece a text element of its
  // own.
  return f.a == 1 && f.b == 0 && f.c == 0 && f.d == 1;
}

// The font and paint of a piece of a WPG 2 text object.
std::string PieceAttributes(const PlacedSpan& s) {
  std::string t = " font-family=\"" + s.families->css + "\" font-size=\"" + Num(s.em) + "\"";
  if (s.weight != 400) t += " font-weight=\"" + std::to_string(s.weight) + "\"";
  if (s.italic) t += " font-style=\"italic\"";
  // Outlined letters take the text's colour for their stroke and stay empty inside, so the opacity
  // goes to the stroke as well.
  if (s.stroked) {
    t += " fill=\"none\" stroke=\"" + Colour(s.fill) + "\" stroke-width=\"" + Num(s.stroke_width) +
         "\"";
    if (s.opacity != 255) t += " stroke-opacity=\"" + Opacity(s.opacity) + "\"";
  } else {
    t += " fill=\"" + Colour(s.fill) + "\"";
    if (s.opacity != 255) t += " fill-opacity=\"" + Opacity(s.opacity) + "\"";
  }
  if (!s.span->lang.empty()) t += " xml:lang=\"" + s.span->lang + "\"";
  return t;
}

std::string BarElement(const TextBar& bar) {
  std::string t = "<rect x=\"" + Num(bar.x) + "\" y=\"" + Num(bar.y) + "\" width=\"" +
                  Num(bar.width) + "\" height=\"" + Num(bar.height) + "\" fill=\"" +
                  Colour(bar.colour) + "\"";
  if (bar.opacity != 255) t += " fill-opacity=\"" + Opacity(bar.opacity) + "\"";
  if (bar.framed) t += TransformAttribute(bar.frame);
  return t + "/>\n";
}

}  // namespace

// A WPG 2 text object: the pieces that only move are spans of one text element at their
// places, each other one (stretched, or a letter on a path) a text element in its own frame.
void SvgWriter::WriteTextObject(const TextRun& run, const PlacedRun& placed) {
  std::string t = "<g" + TransformAttribute(run.transform) + ">\n";
  // SVG paints in document order, so bars that lie behind the letters are written before them and
  // the rest after.
  for (const TextBar& bar : placed.bars) {
    if (bar.behind) t += BarElement(bar);
  }
  // Set while a shared text element waits for its closing tag.
  bool open = false;
  for (const PlacedSpan& s : placed.spans) {
    const std::string text = Escape(std::string(s.text()));
    // For a frame that only moves, its offsets e and f serve directly as the span's x and y.
    if (OnlyMoves(s.frame)) {
      if (!open) t += "<text xml:space=\"preserve\">";
      open = true;
      t += "<tspan x=\"" + Num(s.frame.e) + "\" y=\"" + Num(s.frame.f) + "\"" + PieceAttributes(s) +
           ">" + text + "</tspan>";
      continue;
    }
    // The shared element is closed first, since text elements cannot be nested; a later piece that
    // only moves opens a new one. The pieces thus keep their painting order.
    if (open) t += "</text>\n";
    open = false;
    t += "<text xml:space=\"preserve\"" + TransformAttribute(s.frame) + PieceAttributes(s) + ">" +
         text + "</text>\n";
  }
  if (open) t += "</text>\n";
  for (const TextBar& bar : placed.bars) {
    if (!bar.behind) t += BarElement(bar);
  }
  body_ += t + "</g>\n";
}

void SvgWriter::WriteText(const TextRun& run) {
  TextSetter* setter = text_.Get();
  // Without a text setter the run is left out and the rest of the drawing goes on.
  if (setter == nullptr) return;
  const PlacedRun placed = setter->Place(run);
  if (run.object) {
    if (!placed.spans.empty()) WriteTextObject(run, placed);
    return;
  }
  if (placed.spans.empty()) return;
  const Point2 p = run.position;
  // Spans and bars are placed in run coordinates moved to the run's position; the run turns
  // about that position.
  std::string transform = TransformAttribute(run.transform);
  // SVG's rotate turns clockwise on the page for positive angles, so the run's angle is negated:
  // 90 becomes rotate(-90). The translation stands first so that the turn is about the run's
  // position.
  const std::string turn = "translate(" + Num(p.x) + " " + Num(p.y) + ")" +
                           (run.angle != 0 ? " rotate(" + Num(-run.angle) + ")" : "");
  if (transform.empty()) {
    transform = " transform=\"" + turn + "\"";
  } else {
    // Inserted before the closing quote, inside the same attribute. SVG applies the rightmost
    // transform first, so the run is turned and moved into place before its own matrix acts.
    transform.insert(transform.size() - 1, " " + turn);
  }
  std::string t = "<g" + transform + ">\n<text xml:space=\"preserve\">";
  for (const PlacedSpan& s : placed.spans) {
    // A span without a known place follows the one before it on its line.
    t += "<tspan";
    if (s.x_known) t += " x=\"" + Num(s.x) + "\"";
    t += " y=\"" + Num(s.y) + "\" font-family=\"" + s.families->css + "\" font-size=\"" +
         Num(s.em) + "\" font-weight=\"" + (s.bold ? "bold" : "normal") + "\"";
    if (s.span->italic) t += " font-style=\"italic\"";
    // A single underline the renderer draws at the font's own place; a double one comes as
    // bars.
    if (s.span->underline && !s.span->double_underline && !s.shaped) {
      t += " text-decoration=\"underline\"";
    }
    t += " fill=\"" + Colour(s.span->colour) + "\"";
    if (!s.span->lang.empty()) t += " xml:lang=\"" + s.span->lang + "\"";
    t += ">" + Escape(s.span->utf8) + "</tspan>";
  }
  t += "</text>\n";
  // The bars stand in the same group as the text, so they move and turn with it.
  for (const TextBar& bar : placed.bars) {
    t += "<rect x=\"" + Num(bar.x) + "\" y=\"" + Num(bar.y) + "\" width=\"" + Num(bar.width) +
         "\" height=\"" + Num(bar.height) + "\" fill=\"" + Colour(bar.colour) + "\"/>\n";
  }
  body_ += t + "</g>\n";
}

// Works from its arguments alone, as it also runs on other threads. Empty data tells the caller
// that the encoding failed.
SvgWriter::Encoded SvgWriter::EncodeImage(const Bitmap& b, uint32_t repeat_x, uint32_t repeat_y) {
  Encoded e;
  std::vector<uint8_t> png;
  if (EncodePng(b, png, e.error, repeat_x, repeat_y)) {
    e.data = "data:image/png;base64," + Base64(png);
  }
  return e;
}

std::string SvgWriter::ImageData(const Bitmap& b, uint32_t repeat_x, uint32_t repeat_y) {
  Encoded e = EncodeImage(b, repeat_x, repeat_y);
  // The first error noted is kept; later ones do not replace it.
  if (e.data.empty() && image_error_.empty()) image_error_ = e.error;
  return std::move(e.data);
}

// Writes a bitmap with its pixels repeated, encoded on another thread when a core and the memory
// limit allow it, and otherwise in place.
void SvgWriter::WriteImage(const ImageItem& image, const Bitmap& b) {
  if (!b.usable()) return;
  // An enlarged bitmap is written with its pixels repeated up to the size it is shown at
  // (96 per inch), so that renderers that smooth every image, as librsvg does, still show
  // it pixel by pixel like the PNG and the PDF.
  const Affine placement = image.Placement();
  // Takes one side of the image through the placement without its offset, measures it in output
  // pixels and divides by the bitmap's pixels along it, rounding up: 100 pixels shown over 250 are
  // repeated 3 times. The limits of 1 and 4096 hold even for extreme placements.
  auto repeat = [](double dx, double dy, const Affine& t, uint32_t pixels) {
    const double shown = std::hypot(t.a * dx + t.c * dy, t.b * dx + t.d * dy) / kUnitsPerPixel;
    return static_cast<uint32_t>(std::clamp(std::ceil(shown / pixels), 1.0, 4096.0));
  };
  uint32_t repeat_x = repeat(image.width, 0, placement, b.width);
  uint32_t repeat_y = repeat(0, image.height, placement, b.height);
  // Both factors are halved until the product fits: 1000 by 1000 pixels at 8 by 8 make 64 million,
  // too many, and at 4 by 4 make 16 million, which fits. A bitmap over the limit by itself stops
  // at 1 by 1 and is written unrepeated.
  while (uint64_t{b.width} * repeat_x * b.height * repeat_y > kMaxRepeatedPixels &&
         (repeat_x > 1 || repeat_y > 1)) {
    repeat_x = std::max(1u, repeat_x / 2);
    repeat_y = std::max(1u, repeat_y / 2);
  }
  // Ends inside the open href value. The data and the closing are added only once the encoding has
  // succeeded, so a failed image leaves no broken element behind.
  std::string element = "<image x=\"" + Num(image.top_left.x) + "\" y=\"" + Num(image.top_left.y) +
                        "\" width=\"" + Num(image.width) + "\" height=\"" + Num(image.height) +
                        "\" preserveAspectRatio=\"none\"" + kPixelated +
                        TransformAttribute(image.Placement()) + " xlink:href=\"";
  // What the task's copy holds in rows and palette, counted against the limit on pending bytes.
  const size_t bytes = b.rows.size() + b.palette.size() * sizeof(uint32_t);
  if (MostPendingImages() > 1 && bytes <= kMostPendingBytes) {
    std::future<Encoded> data;
    try {
      // The task owns its copy, so it does not depend on the caller's bitmap once this method has
      // returned.
      data = std::async(std::launch::async, [copy = b, repeat_x, repeat_y] {
        return EncodeImage(copy, repeat_x, repeat_y);
      });
    } catch (const std::system_error&) {
      // No thread to be had: the bitmap is encoded here.
    }
    // The future is invalid only when no thread could be started, and then the encoding below
    // takes over.
    if (data.valid()) {
      // Text already in body_ belongs before this image, so it has to go out, or onto the image
      // before, while this one is not yet queued.
      FlushBody();
      pending_.push_back({std::move(element), std::move(data), bytes, {}});
      pending_bytes_ += bytes;
      // Writes whatever is ready at the front, and waits only if the queue has grown past a limit.
      WritePending(false);
      return;
    }
  }
  const std::string data = ImageData(b, repeat_x, repeat_y);
  if (data.empty()) return;
  body_ += element + data + "\"/>\n";
}

void SvgWriter::Emit(std::string_view text) {
  if (text.empty()) return;
  if (pending_.empty()) {
    out_.Write(text);
    return;
  }
  // The text follows the latest image, so it waits with it and is written right after it.
  pending_.back().after += text;
  pending_text_ += text.size();
  WritePending(false);
}

// Writes pending images from the front, each with the text that follows it. With `all` it waits
// for every one; otherwise it stops at the first unfinished image unless a limit is exceeded.
void SvgWriter::WritePending(bool all) {
  while (!pending_.empty()) {
    PendingImage& first = pending_.front();
    // Over any one limit, the front image is waited for. With a limit of 4 images, the fifth in
    // the queue causes the wait.
    const bool crowded = pending_.size() > MostPendingImages() ||
                         pending_bytes_ > kMostPendingBytes || pending_text_ > kMostPendingText;
    if (!all && !crowded &&
        first.data.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return;
    }
    // Blocks until the encoding is done, if it is not yet.
    const Encoded e = first.data.get();
    if (!e.data.empty()) {
      out_.Write(first.element);
      out_.Write(e.data);
      out_.Write("\"/>\n");
    } else if (image_error_.empty()) {
      image_error_ = e.error;
    }
    // Written even when the image failed, since it holds the items that come after it.
    out_.Write(first.after);
    pending_bytes_ -= first.bytes;
    pending_text_ -= first.after.size();
    pending_.pop_front();
  }
}

void SvgWriter::WaitForImages() {
  // Flushed first, so that the last text joins the queue before the queue is drained.
  FlushBody();
  WritePending(true);
}

void SvgWriter::FlushBody() {
  Emit(body_);
  body_.clear();
}

// Opens the root element: the size attributes say how large the page is shown, and the viewBox
// keeps coordinates in the drawing's own units. With unequal stretches the aspect ratio must be
// given up, or SVG would fit the page evenly and leave margins.
void SvgWriter::Header(const std::string& size_attributes, double width, double height) {
  Emit(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" " +
      size_attributes + " viewBox=\"0 0 " + Num(width) + " " + Num(height) + "\"" +
      (stretch_.x != stretch_.y ? " preserveAspectRatio=\"none\"" : "") + " stroke-miterlimit=\"" +
      Num(kMiterLimit) + "\">\n");
}

void SvgWriter::BeginPage(const Scene& scene) {
  // Only a pointer is kept, and PaintAttributes reads through it, so the scene must outlive the
  // calls for its items.
  scene_ = &scene;
  // Set before the header, which reads it.
  stretch_ = StretchOf(scene, options_);
  const double width = scene.width, height = scene.height;
  // The drawing has 1200 units to the inch: a width of 10200 gives 8.5in when unstretched.
  Header("width=\"" + Num(width / 1200 * stretch_.x) + "in\" height=\"" +
             Num(height / 1200 * stretch_.y) + "in\"",
         width, height);
  if (!options_.transparent) {
    // A patterned or graded background emits its definition while this text is being built, so it
    // lands after the header and before the rectangle.
    body_ += "<rect width=\"" + Num(width) + "\" height=\"" + Num(height) + "\" fill=\"" +
             FillAttribute(PageFill(scene), {{0, 0}, {width, height}}) + "\"/>\n";
    FlushBody();
  }
}

void SvgWriter::OnShape(const Shape& shape) {
  WriteShape(shape);
  FlushBody();
}

void SvgWriter::OnText(const TextRun& run) {
  WriteText(run);
  FlushBody();
}

void SvgWriter::OnImage(const ImageItem& image, const Bitmap& bitmap) {
  WriteImage(image, bitmap);
  FlushBody();
}

// Here one unit is one bitmap pixel, and the size is given without a unit, which SVG reads as
// pixels.
void SvgWriter::BitmapPage(const Scene& scene, const Bitmap& b) {
  scene_ = &scene;
  stretch_ = StretchFrom(b.width, b.height, options_);
  const double width = b.width, height = b.height;
  Header("width=\"" + Num(width * stretch_.x) + "\" height=\"" + Num(height * stretch_.y) + "\"",
         width, height);
  // The header is already out, so even an unusable bitmap gives a complete, empty page once Finish
  // closes it.
  if (!b.usable()) return;
  // Encoded on the calling thread, as no items follow that could be written meanwhile.
  const std::string data = ImageData(b);
  if (data.empty()) return;
  body_ += "<image x=\"0\" y=\"0\" width=\"" + Num(width) + "\" height=\"" + Num(height) + "\"" +
           kPixelated + " xlink:href=\"" + data + "\"/>\n";
  FlushBody();
}

void SvgWriter::Finish() {
  // Drained before the closing tag is emitted; with images still pending, Emit would hang the tag
  // on the last of them instead of writing it.
  WaitForImages();
  Emit("</svg>\n");
}

std::string WriteSvg(const Scene& scene, const RenderOptions& options) {
  std::vector<uint8_t> bytes;
  wpgkit::MemoryOutput out(bytes);
  SvgWriter writer(out, options);
  ReplayPage(scene, writer, options, PixelPages::kSizedInPixels);
  // The closing tag and late images reach the buffer only here, so the bytes are read afterwards.
  writer.Finish();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace wpgconv
