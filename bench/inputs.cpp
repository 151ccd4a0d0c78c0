#include "inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace wpgbench {

using wpgkit::Bytes;
using wpgkit::Point;
using wpgkit::Wpg2Builder;
using wpgkit::Wpg2Node;
using wpgkit::Wpg2Object;
using wpgkit::Wpg2Rect;
using wpgkit::WpgBuilder;

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

// The drawing area of the generated drawings, in drawing units (10 by 8 inches).
constexpr int16_t kWidth = 12000;
constexpr int16_t kHeight = 9600;

int16_t X(Rng& rng) {
  return static_cast<int16_t>(rng.Range(0, kWidth));
}
int16_t Y(Rng& rng) {
  return static_cast<int16_t>(rng.Range(0, kHeight));
}
uint8_t Colour(Rng& rng) {
  return static_cast<uint8_t>(rng.Below(256));
}

int16_t Clamp(int32_t v, int32_t hi) {
  return static_cast<int16_t>(std::clamp(v, 0, hi));
}

// Point counts from 2 to 500, most paths short: 2 + 498 u^2 for u uniform in [0, 1).
int PathLength(Rng& rng) {
  const uint64_t u = rng.Below(1 << 16);
  return 2 + static_cast<int>(498 * u * u >> 32);
}

// A random walk, as the outline of a traced shape looks.
std::vector<Point> Walk(Rng& rng, int points) {
  std::vector<Point> path(static_cast<size_t>(points));
  int32_t x = X(rng);
  int32_t y = Y(rng);
  for (Point& p : path) {
    x = Clamp(x + rng.Range(-120, 120), kWidth);
    y = Clamp(y + rng.Range(-120, 120), kHeight);
    p = {x, y};
  }
  return path;
}

constexpr std::array<uint8_t, 9> kFillStyles = {1, 1, 1, 0, 0, 5, 8, 18, 24};
constexpr std::array<uint8_t, 6> kLineStyles = {1, 1, 1, 2, 3, 0};
constexpr std::array<uint16_t, 3> kTypefaces = {3408, 6480, 1234};

void AppendAttributes(WpgBuilder& b, Rng& rng) {
  if (rng.Chance(500)) {
    b.FillAttributes(kFillStyles[rng.Below(kFillStyles.size())], Colour(rng));
  } else {
    b.LineAttributes(kLineStyles[rng.Below(kLineStyles.size())], Colour(rng),
                     static_cast<int16_t>(rng.Range(1, 40)));
  }
}

void AppendEllipse(WpgBuilder& b, Rng& rng) {
  b.Ellipse(static_cast<uint16_t>(X(rng)), static_cast<uint16_t>(Y(rng)),
            static_cast<uint16_t>(rng.Range(20, 2000)), static_cast<uint16_t>(rng.Range(20, 2000)));
}

void AppendArc(WpgBuilder& b, Rng& rng) {
  const int16_t rotation = rng.Chance(250) ? static_cast<int16_t>(rng.Range(1, 359)) : 0;
  const int16_t start = static_cast<int16_t>(rng.Range(0, 359));
  const int16_t end = static_cast<int16_t>(start + rng.Range(10, 300));
  b.Ellipse(static_cast<uint16_t>(X(rng)), static_cast<uint16_t>(Y(rng)),
            static_cast<uint16_t>(rng.Range(20, 2000)), static_cast<uint16_t>(rng.Range(20, 2000)),
            rotation, start, end, static_cast<uint16_t>(rng.Below(3)));
}

void AppendPath(WpgBuilder& b, Rng& rng, uint8_t type, int points) {
  const std::vector<Point> path = Walk(rng, points);
  b.Path(type, path);
}

void AppendCurvedPolyline(WpgBuilder& b, Rng& rng) {
  const std::vector<Point> path = Walk(rng, 1 + 3 * rng.Range(1, 33));
  b.CurvedPolyline(path);
}

void AppendThreePoint(WpgBuilder& b, Rng& rng) {
  b.ThreePoint({X(rng), Y(rng)}, {X(rng), Y(rng)}, {X(rng), Y(rng)});
}

void AppendTextAttributes(WpgBuilder& b, Rng& rng) {
  const int16_t height = static_cast<int16_t>(rng.Range(100, 400));
  b.TextAttributes(static_cast<int16_t>(height / 2), height,
                   kTypefaces[rng.Below(kTypefaces.size())], Colour(rng), rng.Chance(100) ? 90 : 0);
}

void AppendText(WpgBuilder& b, Rng& rng, TextKind text) {
  const Bytes stream = TextStream(text, rng, static_cast<size_t>(rng.Range(10, 400)));
  b.Text(X(rng), Y(rng), stream.span());
}

void AppendColourMap(WpgBuilder& b, Rng& rng) {
  std::vector<std::array<uint8_t, 3>> entries(static_cast<size_t>(rng.Range(1, 6)));
  for (auto& e : entries) e = {Colour(rng), Colour(rng), Colour(rng)};
  b.ColourMap(static_cast<uint16_t>(rng.Range(16, 250)), entries);
}

