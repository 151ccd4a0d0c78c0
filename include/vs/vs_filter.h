/* The boundary between the host and a filter module: the host's I/O object, the file
 * information record, the file record, the module's exported entry points and the routine
 * table that VwGetRtns fills. */
#ifndef VS_FILTER_H
#define VS_FILTER_H

#include "vs/vs_types.h"

#if defined(VW_MODULE_BUILD)
#define VW_EXPORT __attribute__((visibility("default")))
#else
#define VW_EXPORT
#endif

VS_EXTERN_C_BEGIN

/* The host's I/O object: a record of pointer-sized operation slots, each called with the object
 * itself first. A filter uses only `read` and `seek`; a host embeds the record at the start of
 * its own stream state. */
typedef struct VwIo VwIo;
/* Reads up to `count` bytes into `dest` and stores how many it delivered. */
typedef int32_t (*VwIoReadFn)(VwIo* io, void* dest, uint32_t count, int32_t* delivered);
/* Moves to `position`; mode 0 is absolute, from the start of the input. */
typedef int32_t (*VwIoSeekFn)(VwIo* io, uint32_t mode, uint32_t position);
struct VwIo {
  VwRtn op_0;
  VwIoReadFn read;
  VwRtn op_2;
  VwIoSeekFn seek;
  VwRtn op_4;
  VwRtn op_5;
};
VS_STATIC_ASSERT(offsetof(VwIo, read) == sizeof(void*), "read is the second slot");
VS_STATIC_ASSERT(offsetof(VwIo, seek) == 3 * sizeof(void*), "seek is the fourth slot");

/* The file information record a host hands to VwStreamOpen. The open fills `kind`, `charset`
 * and, for drawings, `name`; the bytes between are the host's. */
typedef struct VwFileInfo {
  uint32_t kind;    /* section kind: 6 drawing, 4 bitmap */
  uint32_t charset; /* character set text output starts with */
  uint8_t host[16];
  char name[40]; /* format name, zero-terminated */
} VwFileInfo;
VS_STATIC_ASSERT(offsetof(VwFileInfo, charset) == 4, "charset is the second word");
VS_STATIC_ASSERT(offsetof(VwFileInfo, name) == 24, "the name starts at the 25th byte");

/* The file record that VwLocalUp creates around the host's I/O object (48 bytes). */
typedef struct WpgFile {
  uint64_t word_1;
  uint64_t word_2;
  uint64_t word_3;
  VwIo* io;
  uint8_t* scratch;
  uint32_t scratch_size;
  uint32_t last_word;
} WpgFile;
VS_STATIC_ASSERT(sizeof(WpgFile) == 48, "file record is 48 bytes");
VS_STATIC_ASSERT(offsetof(WpgFile, io) == 24, "io follows the three words");
VS_STATIC_ASSERT(offsetof(WpgFile, scratch_size) == 40, "scratch size at 40");

/* The instance block; opaque to hosts, allocated by VwAllocProc. */
typedef struct WpgProc WpgProc;

/* One entry of WpgId: the file ids the module handles. */
typedef struct WpgIdEntry {
  uint16_t file_id;
  uint8_t flags;
  char name[33];
} WpgIdEntry;
VS_STATIC_ASSERT(sizeof(WpgIdEntry) == 36, "a WpgId entry is 36 bytes");
VS_STATIC_ASSERT(offsetof(WpgIdEntry, name) == 3, "the name follows the flags byte");

/* The file ids a host opens a stream with. The WPG 1 module (libvs_wpg.so) handles the first
 * three, the WPG 2 module (libvs_wpg2.so) the last three. Each WPG 2 id is one past the WPG 1 id
 * of the same role, in the same range of the host's id space (15xx stand-alone files, 500x
 * record data, 501x embedded bitmaps); no other format of either module uses 1508, 5002 or
 * 5011, so a host that picks the module by id can never open one module's input with the
 * other. */
