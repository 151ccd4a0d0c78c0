/*
 * Turns the calls a module makes while it reads a drawing into totals, and keeps nothing of the
 * drawing's shapes. An item's code, record type or file id is looked up in a small constant table
 * that gives its kind, and the counter of that kind goes up. Attach has to run first, since it
 * binds the routines to the host, and BeginStream then resets the state that belongs to a single
 * stream. The totals, the open groups and the list of embedded ranges carry on from stream to
 * stream, so embedded streams add to the same contents as the input's own.
 */
#include "content_count.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "wpgkit/binder.h"
#include "wpgkit/payload.h"

namespace wpgconv {

namespace {

// NameOf indexes this table by the value of Kind, so the rows must stand in the order of the enum:
// kCurves is 4 and finds the fifth row, "curves".
constexpr KindName kKindNames[] = {
    {"lines", "line", "lines"},
    {"polylines", "polyline", "polylines"},
    {"polygons", "polygon", "polygons"},
    {"compound_polygons", "compound polygon", "compound polygons"},
    {"curves", "curve", "curves"},
    {"ellipses_and_arcs", "ellipse or arc", "ellipses and arcs"},
    {"rectangles", "rectangle", "rectangles"},
    {"text_runs", "text run", "text runs"},
    {"bitmaps", "bitmap", "bitmaps"},
    {"groups", "group", "groups"},
    {"embedded_wpg1", "embedded WPG 1 drawing", "embedded WPG 1 drawings"},
    {"embedded_wpg2", "embedded WPG 2 drawing", "embedded WPG 2 drawings"},
    {"other_embedded", "other embedded object", "other embedded objects"},
    {"postscript", "embedded PostScript object", "embedded PostScript objects"},
};
// The array takes its size from its rows, so a kind added without a name stops the build here.
// Only the number is compared; the order has to be kept by hand.
static_assert(std::size(kKindNames) == kKindCount, "every kind has its name");

// What is not drawn, by reason; the index is the reason.
constexpr KindName kNotDrawnNames[kNotDrawnReasons] = {
    {},
    {"text", "text record", "text records"},
    {"capsule_formats", "object capsule in a format that is not read",
     "object capsules in formats that are not read"},
    {"envelopes", "envelope drawn without its distortion",
     "envelopes drawn without their distortion"},
    {"textures", "texture drawn as its dominant colour",
     "textures drawn as their dominant colours"},
    {"too_deep", "record nested too deep", "records nested too deep"},
    {"bitmaps_without_data", "bitmap record without bitmap data",
     "bitmap records without bitmap data"},
    {"colour_transfers", "colour transfer not applied", "colour transfers not applied"},
    {"pen_patterns", "pen pattern drawn solid", "pen patterns drawn solid"},
};
// The table above has a fixed size, so a row left out would compile as null pointers, and a
// renumbered reason would take another's words. Pinning the values turns a renumbering into a
// build error.
static_assert(VW_NOT_DRAWN_TEXT == 1 && VW_NOT_DRAWN_FORMAT == 2 && VW_DRAWN_UNDISTORTED == 3 &&
                  VW_DRAWN_TEXTURE_COLOUR == 4 && VW_NOT_DRAWN_TOO_DEEP == 5 &&
                  VW_NOT_DRAWN_NO_BITMAP == 6 && VW_NOT_DRAWN_TRANSFER == 7 &&
                  VW_DRAWN_SOLID_PEN == 8,
              "the names stand at their reasons");

// The WPG 2 records a figure or a group comes from.
constexpr uint32_t kChartRecord = 31;
constexpr uint32_t kGroupRecord = 32;
constexpr uint32_t kCapsuleRecord = 33;

// The kind of a WPG 2 figure by its record. A polyline (record 21), as a record of no row, waits
// for its first sub-path, which says whether it is closed (a polygon).
struct FigureRow {
  uint32_t record_type;
  Kind kind;
};
// Record 21 has to stay out of this table: Wpg2Item takes the lack of a row as the sign to wait
// for the sub-path.
constexpr FigureRow kFigureRows[] = {
    {22, Kind::kCurves},          {23, Kind::kCurves},           {24, Kind::kRectangles},
    {25, Kind::kEllipsesAndArcs}, {26, Kind::kCompoundPolygons},
};

// The formats of an object capsule's images that hold PostScript: EPS and PostScript.
constexpr uint32_t kPostScriptFormats[] = {10, 25};

// The kind of a path, by the kind its header gives; any other draws as a polyline.
struct PathKindRow {
  int32_t path_kind;
  Kind kind;
};
constexpr PathKindRow kPathKinds[] = {
    {VW_PATH_POLYLINE, Kind::kPolylines},
    {VW_PATH_POLYGON, Kind::kPolygons},
    {VW_PATH_CURVED, Kind::kCurves},
    {VW_PATH_KIND_4, Kind::kCurves},
};
// Returns an optional only to fit KindOfPayload; it gives a kind for any header, as an unlisted
// one falls back to polylines.
std::optional<Kind> KindOfPath(std::span<const uint8_t> payload) {
  const auto header = wpgkit::CopyPayload<VwPathHeader>(payload);
  for (const PathKindRow& row : kPathKinds) {
    if (row.path_kind == header.kind) return row.kind;
  }
  return Kind::kPolylines;
}

// What an item of SO_DRAW_ITEM counts as: `kind`, or what `by_payload` reads from its payload
// when it is given. Items of no row count as nothing (ends, points, positions).
using KindOfPayload = std::optional<Kind> (*)(std::span<const uint8_t> payload);
struct ItemRow {
  uint32_t item;
  Kind kind;
  KindOfPayload by_payload = nullptr;
};
// Where by_payload is given, the row's own kind is not used: a path begin counts as what
// KindOfPath returns, whatever stands beside it.
constexpr ItemRow kItemRows[] = {
    {VW_ITEM_LINE, Kind::kLines},
    {VW_ITEM_PATH_BEGIN, Kind::kPolylines, &KindOfPath},
    {VW_ITEM_RECTANGLE, Kind::kRectangles},
    {VW_ITEM_ELLIPSE, Kind::kEllipsesAndArcs},
    {VW_ITEM_ARC, Kind::kEllipsesAndArcs},
    {VW_ITEM_ARC_FLAG1, Kind::kEllipsesAndArcs},
    {VW_ITEM_ARC_FLAG0, Kind::kEllipsesAndArcs},
    {VW_ITEM_THREE_POINT, Kind::kEllipsesAndArcs},
    {VW_ITEM_TEXT_BEGIN, Kind::kTextRuns},
};

// What an embedded range counts as, by the file id its block gives; any other id is another
// embedded object.
struct EmbedRow {
  uint32_t file_id;
  Kind kind;
};
// A range whose id has a row here is also handed on through Embeds; one without a row is counted
// and goes no further.
constexpr EmbedRow kEmbedRows[] = {
    {VW_ID_WPG_BITMAP, Kind::kBitmaps},
    {VW_ID_WPG2_BITMAP, Kind::kBitmaps},
    {VW_ID_WPG_FILE, Kind::kEmbeddedWpg1},
};

// Character sets by identifier; the WordPerfect sets of one character each, and the WordPerfect 6
// sets, follow their bases.
struct CharsetRow {
  uint32_t charset;
  const char* name;
};
constexpr CharsetRow kCharsets[] = {
    {VW_CHARSET_INITIAL, "ASCII"},
    {VW_CHARSET_DOUBLE_A, "double-byte set A (Shift JIS layout)"},
    {VW_CHARSET_DOUBLE_B, "double-byte set B (EUC layout)"},
    {VW_CHARSET_DOUBLE_C, "double-byte set C (Big5 layout)"},
    {VW_CHARSET_WP6_TEXT, "WordPerfect 6 text's own letters"},
};

// The linear search keeps the values in the order of their first use, which a set would lose.
template <class Row>
void AddOnce(std::vector<Row>& list, const Row& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// The kind must be a real one; kCount would index one past the end of the table.
const KindName& NameOf(Kind kind) {
  return kKindNames[static_cast<size_t>(kind)];
}

// Null stands for reason 0 and for any number past the last known reason. NotDrawn relies on this
// as its range check before it indexes the counters.
const KindName* NotDrawnName(uint32_t reason) {
  return reason > 0 && reason < kNotDrawnReasons ? &kNotDrawnNames[reason] : nullptr;
}

// Exact identifiers are tried before the two ranges, so a named row wins over a numbered name.
// Within a range the name is the distance from the base: VW_CHARSET_WORDPERFECT + 5 gives
// "WordPerfect set 5".
std::string CharsetName(uint32_t charset) {
  for (const CharsetRow& row : kCharsets) {
    if (row.charset == charset) return row.name;
  }
  if (charset >= VW_CHARSET_WORDPERFECT &&
      charset <= VW_CHARSET_WORDPERFECT + VW_CHARSET_WORDPERFECT_LAST) {
    return "WordPerfect set " + std::to_string(charset - VW_CHARSET_WORDPERFECT);
  }
  if (charset >= VW_CHARSET_WP6 && charset <= VW_CHARSET_WP6 + 0xFF) {
    return "WordPerfect 6 set " + std::to_string(charset - VW_CHARSET_WP6);
  }
  // The longest text is "0x" with eight digits and the closing zero, 11 bytes, so it fits.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", charset);
  return std::string("character set ") + hex;
}

void CountingHost::Attach(const wpgkit::Module& module, WpgProc* proc) {
  using wpgkit::Bind;
  const wpgkit::RoutineEntry routines[] = {
      Bind<SO_CHAR, &CountingHost::Char>(),
      Bind<SO_BREAK, &CountingHost::Break>(),
      Bind<SO_SECTION_KIND, &CountingHost::SectionKind>(),
      Bind<SO_BITMAP_HEADER, &CountingHost::BitmapHeader>(),
      Bind<SO_DRAW_HEADER, &CountingHost::DrawHeader>(),
      Bind<SO_DRAW_ITEM, &CountingHost::DrawItem>(),
      Bind<SO_DRAW_ATTR, &CountingHost::DrawAttr>(),
      Bind<SO_EMBED_INFO, &CountingHost::EmbedInfo>(),
      Bind<SO_CHAR_SET, &CountingHost::CharSet>(),
      Bind<SO_PATTERN, &CountingHost::Pattern>(),
  };
  // The host goes along as the user value, so that the bound methods act on this object.
  wpgkit::AttachRoutines(routines, this, module.set_so_rtn, module.set_user, proc);
}

// The flags of the last stream must not leak into the next: a text run left open would make the
// characters of an embedded stream count as the drawing's.
void CountingHost::BeginStream() {
  section_ended_ = false;
  in_text_ = false;
  charset_ = VW_CHARSET_INITIAL;
}

// The section end is the one break that matters here: it sets the flag SectionEnded reports and
// answers 1, while other breaks answer 0.
int32_t CountingHost::Break(uint32_t code, uint32_t) {
  if (code != VW_BREAK_SECTION_END) return 0;
  section_ended_ = true;
  return 1;
}

void CountingHost::SectionKind(uint32_t kind, uint32_t, uint32_t) {
  if (top_stream_) contents_.drawing = kind == VW_SECTION_DRAWING;
  // A bitmap stream is one bitmap; the input's own counts as what the drawing would embed.
  if (top_stream_ && kind == VW_SECTION_BITMAP) Count(Kind::kBitmaps);
  // Cleared only after both tests above, and not set again by BeginStream. Embedded bitmaps are
  // counted by EmbedInfo, so counting their streams here too would give each of them twice.
  top_stream_ = false;
}

void CountingHost::BitmapHeader(const void* header) {
  VwBitmapHeader h;
  std::memcpy(&h, header, sizeof h);
  // Added for the input's own stream and for embedded ones alike, which is why this list is filled
  // apart from the kBitmaps counter.
  contents_.bitmaps.push_back({h.width, h.height, h.bits_per_pixel});
}

// The page is the input's own; the header of a drawing it embeds is not.
void CountingHost::DrawHeader(const void* header) {
  if (contents_.header) return;
  VwVectorHeader h;
  std::memcpy(&h, header, sizeof h);
  contents_.header = h;
}

// Each item goes first to Wpg2Item, which follows the items that need state, and then to the
// table, where one item counts at most once.
void CountingHost::DrawItem(uint32_t item, uint32_t size, const void* payload) {
  if (item == VW_ITEM_TEXT_BEGIN) in_text_ = true;
  if (item == VW_ITEM_TEXT_END) in_text_ = false;
  // A null payload becomes an empty span whatever `size` says, so the readers below never form a
  // range on a null pointer.
  const std::span<const uint8_t> bytes = payload != nullptr
                                             ? std::span(static_cast<const uint8_t*>(payload), size)
                                             : std::span<const uint8_t>();
  Wpg2Item(item, bytes);
  const auto* row = std::find_if(std::begin(kItemRows), std::end(kItemRows),
                                 [item](const ItemRow& r) { return r.item == item; });
  if (row == std::end(kItemRows)) return;
  if (const std::optional<Kind> kind = row->by_payload ? row->by_payload(bytes) : row->kind) {
    Count(*kind);
  }
}

void CountingHost::Wpg2Item(uint32_t item, std::span<const uint8_t> payload) {
  switch (item) {
    case VW_ITEM_FIGURE_BEGIN: {
      const auto figure = wpgkit::CopyPayload<VwFigure>(payload);
      const auto* row =
          std::find_if(std::begin(kFigureRows), std::end(kFigureRows),
                       [&](const FigureRow& r) { return r.record_type == figure.record_type; });
      // A figure with a row is counted at once, and its sub-paths then add nothing. Without a row
      // it is held back: record 21 sets the flag, a first sub-path with the closed flag counts one
      // polygon, and further sub-paths find the flag cleared.
      polyline_begun_ = row == std::end(kFigureRows);
      if (!polyline_begun_) Count(row->kind);
      break;
    }
    case VW_ITEM_SUBPATH_BEGIN:
    case VW_ITEM_FIGURE_END:
      if (!polyline_begun_) break;
      polyline_begun_ = false;
      // A figure that ends without any sub-path comes here too and counts as a polyline, so it is
      // not lost from the totals.
      Count(item == VW_ITEM_SUBPATH_BEGIN &&
                    (wpgkit::CopyPayload<VwSubpath>(payload).flags & VW_SUBPATH_CLOSED) != 0
                ? Kind::kPolygons
                : Kind::kPolylines);
      break;
    case VW_ITEM_GROUP_BEGIN: {
      const uint32_t type = wpgkit::CopyPayload<VwGroup>(payload).record_type;
      // A chart is drawn as the group it holds; an envelope's group is said as not drawn.
      if (type == kGroupRecord || type == kChartRecord) Count(Kind::kGroups);
      // Groups that are not counted are pushed as well, because each group end pops one entry
      // whatever its type.
      groups_.push_back({type, false});
      break;
    }
    case VW_ITEM_GROUP_END:
      // An end with no group open is ignored; back() and pop_back() on an empty vector are
      // undefined.
      if (groups_.empty()) break;
      // A capsule is settled only at its end, when it is known whether EmbedInfo has marked it.
      // One with a WPG 1 file was counted there already and must not count again as WPG 2.
      if (groups_.back().record_type == kCapsuleRecord && !groups_.back().holds_wpg1) {
        Count(Kind::kEmbeddedWpg2);
      }
      groups_.pop_back();
      break;
    case VW_ITEM_NOT_DRAWN:
      NotDrawn(wpgkit::CopyPayload<VwNotDrawn>(payload));
      break;
    default:
      break;
  }
}

void CountingHost::NotDrawn(const VwNotDrawn& n) {
  if (NotDrawnName(n.reason) == nullptr) return;
  ++contents_.not_drawn[n.reason];
  // A text record is entered twice on purpose, among the things not drawn and among the text runs,
  // so the drawing's content still shows it.
  if (n.reason == VW_NOT_DRAWN_TEXT) Count(Kind::kTextRuns);
  if (n.reason == VW_NOT_DRAWN_FORMAT) {
    // For this reason the detail is the image's format: 10 or 25 counts as PostScript, any other
    // as another embedded object.
    const bool postscript = std::find(std::begin(kPostScriptFormats), std::end(kPostScriptFormats),
                                      n.detail) != std::end(kPostScriptFormats);
    Count(postscript ? Kind::kPostScript : Kind::kOtherEmbedded);
  }
}

void CountingHost::DrawAttr(uint32_t item, uint32_t size, const void* payload) {
  // The first frame is kept and later ones are passed over, as with the header in DrawHeader.
  if (item != VW_ATTR_FRAME || contents_.frame || payload == nullptr) return;
  contents_.frame = wpgkit::CopyPayload<VwDrawingFrame>(payload, size);
}

void CountingHost::EmbedInfo(const void* info) {
  VwEmbedInfo block;
  std::memcpy(&block, info, sizeof block);
  const auto* row = std::find_if(std::begin(kEmbedRows), std::end(kEmbedRows),
                                 [&](const EmbedRow& r) { return r.file_id == block.file_id; });
  if (row == std::end(kEmbedRows)) {
    Count(Kind::kOtherEmbedded);
    return;
  }
  Count(row->kind);
  if (row->kind == Kind::kEmbeddedWpg1) {
    // The search runs from the innermost group outwards, since ordinary groups may be open inside
    // the capsule. The mark keeps the group end from counting this capsule as WPG 2.
    const auto capsule = std::find_if(groups_.rbegin(), groups_.rend(), [](const OpenGroup& g) {
      return g.record_type == kCapsuleRecord;
    });
    if (capsule != groups_.rend()) capsule->holds_wpg1 = true;
  }
  embeds_.push_back({block.offset, block.length, wpgkit::EmbedFileId(block.file_id)});
}

// Characters outside a text run are dropped. The set is listed here rather than in CharSet, so one
// that is selected but never used for a character does not appear.
void CountingHost::Char(uint32_t) {
  if (!in_text_) return;
  ++contents_.characters;
  AddOnce(contents_.charsets, charset_);
}

void CountingHost::CharSet(uint32_t charset) {
  charset_ = charset;
}

// The module gets a distinct number for each pattern, from 1 upwards across all streams; nothing
// of the pattern itself is kept.
void CountingHost::Pattern(uint32_t, uint32_t, uint32_t, const void*, uint32_t* handle) {
  *handle = ++patterns_;
}

}  // namespace wpgconv
