/* A tiny host built against the installed package: it loads the installed filter module by
 * the path the package names (WPG_FILTER), runs one WPG file through it and writes what the
 * drawing holds, one line per drawing item, into a text file. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vs/vs_filter.h>
#include <vs/vs_host_control.h>
#include <vs/vs_payloads.h>
#include <vs/vs_so.h>

/* One input file held in memory. The position may lie past the size, because Seek does not check
   it. */
typedef struct MemoryIo {
  VwIo ops; /* first, so that the filter's VwIo* is this object */
  const unsigned char* bytes;
  uint32_t size, position;
} MemoryIo;

/* Reading past the end is no error: it delivers fewer bytes and still returns 0. With size 10,
   position 8 and count 4, left is 2, so 2 bytes are copied; the next call delivers 0. */
static int32_t Read(VwIo* io, void* dest, uint32_t count, int32_t* delivered) {
  MemoryIo* m = (MemoryIo*)io;
  /* The comparison comes first because the subtraction is unsigned and would wrap to a huge count
     after a seek past the end. */
  const uint32_t left = m->position < m->size ? m->size - m->position : 0;
  const uint32_t n = count < left ? count : left;
  memcpy(dest, m->bytes + m->position, n);
  m->position += n;
  *delivered = (int32_t)n;
  return 0;
}

/* Takes absolute positions only, as mode 0; other modes are refused and leave the position alone. */
static int32_t Seek(VwIo* io, uint32_t mode, uint32_t position) {
  if (mode != 0) return -1;
  ((MemoryIo*)io)->position = position;
  return 0;
}

static int32_t Continue(uint32_t code, uint32_t zero, void* out, void* unused) {
  (void)code, (void)zero, (void)out, (void)unused;
  return 0;
}

/* The out argument is the FILE given as the first user value below, which is how the callbacks
   reach the output. */
static int32_t Header(const void* header, void* out, void* unused) {
  const VwVectorHeader* h = (const VwVectorHeader*)header;
  (void)unused;
  fprintf((FILE*)out, "drawing %u x %u\n", (unsigned)h->width, (unsigned)h->height);
  return 0;
}

static int32_t Item(uint32_t item, uint32_t size, const void* payload, void* out, void* unused) {
  (void)payload, (void)unused;
  fprintf((FILE*)out, "item %u (%u bytes)\n", (unsigned)item, (unsigned)size);
  return 0;
}

/* Returns the whole file in a buffer the caller frees, or NULL on failure, when the size is left
   untouched. */
static unsigned char* Slurp(const char* path, uint32_t* size) {
  FILE* f = fopen(path, "rb");
  unsigned char* bytes = NULL;
  long n;
  if (f == NULL) return NULL;
  /* The extra byte keeps malloc from being asked for 0 bytes, which may return NULL and make an
     empty file look unreadable. */
  if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0 &&
      (bytes = malloc((size_t)n + 1)) != NULL && fread(bytes, 1, (size_t)n, f) == (size_t)n) {
    *size = (uint32_t)n;
  } else {
    free(bytes);
    bytes = NULL;
  }
  fclose(f);
  return bytes;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: wpg_list INPUT.wpg OUTPUT.txt\n");
    return 1;
  }
  void* module = dlopen(WPG_FILTER, RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) {
    fprintf(stderr, "wpg_list: %s\n", dlerror());
    return 4;
  }
  VwGetRtnsFn get_rtns = (VwGetRtnsFn)dlsym(module, "VwGetRtns");
  VwRtn table[VW_RTN_TABLE_SIZE] = {0};
  get_rtns(table, VW_RTN_TABLE_SIZE);

  MemoryIo io = {{0}, NULL, 0, 0};
  io.ops.read = Read;
  io.ops.seek = Seek;
  io.bytes = Slurp(argv[1], &io.size);
  FILE* out = fopen(argv[2], "w");
  if (io.bytes == NULL || out == NULL) {
    fprintf(stderr, "wpg_list: cannot read %s or write %s\n", argv[1], argv[2]);
    return 2;
  }
  WpgProc* proc = ((VwAllocProcFn)table[VW_SLOT_ALLOC_PROC])();
  WpgFile* file = NULL;
  ((VwLocalUpFn)table[VW_SLOT_LOCAL_UP])(&io.ops, &file, proc);
  /* Table entries share one generic function type, so each is cast back to its real type before
     the call. The callbacks and the user value are set before the stream opens. */
  VwSetSoRtnFn set = (VwSetSoRtnFn)table[VW_SLOT_SET_SO_RTN];
  set(SO_BREAK, (VwRtn)Continue, proc);
  set(SO_DRAW_HEADER, (VwRtn)Header, proc);
  set(SO_DRAW_ITEM, (VwRtn)Item, proc);
  ((VwSetUserFn)table[VW_SLOT_SET_USER])(out, NULL, proc);
  VwFileInfo info;
  memset(&info, 0, sizeof info);
  int code = 3;
  if (((VwStreamOpenFn)table[VW_SLOT_STREAM_OPEN])(file, VW_ID_WPG_FILE, NULL, &info, proc) == 0) {
    ((VwStreamSectionFn)table[VW_SLOT_STREAM_SECTION])(file, proc);
    int reads = 0;
    /* Stops at -1, the end of the drawing; the cap keeps a filter that never reports it from
       looping forever. */
    while (reads++ < 100000 && ((VwStreamReadFn)table[VW_SLOT_STREAM_READ])(file, proc) != -1) {
    }
    ((VwStreamCloseFn)table[VW_SLOT_STREAM_CLOSE])(file, proc);
    code = 0;
  }
  VwIo* back = NULL;
  ((VwLocalDownFn)table[VW_SLOT_LOCAL_DOWN])(file, &back);
  ((VwFreeProcFn)table[VW_SLOT_FREE_PROC])(proc);
  /* Checked only after the file and the proc are given back, so that what is still held was really
     left behind. This result replaces the earlier code. */
  char held[256];
  if (!vs_host_check_clean(held, sizeof held)) {
    fprintf(stderr, "wpg_list: the filter left host resources held: %s\n", held);
    code = 5;
  }
  fclose(out);
  free((void*)io.bytes);
  dlclose(module);
  return code;
}
