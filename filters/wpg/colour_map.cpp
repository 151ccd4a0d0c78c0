// The colour map record (14): replaces palette entries and writes the whole palette back into
// the process-wide WpgConst after every entry, so that streams opened later start from it.
#include "palette.h"
#include "reader.h"
#include "records.h"

namespace {

constexpr uint32_t kHeaderBytes = 4;  // first index and entry count
constexpr uint32_t kEntryBytes = 3;   // red, green, blue

}  // namespace

uint32_t WpgColourMap(WpgDrawCall& call) {
  WpgFile* file = call.file;
  WpgProc* proc = call.proc;
  const uint16_t first = WpgReadWord(file, proc);
  const uint16_t count = WpgReadWord(file, proc);
  // The end index wraps in 16 bits: a list running past 65535 reads no entry at all.
  const auto end = static_cast<uint16_t>(first + count);
  for (uint32_t index = first; index < end; ++index) {
    uint8_t rgb[kEntryBytes];
    for (uint8_t& byte : rgb) byte = WpgReadByte(file, proc);
    if (index < kWpgPaletteEntries) {
      uint8_t* entry = proc->palette + kEntryBytes * index;
      for (uint32_t i = 0; i < kEntryBytes; ++i) entry[i] = rgb[i];
    }
    WpgWritePaletteBack(proc);  // also for an entry beyond the palette, which was dropped
  }
  return end > first ? kHeaderBytes + kEntryBytes * (uint32_t{end} - first) : kHeaderBytes;
}
