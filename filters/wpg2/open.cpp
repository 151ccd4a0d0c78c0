// The prefix of a stand-alone WPG 2 file, which the open (filters/common/stream_open.h) checks.
#include <algorithm>
#include <cstring>

#include "reader.h"
#include "stream.h"

namespace {

constexpr uint8_t kIdentification[] = {0xFF, 'W', 'P', 'C'};
constexpr uint8_t kOleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kWpgFileType = 22;
constexpr uint8_t kMajorVersion = 2;
constexpr uint32_t kEncryptionKeyOffset = 12;

}  // namespace

// The identification, the file type, the major version (any minor version is read) and the
// encryption key are checked, in that order; the product type is not examined, as the WPG 1
// module does not.
int32_t Wpg2ReadPrefix(WpgFile* file, Wpg2Proc* proc) {
  uint8_t head[8];
  WpgReadBytes(file, proc, head, sizeof head);
  if (std::equal(std::begin(kOleSignature), std::end(kOleSignature), head)) {
    return VW_OPEN_REFUSED_OLE;
  }
  if (!std::equal(std::begin(kIdentification), std::end(kIdentification), head)) {
    return VW_OPEN_REFUSED_TYPE;
  }
  uint32_t data_start;
  std::memcpy(&data_start, head + 4, sizeof data_start);
  WpgReadByte(file, proc);  // product type
  if (WpgReadByte(file, proc) != kWpgFileType) return VW_OPEN_REFUSED_TYPE;
  if (WpgReadByte(file, proc) != kMajorVersion) return VW_OPEN_REFUSED_VERSION;
  WpgSeek(file, kEncryptionKeyOffset, kWpgSeekAbsolute, proc);
  if (WpgReadWord(file, proc) != 0) return VW_OPEN_REFUSED_KEY;
  WpgSeek(file, data_start, kWpgSeekAbsolute, proc);
  return 0;
}