// Record 46 in one of the forms drawings use, then the shape it applies to.
void AppendTransform(WpgBuilder& b, Rng& rng) {
  constexpr std::array<uint16_t, 5> kForms = {0x02, 0x08, 0x0A, 0x10, 0x12};
  const uint16_t flags = kForms[rng.Below(kForms.size())];
  Bytes t;
  t.u16(flags);
  if (flags & 0x10) t.i16(rng.Range(-180, 180));
  if (flags & 0x18) t.fixed(rng.Range(50, 300) / 100.0).fixed(rng.Range(50, 300) / 100.0);
  if (flags & 0x14) t.fixed(0).fixed(rng.Range(-50, 50) / 100.0);
  if (flags & 0x02)
    t.u16(0).i16(rng.Range(-2000, 2000)).u16(0).u16(0).i16(rng.Range(-2000, 2000)).u16(0);
  b.Record(46, t);
  switch (rng.Below(4)) {
    case 0:
      b.Line(X(rng), Y(rng), X(rng), Y(rng));
      break;
    case 1:
      b.Rectangle(X(rng), Y(rng), 400, 300);
      break;
    case 2:
      AppendEllipse(b, rng);
      break;
    default:
      AppendPath(b, rng, 6, rng.Range(2, 40));
      break;
  }
}

// A colour as record 36 gives it: red, green, blue and a byte not used.
Bytes& Rgb(Bytes& bytes, Rng& rng) {
  return bytes.u8(rng.Below(256)).u8(rng.Below(256)).u8(rng.Below(256)).u8(0);
}

// Record 36 in the forms drawings use: pen changes, solid, hatched and pattern fills, gradients.
void AppendExtended(WpgBuilder& b, Rng& rng) {
  Bytes e;
  switch (rng.Below(10)) {
    case 0:
    case 1:
    case 2:  // pen style, widths and colour
      e.u16(0x5800).u16(rng.Below(8)).u16(rng.Range(1, 30)).u16(rng.Range(1, 30));
      Rgb(e, rng);
      break;
    case 3:
    case 4:
    case 5:  // solid fill in one colour
      e.u16(0x0088).u16(1).u16(1);
      Rgb(e, rng);
      break;
    case 6:
    case 7:  // hatched fill
      e.u16(0x0088).u16(rng.Range(4, 15)).u16(1);
      Rgb(e, rng);
      break;
    case 8:  // pattern fill: the host creates a pattern
      e.u16(0x0088).u16(rng.Range(18, 31)).u16(1);
      Rgb(e, rng);
      break;
    default:  // two-colour gradient with its angle and offsets
      e.u16(0x0078).u8(rng.Below(10)).u8(0).u16(0).u16(rng.Range(0, 359));
      e.u16(rng.Below(65536)).u16(rng.Below(65536)).u16(2);
      Rgb(e, rng);
      Rgb(e, rng).u16(0);
      break;
  }
  b.Record(36, e);
}

void AppendUnhandled(WpgBuilder& b, Rng& rng) {
  constexpr std::array<uint8_t, 4> kTypes = {3, 4, 10, 17};
  b.Record(kTypes[rng.Below(kTypes.size())],
           Bytes{}.fill(static_cast<size_t>(rng.Range(8, 32)), 0));
}

}  // namespace

void AppendRecord(RecordKind kind, WpgBuilder& b, Rng& rng, TextKind text) {
  switch (kind) {
    case RecordKind::kAttributes:
      AppendAttributes(b, rng);
      break;
    case RecordKind::kLine:
      b.Line(X(rng), Y(rng), X(rng), Y(rng));
      break;
    case RecordKind::kRectangle:
      b.Rectangle(X(rng), Y(rng), static_cast<int16_t>(rng.Range(10, 3000)),
                  static_cast<int16_t>(rng.Range(10, 3000)));
      break;
    case RecordKind::kEllipse:
      AppendEllipse(b, rng);
      break;
    case RecordKind::kArc:
      AppendArc(b, rng);
      break;
    case RecordKind::kPolyline:
      AppendPath(b, rng, 6, PathLength(rng));
      break;
    case RecordKind::kPolygon:
      AppendPath(b, rng, 8, PathLength(rng));
      break;
    case RecordKind::kCurvedPolyline:
      AppendCurvedPolyline(b, rng);
      break;
    case RecordKind::kThreePoint:
      AppendThreePoint(b, rng);
      break;
    case RecordKind::kTextAttributes:
      AppendTextAttributes(b, rng);
      break;
    case RecordKind::kText:
      AppendText(b, rng, text);
      break;
    case RecordKind::kColourMap:
      AppendColourMap(b, rng);
      break;
    case RecordKind::kTransform:
      AppendTransform(b, rng);
      break;
    case RecordKind::kExtended:
      AppendExtended(b, rng);
      break;
    case RecordKind::kUnhandled:
      AppendUnhandled(b, rng);
      break;
  }
}

void AppendPolyline(WpgBuilder& b, Rng& rng, int points) {
  AppendPath(b, rng, 6, points);
}

