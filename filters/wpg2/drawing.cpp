// The drawing record loop behind VwStreamRead for ids 1508 and 5002: frames each record, hands
// it to its handler by type, puts the reader where the record ends, keeps the levels of logical
// records (a record and its extensions) open and closes them as their last record ends, and
// asks the host after each object whether to go on. Nothing is recursed: the levels are a
// stack in the resume data, at most VW_WPG2_MAX_DEPTH deep.
#include <array>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"
#include "stream.h"

namespace {

// Records without drawing effect, and those whose content a rendering needs nothing of: form,
// ruler, grid, layer, object link, comment, palettes outside bitmaps, chart style and data,
// guides, poster settings, image state, envelope definitions, texture alignment; and records of
// unknown types. What extends them is passed over with them.
void PassOver(Wpg2Call& call) {
  call.level = Wpg2LevelKind::kSkip;
}

constexpr std::array<Wpg2Handler, 256> BuildDispatch() {
  using namespace wpg2_record;
  std::array<Wpg2Handler, 256> t{};
  for (Wpg2Handler& h : t) h = PassOver;
  t[kPenStyleDefinition] = Wpg2PenStyleDefinition;
  t[kPatternDefinition] = Wpg2PatternDefinition;
  t[kColourTransfer] = Wpg2ColourTransfer;
  t[kBitmapData] = Wpg2PatternBitmap;
  t[kTextData] = Wpg2TextData;
  t[kObjectImage] = Wpg2ObjectImage;
  t[kPolyline] = Wpg2Polyline;
  t[kPolyspline] = Wpg2Polyspline;
  t[kPolycurve] = Wpg2Polycurve;
  t[kRectangle] = Wpg2Rectangle;
  t[kArc] = Wpg2Arc;
  t[kCompoundPolygon] = Wpg2CompoundPolygon;
  t[kBitmap] = Wpg2BitmapRecord;
  t[kTextLine] = Wpg2TextLine;
  t[kTextBlock] = Wpg2TextBlock;
  t[kTextPath] = Wpg2TextPath;
  t[kChart] = Wpg2Chart;
  t[kGroup] = Wpg2Group;
  t[kObjectCapsule] = Wpg2ObjectCapsule;
  t[kFontSettings] = Wpg2FontSettings;
  for (uint8_t type : {kPenForeColour, kDpPenForeColour, kPenBackColour, kDpPenBackColour}) {
    t[type] = Wpg2PenColour;
  }
  t[kPenStyle] = Wpg2PenStyle;
  t[kPenPattern] = Wpg2PenPattern;
  t[kPenSize] = Wpg2PenSize;
  t[kDpPenSize] = Wpg2PenSize;
  t[kLineCap] = Wpg2LineCap;
  t[kLineJoin] = Wpg2LineJoin;
  t[kBrushGradient] = Wpg2BrushGradient;
  t[kDpBrushGradient] = Wpg2BrushGradient;
  t[kBrushForeColour] = Wpg2BrushForeColour;
  t[kDpBrushForeColour] = Wpg2BrushForeColour;
  t[kBrushBackColour] = Wpg2BrushBackColour;
  t[kDpBrushBackColour] = Wpg2BrushBackColour;
  t[kBrushPattern] = Wpg2BrushPattern;
  t[kEnvelope] = Wpg2Envelope;
  t[kTextureDefinition] = Wpg2TextureDefinition;
  t[kBrushTexture] = Wpg2BrushTexture;
  t[kPenTexture] = Wpg2PenTexture;
  return t;
}
constexpr std::array<Wpg2Handler, 256> kDispatch = BuildDispatch();

Wpg2Level& Top(Wpg2Proc* proc) {
  return proc->resume.levels[proc->resume.depth - 1];
}

// A logical record has ended at the current level: the level counts it, and every level whose
// last record it was ends in turn, each counting as one record of the level around it.
void CompleteRecord(Wpg2Proc* proc) {
  while (proc->resume.depth > 0) {
    Wpg2Level& top = Top(proc);
    if (top.kind == Wpg2LevelKind::kInline) return;  // it ends where its bytes end
    if (top.remaining > 0) --top.remaining;
    if (top.remaining > 0) return;
    const Wpg2Level ended = top;
    --proc->resume.depth;
    Wpg2CloseLevel(proc, ended, proc->resume.depth);
  }
}

// The outermost inline level whose bytes have all been read: its index plus one, or 0 for none.
uint32_t EndedInlineLevel(const Wpg2Proc* proc) {
  const auto& r = proc->resume;
  for (uint32_t d = 0; d < r.depth; ++d) {
    const Wpg2Level& level = r.levels[d];
    if (level.kind != Wpg2LevelKind::kInline) continue;
    if (WpgPosition(proc) >= level.end || WpgPastEnd(proc)) return d + 1;
  }
  return 0;
}

// An inline level whose bytes have all been read ends, and its object image with it; levels
// opened inside it that still wait for records end with it, since its records cannot go on
// past the image.
void EndInlineLevels(WpgFile* file, Wpg2Proc* proc) {
  for (uint32_t ended = EndedInlineLevel(proc); ended != 0; ended = EndedInlineLevel(proc)) {
    while (proc->resume.depth > ended) {
      const Wpg2Level inner = Top(proc);
      --proc->resume.depth;
      Wpg2CloseLevel(proc, inner, proc->resume.depth);
    }
    const Wpg2Level level = Top(proc);
    --proc->resume.depth;
    if (WpgPosition(proc) != level.end) WpgSeek(file, level.end, kWpgSeekAbsolute, proc);
    Wpg2CloseLevel(proc, level, proc->resume.depth);
    CompleteRecord(proc);
  }
}

// Every open level ends, innermost first, so that every group and figure begun ends.
void CloseAllLevels(Wpg2Proc* proc) {
  while (proc->resume.depth > 0) {
    const Wpg2Level level = Top(proc);
    --proc->resume.depth;
    Wpg2CloseLevel(proc, level, proc->resume.depth);
  }
}

void OpenLevel(Wpg2Proc* proc, const Wpg2Call& call) {
  Wpg2Level& level = proc->resume.levels[proc->resume.depth++];
  level.remaining = call.record.extensions;
  level.end = call.level_end;
  level.kind = call.level;
  level.group_items = call.group_items;
  level.detail = call.detail;
}

bool InSkipLevel(const Wpg2Proc* proc) {
  const auto& r = proc->resume;
  for (uint32_t d = 0; d < r.depth; ++d) {
    if (r.levels[d].kind == Wpg2LevelKind::kSkip) return true;
  }
  return false;
}

// Records of the page class describe the page (read by the section), not the objects; the
// drawing's default font is read whatever its class.
bool ForThePage(const Wpg2Header& h) {
  return h.record_class == wpg2_record::kPageClass && h.type != wpg2_record::kFontSettings;
}

bool IsShape(uint8_t type) {
  return type >= wpg2_record::kPolyline && type <= wpg2_record::kCompoundPolygon;
}
bool IsPenOrBrush(uint8_t type) {
  return type >= wpg2_record::kPenForeColour && type <= wpg2_record::kBrushPattern;
}

bool InTextPath(const Wpg2Proc* proc) {
  const auto& r = proc->resume;
  return r.depth > 0 && r.levels[r.depth - 1].kind == Wpg2LevelKind::kTextPath;
}

// What some levels hold beyond their own records is passed over. Inside a compound polygon
// only shapes count: its attribute records serve editors that take the polygon apart, and the
// polygon is drawn with the attributes in force before it. A text path holds its path's shapes
// with their pen and brush, and its text's container; a text object its runs.
bool IgnoredInside(const Wpg2Proc* proc, uint8_t type) {
  const auto& r = proc->resume;
  if (r.depth == 0) return false;
  switch (r.levels[r.depth - 1].kind) {
    case Wpg2LevelKind::kCompound:
      return !IsShape(type);
    case Wpg2LevelKind::kTextPath:
      return !IsShape(type) && !IsPenOrBrush(type) && type != wpg2_record::kTextLine &&
             type != wpg2_record::kTextBlock;
    case Wpg2LevelKind::kText:
      return type != wpg2_record::kTextData;
    default:
      return false;
  }
}

}  // namespace

