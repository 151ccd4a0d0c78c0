// Text objects: Text Line (a line at a reference point), Text Block (text flowing through a box)
// and Text Path (a path that a text line or block follows), and Font Settings, the drawing's
// default typeface and size. A text object opens a level whose Text Data records are its runs
// (text_data.cpp); a text path opens one whose shapes are its path, followed by its text's
// container. A text record too short for its fields is not drawn, and what extends it is passed
// over with it.
#include <array>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"

namespace {

static_assert(uint32_t{wpg2_record::kTextLine} == VW_TEXT_OBJECT_LINE &&
                  uint32_t{wpg2_record::kTextBlock} == VW_TEXT_OBJECT_BLOCK,
              "a text object's kind is the type of its record");

// A text line's horizontal alignment as the file numbers it.
constexpr std::array<uint32_t, 3> kLineAlignment = {VW_JUSTIFY_LEFT, VW_JUSTIFY_CENTRE,
                                                    VW_JUSTIFY_RIGHT};
// A text path's horizontal justification as its flags number it.
constexpr std::array<uint32_t, 4> kPathJustification = {VW_JUSTIFY_LEFT, VW_JUSTIFY_CENTRE,
                                                        VW_JUSTIFY_RIGHT, VW_JUSTIFY_FULL};

// Text line flags.
constexpr uint16_t kLineMirrorAlong = 0x4000;
constexpr uint16_t kLineMirrorOver = 0x8000;
// Text path flags.
constexpr uint16_t kPathVerticalBits = 0x0007;
constexpr uint16_t kPathJustificationShift = 3;
constexpr uint16_t kPathJustificationBits = 0x0003;
constexpr uint16_t kPathMirrorAlong = 0x0100;
constexpr uint16_t kPathMirrorOver = 0x0200;
constexpr uint16_t kPathWrap = 0x4000;
constexpr uint16_t kPathDisplay = 0x8000;

// An alignment the file does not define is taken as the default: left, on the baseline.
uint32_t LineAlignment(uint8_t v) {
  return v < kLineAlignment.size() ? kLineAlignment[v] : uint32_t{VW_JUSTIFY_LEFT};
}
uint32_t Vertical(uint32_t v) {
  return v <= VW_TEXT_BOTTOM ? v : uint32_t{VW_TEXT_BASELINE};
}

Wpg2LevelKind TopKind(const Wpg2Proc* proc) {
  const auto& r = proc->resume;
  return r.depth > 0 ? r.levels[r.depth - 1].kind : Wpg2LevelKind::kPlain;
}

// Keeps the pen and brush for the level about to open at the current depth.
void SaveRendition(Wpg2Proc* proc) {
  const uint32_t d = proc->resume.depth;
  proc->resume.saved_pen[d] = proc->resume.pen;
  proc->resume.saved_brush[d] = proc->resume.brush;
}

// Starts a text object: its matrix and begin item, and the level of its runs; one without
// extensions ends at once.
void BeginText(Wpg2Call& call, const Wpg2Object& o, VwTextObject text) {
  Wpg2Proc* proc = call.proc;
  if (Wpg2Overran(call)) {
    call.level = Wpg2LevelKind::kSkip;
    return;
  }
  if (TopKind(proc) == Wpg2LevelKind::kTextPath) text.flags |= VW_TEXT_IN_PATH;
  Wpg2SendMatrix(proc, o);
  Wpg2SendItemBlock(proc, VW_ITEM_TEXT_OBJECT_BEGIN, text);
  if (call.record.extensions == 0) {
    Wpg2SendItem(proc, VW_ITEM_TEXT_OBJECT_END, 0, nullptr);
    call.object = true;
    return;
  }
  call.level = Wpg2LevelKind::kText;
  call.group_items = 1;
  SaveRendition(proc);
}

}  // namespace

bool Wpg2InText(const Wpg2Proc* proc) {
  return TopKind(proc) == Wpg2LevelKind::kText;
}