enum VwFileId {
  VW_ID_WPG_FILE = 1507,     /* a stand-alone WPG 1 file, starting with its 16-byte header */
  VW_ID_WPG_RECORDS = 5001,  /* WPG 1 records without a file header */
  VW_ID_WPG_BITMAP = 5010,   /* one bitmap record (type 11 or 20) that a drawing embeds */
  VW_ID_WPG2_FILE = 1508,    /* a stand-alone WPG 2 file, starting with its 26-byte prefix */
  VW_ID_WPG2_RECORDS = 5002, /* WPG 2 records without the prefix, from the Start WPG record on */
  /* one WPG 2 Bitmap record (type 27) with its extension records (a Color Palette or DP Color
   * Palette, then the Bitmap Data), as a WPG 2 drawing embeds it */
  VW_ID_WPG2_BITMAP = 5011
};
/* The flags byte of every WpgId entry; the contract fixes it. */
enum { VW_ID_FLAGS = 4 };

/* Results of the stream entry points besides 0. */
enum VwStreamResult {
  VW_OPEN_UNKNOWN_ID = -1,     /* VwStreamOpen: the file id is not one of WpgId's */
  VW_OPEN_REFUSED_TYPE = 14,   /* VwStreamOpen: the file header's type byte is refused */
  VW_OPEN_REFUSED_KEY = 11,    /* VwStreamOpen: the file header names an encryption key */
  VW_SECTION_NOT_BITMAP = 14,  /* VwStreamSection: a bitmap stream without a bitmap record */
  VW_READ_END_OF_DRAWING = -1, /* VwStreamRead: the drawing's input has ended */
  /* VwStreamOpen of a WPG 2 file (1508): the input is an OLE compound document (it starts with
   * D0 CF 11 E0 A1 B1 1A E1) that wraps the WPG file; the module does not read the wrapper */
  VW_OPEN_REFUSED_OLE = 12,
  /* VwStreamOpen of a WPG 2 file (1508): the prefix is not that of a WPG 2 file (its major
   * version is not 2, a WPG 1 file among them) */
  VW_OPEN_REFUSED_VERSION = 15,
  /* VwStreamSection, VwStreamRead, VwStreamTell and VwStreamSeek: the stream is not in a state
   * that allows the call (not open, or not yet given its section); nothing was done. */
  VW_OUT_OF_ORDER = -2
};

/* VW_RESUME_DATA_SIZE is the size of the WPG 1 module's resume data. Module information item 1
 * gives each module's own; none is larger than VW_RESUME_DATA_MAX, so a host may save resume
 * data of any module in a buffer of that size. */
enum { VW_RESUME_DATA_SIZE = 32, VW_RESUME_DATA_MAX = 4096, VW_PALETTE_SIZE = 768 };

/* Items of VwGetInfo. */
enum VwInfoItem {
  VW_INFO_RESUME_SIZE = 1,
  VW_INFO_OWNED_SIZE = 2,
  VW_INFO_PALETTE_SIZE = 3,
  VW_INFO_4 = 4,
  VW_INFO_5 = 5,
  VW_INFO_ID_COUNT = 6,
  VW_INFO_IDS = 7,
  VW_INFO_BUILD_DATE = 8,
  VW_INFO_BUILD_TIME = 9,
  VW_INFO_10 = 10,
  VW_INFO_11 = 11,
  VW_INFO_12 = 12,
  VW_INFO_13 = 13
};

/* Answers of VwGetInfo whose meaning is the host's; the contract fixes each value. */
enum {
  VW_INFO_4_ANSWER = 400, /* 16-bit; the contract fixes it */
  VW_INFO_5_ANSWER = 440, /* 16-bit; the contract fixes it */
  VW_INFO_10_ANSWER = 0,  /* 16-bit; the contract fixes it */
  VW_INFO_11_ANSWER = 0,  /* 16-bit; the contract fixes it */
  VW_INFO_13_ANSWER = 0   /* 32-bit; the contract fixes it */
};
#define VW_INFO_12_ANSWER 0x12345678u /* 32-bit; the contract fixes it */
/* Bytes of the build date (item 8, "Mmm dd yyyy") and time (item 9, "hh:mm:ss"), with their
 * terminating zero; the contract fixes both. */
enum { VW_INFO_DATE_SIZE = 12, VW_INFO_TIME_SIZE = 9 };