WpgReadEnd Wpg2ReadDrawing(WpgFile* file, Wpg2Proc* proc) {
  if (proc->resume.ended != 0) {
    Wpg2SendBreak(proc, VW_BREAK_SECTION_END);
    return WpgReadEnd::kSectionEnded;
  }
  int32_t stop = 0;
  while (stop == 0) {
    EndInlineLevels(file, proc);
    const Wpg2Header h = Wpg2ReadHeader(file, proc);
    if (WpgPastEnd(proc)) {
      // The input ended before an End WPG record: the levels still open end with it.
      CloseAllLevels(proc);
      proc->resume.ended = 1;
      Wpg2SendBreak(proc, VW_BREAK_SECTION_END);
      return WpgReadEnd::kSectionEnded;
    }
    proc->resume.record_length = h.length;
    if (h.type == wpg2_record::kEnd && proc->resume.depth == 0) {
      proc->resume.ended = 1;
      Wpg2SendBreak(proc, VW_BREAK_SECTION_END);
      return WpgReadEnd::kSectionEnded;
    }
    Wpg2Call call{file, proc, h};
    const bool passed_over = InSkipLevel(proc) || ForThePage(h) || IgnoredInside(proc, h.type);
    const bool too_deep = h.extensions > 0 && proc->resume.depth >= kWpg2MaxDepth;
    if (too_deep) {
      // What would have been passed over anyway goes without a word.
      if (!passed_over) Wpg2SendNotDrawn(proc, VW_NOT_DRAWN_TOO_DEEP, h.type, kWpg2MaxDepth);
    } else if (!passed_over) {
      if (IsPenOrBrush(h.type) && InTextPath(proc)) Wpg2RestoreRenditionAtEnd(proc);
      kDispatch[h.type](call);
    } else if (h.extensions > 0) {
      call.level = Wpg2LevelKind::kSkip;
    }
    // The next record starts where this one ends, whatever the handler read; an object image
    // read in place stays inside its body.
    const int64_t end = int64_t{h.body_start} + h.length;
    const bool inline_level = call.level == Wpg2LevelKind::kInline;
    if (!inline_level && !call.extensions_done && WpgPosition(proc) != end) {
      WpgSeek(file, end, kWpgSeekAbsolute, proc);
    }
    if (too_deep) {
      WpgSeek(file, end, kWpgSeekAbsolute, proc);
      Wpg2SkipRecords(file, proc, h.extensions);
      CompleteRecord(proc);
    } else if (inline_level || (h.extensions > 0 && !call.extensions_done)) {
      OpenLevel(proc, call);
    } else {
      CompleteRecord(proc);
    }
    if (call.object) stop = Wpg2SendBreak(proc, VW_BREAK_OBJECT);
  }
  return WpgReadEnd::kPaused;
}
