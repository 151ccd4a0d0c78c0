// Benchmark inputs written with the WPG builder: the records of a typical drawing in a weighted
// mix, one record kind at a time, character streams of several kinds, and run-length encoded
// images of realistic content. Everything comes from fixed seeds, so each input is the same on
// every run and every machine.
#ifndef WPG_BENCH_INPUTS_H
#define WPG_BENCH_INPUTS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wpgkit/builder.h"
#include "wpgkit/wpg2_builder.h"

namespace wpgbench {

// A small deterministic generator (splitmix64); the standard distributions differ between
// library versions, so the ranges are derived here.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A value in [0, n), n > 0.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
  // A value in [lo, hi].
  int32_t Range(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }
  // True with a probability of `per_mille` / 1000.
  bool Chance(uint32_t per_mille) { return Below(1000) < per_mille; }

 private:
  uint64_t state_;
};

// The record kinds of a drawing, as the benchmarks and the generator choose them.
enum class RecordKind {
  kAttributes,      // records 1 and 2
  kLine,            // record 5
  kRectangle,       // record 7
  kEllipse,         // record 9, whole
  kArc,             // record 9, arcs, some rotated
  kPolyline,        // record 6, 2 to 500 points
  kPolygon,         // record 8, 2 to 500 points
  kCurvedPolyline,  // record 19
  kThreePoint,      // record 32
  kTextAttributes,  // record 13
  kText,            // record 12 with a mixed character stream
  kColourMap,       // record 14, a few entries
  kTransform,       // record 46 followed by a shape
  kExtended,        // record 36: pen, solid, hatched, pattern and gradient fills
  kUnhandled,       // a record type the loop skips
};

// Kinds of WordPerfect character streams.
enum class TextKind {
  kPlain,       // words and spaces
  kLines,       // words with line breaks
  kAttributes,  // words with size and attribute codes
  kExtended,    // characters of the WordPerfect sets 1 to 14
  kDoubleByte,  // characters converted to the three double-byte sets
  kSkipped,     // function codes passed over by their length
  kMixed,       // what a typical drawing holds
};
// Appends one record of `kind` (a transform also appends the shape it applies to); text records
// hold character streams of the kind `text`.
void AppendRecord(RecordKind kind, wpgkit::WpgBuilder& b, Rng& rng,
                  TextKind text = TextKind::kMixed);

// Appends a polyline (record 6) of exactly `points` points.
void AppendPolyline(wpgkit::WpgBuilder& b, Rng& rng, int points);

// Appends records in the proportions of a typical drawing until `b` holds `target` bytes.
void AppendMixedRecords(wpgkit::WpgBuilder& b, Rng& rng, size_t target,
                        TextKind text = TextKind::kMixed);

wpgkit::Bytes TextStream(TextKind kind, Rng& rng, size_t length);

// A drawing of file id 1507: the file header, the start record, a colour map, a frame around
// the page, then `body` and the end record.
std::vector<uint8_t> WrapDrawing(const wpgkit::WpgBuilder& body);

// Kinds of image content.
enum class ImageKind {
  kIllustration,  // flat areas, gradients and noise, with repeated lines
  kDocument,      // a scanned page: white margins, lines of glyphs, blank lines
  kRuns,          // runs only
  kLiterals,      // literal bytes only
  kRepeats,       // mostly repeated lines
};

// Run-length encoded pixel data of a `width` x `height` image of `depth` bits, encoded band by
// band so that only one band of decoded lines is held at a time.
std::vector<uint8_t> EncodeImage(ImageKind kind, uint32_t width, uint32_t height, uint32_t depth,
                                 uint64_t seed);

// A bitmap record 20 with its pixel data: the input of a bitmap stream (file id 5010).
std::vector<uint8_t> BitmapRecord(uint32_t width, uint32_t height, uint32_t depth,
                                  const std::vector<uint8_t>& pixels);

// A drawing of a few shapes and no text in under 200 bytes, on a page of 8.85 x 3.85 inches:
// the single small file a shell loop or a thumbnailer converts, one process each.
std::vector<uint8_t> TinyDrawing();
bool WriteTinyDrawing(const std::string& path, std::string& error);

// The small typical drawing of the comparison: a few kilobytes of records in the usual mix.
std::vector<uint8_t> SmallDrawing();
// Another drawing of that kind, from its own seed.
std::vector<uint8_t> SmallDrawingOfSeed(uint64_t seed);

// The files of the comparison, written to `path`; each returns false with a message in
// `error` when the file cannot be written. `scale` multiplies the sides of the two bitmaps.
bool WriteSmallDrawing(const std::string& path, std::string& error);
bool WriteVectorDrawing(const std::string& path, uint64_t bytes, uint64_t seed, std::string& error,
                        TextKind text = TextKind::kMixed);
// `count` small drawings, each from its own seed, as DIR/00000.wpg, DIR/00001.wpg, ...
bool WriteSmallDrawings(const std::string& dir, uint32_t count, std::string& error);
bool WriteBitmapDrawing(const std::string& path, double scale, std::string& error);
// The bytes of decoded rows of the two bitmaps of that drawing.
uint64_t BitmapDrawingDecodedBytes(double scale);

// WPG 2 drawings in the record mix of clip art: brush and pen changes, polylines alone and in
// compound polygons, polycurves, arcs, rectangles, gradients, patterns, groups under a matrix
// and 8-bit bitmaps with their palettes, in 16-bit precision at 1200 units per inch.
// A drawing of `bytes` bytes from `seed`.
bool WriteWpg2Drawing(const std::string& path, uint64_t bytes, uint64_t seed, std::string& error);
// A drawing of the median size of the clip art (16 KiB), from its own seed.
std::vector<uint8_t> SmallWpg2DrawingOfSeed(uint64_t seed);
// `count` of them as DIR/00000.wpg, DIR/00001.wpg, ...
bool WriteSmallWpg2Drawings(const std::string& dir, uint32_t count, std::string& error);

}  // namespace wpgbench

#endif