namespace {

// A kind of record and how often it comes, out of the sum of a mix's weights.
template <class Kind>
struct Weighted {
  Kind kind;
  uint32_t weight;
};

template <class Kind, size_t N>
Kind PickWeighted(Rng& rng, const std::array<Weighted<Kind>, N>& mix) {
  uint32_t total = 0;
  for (const Weighted<Kind>& w : mix) total += w.weight;
  uint32_t pick = rng.Below(total);
  for (const Weighted<Kind>& w : mix) {
    if (pick < w.weight) return w.kind;
    pick -= w.weight;
  }
  return mix.back().kind;
}

// Records per thousand of a typical drawing. Paths carry most of the bytes.
constexpr std::array<Weighted<RecordKind>, 15> kMix = {{
    {RecordKind::kAttributes, 150},
    {RecordKind::kLine, 120},
    {RecordKind::kRectangle, 60},
    {RecordKind::kEllipse, 40},
    {RecordKind::kArc, 30},
    {RecordKind::kPolyline, 150},
    {RecordKind::kPolygon, 100},
    {RecordKind::kCurvedPolyline, 20},
    {RecordKind::kThreePoint, 10},
    {RecordKind::kTextAttributes, 40},
    {RecordKind::kText, 120},
    {RecordKind::kColourMap, 5},
    {RecordKind::kTransform, 30},
    {RecordKind::kExtended, 60},
    {RecordKind::kUnhandled, 15},
}};

}  // namespace

void AppendMixedRecords(WpgBuilder& b, Rng& rng, size_t target, TextKind text) {
  while (b.size() < target) AppendRecord(PickWeighted(rng, kMix), b, rng, text);
}

namespace {

void Word(Bytes& t, Rng& rng) {
  const int letters = rng.Range(2, 10);
  for (int i = 0; i < letters; ++i) {
    const uint8_t base = i == 0 && rng.Chance(200) ? 'A' : 'a';
    t.u8(base + rng.Below(26));
  }
}

// An extended character of one of the WordPerfect sets 1 to 14.
void Extended(Bytes& t, Rng& rng) {
  t.u8(0xC0).u8(rng.Range(0x21, 0x7E)).u8(rng.Range(1, 14)).u8(0xC0);
}

// An extended character of a set above 14, which becomes a double-byte code of set A, B or C.
void DoubleByte(Bytes& t, Rng& rng) {
  const uint32_t set = rng.Below(3);
  const int g = set == 0 ? rng.Range(36, 82) : set == 1 ? rng.Range(83, 164) : rng.Range(165, 221);
  t.u8(0xC0).u8(rng.Range(0, 187)).u8(g).u8(0xC0);
}

// Size or attribute on, a word, and the attribute off.
void AttributedWord(Bytes& t, Rng& rng) {
  constexpr std::array<uint8_t, 7> kAttributes = {12, 12, 8, 14, 1, 0, 3};
  const uint8_t a = kAttributes[rng.Below(kAttributes.size())];
  t.u8(0xC3).u8(a).u8(0xC3);
  Word(t, rng);
  t.u8(0xC4).u8(a).u8(0xC4);
}

void SkippedCode(Bytes& t, Rng& rng) {
  switch (rng.Below(4)) {
    case 0:
      t.u8(0xC1).fill(8, 0);
      break;
    case 1:
      t.u8(0xC2).fill(10, 0);
      break;
    case 2:
      t.u8(0xC6).fill(5, 0);
      break;
    default: {
      const uint16_t n = static_cast<uint16_t>(rng.Range(0, 12));
      t.u8(0xD0).u8(rng.Below(8)).u16(n).fill(n, 0);
      break;
    }
  }
}

void ColourChange(Bytes& t, Rng& rng) {
  t.u8(0xD1).u8(2).u16(0).u8(0).u8(rng.Below(256)).u32(0);
}

void MixedToken(Bytes& t, Rng& rng) {
  const uint32_t pick = rng.Below(1000);
  if (pick < 20) return AttributedWord(t, rng);
  if (pick < 50) return Extended(t, rng);
  if (pick < 55) return DoubleByte(t, rng);
  if (pick < 65) return void(t.u8(13));
  if (pick < 70) return ColourChange(t, rng);
  if (pick < 72) return SkippedCode(t, rng);
  Word(t, rng);
}

}  // namespace

Bytes TextStream(TextKind kind, Rng& rng, size_t length) {
  Bytes t;
  while (t.size() < length) {
    switch (kind) {
      case TextKind::kPlain:
        Word(t, rng);
        break;
      case TextKind::kLines:
        Word(t, rng);
        if (rng.Chance(150)) t.u8(rng.Chance(500) ? 13 : 10);
        break;
      case TextKind::kAttributes:
        if (rng.Chance(300))
          AttributedWord(t, rng);
        else
          Word(t, rng);
        break;
      case TextKind::kExtended:
        if (rng.Chance(500))
          Extended(t, rng);
        else
          Word(t, rng);
        break;
      case TextKind::kDoubleByte:
        DoubleByte(t, rng);
        break;
      case TextKind::kSkipped:
        SkippedCode(t, rng);
        Word(t, rng);
        break;
      case TextKind::kMixed:
        MixedToken(t, rng);
        break;
    }
    if (t.size() < length) t.u8(' ');
  }
  return t;
}

namespace {

// A grey ramp over the first 16 entries and a colour cube after them, as drawing programs
// write in front of their records.
std::vector<std::array<uint8_t, 3>> FullColourMap() {
  std::vector<std::array<uint8_t, 3>> entries(256);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto v = static_cast<uint8_t>(i);
    entries[i] =
        i < 16 ? std::array<uint8_t, 3>{static_cast<uint8_t>(v * 17), static_cast<uint8_t>(v * 17),
                                        static_cast<uint8_t>(v * 17)}
               : std::array<uint8_t, 3>{static_cast<uint8_t>((v >> 5) * 36),
                                        static_cast<uint8_t>(((v >> 2) & 7) * 36),
                                        static_cast<uint8_t>((v & 3) * 85)};
  }
  return entries;
}

