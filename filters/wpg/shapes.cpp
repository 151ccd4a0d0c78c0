// Shapes: lines, rectangles, point paths, ellipses and arcs, three-point items, and the
// whole-degree cosine and sine lookup the gradient fills use.
#include <algorithm>
#include <array>

#include "reader.h"
#include "records.h"
#include "so_call.h"

namespace {

// 10000 * cos(d degrees) for d = 0..90, truncated towards zero.
constexpr std::array<int32_t, 91> WpgCosTable = {
    10000, 9998, 9993, 9986, 9975, 9961, 9945, 9925, 9902, 9876,  //
    9848,  9816, 9781, 9743, 9702, 9659, 9612, 9563, 9510, 9455,  //
    9396,  9335, 9271, 9205, 9135, 9063, 8987, 8910, 8829, 8746,  //
    8660,  8571, 8480, 8386, 8290, 8191, 8090, 7986, 7880, 7771,  //
    7660,  7547, 7431, 7313, 7193, 7071, 6946, 6819, 6691, 6560,  //
    6427,  6293, 6156, 6018, 5877, 5735, 5591, 5446, 5299, 5150,  //
    5000,  4848, 4694, 4539, 4383, 4226, 4067, 3907, 3746, 3583,  //
    3420,  3255, 3090, 2923, 2756, 2588, 2419, 2249, 2079, 1908,  //
    1736,  1564, 1391, 1218, 1045, 871,  697,  523,  348,  174,   //
    0};

// Coordinates of every shape record but the ellipse are signed words.
int32_t ReadSigned(WpgDrawCall& call) {
  return WpgReadSignedWord(call.file, call.proc);
}

// The ellipse's centre and radii are unsigned words.
int32_t ReadUnsigned(WpgDrawCall& call) {
  return WpgReadWord(call.file, call.proc);
}

VwPoint ReadPoint(WpgDrawCall& call) {
  const int32_t x = ReadSigned(call);
  const int32_t y = ReadSigned(call);
  return {x, y};
}

// Sends the first `pairs` entries of shape_points, which stage the payload of single items as
// well as the batches of a point path.
void SendStaged(WpgProc* proc, uint32_t item, uint32_t pairs) {
  WpgSendItem(proc, item, pairs * sizeof(VwPoint), proc->shape_points);
}

// Path begin, the points in batches of at most VW_PATH_BATCH, each sent the moment it fills, and
// path end. Returns the point count as the record gives it.
int32_t SendPointPath(WpgDrawCall& call, VwPathKind kind) {
  WpgFile* const file = call.file;
  WpgProc* const proc = call.proc;
  proc->shape.kind = kind;
  proc->shape.count = ReadSigned(call);
  WpgSendItem(proc, VW_ITEM_PATH_BEGIN, sizeof proc->shape, &proc->shape);
  const int32_t count = proc->shape.count;
  // A batch's words are taken from the buffer in one step and widened where they stand:
  // fetching them byte by byte would make every byte wait for the reader's state stored by the
  // one before.
  uint8_t scratch[VW_PATH_BATCH * 4];
  for (int32_t read = 0; read < count;) {
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count - read), VW_PATH_BATCH);
    const uint8_t* words = WpgTakeBytes(file, proc, 4 * n, scratch);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* w = words + 4 * i;
      proc->shape_points[i] = {static_cast<int16_t>(w[0] | w[1] << 8),
                               static_cast<int16_t>(w[2] | w[3] << 8)};
    }
    SendStaged(proc, VW_ITEM_PATH_POINTS, n);
    read += static_cast<int32_t>(n);
  }
  WpgSendItem(proc, VW_ITEM_PATH_END, 0, nullptr);
  return count;
}

// Bytes of a count word and `count` points. A negative count gives a negative claim, which the
// loop tail sees as a very large unsigned value and so skips nothing.
uint32_t PathBytes(int32_t count) {
  return 4u * static_cast<uint32_t>(count) + 2u;
}

// The arc item for the ellipse record's flag bits: bit 0 wins over bit 1.
uint32_t ArcItem(uint16_t flags) {
  if (flags & 1) return VW_ITEM_ARC_FLAG0;
  if (flags & 2) return VW_ITEM_ARC_FLAG1;
  return VW_ITEM_ARC;
}