bool Wpg2ShapesAreSubpaths(const Wpg2Proc* proc) {
  const Wpg2LevelKind kind = TopKind(proc);
  return kind == Wpg2LevelKind::kCompound || kind == Wpg2LevelKind::kTextPath;
}

void Wpg2RestoreRenditionAtEnd(Wpg2Proc* proc) {
  auto& r = proc->resume;
  r.local_levels = static_cast<uint16_t>(r.local_levels | (1u << (r.depth - 1u)));
}

void Wpg2SendTextSize(Wpg2Proc* proc, int32_t width, int32_t height) {
  if (width == 0 && height == 0) return;
  Wpg2SendAttrBlock(proc, VW_ATTR_TEXT_SIZE,
                    VwTextSize{width != 0 ? width : height, height != 0 ? height : width});
}

void Wpg2TextLine(Wpg2Call& call) {
  WpgFile* file = call.file;
  Wpg2Proc* proc = call.proc;
  const Wpg2Object o = Wpg2ReadObject(call);
  const uint16_t flags = WpgReadWord(file, proc);
  VwTextObject t{};
  t.record_type = call.record.type;
  if (flags & kLineMirrorAlong) t.flags |= VW_TEXT_MIRROR_ALONG;
  if (flags & kLineMirrorOver) t.flags |= VW_TEXT_MIRROR_OVER;
  t.x = Wpg2ReadPosition(call);
  t.y = Wpg2ReadPosition(call);
  t.horizontal = LineAlignment(WpgReadByte(file, proc));
  t.vertical = Vertical(WpgReadByte(file, proc));
  t.baseline_angle = Wpg2ReadFixed(call);
  BeginText(call, o, t);
}

void Wpg2TextBlock(Wpg2Call& call) {
  const Wpg2Object o = Wpg2ReadObject(call);
  const VwGroup box = Wpg2ReadExtent(call);
  VwTextObject t{};
  t.record_type = call.record.type;
  t.left = box.left;
  t.bottom = box.bottom;
  t.right = box.right;
  t.top = box.top;
  t.vertical = VW_TEXT_TOP;
  BeginText(call, o, t);
}

// The path's attribute records change the pen for the path alone: the pen and brush in force
// before it come back when it ends (the drawing loop marks the level when one comes).
void Wpg2TextPath(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  const Wpg2Object o = Wpg2ReadObject(call);
  const uint16_t flags = WpgReadWord(call.file, proc);
  VwTextPath p{};
  p.position = WpgReadWord(call.file, proc);
  if (Wpg2Overran(call)) {
    call.level = Wpg2LevelKind::kSkip;
    return;
  }
  if (flags & kPathMirrorAlong) p.flags |= VW_TEXT_PATH_MIRROR_ALONG;
  if (flags & kPathMirrorOver) p.flags |= VW_TEXT_PATH_MIRROR_OVER;
  if (flags & kPathWrap) p.flags |= VW_TEXT_PATH_WRAP;
  if (flags & kPathDisplay) p.flags |= VW_TEXT_PATH_DISPLAY;
  p.vertical = Vertical(flags & kPathVerticalBits);
  p.justification = kPathJustification[(flags >> kPathJustificationShift) & kPathJustificationBits];
  Wpg2SendMatrix(proc, o);
  Wpg2SendItemBlock(proc, VW_ITEM_TEXT_PATH_BEGIN, p);
  call.object = true;
  if (call.record.extensions == 0) {
    Wpg2SendItem(proc, VW_ITEM_TEXT_PATH_END, 0, nullptr);
    return;
  }
  call.level = Wpg2LevelKind::kTextPath;
  call.group_items = 1;
  SaveRendition(proc);
}

void Wpg2FontSettings(Wpg2Call& call) {
  Wpg2Span in{call.file, call.proc, call.record.body_start + call.record.length};
  const int32_t width = in.Word();
  const int32_t height = in.Word();
  Wpg2SendAttrBlock(call.proc, VW_ATTR_TYPEFACE, Wpg2ReadTypeface(in));
  Wpg2SendTextSize(call.proc, width, height);
}