// The file header, the start record, the colour map and a frame around the page. The frame's
// rectangle ends the section header's look-ahead for a background record, as the first shape
// of any drawing does.
WpgBuilder DrawingHead(uint16_t width, uint16_t height) {
  WpgBuilder b;
  const std::vector<std::array<uint8_t, 3>> colours = FullColourMap();
  b.FileHeader().Start(width, height).ColourMap(0, colours);
  b.LineAttributes(1, 0, 10).Rectangle(0, 0, static_cast<int16_t>(width),
                                       static_cast<int16_t>(height));
  return b;
}

}  // namespace

std::vector<uint8_t> WrapDrawing(const WpgBuilder& body) {
  WpgBuilder b = DrawingHead(kWidth, kHeight);
  b.Raw(Bytes{}.raw(body.bytes())).End();
  return b.Take();
}

namespace {

using Row = std::vector<uint8_t>;

// Makes every byte a valid decoded depth-2 pair (one 2-bit pixel per half byte).
void FitDepth(Row& row, uint32_t depth) {
  if (depth != 2) return;
  for (uint8_t& v : row) v &= 0x33;
}

// One band of an illustration: a row of flat areas, gradients and noise; the rows below it
// repeat it or change its gradients and noise.
class IllustrationBand {
 public:
  // Segments per hundred: flat areas, gradients, and noise for the rest.
  static constexpr uint32_t kFlatShare = 30;
  static constexpr uint32_t kGradientShare = 25;
  // Lines per thousand that repeat the line above them.
  static constexpr uint32_t kRepeatShare = 150;

  IllustrationBand(Rng& rng, uint32_t line_bytes) {
    uint32_t x = 0;
    while (x < line_bytes) {
      Segment s;
      const uint32_t pick = rng.Below(100);
      s.kind = static_cast<uint8_t>(pick < kFlatShare                    ? 0
                                    : pick < kFlatShare + kGradientShare ? 1
                                                                         : 2);
      s.length = std::min<uint32_t>(line_bytes - x, s.kind == 0   ? rng.Range(16, 300)
                                                    : s.kind == 1 ? rng.Range(40, 400)
                                                                  : rng.Range(20, 300));
      s.value = static_cast<uint8_t>(rng.Below(256));
      s.step = static_cast<uint8_t>(rng.Range(1, 6));
      segments_.push_back(s);
      x += s.length;
    }
  }

  void Fill(Row& row, Rng& rng, uint32_t y) const {
    size_t x = 0;
    for (const Segment& s : segments_) {
      for (uint32_t i = 0; i < s.length; ++i, ++x) {
        switch (s.kind) {
          case 0:
            row[x] = s.value;
            break;
          case 1:
            row[x] = static_cast<uint8_t>(s.value + (i + y) / s.step);
            break;
          default:
            row[x] = static_cast<uint8_t>(rng.Below(256));
            break;
        }
      }
    }
  }

 private:
  struct Segment {
    uint8_t kind;  // 0 flat, 1 gradient, 2 noise
    uint8_t value;
    uint8_t step;
    uint32_t length;
  };
  std::vector<Segment> segments_;
};

// The rows of one band of `kind`; `y` is the first row's index.
void BandRows(ImageKind kind, Rng& rng, uint32_t line_bytes, uint32_t y, uint32_t rows,
              std::vector<Row>& out) {
  out.assign(rows, Row(line_bytes, 0xFF));
  switch (kind) {
    case ImageKind::kIllustration: {
      const IllustrationBand band(rng, line_bytes);
      for (uint32_t i = 0; i < rows; ++i) {
        if (i > 0 && rng.Chance(IllustrationBand::kRepeatShare))
          out[i] = out[i - 1];
        else
          band.Fill(out[i], rng, y + i);
      }
      break;
    }
    case ImageKind::kDocument: {
      // A line of text: glyph rows with white gaps between the words, within the margins.
      const uint32_t margin = line_bytes / 10;
      for (uint32_t i = 0; i < rows; ++i) {
        if (i > 0 && rng.Chance(200)) {
          out[i] = out[i - 1];
          continue;
        }
        uint32_t x = margin;
        while (x + margin < line_bytes) {
          const uint32_t glyphs = static_cast<uint32_t>(rng.Range(2, 12));
          for (uint32_t g = 0; g < glyphs && x + margin < line_bytes; ++g, ++x) {
            out[i][x] = static_cast<uint8_t>(rng.Below(256) | rng.Below(256));
          }
          x += static_cast<uint32_t>(rng.Range(1, 6));
        }
      }
      break;
    }
    case ImageKind::kRuns:
      for (uint32_t i = 0; i < rows; ++i) {
        uint32_t x = 0;
        while (x < line_bytes) {
          const uint32_t n = std::min<uint32_t>(line_bytes - x, rng.Range(3, 127));
          std::fill_n(out[i].begin() + x, n, static_cast<uint8_t>(rng.Below(255)));
          x += n;
        }
      }
      break;
    case ImageKind::kLiterals:
      for (uint32_t i = 0; i < rows; ++i) {
        for (uint32_t x = 0; x < line_bytes; ++x)
          out[i][x] = static_cast<uint8_t>(x * 7 + i * 13 + (x >> 3));
      }
      break;
    case ImageKind::kRepeats:
      for (uint32_t x = 0; x < line_bytes; ++x) out[0][x] = static_cast<uint8_t>(x * 7 + y);
      for (uint32_t i = 1; i < rows; ++i) out[i] = out[0];
      break;
  }
}

// How many rows the next band of `kind` has, and whether it is a blank stretch of a page.
uint32_t BandHeight(ImageKind kind, Rng& rng) {
  switch (kind) {
    case ImageKind::kIllustration:
      return static_cast<uint32_t>(rng.Range(8, 160));
    case ImageKind::kDocument:
      return static_cast<uint32_t>(rng.Range(30, 50));
    case ImageKind::kRepeats:
      return static_cast<uint32_t>(rng.Range(50, 255));
    default:
      return 64;
  }
}

}  // namespace