// Sends the ellipse's rotation about its centre as a transform of its own; the loop tail of the
// same record then sends the restore item right after the ellipse.
void RotateAboutCentre(WpgDrawCall& call, int32_t cx, int32_t cy) {
  VwTransform& xf = call.transform;
  xf.flags = VW_XF_ROTATE;
  xf.centre_x = cx;
  xf.centre_y = cy;
  WpgSendTransform(call);
  call.pending_transform = 1;
}

}  // namespace

int32_t WpgCosSin(int32_t selector, int32_t degrees) {
  int32_t d = degrees % 360;
  if (d < 0) d += 360;
  const auto& t = WpgCosTable;
  if (selector == 1) {
    if (d <= 90) return t[d];
    if (d <= 180) return -t[180 - d];
    if (d <= 270) return -t[d - 180];
    return t[360 - d];
  }
  if (d <= 90) return t[90 - d];
  if (d <= 180) return t[d - 90];
  if (d <= 270) return -t[270 - d];
  return -t[d - 270];
}

uint32_t WpgLine(WpgDrawCall& call) {
  VwPoint* staged = call.proc->shape_points;
  staged[0] = ReadPoint(call);
  staged[1] = ReadPoint(call);
  SendStaged(call.proc, VW_ITEM_LINE, 2);
  return 8;
}

uint32_t WpgRectangle(WpgDrawCall& call) {
  const VwPoint corner = ReadPoint(call);
  const VwPoint size = ReadPoint(call);
  VwPoint* staged = call.proc->shape_points;
  staged[0] = corner;
  staged[1] = {corner.x + size.x, corner.y + size.y};
  SendStaged(call.proc, VW_ITEM_RECTANGLE, 2);
  return 8;
}

uint32_t WpgPolyline(WpgDrawCall& call) {
  return PathBytes(SendPointPath(call, VW_PATH_POLYLINE));
}

uint32_t WpgPolygon(WpgDrawCall& call) {
  return PathBytes(SendPointPath(call, VW_PATH_POLYGON));
}

uint32_t WpgCurvedPolyline(WpgDrawCall& call) {
  WpgSkipBytes(call.file, call.proc, 4);  // four leading bytes not used
  return PathBytes(SendPointPath(call, VW_PATH_CURVED)) + 4u;
}

// Claims exactly the count word and the points it read, like the other paths, so that the loop
// tail skips the rest of a longer record.
uint32_t WpgPathKind4(WpgDrawCall& call) {
  return PathBytes(SendPointPath(call, VW_PATH_KIND_4));
}

uint32_t WpgEllipse(WpgDrawCall& call) {
  const int32_t cx = ReadUnsigned(call);
  const int32_t cy = ReadUnsigned(call);
  const int32_t rx = ReadUnsigned(call);
  const int32_t ry = ReadUnsigned(call);
  call.transform.angle = ReadSigned(call) * 10;  // kept even when there is no rotation
  if (call.transform.angle != 0) RotateAboutCentre(call, cx, cy);
  const int32_t start = ReadSigned(call) * 10;
  const int32_t end = ReadSigned(call) * 10;
  const uint16_t flags = WpgReadWord(call.file, call.proc);

  VwPoint* staged = call.proc->shape_points;
  staged[0] = {cx - rx, cy - ry};
  staged[1] = {cx + rx, cy + ry};
  if (start == 0 && end == 3600) {
    SendStaged(call.proc, VW_ITEM_ELLIPSE, 2);
  } else {
    staged[2] = {start, end};
    SendStaged(call.proc, ArcItem(flags), 3);
  }
  return 16;
}

uint32_t WpgThreePoint(WpgDrawCall& call) {
  VwPoint* staged = call.proc->shape_points;
  staged[0] = ReadPoint(call);
  WpgSkipBytes(call.file, call.proc, 4);  // two words not used
  staged[1] = ReadPoint(call);
  WpgSkipBytes(call.file, call.proc, 4);
  staged[2] = ReadPoint(call);
  SendStaged(call.proc, VW_ITEM_THREE_POINT, 3);
  return 20;
}
