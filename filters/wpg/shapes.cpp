// Shapes: lines, rectangles, point paths, ellipses and arcs, three-point items, and the
// whole-degree cosine and sine lookup the gradient fills use.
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

uint32_t WpgLine(WpgDrawCall&) { return 0; }
uint32_t WpgPolyline(WpgDrawCall&) { return 0; }
uint32_t WpgRectangle(WpgDrawCall&) { return 0; }
uint32_t WpgPolygon(WpgDrawCall&) { return 0; }
uint32_t WpgEllipse(WpgDrawCall&) { return 0; }
uint32_t WpgCurvedPolyline(WpgDrawCall&) { return 0; }
uint32_t WpgPathKind4(WpgDrawCall&) { return 0; }
uint32_t WpgThreePoint(WpgDrawCall&) { return 0; }
