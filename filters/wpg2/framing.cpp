// Record framing: count fields and record headers, and passing over records with the records
// that extend them, counted without recursion.
#include "reader.h"
#include "records.h"

uint32_t Wpg2ReadCount(WpgFile* file, Wpg2Proc* proc) {
  return WpgReadRecordLength(file, proc);  // the same 1-, 3- and 5-byte coding
}

Wpg2Header Wpg2ReadHeader(WpgFile* file, Wpg2Proc* proc) {
  Wpg2Header h{};
  h.start = WpgPosition(proc);
  h.record_class = WpgReadByte(file, proc);
  h.type = WpgReadByte(file, proc);
  h.extensions = Wpg2ReadCount(file, proc);
  h.length = Wpg2ReadCount(file, proc);
  h.body_start = WpgPosition(proc);
  return h;
}

bool Wpg2SkipRecords(WpgFile* file, Wpg2Proc* proc, uint64_t records, uint8_t wanted) {
  bool found = false;
  // Each record read adds its own extensions to what is still to come; the count stays within
  // 64 bits, since every record takes at least four bytes of an input below 2^31 bytes.
  while (records > 0 && !WpgPastEnd(proc)) {
    const Wpg2Header h = Wpg2ReadHeader(file, proc);
    if (WpgPastEnd(proc)) break;
    found = found || (wanted != 0 && h.type == wanted);
    records += h.extensions;
    --records;
    WpgSeek(file, int64_t{h.body_start} + h.length, kWpgSeekAbsolute, proc);
  }
  return found;
}