/* Entry points, in the order of their slots in the routine table. */
typedef int32_t (*VwStreamOpenFn)(WpgFile* file, uint16_t file_id, void* unused, VwFileInfo* info,
                                  WpgProc* proc);
typedef int32_t (*VwStreamSectionFn)(WpgFile* file, WpgProc* proc);
typedef int32_t (*VwStreamReadFn)(WpgFile* file, WpgProc* proc);
typedef int32_t (*VwStreamTellFn)(WpgFile* file, WpgProc* proc);
typedef int32_t (*VwStreamSeekFn)(WpgFile* file, WpgProc* proc);
typedef int32_t (*VwGetInfoFn)(void* out, uint16_t item);
typedef void (*VwGetDataFn)(void* data, WpgProc* proc);
typedef void (*VwSetDataFn)(const void* data, WpgProc* proc);
typedef void (*VwLocalUpFn)(VwIo* io, WpgFile** file, WpgProc* proc);
typedef void (*VwLocalDownFn)(WpgFile* file, VwIo** io);
typedef WpgProc* (*VwAllocProcFn)(void);
typedef void (*VwFreeProcFn)(WpgProc* proc);
typedef void (*VwSetUserFn)(void* user_1, void* user_2, WpgProc* proc);
typedef void (*VwSetSoRtnFn)(int16_t id, VwRtn routine, WpgProc* proc);
typedef void (*VwStreamCloseFn)(WpgFile* file, WpgProc* proc);
typedef void (*VwStreamReadRecordFn)(WpgFile* file, WpgProc* proc);
typedef int32_t (*VwDoSpecialFn)(WpgFile* file, WpgProc* proc);
typedef void (*VwGetRtnsFn)(VwRtn* table, uint16_t n);

enum VwRtnSlot {
  VW_SLOT_STREAM_OPEN = 0,
  VW_SLOT_STREAM_SECTION = 1,
  VW_SLOT_STREAM_READ = 2,
  VW_SLOT_STREAM_TELL = 3,
  VW_SLOT_STREAM_SEEK = 4,
  VW_SLOT_GET_INFO = 5,
  VW_SLOT_GET_DATA = 6,
  VW_SLOT_SET_DATA = 7,
  VW_SLOT_LOCAL_UP = 8,
  VW_SLOT_LOCAL_DOWN = 9,
  VW_SLOT_ALLOC_PROC = 10,
  VW_SLOT_FREE_PROC = 11,
  VW_SLOT_SET_USER = 12,
  VW_SLOT_SET_SO_RTN = 13,
  VW_SLOT_STREAM_CLOSE = 14,
  VW_SLOT_STREAM_READ_RECORD = 17,
  VW_SLOT_DO_SPECIAL = 18,
  VW_RTN_TABLE_SIZE = 36
};

/* Which slots VwGetRtns writes depends on the number n the host passes; the contract fixes
 * every bound. Slots 0 to 17 are written when n is at least 1, slots 15 and 16 holding null. */
enum VwRtnsBound {
  VW_RTNS_N_FOR_DO_SPECIAL = 19, /* n from which slot 18 holds VwDoSpecial; the contract fixes it */
  VW_RTNS_N_FOR_NULLS_A = 23, /* n from which slots 19 to 22 are set null; the contract fixes it */
  VW_RTNS_N_FOR_NULLS_B = 30, /* n from which slots 23 to 33 are set null; the contract fixes it */
  VW_SLOT_NULLS_A_FIRST = 19,
  VW_SLOT_NULLS_A_LAST = 22,
  VW_SLOT_NULLS_B_FIRST = 23,
  VW_SLOT_NULLS_B_LAST = 33,
  VW_SLOT_ALWAYS_NULL_FIRST = 34 /* slots 34 and 35 are set null whatever n is */
};

VW_EXPORT void VwGetRtns(VwRtn* table, uint16_t n);
VW_EXPORT int32_t VwStreamOpen(WpgFile* file, uint16_t file_id, void* unused, VwFileInfo* info,
                               WpgProc* proc);