std::vector<uint8_t> EncodeImage(ImageKind kind, uint32_t width, uint32_t height, uint32_t depth,
                                 uint64_t seed) {
  Rng rng(seed);
  const uint32_t line_bytes = wpgkit::DecodedLineBytes(width, depth);
  std::vector<uint8_t> out;
  std::vector<Row> rows;
  uint32_t y = 0;
  while (y < height) {
    const uint32_t n = std::min(height - y, BandHeight(kind, rng));
    BandRows(kind, rng, line_bytes, y, n, rows);
    for (Row& row : rows) FitDepth(row, depth);
    const std::vector<uint8_t> encoded = wpgkit::EncodeRows(rows, depth);
    out.insert(out.end(), encoded.begin(), encoded.end());
    y += n;
    if (kind == ImageKind::kDocument && y < height) {
      // The white space between two lines of text: blank rows, encoded as one line and repeats.
      const uint32_t blank = std::min(height - y, static_cast<uint32_t>(rng.Range(10, 30)));
      rows.assign(blank, Row(line_bytes, 0xFF));
      const std::vector<uint8_t> white = wpgkit::EncodeRows(rows, depth);
      out.insert(out.end(), white.begin(), white.end());
      y += blank;
    }
  }
  return out;
}

std::vector<uint8_t> BitmapRecord(uint32_t width, uint32_t height, uint32_t depth,
                                  const std::vector<uint8_t>& pixels) {
  WpgBuilder b;
  b.Bitmap20(0, 0, static_cast<int16_t>(std::min<uint32_t>(width * 4, 32767)),
             static_cast<int16_t>(std::min<uint32_t>(height * 4, 32767)),
             static_cast<uint16_t>(width), static_cast<uint16_t>(height),
             static_cast<uint16_t>(depth), pixels, 0, 300, 300);
  return b.Take();
}

namespace {

// Writes a file in pieces and remembers the first failure.
class FileWriter {
 public:
  explicit FileWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) error_ = path + ": " + std::strerror(errno);
  }
  ~FileWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void Write(const std::vector<uint8_t>& bytes) {
    if (file_ == nullptr || !error_.empty() || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      error_ = std::strerror(errno);
    }
    written_ += bytes.size();
  }
  uint64_t written() const { return written_; }
  // Closes the file; false with the message in `error` when anything failed.
  bool Finish(std::string& error) {
    if (file_ != nullptr && std::fclose(file_) != 0 && error_.empty()) {
      error_ = std::strerror(errno);
    }
    file_ = nullptr;
    error = error_;
    return error_.empty();
  }

 private:
  std::FILE* file_;
  std::string error_;
  uint64_t written_ = 0;
};

constexpr uint64_t kSmallSeed = 0x5EED0001;
constexpr size_t kChunkBytes = 1 << 20;

}  // namespace

std::vector<uint8_t> SmallDrawing() {
  return SmallDrawingOfSeed(kSmallSeed);
}

std::vector<uint8_t> SmallDrawingOfSeed(uint64_t seed) {
  Rng rng(seed);
  WpgBuilder body;
  AppendMixedRecords(body, rng, 3000);
  return WrapDrawing(body);
}

bool WriteSmallDrawings(const std::string& dir, uint32_t count, std::string& error) {
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%05u.wpg", i);
    FileWriter out(dir + name);
    out.Write(SmallDrawingOfSeed(kSmallSeed + 1 + i));
    if (!out.Finish(error)) return false;
  }
  return true;
}

std::vector<uint8_t> TinyDrawing() {
  constexpr uint16_t kTinyWidth = 10620, kTinyHeight = 4620;
  WpgBuilder b;
  b.FileHeader().Start(kTinyWidth, kTinyHeight);
  b.LineAttributes(1, 1, 24).FillAttributes(1, 4).Rectangle(600, 600, 4200, 3000);
  b.FillAttributes(1, 2).Ellipse(7200, 2300, 2400, 1500);
  b.LineAttributes(2, 9, 48).Line(300, 4300, 10300, 300);
  const std::array<Point, 4> zigzag = {{{5000, 400}, {6000, 4200}, {7000, 400}, {8000, 4200}}};
  b.Path(6, zigzag);
  return b.End().Take();
}

