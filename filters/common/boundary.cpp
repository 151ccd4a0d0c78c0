/*
 * Holds the non-template work behind the modules' exported entry points: it fills the routine
 * table, creates and frees the file record, and answers information queries. The file record and
 * its scratch buffer are two separate heap blocks, made together and released together, while the
 * I/O object inside the record is only carried and goes back to the caller at the end. Nothing
 * here keeps state between calls; what differs between modules arrives through WpgModuleInfo.
 */
#include "boundary.h"

#include <cstdlib>
#include <iterator>

namespace {

constexpr uint32_t kScratchUnit = 1024;
constexpr uint32_t kDefaultScratchSize = 2048;

// The type T fixes how many bytes reach `out`, so callers name it explicitly: a constant passed as
// uint16_t writes exactly two bytes.
template <class T>
int32_t Answer(void* out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  return 1;
}

int32_t AnswerText(void* out, const char* text, size_t size_with_zero) {
  std::memcpy(out, text, size_with_zero);
  return 1;
}

// The scratch size option, in bytes; the default when the host has no such option.
uint32_t ScratchSize() {
  // The value is copied out of a byte area with memcpy, which avoids reading it through a
  // misaligned pointer. An option value of 4 gives 4 * 1024 = 4096 bytes.
  unsigned char area[VS_OPTION_AREA_SIZE] = {};
  uint32_t size = sizeof area;
  if (UTGetGlobalOption(VS_OPTION_SCRATCH_KIB, area, &size) != 0) return kDefaultScratchSize;
  uint32_t kib;
  std::memcpy(&kib, area, sizeof kib);
  return kib * kScratchUnit;
}

}  // namespace

// `n` selects which groups of slots are written and does not limit the writes: the last loop runs
// up to VW_RTN_TABLE_SIZE even when n is 0, so the table must have room for that many slots.
void WpgFillEntryTable(VwRtn* table, uint16_t n) {
  using wpg_so::EntrySlot;
  if (n > 0) {
    const VwRtn entries[] = {EntrySlot<VW_SLOT_STREAM_OPEN>(VwStreamOpen),
                             EntrySlot<VW_SLOT_STREAM_SECTION>(VwStreamSection),
                             EntrySlot<VW_SLOT_STREAM_READ>(VwStreamRead),
                             EntrySlot<VW_SLOT_STREAM_TELL>(VwStreamTell),
                             EntrySlot<VW_SLOT_STREAM_SEEK>(VwStreamSeek),
                             EntrySlot<VW_SLOT_GET_INFO>(VwGetInfo),
                             EntrySlot<VW_SLOT_GET_DATA>(VwGetData),
                             EntrySlot<VW_SLOT_SET_DATA>(VwSetData),
                             EntrySlot<VW_SLOT_LOCAL_UP>(VwLocalUp),
                             EntrySlot<VW_SLOT_LOCAL_DOWN>(VwLocalDown),
                             EntrySlot<VW_SLOT_ALLOC_PROC>(VwAllocProc),
                             EntrySlot<VW_SLOT_FREE_PROC>(VwFreeProc),
                             EntrySlot<VW_SLOT_SET_USER>(VwSetUser),
                             EntrySlot<VW_SLOT_SET_SO_RTN>(VwSetSoRtn),
                             EntrySlot<VW_SLOT_STREAM_CLOSE>(VwStreamClose),
                             nullptr,
                             nullptr,
                             EntrySlot<VW_SLOT_STREAM_READ_RECORD>(VwStreamReadRecord)};
    // The array is copied as a block, so each entry's place is its slot number; a missing or extra
    // line stops the build here.
    static_assert(sizeof entries / sizeof entries[0] == VW_SLOT_STREAM_READ_RECORD + 1);
    std::memcpy(table, entries, sizeof entries);
    if (n >= VW_RTNS_N_FOR_DO_SPECIAL) {
      table[VW_SLOT_DO_SPECIAL] = EntrySlot<VW_SLOT_DO_SPECIAL>(VwDoSpecial);
    }
    if (n >= VW_RTNS_N_FOR_NULLS_A) {
      for (int slot = VW_SLOT_NULLS_A_FIRST; slot <= VW_SLOT_NULLS_A_LAST; ++slot) {
        table[slot] = nullptr;
      }
    }
    if (n >= VW_RTNS_N_FOR_NULLS_B) {
      for (int slot = VW_SLOT_NULLS_B_FIRST; slot <= VW_SLOT_NULLS_B_LAST; ++slot) {
        table[slot] = nullptr;
      }
    }
  }
  for (int slot = VW_SLOT_ALWAYS_NULL_FIRST; slot < VW_RTN_TABLE_SIZE; ++slot)
    table[slot] = nullptr;
}

WpgFile* WpgNewFileRecord(VwIo* io) {
  auto* file = static_cast<WpgFile*>(std::calloc(1, sizeof(WpgFile)));
  if (file == nullptr) return nullptr;
  const uint32_t size = ScratchSize();
  // A size of 0 still allocates one byte, because calloc may return null for an empty request and
  // that would look like a lack of memory. scratch_size keeps the 0.
  auto* scratch = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  if (scratch == nullptr) {
    std::free(file);
    return nullptr;
  }
  file->io = io;
  file->scratch = scratch;
  file->scratch_size = size;
  return file;
}

void WpgFreeFileRecord(WpgFile* file, VwIo** io) {
  std::free(file->scratch);
  *io = file->io;
  // The record goes last, since the scratch pointer and the I/O object are both read from it.
  std::free(file);
}

int32_t WpgAnswerInfo(void* out, uint16_t item, const WpgModuleInfo& info) {
  switch (item) {
    case VW_INFO_RESUME_SIZE:
      return Answer<uint16_t>(out, info.resume_size);
    case VW_INFO_OWNED_SIZE:
      return Answer<uint16_t>(out, info.owned_size);
    case VW_INFO_PALETTE_SIZE:
      return Answer<uint16_t>(out, info.palette_size);
    case VW_INFO_4:
      return Answer<uint16_t>(out, VW_INFO_4_ANSWER);
    case VW_INFO_5:
      return Answer<uint16_t>(out, VW_INFO_5_ANSWER);
    case VW_INFO_ID_COUNT:
      return Answer<uint16_t>(out, std::size(WpgId));
    case VW_INFO_IDS: {
      // Only the file_id of each entry is passed on, packed as consecutive 16-bit values.
      const uint16_t ids[std::size(WpgId)] = {info.ids[0].file_id, info.ids[1].file_id,
                                              info.ids[2].file_id};
      return Answer(out, ids);
    }
    case VW_INFO_BUILD_DATE:
      // The text is copied with its terminating zero, so the size the host relies on must match
      // the literal exactly.
      static_assert(sizeof __DATE__ == VW_INFO_DATE_SIZE);
      return AnswerText(out, __DATE__, VW_INFO_DATE_SIZE);
    case VW_INFO_BUILD_TIME:
      static_assert(sizeof __TIME__ == VW_INFO_TIME_SIZE);
      return AnswerText(out, __TIME__, VW_INFO_TIME_SIZE);
    case VW_INFO_10:
      return Answer<uint16_t>(out, VW_INFO_10_ANSWER);
    case VW_INFO_11:
      return Answer<uint16_t>(out, VW_INFO_11_ANSWER);
    case VW_INFO_12:
      return Answer<uint32_t>(out, VW_INFO_12_ANSWER);
    case VW_INFO_13:
      return Answer<uint32_t>(out, VW_INFO_13_ANSWER);
    // `out` stays untouched for an unknown item.
    default:
      return 0;
  }
}
