/*
 * Turns the reports that a filter module sends about an input into a Scene and a sequence of
 * shapes, text runs and images for a SceneSink. Attach binds the module's routines to the
 * builder's methods; attribute reports change the pen, brush, font and transform, and later items
 * take what is in force when they come. RunScene drives the whole: it runs the module, goes over
 * the records again for embedded PostScript and calls Finish last, since the warnings are summed
 * from counters filled along the way. An embedded bitmap gets a builder of its own, an embedded
 * drawing a nested RunScene.
 */
#include "scene_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "paint.h"
#include "placed_drawing.h"
#include "record_scan.h"
#include "says.h"
#include "vs/vs_so.h"
#include "wpgkit/binder.h"
#include "wpgkit/payload.h"

namespace wpgconv {

namespace {

// The value of a packed ratio: a signed numerator over the high half, the denominator below.
double Ratio(uint32_t packed) {
  // The cast to 16 bits brings back the sign: 0xFFFF0002 has -1 above and 2 below, so it gives
  // -0.5.
  const auto numerator = static_cast<int16_t>(packed >> 16);
  const uint32_t denominator = packed & 0xFFFF;
  // A denominator of 0 gives the numerator alone, so 0x00030000 is 3.
  return denominator == 0 ? numerator : static_cast<double>(numerator) / denominator;
}

// The page's flip: drawing coordinates (y up) to page coordinates (y down) and back.
Affine Flip(double height) {
  // The map is y' = height - y, which undoes itself, so one matrix serves both ways: on a page 100
  // high, 30 goes to 70 and 70 back to 30.
  return {1, 0, 0, -1, 0, height};
}

}  // namespace

namespace {

// The typeface numbers of record 13 that the host can name, with the family and weight they
// are drawn in. Dia, the writer of the WPG 1 text at hand, writes 0x0DF0 for courier, courier
// new and monospace, 0x1950 for times, times new roman and serif, and 0x1150 for helvetica,
// arial, sans and every family it has no number for; 0x0D50 is the bold face of the filter's
// own table. Any other number is drawn as Dia's default is, regular and sans-serif.
struct NamedTypeface {
  uint16_t number;
  const char* family;
  int weight;
};
constexpr NamedTypeface kTypefaces[] = {
    {0x0D50, "sans-serif", 700},
    {0x0DF0, "monospace", 400},
    {0x1150, "sans-serif", 400},
    {0x1950, "serif", 400},
};
// The number 0 is not compared with anything: TypefaceOf returns this entry when the table has no
// match.
constexpr NamedTypeface kOtherTypeface = {0, "sans-serif", 400};

// The result refers to a constant with static storage, so it stays valid after the call.
const NamedTypeface& TypefaceOf(uint16_t number) {
  for (const NamedTypeface& t : kTypefaces) {
    if (t.number == number) return t;
  }
  return kOtherTypeface;
}

// Record 13's alignment bytes by value; a value past the end stands for left and baseline.
constexpr TextAlign kAligns[] = {TextAlign::kLeft, TextAlign::kCentre, TextAlign::kRight};
// The byte is used as the index, so the entries have to stay in this order: 3 is the baseline,
// which is also the default of TextAttributes.
constexpr TextAnchor kAnchors[] = {TextAnchor::kTop, TextAnchor::kCapitals,
                                   TextAnchor::kSmallLetters, TextAnchor::kBaseline,
                                   TextAnchor::kBottom};

// The frame over embedded PostScript: a dashed line of the thinnest width in a mid grey.
constexpr VwPen kFramePen = {VW_PEN_DASHED, 0, 0, 0x808080};
constexpr std::string_view kPostScriptNote = "embedded PostScript, not drawn";

}  // namespace

// The callbacks given to figures_ and text_objects_ capture `this`, so they are tied to the
// address of this builder; a copy of them in another builder would still report to this one.
SceneBuilder::SceneBuilder(Scene& scene, SceneSink& sink, SceneOptions options, EmbedDecoder decode,
                           DrawingPlacer place)
    : scene_(scene),
      sink_(sink),
      options_(options),
      decode_(std::move(decode)),
      place_(std::move(place)),
      figures_({[this](Shape&& s) { EmitShape(std::move(s)); },
                [this] {
                  // A collapsed item still counts as an item, so a page that holds nothing else
                  // gets the warning about collapsed items and not the one about an empty page.
                  ++items_;
                  ++collapsed_;
                }}),
      text_objects_(figures_, charset_mapper_, [this](TextRun&& run) { EmitText(run); }) {}
SceneBuilder::~SceneBuilder() = default;

// The routines find the builder through the `this` passed along with the table, so it has to
// outlive the module's calls for `proc`.
void SceneBuilder::Attach(const wpgkit::Module& module, WpgProc* proc) {
  using wpgkit::Bind;
  // The embedded object's start and end say nothing its block does not: they stay SODummy.
  const wpgkit::RoutineEntry routines[] = {
      Bind<SO_CHAR, &SceneBuilder::OnChar>(),
      Bind<SO_SPECIAL, &SceneBuilder::OnSpecial>(),
      Bind<SO_BREAK, &SceneBuilder::OnBreak>(),
      Bind<SO_SECTION_KIND, &SceneBuilder::OnSectionKind>(),
      Bind<SO_ERROR, &SceneBuilder::OnError>(),
      Bind<SO_BITMAP_HEADER, &SceneBuilder::OnBitmapHeader>(),
      Bind<SO_PALETTE_BEGIN, &SceneBuilder::OnPaletteBegin>(),
      Bind<SO_PALETTE_ENTRY, &SceneBuilder::OnPaletteEntry>(),
      Bind<SO_PALETTE_END, &SceneBuilder::OnPaletteEnd>(),
      Bind<SO_SCANLINE, &SceneBuilder::OnScanline>(),
      Bind<SO_DRAW_HEADER, &SceneBuilder::OnDrawHeader>(),
      Bind<SO_DRAW_ITEM, &SceneBuilder::OnDrawItem>(),
      Bind<SO_DRAW_ATTR, &SceneBuilder::OnDrawAttr>(),
      Bind<SO_EMBED_INFO, &SceneBuilder::OnEmbedInfo>(),
      Bind<SO_EMBED_PLACE, &SceneBuilder::OnEmbedPlace>(),
      Bind<SO_TEXT_COLOUR, &SceneBuilder::OnTextColour>(),
      Bind<SO_CHAR_SET, &SceneBuilder::OnCharSet>(),
      Bind<SO_PATTERN, &SceneBuilder::OnPattern>(),
      Bind<SO_GRADIENT, &SceneBuilder::OnGradient>(),
      Bind<SO_CHAR_ATTR, &SceneBuilder::OnCharAttr>(),
  };
  wpgkit::AttachRoutines(routines, this, module.set_so_rtn, module.set_user, proc);
}

// Drops what an earlier stream may have left open: a path or a text run without its end, a
// transform without its restore. The pen, brush, font and page stay as they are.
void SceneBuilder::BeginStream() {
  section_ended_ = false;
  in_path_ = false;
  in_text_ = false;
  transform_ = {};
}

namespace {

// Whether any of a rectangle, mapped by `t` and grown by `margin`, falls on the page.
bool MeetsPage(const Scene& scene, const Bounds& b, const Affine& t, double margin) {
  // The limits start inside out, so the first corner sets all four. Every corner has to be mapped,
  // because under a rotation any of them can be the outermost.
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (const Point2& corner : {b.min, b.max, Point2{b.min.x, b.max.y}, Point2{b.max.x, b.min.y}}) {
    const Point2 p = t.Apply(corner);
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  // Touching the edge is enough. On a page 100 wide with a margin of 2, a box that starts at x =
  // 102 still meets it and one at 103 does not. The test is on the upright box around the mapped
  // corners, so a turned shape can pass without showing.
  return x2 + margin >= 0 && y2 + margin >= 0 && x1 - margin <= scene.width &&
         y1 - margin <= scene.height;
}

// Whether a shape or a bitmap, drawable at all, shows on the page.
bool Seen(const Scene& scene, const Shape& s) {
  // A stroke lies half on each side of the outline, so a pen 10 wide reaches 5 units past it. A
  // thinner pen than kThinLine counts as that wide. MeetsPage adds this after mapping, so the
  // transform does not scale it.
  const double pen = s.stroked && PenVisible(s.style.pen)
                         ? std::max(std::abs(double(s.style.pen.width_x)), kThinLine) / 2
                         : 0;
  return MeetsPage(scene, FillBounds(s), s.transform, pen);
}
bool Seen(const Scene& scene, const ImageItem& i) {
  const Bounds placed{i.top_left, {i.top_left.x + i.width, i.top_left.y + i.height}};
  return MeetsPage(scene, placed, i.Placement(), 0);
}

}  // namespace

// To be called once, after the last item: a second call would add the character count and the
// warnings again.
void SceneBuilder::Finish() {
  // A drawing placed in this one has added its own count already.
  scene_.unmapped_characters += charset_mapper_.unmapped();
  WarnAboutLeftOut();
  figures_.AppendWarnings(scene_.warnings);
  if (utf8_runs_ > 0) {
    scene_.warnings.push_back(Says(utf8_runs_,
                                   "a text run was read as UTF-8, not as WordPerfect text",
                                   "text runs were read as UTF-8, not as WordPerfect text"));
  }
}

void SceneBuilder::NoteSkipped(const Bitmap& b) {
  if (!b.skipped) return;
  ++skipped_;
  // Sizes are compared by pixel count, in 64 bits, where 65536 x 65536 would wrap to 0 in 32. A
  // bitmap of 200 x 100 thus replaces one of 1000 x 10, and of two equal counts the first stays.
  if (uint64_t{b.width} * b.height > uint64_t{skipped_width_} * skipped_height_) {
    skipped_width_ = b.width;
    skipped_height_ = b.height;
  }
}

void SceneBuilder::WarnAboutLeftOut() {
  std::vector<std::string>& w = scene_.warnings;
  // Collapsed and outside items are in items_ too, so this warning appears only when no item came
  // at all. The nested run for an embedded drawing sets `embedded` and leaves it out.
  if (scene_.drawing && items_ == 0 && !options_.embedded) {
    w.push_back("the drawing has nothing to draw: the page is empty");
  }
  // The result is taken off undecoded_ below and can be the larger of the two, as the scene's own
  // bitmap counts as skipped but not as undecoded. With 1 skipped and 0 undecoded, the std::min
  // makes the difference 0 where an unsigned subtraction would wrap.
  const size_t skipped = WarnAboutSkippedBitmaps();
  // Bitmaps over the limit are said above; any other placed bitmap without pixels is here.
  const uint64_t unreadable = undecoded_ - std::min<uint64_t>(undecoded_, skipped);
  if (unreadable > 0) {
    w.push_back(Says(unreadable, "an embedded bitmap has no pixels to show and is not drawn",
                     "embedded bitmaps have no pixels to show and are not drawn"));
  }
  if (collapsed_ > 0) {
    w.push_back(Says(collapsed_, "an item under a transform that collapses it is not drawn",
                     "items under a transform that collapses them are not drawn"));
  }
  if (outside_ > 0) {
    w.push_back(Says(outside_, "a shape or bitmap lies wholly outside the page and is not seen",
                     "shapes and bitmaps lie wholly outside the page and are not seen"));
  }
}

size_t SceneBuilder::WarnAboutSkippedBitmaps() {
  // The scene's own bitmap is noted only now; placed ones were noted by OnEmbedPlace as they came.
  NoteSkipped(scene_.own_bitmap);
  if (skipped_ == 0) return 0;
  const std::string size = std::to_string(skipped_width_) + " x " + std::to_string(skipped_height_);
  const std::string limit =
      "the limit of " + std::to_string(options_.limits.max_pixels) + " pixels";
  scene_.warnings.push_back(
      Says(skipped_, "skipped a bitmap of " + size + " pixels (over " + limit + ")",
           "bitmaps over " + limit + " skipped, the largest " + size + " pixels"));
  return skipped_;
}

void SceneBuilder::OnSectionKind(uint32_t kind, uint32_t, uint32_t) {
  scene_.drawing = kind == VW_SECTION_DRAWING;
}

void SceneBuilder::OnError(uint32_t code) {
  // Any code other than VW_ERROR_BAD_BITMAP is worded as the memory failure. The search below
  // keeps each text to one warning, however often the module reports it.
  const std::string warning = code == VW_ERROR_BAD_BITMAP
                                  ? "a bitmap has no width, height or depth"
                                  : "the module could not get memory for a bitmap's lines";
  std::vector<std::string>& w = scene_.warnings;
  if (std::find(w.begin(), w.end(), warning) == w.end()) w.push_back(warning);
}

int32_t SceneBuilder::OnBreak(uint32_t code, uint32_t) {
  if (code == VW_BREAK_LINE && text_objects_.Active()) text_objects_.OnLineBreak();
  if (code == VW_BREAK_LINE && in_text_) StartTextLine();
  if (code != VW_BREAK_SECTION_END) return 0;
  // The end report: nothing after it belongs to the drawing, so reading stops here.
  section_ended_ = true;
  // Unlike section_ended_, this flag is not cleared by BeginStream.
  drawing_ended_ = true;
  return 1;
}

void SceneBuilder::OnBitmapHeader(const void* payload) {
  const auto header = wpgkit::CopyPayload<VwBitmapHeader>(payload, sizeof(VwBitmapHeader));
  Bitmap& b = scene_.own_bitmap;
  // A fresh Bitmap drops the rows and the palette of an earlier header, so palette entries have to
  // come after the header they belong to.
  b = Bitmap{};
  b.have_header = true;
  b.width = header.width;
  b.height = header.height;
  b.bits_per_pixel = header.bits_per_pixel;
  // Rounds up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2, and 3 pixels of 24 bits
  // give (72 + 7) / 8 = 9.
  b.line_bytes = static_cast<uint32_t>((uint64_t{header.width} * header.bits_per_pixel + 7) / 8);
  const uint64_t pixels = uint64_t{header.width} * header.height;
  // Decided before any row is stored: OnScanline drops the lines of a skipped bitmap, so its
  // pixels take no memory. A depth above 32 bits counts as skipped as well.
  b.skipped = pixels > options_.limits.max_pixels || b.bits_per_pixel > 32;
}

void SceneBuilder::OnPaletteBegin() {
  scene_.own_bitmap.palette.clear();
}

void SceneBuilder::OnPaletteEntry(uint32_t r, uint32_t g, uint32_t b) {
  Bitmap& bitmap = scene_.own_bitmap;
  // An 8-bit index reaches 256 colours; entries after those are dropped.
  if (bitmap.palette.size() < 256) {
    // Red goes into the lowest byte: r = 0x10, g = 0x20, b = 0x30 gives 0x302010.
    bitmap.palette.push_back((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
  }
}

void SceneBuilder::OnScanline(const void* payload) {
  Bitmap& b = scene_.own_bitmap;
  if (!b.have_header || b.skipped || b.rows_received >= b.height || payload == nullptr) return;
  const auto* line = static_cast<const uint8_t*>(payload);
  // The payload comes without a length, so the header alone decides how much is read: the caller
  // has to supply line_bytes bytes for each line.
  b.rows.insert(b.rows.end(), line, line + b.line_bytes);
  ++b.rows_received;
}

void SceneBuilder::OnDrawHeader(const void* payload) {
  // One page per builder: the sink has been given its page by then, so a later header changes
  // nothing.
  if (page_begun_) return;
  const auto header = wpgkit::CopyPayload<VwVectorHeader>(payload, sizeof(VwVectorHeader));
  scene_.have_header = true;
  // A drawing of other units than the page's is brought to them.
  if (header.units_x != 0) units_scale_x_ = kUnitsPerInch / header.units_x;
  if (header.units_y != 0) units_scale_y_ = kUnitsPerInch / header.units_y;
  // With units_x at half of kUnitsPerInch the scale is 2, and a width of 500 becomes 1000. Units
  // of 0 leave the scale as it was.
  scene_.width = header.width * units_scale_x_;
  scene_.height = header.height * units_scale_y_;
  scene_.background = header.background_colour & VW_COLOUR_MASK;
  scene_.second_colour = header.second_colour & VW_COLOUR_MASK;
  // Gradient handles count from 1, and the gradient has to be defined before this header. A handle
  // of 0 or past the end leaves the plain background colour.
  const uint32_t id = header.background_gradient;
  if (header.background_style == VW_BRUSH_GRADIENT && id >= 1 && id <= scene_.gradients.size()) {
    scene_.background_gradient = true;
    scene_.page_gradient = scene_.gradients[id - 1];
  }
  // Comes after the header's own background, so that the option wins over both its colour and its
  // gradient.
  if (options_.background) {
    scene_.background = *options_.background;
    scene_.background_gradient = false;
  }
  page_begun_ = true;
  text_objects_.SetPaper(scene_.background);
  // The scene's size and background have to be final here, because the sink may work from them at
  // once, as PlacedDrawingSink does for its map.
  sink_.BeginPage(scene_);
}

Affine SceneBuilder::PageTransform() const {
  // Without a transform the two flips below would only cancel each other.
  if (transform_.identity()) return {};
  const Affine flip = Flip(scene_.height);
  // The transform is gathered in drawing coordinates, but shapes hold page points, so it is
  // wrapped in a flip on either side. A move up by 10 comes out as y' = height - ((height - y) +
  // 10) = y - 10 on the page.
  return flip.Then(transform_).Then(flip);
}

// Style and transform are copied at this moment, so attribute reports that follow do not touch the
// shape. Shapes from figures_ skip this step and go to EmitShape as they are.
void SceneBuilder::AddShape(Shape&& shape) {
  shape.style = style_;
  shape.transform = PageTransform();
  EmitShape(std::move(shape));
}

// A collapsed run is counted and still handed on. Text is not tested against the page, and the
// warning about items outside it speaks of shapes and bitmaps alone.
void SceneBuilder::EmitText(const TextRun& run) {
  ++items_;
  if (!run.transform.usable()) ++collapsed_;
  sink_.OnText(run);
}

// The counters feed the warnings and hold nothing back: the sink gets the shape in every case. A
// shape is counted as collapsed or as outside, not as both.
void SceneBuilder::EmitShape(Shape&& shape) {
  ++items_;
  if (!shape.transform.usable()) {
    ++collapsed_;
  } else if (!Seen(scene_, shape)) {
    ++outside_;
  }
  sink_.OnShape(shape);
}

// `v` holds two opposite corners in any order. Minimum and maximum are taken after Page() has
// mapped them, since the change from y up to y down swaps which corner is the upper one.
Shape SceneBuilder::BoxShape(ShapeKind kind, const int32_t* v) const {
  Shape s;
  s.kind = kind;
  const Point2 p1 = Page(v[0], v[1]);
  const Point2 p2 = Page(v[2], v[3]);
  s.box_min = {std::min(p1.x, p2.x), std::min(p1.y, p2.y)};
  s.box_max = {std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
  return s;
}

// An item that is not listed here is ignored. The three arc items share a handler, which tells
// them apart by d.item.
const SceneBuilder::ItemHandler SceneBuilder::kItemHandlers[] = {
    {VW_ITEM_ELLIPSE, &SceneBuilder::Ellipse},
    {VW_ITEM_LINE, &SceneBuilder::Line},
    {VW_ITEM_PATH_BEGIN, &SceneBuilder::PathBegin},
    {VW_ITEM_PATH_END, &SceneBuilder::PathEnd},
    {VW_ITEM_RECTANGLE, &SceneBuilder::Rectangle},
    {VW_ITEM_THREE_POINT, &SceneBuilder::ThreePoint},
    {VW_ITEM_TEXT_POSITION, &SceneBuilder::TextPosition},
    {VW_ITEM_PATH_POINTS, &SceneBuilder::PathPoints},
    {VW_ITEM_ARC, &SceneBuilder::Arc},
    {VW_ITEM_ARC_FLAG1, &SceneBuilder::Arc},
    {VW_ITEM_ARC_FLAG0, &SceneBuilder::Arc},
    {VW_ITEM_TEXT_BEGIN, &SceneBuilder::TextBegin},
    {VW_ITEM_TEXT_END, &SceneBuilder::TextEnd},
};

void SceneBuilder::OnDrawItem(uint32_t item, uint32_t size, const void* payload) {
  if (!Drawing()) return;
  // The six values are zero-filled, so a handler can read all of them whatever the size: a payload
  // of 8 bytes sets v[0] and v[1] and leaves the other four at 0. Items of varying length, such as
  // path points, use d.bytes.
  ItemCall d{item, {}, wpgkit::CopyPayload<std::array<int32_t, 6>>(payload, size)};
  if (payload != nullptr) d.bytes = {static_cast<const uint8_t*>(payload), size};
  // The figure and text object readers are asked first; an item that one of them takes does not
  // reach the table.
  if (figures_.OnItem(item, d.bytes) || text_objects_.OnItem(item, d.bytes)) return;
  for (const ItemHandler& h : kItemHandlers) {
    if (h.item == item) {
      (this->*h.handle)(d);
      return;
    }
  }
}

void SceneBuilder::Ellipse(const ItemCall& d) {
  Shape s = BoxShape(ShapeKind::kEllipse, d.v.data());
  s.filled = true;
  AddShape(std::move(s));
}

void SceneBuilder::Line(const ItemCall& d) {
  Shape s;
  s.kind = ShapeKind::kLine;
  s.points = {Page(d.v[0], d.v[1]), Page(d.v[2], d.v[3])};
  AddShape(std::move(s));
}

void SceneBuilder::Rectangle(const ItemCall& d) {
  Shape s;
  s.kind = ShapeKind::kRectangle;
  s.points = {Page(d.v[0], d.v[1]), Page(d.v[2], d.v[3])};
  s.filled = true;
  AddShape(std::move(s));
}

void SceneBuilder::PathBegin(const ItemCall& d) {
  in_path_ = true;
  path_kind_ = d.v[0];
  // A path begun before the last one has ended throws away the points gathered so far.
  path_points_.clear();
}

void SceneBuilder::PathPoints(const ItemCall& d) {
  if (!in_path_) return;
  // The points of one path may come in several items, each adding to the buffer. A tail shorter
  // than a whole VwPoint is left out.
  for (size_t i = 0; i + sizeof(VwPoint) <= d.bytes.size(); i += sizeof(VwPoint)) {
    VwPoint point;
    // Copied and not cast, as the payload need not be aligned for a VwPoint.
    std::memcpy(&point, d.bytes.data() + i, sizeof point);
    path_points_.push_back(Page(point.x, point.y));
  }
}

void SceneBuilder::PathEnd(const ItemCall&) {
  if (!in_path_) return;
  in_path_ = false;
  Shape s;
  const size_t n = path_points_.size();
  // A chain of cubic curves has a start point and three more for each segment, so 4, 7 or 10
  // points qualify. With 6 points (6 - 1) % 3 is 2, and the path is drawn with straight lines
  // through the same points.
  const bool cubic = n >= 4 && (n - 1) % 3 == 0;
  switch (path_kind_) {
    case VW_PATH_POLYGON:
      s.kind = ShapeKind::kPolygon;
      break;
    case VW_PATH_CURVED:
      s.kind = cubic ? ShapeKind::kBezier : ShapeKind::kPolyline;
      break;
    case VW_PATH_KIND_4:
      s.kind = cubic ? ShapeKind::kClosedBezier : ShapeKind::kPolygon;
      break;
    default:
      s.kind = ShapeKind::kPolyline;
      break;
  }
  s.filled = s.kind == ShapeKind::kPolygon || s.kind == ShapeKind::kClosedBezier;
  s.points = std::move(path_points_);
  // The std::move only passes a reference along: AddShape and EmitShape do not take the points
  // out, and the sink gets a const reference. So s.points is still there to be taken back below.
  if (!s.points.empty()) AddShape(std::move(s));
  // The point buffer is kept for the next path.
  path_points_ = std::move(s.points);
  // The buffer comes back with the finished path's points in it; clearing keeps its capacity.
  path_points_.clear();
}

void SceneBuilder::ThreePoint(const ItemCall& d) {
  Shape s;
  s.kind = ShapeKind::kCircleArc;
  s.points = {Page(d.v[0], d.v[1]), Page(d.v[2], d.v[3]), Page(d.v[4], d.v[5])};
  AddShape(std::move(s));
}

void SceneBuilder::Arc(const ItemCall& d) {
  const ShapeKind kind = d.item == VW_ITEM_ARC         ? ShapeKind::kArc
                         : d.item == VW_ITEM_ARC_FLAG1 ? ShapeKind::kChord
                                                       : ShapeKind::kPie;
  Shape s = BoxShape(kind, d.v.data());
  // Both angles come in tenths: 900 becomes 90.0.
  s.start = d.v[4] / 10.0;
  s.end = d.v[5] / 10.0;
  if (kind == ShapeKind::kArc && style_.brush.style != VW_BRUSH_HOLLOW) {
    // An open arc with a brush fills its pie; the pen strokes only the arc.
    Shape pie = s;
    pie.kind = ShapeKind::kPie;
    pie.filled = true;
    pie.stroked = false;
    // The pie goes out before the arc, so that the pen's line lies over the fill. This one report
    // thus counts as two items.
    AddShape(std::move(pie));
  }
  s.filled = kind != ShapeKind::kArc;
  AddShape(std::move(s));
}

void SceneBuilder::TextPosition(const ItemCall& d) {
  text_position_ = {static_cast<double>(d.v[0]), static_cast<double>(d.v[1])};
  // The position's payload: x, y, flags, then the run's byte count.
  TextRecords* records = options_.text_records;
  // Find moves forward through the records, so each position has to be looked up once and in the
  // order reported. The pointer holds until the next lookup, which comes with the next position;
  // TextBegin and TextEnd use it before then.
  text_record_ =
      records == nullptr ? nullptr : records->Find(d.v[0], d.v[1], static_cast<uint32_t>(d.v[3]));
}

void SceneBuilder::TextBegin(const ItemCall&) {
  in_text_ = true;
  run_ = TextRun{};
  run_.position = Page(text_position_.x, text_position_.y);
  run_.height = std::abs(font_.height);
  run_.angle = font_.angle / 10.0;
  // The typeface, the cell's shape and the alignment are the records' word; a run without its
  // record is drawn as an unknown typeface, left-aligned on its baseline.
  const TextAttributes a = text_record_ ? text_record_->attributes : TextAttributes{};
  const NamedTypeface& face = TypefaceOf(a.typeface);
  run_.weight = face.weight;
  run_.family = face.family;
  if (a.cell_width != 0 && a.cell_height != 0) {
    // A cell of 30 by 60 gives 0.5; the cast keeps the division from being done in integers, which
    // would give 0. A cell with a side of 0 leaves the run's default ratio.
    run_.cell_ratio = std::abs(double(a.cell_width) / a.cell_height);
  }
  run_.align = a.horizontal < std::size(kAligns) ? kAligns[a.horizontal] : TextAlign::kLeft;
  run_.anchor = a.vertical < std::size(kAnchors) ? kAnchors[a.vertical] : TextAnchor::kBaseline;
  run_.transform = PageTransform();
  run_characters_ = 0;
  // Bold, italic and the other switches start afresh with each run. The colour carries over,
  // because text_colour_ keeps it between runs.
  attributes_ = TextSpan{};
  attributes_.size = run_.height;
  attributes_.colour = text_colour_;
  // Comes after the size is set, as the line records it. Span() relies on the run having at least
  // one line.
  StartTextLine();
}

void SceneBuilder::TextEnd(const ItemCall&) {
  if (!in_text_) return;
  in_text_ = false;
  // Needs the record and the finished lines, so it stands before the record is let go and the run
  // is sent.
  ReadAsUtf8();
  // Let go here, so that a run that begins without a position of its own does not take this one's
  // typeface and bytes.
  text_record_ = nullptr;
  EmitText(run_);
  run_ = TextRun{};
}

// The line keeps the size in force as it starts; a change of size further along shows only in the
// spans.
void SceneBuilder::StartTextLine() {
  run_.lines.push_back({attributes_.size, {}});
}

void SceneBuilder::ReadAsUtf8() {
  if (text_record_ == nullptr) return;
  // The lines are replaced only if this reading finds more characters than OnChar counted: 12
  // against 9 replaces them, 12 against 12 leaves them.
  std::optional<Utf8Text> utf8 = ReadMultibyteUtf8(text_record_->bytes);
  // Read as WordPerfect text, a character of several bytes is a function code that swallows
  // what follows it, or bytes passed over: the filter sent fewer characters than there are.
  if (!utf8 || utf8->characters <= run_characters_) return;
  ++utf8_runs_;
  // The text in the attributes the run began with.
  TextSpan look = run_.lines.front().spans.empty() ? attributes_ : run_.lines.front().spans.front();
  // The whole run gets this one look, so changes of weight or colour inside it are not carried
  // over to the new lines.
  look.size = run_.lines.front().size;
  look.lang.clear();
  run_.lines.clear();
  for (std::string& text : utf8->lines) {
    run_.lines.push_back({look.size, {}});
    // An empty line stays as a line without spans, so that those after it keep their places.
    if (text.empty()) continue;
    look.utf8 = std::move(text);
    run_.lines.back().spans.push_back(look);
  }
}

void SceneBuilder::FramePostScript(const std::vector<RecordBox>& boxes) {
  // Without a page header the sink has not been given a page, so nothing may be sent to it.
  if (!page_begun_) return;
  for (const RecordBox& b : boxes) {
    Shape s;
    s.kind = ShapeKind::kRectangle;
    s.points = {Page(b.x1, b.y1), Page(b.x2, b.y2)};
    // The pen and brush are set here and not taken from style_, which still holds whatever the
    // drawing used last.
    s.style.pen = kFramePen;
    s.style.brush.style = VW_BRUSH_HOLLOW;
    s.note = kPostScriptNote;
    // Goes straight to the sink and not through EmitShape, as a frame is no item of the drawing:
    // it is left out of the counts of items and of shapes outside the page.
    sink_.OnShape(s);
  }
}

void SceneBuilder::ApplyTransform(const VwTransform& t) {
  // Compared as a whole, not as a bit. A restore drops everything gathered so far, not just the
  // latest transform.
  if (t.flags == VW_XF_RESTORE) {
    transform_ = {};
    return;
  }
  // Starts as the identity, so a term without its flag changes nothing. A report with the rotate
  // flag is read as a rotation alone, and its scale, skew and translate flags are not looked at.
  Affine m;
  if (t.flags & VW_XF_ROTATE) {
    const double r = t.angle / 10.0 * std::numbers::pi / 180.0;
    // The last two terms of the matrix hold the centre still. For an angle of 900 about (10, 0),
    // cs is 0 and sn is 1, so they are 10 and -10, and the centre goes to (0 + 10, 10 - 10) = (10,
    // 0).
    const double cs = std::cos(r), sn = std::sin(r);
    // Counter-clockwise about the centre, with y growing upwards.
    m = {cs,
         sn,
         -sn,
         cs,
         t.centre_x - cs * t.centre_x + sn * t.centre_y,
         t.centre_y - sn * t.centre_x - cs * t.centre_y};
  } else {
    // x' = scale_x x + skew_1 y + translate_x, y' = skew_2 x + scale_y y + translate_y, each
    // term taken only when its flag is set.
    if (t.flags & VW_XF_SCALE_X) m.a = Ratio(t.scale_x);
    if (t.flags & VW_XF_SCALE_Y) m.d = Ratio(t.scale_y);
    if (t.flags & VW_XF_SKEW_1) m.c = Ratio(t.skew_1);
    if (t.flags & VW_XF_SKEW_2) m.b = Ratio(t.skew_2);
    if (t.flags & VW_XF_TRANSLATE_X) m.e = t.translate_x;
    if (t.flags & VW_XF_TRANSLATE_Y) m.f = t.translate_y;
  }
  // Transforms pile up until a restore or the start of a new stream.
  transform_ = transform_.Then(m);
}

void SceneBuilder::OnDrawAttr(uint32_t item, uint32_t size, const void* payload) {
  if (!Drawing()) return;
  // There is no return here: the frame report is still offered to figures_ and text_objects_
  // below.
  if (item == VW_ATTR_FRAME) SetFrame(wpgkit::CopyPayload<VwDrawingFrame>(payload, size));
  std::span<const uint8_t> bytes;
  if (payload != nullptr) bytes = {static_cast<const uint8_t*>(payload), size};
  if (figures_.OnAttr(item, bytes)) {
    // Text objects depend on this pen report too, so they are told even though figures_ has taken
    // it.
    if (item == VW_ATTR_PEN_DETAIL) text_objects_.OnPen();
    return;
  }
  if (text_objects_.OnAttr(item, bytes)) return;
  switch (item) {
    case VW_ATTR_FONT:
      font_ = wpgkit::CopyPayload<VwTextFont>(payload, size);
      break;
    case VW_ATTR_PEN:
      style_.pen = wpgkit::CopyPayload<VwPen>(payload, size);
      break;
    case VW_ATTR_BRUSH:
      style_.brush = wpgkit::CopyPayload<VwBrush>(payload, size);
      break;
    case VW_ATTR_COLOUR:
      SetTextColour(wpgkit::CopyPayload<uint32_t>(payload, size));
      break;
    case VW_ATTR_BACK_COLOUR:
      style_.back_colour = wpgkit::CopyPayload<uint32_t>(payload, size);
      break;
    case VW_ATTR_TRANSFORM:
      ApplyTransform(wpgkit::CopyPayload<VwTransform>(payload, size));
      break;
    default:
      break;
  }
}

void SceneBuilder::OnEmbedInfo(const void* payload) {
  if (!Drawing()) return;
  const auto info = wpgkit::CopyPayload<VwEmbedInfo>(payload, sizeof(VwEmbedInfo));
  // Only the latest announcement is kept, so it has to come before its own placement and after the
  // one before it.
  last_embed_ = wpgkit::EmbedRange{info.offset, info.length, wpgkit::EmbedFileId(info.file_id)};
}

// Uses the unit scales, so the page header has to come first. With scales of 1, a left extent of
// 100 and a top extent of 800, the point (150, 300) goes to (50, 500).
void SceneBuilder::SetFrame(const VwDrawingFrame& f) {
  // x grows from the extent's left edge, y downward from its top edge.
  frame_ = {units_scale_x_,
            0,
            0,
            -units_scale_y_,
            -f.extent_left * units_scale_x_,
            f.extent_top * units_scale_y_};
  figures_.SetFrame(frame_);
  text_objects_.SetUnits(units_scale_x_, units_scale_y_);
}

void SceneBuilder::PlaceImage(const VwEmbedPlace& place, ImageItem& image) const {
  double x = place.x, w = place.width;
  // A negative width runs to the left of x: x = 100 with a width of -30 becomes x = 70 and w = 30.
  if (w < 0) {
    x += w;
    w = -w;
  }
  // The placement gives the top edge as y; a negative height puts the top below it.
  double top = place.height < 0 ? double(place.y) - place.height : double(place.y);
  // By now y = 200 with a height of -50 has given a top of 250. Outside figures the image takes
  // the page transform in force; inside them it is placed by the frame and its scales, and the
  // caller fills in the transform.
  if (!figures_.active()) {
    image.top_left = Page(x, top);
    image.width = w;
    image.height = std::abs(double(place.height));
    image.transform = PageTransform();
    return;
  }
  image.top_left = frame_.Apply({x, top});
  image.width = w * units_scale_x_;
  image.height = std::abs(double(place.height)) * units_scale_y_;
}

void SceneBuilder::OnEmbedPlace(uint32_t, uint32_t offset, const void* payload) {
  if (!Drawing()) return;
  const auto place = wpgkit::CopyPayload<VwEmbedPlace>(payload, sizeof(VwEmbedPlace));
  ImageItem image;
  image.offset = offset;
  // The offset shows whether the last announcement belongs to this placement. If not, the length
  // stays at its default and nothing is decoded.
  const bool announced = last_embed_ && last_embed_->offset == offset;
  if (announced) image.length = last_embed_->length;
  PlaceImage(place, image);
  if (figures_.active()) image.transform = figures_.TakePlacement();
  // An embedded WPG 1 file is drawn in its placement, its items among this drawing's.
  const bool drawing = announced && last_embed_->file_id == VW_ID_WPG_FILE;
  // Only a range the drawing announced is decoded, as a stream of its own, here and now.
  Bitmap bitmap;
  // The decoder fills the bitmap and may also set image.orientation, so it runs before the image
  // is tested and sent.
  if (announced && !drawing && decode_) decode_(*last_embed_, image, bitmap, scene_.warnings);
  ++items_;
  if (!image.Placement().usable()) {
    ++collapsed_;
  } else if (!Seen(scene_, image)) {
    ++outside_;
  }
  if (drawing) {
    if (place_ && image.Placement().usable()) {
      // The embedded drawing's items reach the sink during this call, which puts them between the
      // items before and after the placement.
      place_(*last_embed_, image, sink_, scene_, scene_.warnings);
    }
    return;
  }
  // An image without usable pixels is counted for the warning and still handed to the sink.
  if (!bitmap.usable()) ++undecoded_;
  NoteSkipped(bitmap);
  sink_.OnImage(image, bitmap);
}

void SceneBuilder::OnTextColour(uint32_t, uint32_t colour) {
  if (text_objects_.Active()) {
    text_objects_.OnTextColour(colour);
    return;
  }
  SetTextColour(colour);
}

void SceneBuilder::SetTextColour(uint32_t colour) {
  text_colour_ = colour & VW_COLOUR_MASK;
  // text_colour_ serves the runs to come, attributes_ the rest of the run now open.
  attributes_.colour = text_colour_;
}

void SceneBuilder::OnPattern(uint32_t, uint32_t, uint32_t, const void* payload, uint32_t* handle) {
  // Handles count up from 1 and go back to the module through `handle`; a brush names its pattern
  // by the same number.
  const auto record = wpgkit::CopyPayload<VwPatternRecord>(payload, sizeof(VwPatternRecord));
  *handle = ++pattern_counter_;
  Pattern8 p;
  std::copy(std::begin(record.rows), std::end(record.rows), p.rows.begin());
  scene_.patterns[*handle] = p;
}

void SceneBuilder::OnGradient(uint32_t, const void* payload, uint32_t* place) {
  const auto gradient = wpgkit::CopyPayload<VwGradient>(payload, sizeof(VwGradient));
  scene_.gradients.push_back(gradient);
  // The handle is the gradient's place counted from 1, which is the size after the push;
  // OnDrawHeader takes 1 off again to index the list.
  if (place != nullptr) *place = static_cast<uint32_t>(scene_.gradients.size());
}

TextSpan& SceneBuilder::Span() {
  std::vector<TextSpan>& spans = run_.lines.back().spans;
  // Characters of one look share a span, and a change such as bold opens the next. The reference
  // returned holds only until another span or line is added.
  if (spans.empty() || !SameLook(spans.back(), attributes_)) {
    TextSpan s = attributes_;
    s.utf8.clear();
    spans.push_back(std::move(s));
  }
  return spans.back();
}

void SceneBuilder::OnChar(uint32_t code) {
  if (text_objects_.Active()) {
    text_objects_.OnChar(charset_, code);
    return;
  }
  if (!in_text_) return;
  // Counts characters as reported, before mapping, for ReadAsUtf8 to compare with its own count.
  ++run_characters_;
  // Set before Span() is called, so that a span opened for this character carries its language.
  attributes_.lang = LanguageOfCharset(charset_);
  charset_mapper_.Append(charset_, code, Span().utf8);
}

void SceneBuilder::OnSpecial(uint32_t code) {
  // The function code 0xC1 stands for a WordPerfect layout code inside the run; it reads as a
  // space.
  if (in_text_ && code == VW_SPECIAL_FUNCTION_C1) Span().utf8.push_back(' ');
}

void SceneBuilder::OnCharAttr(uint32_t kind, uint32_t a, uint32_t b, uint32_t) {
  if (text_objects_.Active()) {
    text_objects_.OnCharAttr(kind, a, b);
    return;
  }
  if (kind == VW_CHAR_ATTR_SIZE) {
    // The size is in the low 16 bits. It applies to the characters that follow, not to those
    // already in a span.
    attributes_.size = a & 0xFFFF;
    return;
  }
  if (kind != VW_CHAR_ATTR_SWITCH) return;
  const bool on = b != 0;
  switch (a) {
    case VW_CHAR_BOLD:
      attributes_.bold = on;
      break;
    case VW_CHAR_ITALIC:
      attributes_.italic = on;
      break;
    case VW_CHAR_UNDERLINE:
      attributes_.underline = on;
      break;
    case VW_CHAR_DOUBLE_UNDERLINE:
      attributes_.double_underline = on;
      break;
    case VW_CHAR_SUBSCRIPT:
      attributes_.subscript = on;
      break;
    case VW_CHAR_SUPERSCRIPT:
      attributes_.superscript = on;
      break;
    default:
      break;
  }
}

namespace {

// Repeats are dropped, so several embedded objects with the same trouble give one warning; the
// order of first appearance is kept.
void AddWarnings(const std::vector<std::string>& more, std::vector<std::string>& warnings) {
  for (const std::string& w : more) {
    if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(w);
  }
}

}  // namespace

SceneResult RunScene(const wpgkit::ModuleSet& modules, wpgkit::Source& source, uint16_t file_id,
                     Scene& scene, SceneSink& sink, const SceneOptions& options) {
  // Both lambdas refer to the arguments of this call. The builder they are moved into is local to
  // it, so they do not outlive them.
  EmbedDecoder decode = [&modules, &source, &options](const wpgkit::EmbedRange& range,
                                                      ImageItem& image, Bitmap& bitmap,
                                                      std::vector<std::string>& warnings) {
    const wpgkit::Module* module = modules.ForId(range.file_id);
    if (module == nullptr) return;
    Scene embedded;
    // The builder needs a sink, but only the bitmap is taken from this scene; anything collected
    // goes away with it.
    CollectingSink none(embedded);
    SceneOptions bitmap_options;
    bitmap_options.limits = options.limits;
    // No decoder or placer is passed on, so objects embedded in this one are not followed.
    SceneBuilder builder(embedded, none, bitmap_options);
    wpgkit::RunEmbedded(*module, source, range, builder);
    bitmap = std::move(embedded.own_bitmap);
    if (range.file_id == VW_ID_WPG_BITMAP) image.orientation = OrientationOf(source, image.offset);
    // Finish is not called on this builder: a bitmap over the limit is noted by the outer builder,
    // which would otherwise say it twice.
    AddWarnings(embedded.warnings, warnings);
  };
  // A drawing that another embeds holds no drawings of its own.
  DrawingPlacer place = [&modules, &source, &options](const wpgkit::EmbedRange& range,
                                                      const ImageItem& placement,
                                                      SceneSink& outer_sink, Scene& outer,
                                                      std::vector<std::string>& warnings) {
    if (options.embedded) return;
    wpgkit::RangeSource inner(source, range.offset, range.length);
    PlacedDrawingSink placed(outer_sink, outer, placement);
    Scene nested;
    SceneOptions nested_options;
    nested_options.limits = options.limits;
    nested_options.embedded = true;
    // The nested run has a scene of its own, so its page and counters do not disturb the outer
    // ones. Its items leave through `placed`, its character count and warnings through the lines
    // below.
    const SceneResult run = RunScene(modules, inner, range.file_id, nested, placed, nested_options);
    // An input that opens but brings no page header counts as unreadable too.
    if (!run.outcome.top.opened() || !nested.have_header) {
      AddWarnings({"an embedded WPG 1 drawing cannot be read and is not drawn"}, warnings);
    }
    outer.unmapped_characters += nested.unmapped_characters;
    AddWarnings(nested.warnings, warnings);
  };
  // Declared before the builder, whose options point to it, so that it is destroyed after it.
  TextRecords text_records(source, file_id);
  SceneOptions with_records = options;
  with_records.text_records = &text_records;
  SceneBuilder builder(scene, sink, with_records, std::move(decode), std::move(place));
  SceneResult result;
  result.outcome = wpgkit::RunInput(modules, source, file_id, builder);
  if (scene.drawing) {
    // The records are walked again once the module is done, so the frames come after all of the
    // drawing's items and lie on top.
    const RecordCensus census = TakeCensus(source, file_id);
    builder.FramePostScript(census.postscript_boxes);
    if (census.postscript > 0) {
      scene.warnings.push_back(Says(census.postscript, "an embedded PostScript object is not drawn",
                                    "embedded PostScript objects are not drawn"));
    }
  }
  builder.Finish();
  return result;
}

SceneResult BuildScene(const wpgkit::ModuleSet& modules, wpgkit::Source& source, uint16_t file_id,
                       Scene& scene, Limits limits) {
  // The sink stores the items in the same scene that the builder fills with the page, patterns and
  // gradients, so the caller gets everything in one object.
  CollectingSink collect(scene);
  SceneOptions options;
  options.limits = limits;
  return RunScene(modules, source, file_id, scene, collect, options);
}

}  // namespace wpgconv
