#include "content_count.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "wpgkit/binder.h"

namespace wpgconv {

namespace {

constexpr KindName kKindNames[] = {
    {"lines", "line", "lines"},
    {"polylines", "polyline", "polylines"},
    {"polygons", "polygon", "polygons"},
    {"curves", "curve", "curves"},
    {"ellipses_and_arcs", "ellipse or arc", "ellipses and arcs"},
    {"rectangles", "rectangle", "rectangles"},
    {"text_runs", "text run", "text runs"},
    {"bitmaps", "bitmap", "bitmaps"},
    {"other_embedded", "other embedded object", "other embedded objects"},
};
static_assert(std::size(kKindNames) == kKindCount, "every kind has its name");

template <class T>
T PayloadOf(std::span<const uint8_t> payload) {
  T value{};
  std::memcpy(&value, payload.data(), std::min(payload.size(), sizeof value));
  return value;
}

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
std::optional<Kind> KindOfPath(std::span<const uint8_t> payload) {
  const auto header = PayloadOf<VwPathHeader>(payload);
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
constexpr EmbedRow kEmbedRows[] = {
    {VW_ID_WPG_BITMAP, Kind::kBitmaps},
};

// Character sets by identifier; the WordPerfect sets of one character each follow their base.
struct CharsetRow {
  uint32_t charset;
  const char* name;
};
constexpr CharsetRow kCharsets[] = {
    {VW_CHARSET_INITIAL, "ASCII"},
    {VW_CHARSET_DOUBLE_A, "double-byte set A (Shift JIS layout)"},
    {VW_CHARSET_DOUBLE_B, "double-byte set B (EUC layout)"},
    {VW_CHARSET_DOUBLE_C, "double-byte set C (Big5 layout)"},
};

template <class Row>
void AddOnce(std::vector<Row>& list, const Row& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

const KindName& NameOf(Kind kind) {
  return kKindNames[static_cast<size_t>(kind)];
}

std::string CharsetName(uint32_t charset) {
  for (const CharsetRow& row : kCharsets) {
    if (row.charset == charset) return row.name;
  }
  if (charset >= VW_CHARSET_WORDPERFECT &&
      charset <= VW_CHARSET_WORDPERFECT + VW_CHARSET_WORDPERFECT_LAST) {
    return "WordPerfect set " + std::to_string(charset - VW_CHARSET_WORDPERFECT);
  }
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
      Bind<SO_EMBED_INFO, &CountingHost::EmbedInfo>(),
      Bind<SO_CHAR_SET, &CountingHost::CharSet>(),
      Bind<SO_PATTERN, &CountingHost::Pattern>(),
  };
  wpgkit::AttachRoutines(routines, this, module.set_so_rtn, module.set_user, proc);
}

void CountingHost::BeginStream() {
  section_ended_ = false;
  in_text_ = false;
  charset_ = VW_CHARSET_INITIAL;
}

int32_t CountingHost::Break(uint32_t code, uint32_t) {
  if (code != VW_BREAK_SECTION_END) return 0;
  section_ended_ = true;
  return 1;
}

void CountingHost::SectionKind(uint32_t kind, uint32_t, uint32_t) {
  if (top_stream_) contents_.drawing = kind == VW_SECTION_DRAWING;
  // A bitmap stream is one bitmap; the input's own counts as what the drawing would embed.
  if (top_stream_ && kind == VW_SECTION_BITMAP) Count(Kind::kBitmaps);
  top_stream_ = false;
}

void CountingHost::BitmapHeader(const void* header) {
  VwBitmapHeader h;
  std::memcpy(&h, header, sizeof h);
  contents_.bitmaps.push_back({h.width, h.height, h.bits_per_pixel});
}

void CountingHost::DrawHeader(const void* header) {
  VwVectorHeader h;
  std::memcpy(&h, header, sizeof h);
  contents_.header = h;
}

void CountingHost::DrawItem(uint32_t item, uint32_t size, const void* payload) {
  if (item == VW_ITEM_TEXT_BEGIN) in_text_ = true;
  if (item == VW_ITEM_TEXT_END) in_text_ = false;
  const auto* row = std::find_if(std::begin(kItemRows), std::end(kItemRows),
                                 [item](const ItemRow& r) { return r.item == item; });
  if (row == std::end(kItemRows)) return;
  const std::span<const uint8_t> bytes = payload != nullptr
                                             ? std::span(static_cast<const uint8_t*>(payload), size)
                                             : std::span<const uint8_t>();
  if (const std::optional<Kind> kind = row->by_payload ? row->by_payload(bytes) : row->kind) {
    Count(*kind);
  }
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
  if (row->kind == Kind::kBitmaps) embeds_.push_back({block.offset, block.length});
}

void CountingHost::Char(uint32_t) {
  if (!in_text_) return;
  ++contents_.characters;
  AddOnce(contents_.charsets, charset_);
}

void CountingHost::CharSet(uint32_t charset) {
  charset_ = charset;
}

void CountingHost::Pattern(uint32_t, uint32_t, uint32_t, const void*, uint32_t* handle) {
  *handle = ++patterns_;
}

}  // namespace wpgconv