bool WriteTinyDrawing(const std::string& path, std::string& error) {
  FileWriter out(path);
  out.Write(TinyDrawing());
  return out.Finish(error);
}

bool WriteSmallDrawing(const std::string& path, std::string& error) {
  FileWriter out(path);
  out.Write(SmallDrawing());
  return out.Finish(error);
}

bool WriteVectorDrawing(const std::string& path, uint64_t bytes, uint64_t seed, std::string& error,
                        TextKind text) {
  Rng rng(seed);
  FileWriter out(path);
  out.Write(DrawingHead(kWidth, kHeight).bytes());
  while (out.written() < bytes) {
    WpgBuilder chunk;
    AppendMixedRecords(chunk, rng, std::min<uint64_t>(kChunkBytes, bytes - out.written()), text);
    out.Write(chunk.bytes());
  }
  out.Write(WpgBuilder{}.End().bytes());
  return out.Finish(error);
}

namespace {

struct BitmapPart {
  ImageKind kind;
  uint32_t width;
  uint32_t height;
  uint32_t depth;
  uint64_t seed;
};

// A record 20 placed at (x, y), written in two pieces so the pixel data is not copied again.
void WriteBitmapRecord(FileWriter& out, const BitmapPart& part, int16_t x, int16_t y) {
  const std::vector<uint8_t> pixels =
      EncodeImage(part.kind, part.width, part.height, part.depth, part.seed);
  constexpr uint32_t kHeaderBytes = 20;
  const auto x2 = static_cast<int16_t>(std::min<uint32_t>(x + part.width * 2, 32767));
  const auto y2 = static_cast<int16_t>(std::min<uint32_t>(y + part.height * 2, 32767));
  Bytes header;
  header.u16(0).i16(x).i16(y).i16(x2).i16(y2);
  header.u16(part.width).u16(part.height).u16(part.depth).u16(300).u16(300);
  WpgBuilder record;
  record.RecordWithLength(20, kHeaderBytes + static_cast<uint32_t>(pixels.size()), header,
                          wpgkit::LengthForm::kLong);
  out.Write(record.bytes());
  out.Write(pixels);
}

}  // namespace

namespace {

// The two bitmaps of the bitmap drawing: an 8-bit picture and a 1-bit page.
struct BitmapDrawing {
  BitmapPart picture;
  BitmapPart page;
};

BitmapDrawing BitmapDrawingParts(double scale) {
  const auto side = [scale](uint32_t n) {
    return std::max<uint32_t>(8, static_cast<uint32_t>(n * scale));
  };
  return {{ImageKind::kIllustration, side(6000), side(6000), 8, 0x5EED0008},
          {ImageKind::kDocument, side(8000), side(8000), 1, 0x5EED0001}};
}

uint64_t DecodedBytes(const BitmapPart& part) {
  return uint64_t{wpgkit::DecodedLineBytes(part.width, part.depth)} * part.height;
}

}  // namespace

uint64_t BitmapDrawingDecodedBytes(double scale) {
  const BitmapDrawing parts = BitmapDrawingParts(scale);
  return DecodedBytes(parts.picture) + DecodedBytes(parts.page);
}

bool WriteBitmapDrawing(const std::string& path, double scale, std::string& error) {
  const BitmapDrawing parts = BitmapDrawingParts(scale);
  FileWriter out(path);
  out.Write(DrawingHead(32000, 16000).bytes());
  WriteBitmapRecord(out, parts.picture, 0, 0);
  WriteBitmapRecord(out, parts.page, 16000, 0);
  out.Write(WpgBuilder{}.End().bytes());
  return out.Finish(error);
}

