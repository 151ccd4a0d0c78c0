// Shapes. Not translated yet.
#include "records.h"
#include "stream.h"

uint32_t WpgLine(WpgDrawCall&) { return 0; }
uint32_t WpgPolyline(WpgDrawCall&) { return 0; }
uint32_t WpgRectangle(WpgDrawCall&) { return 0; }
uint32_t WpgPolygon(WpgDrawCall&) { return 0; }
uint32_t WpgEllipse(WpgDrawCall&) { return 0; }
uint32_t WpgCurvedPolyline(WpgDrawCall&) { return 0; }
uint32_t WpgPathKind4(WpgDrawCall&) { return 0; }
uint32_t WpgThreePoint(WpgDrawCall&) { return 0; }
int32_t WpgCosSin(int32_t, int32_t) { return 0; }
