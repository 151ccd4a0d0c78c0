// The counting host of `wpgconv info`: SO routines that count what a module reports of a
// drawing, by kind, and keep what it says of its page, its bitmaps and its text, without
// drawing anything. What each item counts as is a row of a table (WPG 1 items and paths by
// kind, WPG 2 figures by their record, embedded ranges by file id, what is not drawn by reason);
// the few WPG 2 items whose kind waits on what follows them (a polyline on its first sub-path,
// an object capsule on whether a WPG 1 file comes in it) are followed as they come.
#ifndef WPGCONV_CONTENT_COUNT_H
#define WPGCONV_CONTENT_COUNT_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vs/vs_payloads.h"
#include "vs/vs_so.h"
#include "wpgkit/driver.h"

namespace wpgconv {

// What a drawing holds, by kind; kCount is the number of kinds.
enum class Kind : uint8_t {
  kLines,
  kPolylines,
  kPolygons,
  kCompoundPolygons,  // WPG 2: one figure of several outlines
  kCurves,
  kEllipsesAndArcs,
  kRectangles,
  kTextRuns,  // WPG 2: text records, which are not drawn
  kBitmaps,
  kGroups,
  kEmbeddedWpg1,   // WPG 1 files an object capsule holds
  kEmbeddedWpg2,   // WPG 2 images an object capsule holds, drawn in place
  kOtherEmbedded,  // embedded objects that are neither bitmaps, drawings nor PostScript
  kPostScript,
  kCount
};
inline constexpr size_t kKindCount = static_cast<size_t>(Kind::kCount);

// A kind's name in JSON, and in words for one and for many.
struct KindName {
  const char* key;
  const char* one;
  const char* many;
};
const KindName& NameOf(Kind kind);

// What a WPG 2 drawing holds that is not drawn, or is drawn simplified, by the reason the
// module gives (VwNotDrawnReason), each with its JSON key and its words for one and many.
inline constexpr size_t kNotDrawnReasons = VW_DRAWN_SOLID_PEN + 1;
const KindName* NotDrawnName(uint32_t reason);

struct BitmapSize {
  uint32_t width = 0, height = 0, depth = 0;  // depth in bits per pixel
};

// What the module reported of an input and the bitmaps it embeds.
struct Contents {
  bool drawing = false;  // the input's own stream is a drawing section (else a bitmap)
  std::optional<VwVectorHeader> header;  // the drawing header
  std::optional<VwDrawingFrame> frame;   // WPG 2: the units and extent of Start WPG
  std::array<uint64_t, kKindCount> counts{};
  std::array<uint64_t, kNotDrawnReasons> not_drawn{};  // by reason
  uint64_t characters = 0;                             // of the text runs
  // Each bitmap's size as its stream gives it: the input's own, or those the drawing embeds,
  // in order.
  std::vector<BitmapSize> bitmaps;
  std::vector<uint32_t> charsets;  // the character sets characters came in, in first use
  uint64_t count(Kind kind) const { return counts[static_cast<size_t>(kind)]; }
};

// The display name of a character set identifier of SO_CHAR_SET.
std::string CharsetName(uint32_t charset);

class CountingHost : public wpgkit::Routines {
 public:
  void Attach(const wpgkit::Module& module, WpgProc* proc) override;
  void BeginStream() override;
  bool SectionEnded() const override { return section_ended_; }
  // A drawing ends at its end report, as a conversion's does.
  bool StopsAtSectionEnd() const override { return true; }
  std::vector<wpgkit::EmbedRange> Embeds() const override { return embeds_; }

  const Contents& contents() const { return contents_; }

  int32_t Break(uint32_t code, uint32_t zero);
  void SectionKind(uint32_t kind, uint32_t, uint32_t);
  void BitmapHeader(const void* header);
  void DrawHeader(const void* header);
  void DrawItem(uint32_t item, uint32_t size, const void* payload);
  void DrawAttr(uint32_t item, uint32_t size, const void* payload);
  void EmbedInfo(const void* info);
  void Char(uint32_t code);
  void CharSet(uint32_t charset);
  void Pattern(uint32_t, uint32_t, uint32_t, const void*, uint32_t* handle);

 private:
  void Count(Kind kind) { ++contents_.counts[static_cast<size_t>(kind)]; }
  // The WPG 2 items: figures, groups and what is not drawn.
  void Wpg2Item(uint32_t item, std::span<const uint8_t> payload);
  void NotDrawn(const VwNotDrawn& n);

  Contents contents_;
  bool top_stream_ = true;  // the input's own stream, before any embedded one
  bool section_ended_ = false;
  bool in_text_ = false;
  uint32_t charset_ = VW_CHARSET_INITIAL;
  uint32_t patterns_ = 0;
  std::vector<wpgkit::EmbedRange> embeds_;
  // WPG 2: a polyline figure begun, whose first sub-path says whether it is closed.
  bool polyline_begun_ = false;
  // The record types of the groups open, innermost last; an object capsule's is marked when a
  // WPG 1 file in it has come.
  struct OpenGroup {
    uint32_t record_type;
    bool holds_wpg1;
  };
  std::vector<OpenGroup> groups_;
};

}  // namespace wpgconv

#endif