VW_EXPORT int32_t VwStreamSection(WpgFile* file, WpgProc* proc);
VW_EXPORT int32_t VwStreamRead(WpgFile* file, WpgProc* proc);
VW_EXPORT int32_t VwStreamTell(WpgFile* file, WpgProc* proc);
VW_EXPORT int32_t VwStreamSeek(WpgFile* file, WpgProc* proc);
VW_EXPORT void VwStreamClose(WpgFile* file, WpgProc* proc);
VW_EXPORT void VwStreamReadRecord(WpgFile* file, WpgProc* proc);
VW_EXPORT int32_t VwDoSpecial(WpgFile* file, WpgProc* proc);
VW_EXPORT int32_t VwGetInfo(void* out, uint16_t item);
VW_EXPORT void VwGetData(void* data, WpgProc* proc);
VW_EXPORT void VwSetData(const void* data, WpgProc* proc);
VW_EXPORT void VwGetSectionData(WpgFile* file, void* data, WpgProc* proc);
VW_EXPORT void VwSetSectionData(WpgFile* file, const void* data, WpgProc* proc);
VW_EXPORT void VwLocalUp(VwIo* io, WpgFile** file, WpgProc* proc);
VW_EXPORT void VwLocalDown(WpgFile* file, VwIo** io);
VW_EXPORT WpgProc* VwAllocProc(void);
VW_EXPORT void VwFreeProc(WpgProc* proc);
VW_EXPORT void VwSetUser(void* user_1, void* user_2, WpgProc* proc);
VW_EXPORT void VwSetSoRtn(int16_t id, VwRtn routine, WpgProc* proc);
/* Accepts any arguments and does nothing; every unset SO routine slot holds it. */
VW_EXPORT int32_t SODummy(void);

VW_EXPORT extern const WpgIdEntry WpgId[3];
VW_EXPORT extern uint8_t WpgConst[768];
VW_EXPORT extern const char* version;

VS_EXTERN_C_END

/* The entry points of the routine table, in slot order, each with its type: X(slot, type). */
#define VW_ENTRY_POINTS(X)                            \
  X(VW_SLOT_STREAM_OPEN, VwStreamOpenFn)              \
  X(VW_SLOT_STREAM_SECTION, VwStreamSectionFn)        \
  X(VW_SLOT_STREAM_READ, VwStreamReadFn)              \
  X(VW_SLOT_STREAM_TELL, VwStreamTellFn)              \
  X(VW_SLOT_STREAM_SEEK, VwStreamSeekFn)              \
  X(VW_SLOT_GET_INFO, VwGetInfoFn)                    \
  X(VW_SLOT_GET_DATA, VwGetDataFn)                    \
  X(VW_SLOT_SET_DATA, VwSetDataFn)                    \
  X(VW_SLOT_LOCAL_UP, VwLocalUpFn)                    \
  X(VW_SLOT_LOCAL_DOWN, VwLocalDownFn)                \
  X(VW_SLOT_ALLOC_PROC, VwAllocProcFn)                \
  X(VW_SLOT_FREE_PROC, VwFreeProcFn)                  \
  X(VW_SLOT_SET_USER, VwSetUserFn)                    \
  X(VW_SLOT_SET_SO_RTN, VwSetSoRtnFn)                 \
  X(VW_SLOT_STREAM_CLOSE, VwStreamCloseFn)            \
  X(VW_SLOT_STREAM_READ_RECORD, VwStreamReadRecordFn) \
  X(VW_SLOT_DO_SPECIAL, VwDoSpecialFn)

#ifdef __cplusplus
/* The entry point type of each slot of the routine table: the module fills the table and hosts
 * take their entry points from it through this, so that an entry point whose signature drifts
 * from its slot fails to compile. */
struct VwEntryTable;
#define VW_ENTRY_OF(slot, type) VW_TYPE_OF(VwEntryTable, slot, type)
VW_ENTRY_POINTS(VW_ENTRY_OF)
#undef VW_ENTRY_OF
template <int kSlot>
using VwEntryType = typename VwTypeOf<VwEntryTable, kSlot>::Type;
#endif

#endif
