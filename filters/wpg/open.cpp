// The header of a stand-alone WPG 1 file, which the open (filters/common/stream_open.h) checks.
#include <cstring>

#include "reader.h"
#include "stream.h"

namespace {

constexpr uint8_t kRefusedFileType = 0x30;
constexpr uint32_t kEncryptionKeyOffset = 12;

}  // namespace

int32_t WpgReadFileHeader(WpgFile* file, WpgProc* proc) {
  WpgReadDword(file, proc);  // identification
  const uint32_t data_start = WpgReadDword(file, proc);
  WpgReadByte(file, proc);  // product type
  if (WpgReadByte(file, proc) == kRefusedFileType) return VW_OPEN_REFUSED_TYPE;
  WpgSeek(file, kEncryptionKeyOffset, kWpgSeekAbsolute, proc);
  if (WpgReadWord(file, proc) != 0) return VW_OPEN_REFUSED_KEY;
  WpgSeek(file, data_start, kWpgSeekAbsolute, proc);
  return 0;
}
