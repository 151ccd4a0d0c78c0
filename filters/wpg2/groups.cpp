// Groups and the records that open levels like them: groups, compound polygons, the drawing of
// a chart, envelopes (drawn undistorted), and the levels' ends.
#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"

namespace {

// Opens a group level: its matrix, the begin item, and for a group of local state the pen and
// brush it restores when it ends. A group without extensions ends at once. A record too short
// for its fields still holds the records that extend it, without the matrix and extent read
// past its end.
void BeginGroup(Wpg2Call& call, const Wpg2Object* o, VwGroup g) {
  Wpg2Proc* proc = call.proc;
  if (Wpg2Overran(call)) {
    o = nullptr;
    g = VwGroup{0, 0, 0, 0, call.record.type};
  }
  if (o != nullptr) Wpg2SendMatrix(proc, *o);
  Wpg2SendItemBlock(proc, VW_ITEM_GROUP_BEGIN, g);
  if (call.record.extensions == 0) {
    Wpg2SendItem(proc, VW_ITEM_GROUP_END, 0, nullptr);
    return;
  }
  call.level = Wpg2LevelKind::kGroup;
  call.group_items = 1;
  if (o != nullptr && (o->flags & kWpg2LocalState) != 0) {
    const uint32_t d = proc->resume.depth;
    proc->resume.saved_pen[d] = proc->resume.pen;
    proc->resume.saved_brush[d] = proc->resume.brush;
    proc->resume.local_levels = static_cast<uint16_t>(proc->resume.local_levels | (1u << d));
  }
}

}  // namespace

void Wpg2Group(Wpg2Call& call) {
  const Wpg2Object o = Wpg2ReadObject(call);
  BeginGroup(call, &o, Wpg2ReadExtent(call));
}

// Its chart style and data are passed over; the group it holds for rendering is drawn.
void Wpg2Chart(Wpg2Call& call) {
  const Wpg2Object o = Wpg2ReadObject(call);
  BeginGroup(call, &o, Wpg2ReadExtent(call));
}

// The objects an envelope holds are drawn without the envelope's distortion, which the host is
// told.
void Wpg2Envelope(Wpg2Call& call) {
  WpgReadWord(call.file, call.proc);  // the envelope definition's index
  Wpg2SendNotDrawn(call.proc, VW_DRAWN_UNDISTORTED, call.record.type, 0);
  BeginGroup(call, nullptr, Wpg2ReadExtent(call));
}

// One figure of all the sub-paths its extensions give, rendered by its own flags; the shapes'
// own fill, frame and winding flags and the attribute records among them are not used. A
// compound polygon inside another adds its sub-paths to the outer one's figure.
void Wpg2CompoundPolygon(Wpg2Call& call) {
  Wpg2Proc* proc = call.proc;
  const Wpg2Object o = Wpg2ReadObject(call);
  call.object = true;
  if (Wpg2ShapesAreSubpaths(proc)) {
    call.level = Wpg2LevelKind::kCompound;
    return;
  }
  if (!Wpg2Overran(call)) Wpg2SendMatrix(proc, o);
  uint32_t rendition = 0;
  if (o.flags & kWpg2Frame) rendition |= VW_RENDER_FRAME;
  if (o.flags & kWpg2Fill) rendition |= VW_RENDER_FILL;
  if (o.flags & kWpg2Winding) rendition |= VW_RENDER_WINDING;
  Wpg2SendItemBlock(proc, VW_ITEM_FIGURE_BEGIN, VwFigure{rendition, call.record.type});
  if (call.record.extensions == 0) {
    Wpg2SendItem(proc, VW_ITEM_FIGURE_END, 0, nullptr);
    return;
  }
  call.level = Wpg2LevelKind::kCompound;
  call.group_items = 1;
}

void Wpg2ColourTransfer(Wpg2Call& call) {
  Wpg2SendNotDrawn(call.proc, VW_NOT_DRAWN_TRANSFER, call.record.type, 0);
}

namespace {

// The item that ends what a level began.
uint32_t EndItemOf(Wpg2LevelKind kind) {
  switch (kind) {
    case Wpg2LevelKind::kCompound:
      return VW_ITEM_FIGURE_END;
    case Wpg2LevelKind::kText:
      return VW_ITEM_TEXT_OBJECT_END;
    case Wpg2LevelKind::kTextPath:
      return VW_ITEM_TEXT_PATH_END;
    default:
      return VW_ITEM_GROUP_END;
  }
}

}  // namespace

void Wpg2CloseLevel(Wpg2Proc* proc, const Wpg2Level& level, uint32_t depth) {
  if (level.group_items != 0) Wpg2SendItem(proc, EndItemOf(level.kind), 0, nullptr);
  if ((proc->resume.local_levels >> depth) & 1) {
    proc->resume.local_levels = static_cast<uint16_t>(proc->resume.local_levels & ~(1u << depth));
    proc->resume.pen = proc->resume.saved_pen[depth];
    proc->resume.brush = proc->resume.saved_brush[depth];
    Wpg2ReportPen(proc);
    Wpg2ReportBrush(proc);
  }
}