// WPG 2 drawings in the record mix of the clip art that users hold: a record in three is a
// brush or pen change, the outlines are polylines of a few dozen points, alone or two and
// three in a compound polygon, with a few curves, gradients, groups under a matrix and
// bitmaps.
namespace {

constexpr uint16_t kOutlined = wpgkit::kWpg2FlagFrame;
constexpr uint16_t kShape = wpgkit::kWpg2FlagFrame | wpgkit::kWpg2FlagFill | wpgkit::kWpg2FlagClose;

enum class Wpg2Kind {
  kBrushColour,
  kBrushBack,
  kPenColour,
  kPenSize,
  kPenStyle,
  kGradient,
  kPattern,
  kPolyline,
  kCompound,
  kPolycurve,
  kArc,
  kRectangle,
  kBitmap,
  kGroup,
};

// Records per ten thousand, from the 37 clip-art drawings at hand (6,600 records): polylines
// carry two thirds of their bytes and the bitmaps most of the rest.
constexpr std::array<Weighted<Wpg2Kind>, 14> kWpg2Mix = {{
    {Wpg2Kind::kBrushColour, 2500},
    {Wpg2Kind::kBrushBack, 450},
    {Wpg2Kind::kPenColour, 400},
    {Wpg2Kind::kPenSize, 800},
    {Wpg2Kind::kPenStyle, 20},
    {Wpg2Kind::kGradient, 250},
    {Wpg2Kind::kPattern, 80},
    {Wpg2Kind::kPolyline, 3000},
    {Wpg2Kind::kCompound, 2100},
    {Wpg2Kind::kPolycurve, 200},
    {Wpg2Kind::kArc, 80},
    {Wpg2Kind::kRectangle, 40},
    {Wpg2Kind::kBitmap, 35},
    {Wpg2Kind::kGroup, 30},
}};

Wpg2Kind PickWpg2Kind(Rng& rng, bool in_group) {
  Wpg2Kind kind = PickWeighted(rng, kWpg2Mix);
  while (kind == Wpg2Kind::kGroup && in_group) kind = PickWeighted(rng, kWpg2Mix);  // no nesting
  return kind;
}

// An RGBT colour, opaque but for one in twenty.
uint32_t Rgbt(Rng& rng) {
  const uint32_t rgb = static_cast<uint32_t>(rng.Below(1u << 24));
  return rng.Chance(50) ? rgb | static_cast<uint32_t>(rng.Range(32, 224)) << 24 : rgb;
}

// Outline points: most outlines have a few dozen, one in thirty a few hundred.
int OutlinePoints(Rng& rng) {
  if (rng.Chance(33)) return rng.Range(100, 800);
  const uint64_t u = rng.Below(1 << 16);
  return 3 + static_cast<int>(90 * u * u >> 32);
}

Wpg2Object Filled(Rng& rng) {
  Wpg2Object o{kShape};
  if (rng.Chance(100)) o.flags |= wpgkit::kWpg2FlagWinding;
  if (rng.Chance(150)) o.flags &= static_cast<uint16_t>(~wpgkit::kWpg2FlagFrame);
  return o;
}

void AppendWpg2Polyline(Wpg2Builder& b, Rng& rng, const Wpg2Object& o) {
  const std::vector<Point> path = Walk(rng, OutlinePoints(rng));
  b.Polyline(o, path);
}

void AppendWpg2Polycurve(Wpg2Builder& b, Rng& rng) {
  const std::vector<Point> walk = Walk(rng, 3 * rng.Range(4, 30));
  std::vector<Wpg2Node> nodes(walk.size() / 3);
  for (size_t i = 0; i < nodes.size(); ++i)
    nodes[i] = {walk[3 * i], walk[3 * i + 1], walk[3 * i + 2]};
  b.Polycurve(rng.Chance(500) ? Wpg2Object{kOutlined} : Filled(rng), nodes);
}

void AppendWpg2Gradient(Wpg2Builder& b, Rng& rng) {
  const auto colours = static_cast<size_t>(rng.Range(2, 4));
  std::vector<uint32_t> rgbt(colours);
  for (uint32_t& c : rgbt) c = Rgbt(rng);
  std::vector<uint16_t> positions(colours - 1);
  for (uint16_t& p : positions) p = static_cast<uint16_t>(rng.Range(1, 4));
  const auto reference = [&rng] { return static_cast<uint16_t>(rng.Below(65536)); };
  b.BrushGradient(rng.Range(0, 359), reference(), reference(), 0x40);
  b.BrushGradientColours(static_cast<uint8_t>(rng.Range(1, 10)), rgbt, positions);
}

// An 8-bit picture of clip-art size with its palette, compressed as the files compress them.
void AppendWpg2Bitmap(Wpg2Builder& b, Rng& rng) {
  std::vector<uint32_t> palette(256);
  for (uint32_t& c : palette) c = static_cast<uint32_t>(rng.Below(1u << 24));
  b.ColourPalette(0, palette);
  const auto width = static_cast<uint32_t>(rng.Range(150, 260));
  const auto height = static_cast<uint32_t>(rng.Range(150, 230));
  std::vector<Row> rows, band;
  while (rows.size() < height) {
    const uint32_t n = std::min<uint32_t>(height - static_cast<uint32_t>(rows.size()),
                                          BandHeight(ImageKind::kIllustration, rng));
    BandRows(ImageKind::kIllustration, rng, width, static_cast<uint32_t>(rows.size()), n, band);
    rows.insert(rows.end(), band.begin(), band.end());
  }
  const int16_t x = X(rng), y = Y(rng);
  b.Bitmap({}, {double(x), double(y), double(x + width * 8), double(y + height * 8)});
  b.BitmapData(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 4, 1,
               wpgkit::EncodeWpg2Rows(rows));
}

size_t AppendWpg2Item(Wpg2Kind kind, Wpg2Builder& b, Rng& rng);

// A group under a matrix that turns and scales it about the page's centre and moves it a
// little, holding 8 to 100 records.
size_t AppendWpg2Group(Wpg2Builder& b, Rng& rng) {
  const double angle = rng.Range(0, 359) * std::numbers::pi / 180;
  const double scale = rng.Range(50, 150) / 100.0;
  Wpg2Object o{wpgkit::kWpg2FlagRotate | wpgkit::kWpg2FlagScale | wpgkit::kWpg2FlagTranslate};
  o.angle = angle * 180 / std::numbers::pi;
  o.sx = o.sy = scale * std::cos(angle);
  o.kx = scale * std::sin(angle);
  o.ky = -o.kx;
  // About the page's centre, moved a little: most of the group stays on the page.
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  o.tx = cx - (o.sx * cx + o.kx * cy) + rng.Range(-1000, 1000);
  o.ty = cy - (o.ky * cx + o.sy * cy) + rng.Range(-1000, 1000);
  // The children are written first, for their count of logical records.
  Wpg2Builder children;
  size_t count = 0;
  for (int n = rng.Range(8, 100); n > 0; --n) {
    count += AppendWpg2Item(PickWpg2Kind(rng, true), children, rng);
  }
  b.Group(o, {0, 0, double(kWidth), double(kHeight)}, static_cast<uint32_t>(count));
  b.Raw(Bytes{}.raw(children.bytes()));
  return 1;
}

// Appends one item of `kind`; returns the logical records it wrote.
size_t AppendWpg2Item(Wpg2Kind kind, Wpg2Builder& b, Rng& rng) {
  switch (kind) {
    case Wpg2Kind::kBrushColour:
      b.BrushForeColour(Rgbt(rng));
      return 1;
    case Wpg2Kind::kBrushBack:
      b.BrushBackColour(Rgbt(rng));
      return 1;
    case Wpg2Kind::kPenColour:
      b.PenForeColour(Rgbt(rng));
      return 1;
    case Wpg2Kind::kPenSize: {
      const auto width = static_cast<int16_t>(rng.Chance(300) ? 0 : rng.Range(1, 40));
      b.PenSize(width, width);
      return 1;
    }
    case Wpg2Kind::kPenStyle:
      b.PenStyle(static_cast<uint16_t>(rng.Below(16)));
      return 1;
    case Wpg2Kind::kGradient:
      AppendWpg2Gradient(b, rng);
      return 2;
    case Wpg2Kind::kPattern:
      b.BrushPattern(static_cast<uint16_t>(rng.Below(32)));
      return 1;
    case Wpg2Kind::kPolyline:
      AppendWpg2Polyline(b, rng, rng.Chance(200) ? Wpg2Object{kOutlined} : Filled(rng));
      return 1;
    case Wpg2Kind::kCompound: {
      const int outlines = rng.Range(2, 3);
      b.CompoundPolygon(Filled(rng), static_cast<uint32_t>(outlines));
      for (int i = 0; i < outlines; ++i) AppendWpg2Polyline(b, rng, {kShape});
      return 1;
    }
    case Wpg2Kind::kPolycurve:
      AppendWpg2Polycurve(b, rng);
      return 1;
    case Wpg2Kind::kArc: {
      const Point radii{rng.Range(50, 1500), rng.Range(50, 1500)};
      const Point start{rng.Range(-100, 100), rng.Range(-100, 100)};
      const Point end{rng.Range(-100, 100), rng.Range(-100, 100)};
      b.Arc(Filled(rng), {X(rng), Y(rng)}, radii, start, end, static_cast<uint16_t>(rng.Below(2)));
      return 1;
    }
    case Wpg2Kind::kRectangle: {
      const double x = X(rng), y = Y(rng);
      const double radius = rng.Chance(500) ? rng.Range(20, 200) : 0;
      b.Rectangle(Filled(rng), {x, y, x + rng.Range(50, 3000), y + rng.Range(50, 3000)}, radius,
                  radius);
      return 1;
    }
    case Wpg2Kind::kBitmap:
      AppendWpg2Bitmap(b, rng);
      return 2;  // the palette and the bitmap with its data
    case Wpg2Kind::kGroup:
      return AppendWpg2Group(b, rng);
  }
  return 0;
}

// The start of a WPG 2 drawing of 10 by 8 inches at 1200 units per inch, in 16-bit precision
// as all the clip art at hand: the prefix, the start record and a black hairline pen over a
// white brush.
Wpg2Builder Wpg2DrawingHead() {
  Wpg2Builder b;
  b.Prefix().Start({0, 0, double(kWidth), double(kHeight)});
  b.PenForeColour(0x000000).PenSize(0, 0).BrushForeColour(0xFFFFFF);
  return b;
}

void AppendWpg2Items(Wpg2Builder& b, Rng& rng, size_t target) {
  while (b.size() < target) AppendWpg2Item(PickWpg2Kind(rng, false), b, rng);
}

constexpr uint64_t kSmallWpg2Seed = 0x5EED2001;
// The median size of the clip art at hand.
constexpr size_t kSmallWpg2Bytes = 16 * 1024;

}  // namespace

std::vector<uint8_t> SmallWpg2DrawingOfSeed(uint64_t seed) {
  Rng rng(seed);
  Wpg2Builder b = Wpg2DrawingHead();
  AppendWpg2Items(b, rng, kSmallWpg2Bytes);
  return b.End().Take();
}

bool WriteSmallWpg2Drawings(const std::string& dir, uint32_t count, std::string& error) {
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%05u.wpg", i);
    FileWriter out(dir + name);
    out.Write(SmallWpg2DrawingOfSeed(kSmallWpg2Seed + i));
    if (!out.Finish(error)) return false;
  }
  return true;
}

bool WriteWpg2Drawing(const std::string& path, uint64_t bytes, uint64_t seed, std::string& error) {
  Rng rng(seed);
  FileWriter out(path);
  out.Write(Wpg2DrawingHead().bytes());
  while (out.written() < bytes) {
    Wpg2Builder chunk;
    AppendWpg2Items(chunk, rng, std::min<uint64_t>(kChunkBytes, bytes - out.written()));
    out.Write(chunk.bytes());
  }
  out.Write(Wpg2Builder{}.End().bytes());
  return out.Finish(error);
}

}  // namespace wpgbench
