/* The render library's face: what the converter module libwpgconv_render.so offers a program.
 * A program loads the module, calls its one export wpgconv_render_entry, and checks that the
 * entry it gets is of the ABI version and the struct sizes it was built with before it calls
 * anything through it. Everything here is plain C with fixed-width types, so that nothing of
 * either side's C++ crosses the boundary. */
#ifndef WPGRENDER_RENDER_H
#define WPGRENDER_RENDER_H

#include <stdint.h>

#include "vs/vs_filter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Changes whenever a struct, an enum value or a function below changes meaning. */
#define WPGR_ABI_VERSION 2u

/* The module's file, and the name of its export. */
#define WPGR_MODULE_NAME "libwpgconv_render.so"
#define WPGR_ENTRY_NAME "wpgconv_render_entry"

/* Output formats. */
enum {
  WPGR_FORMAT_SVG = 0,
  WPGR_FORMAT_PNG = 1,
  WPGR_FORMAT_PDF = 2,
};

/* Exit codes of a conversion, also the program's. */
enum {
  WPGR_EXIT_OK = 0,
  WPGR_EXIT_USAGE = 1,        /* bad command line */
  WPGR_EXIT_IO = 2,           /* the input cannot be read or the output cannot be written */
  WPGR_EXIT_UNSUPPORTED = 3,  /* not a WPG file, another WordPerfect type, encrypted... */
  WPGR_EXIT_FILTER = 4,       /* no filter module reads it, or it reported nothing usable */
  WPGR_EXIT_BATCH_FAILED = 5, /* batch conversion: at least one input failed */
};

/* A filter module the converter may open inputs with, already loaded by the program: its
 * routine table's function and its process-wide palette (WpgConst, or null). `wpg_major` is
 * the major version of the WPG files it reads (1 or 2): an input goes to the module of its
 * header's major version, and an embedded drawing to the module of its own. */
typedef struct WpgrFilter {
  VwGetRtnsFn get_rtns;
  uint8_t* palette;
  uint32_t wpg_major;
  uint32_t reserved; /* 0 */
} WpgrFilter;

/* How to convert. Zero-filled, it asks for SVG at the page's own size, the file id chosen from
 * the input and the default limit of pixels. */
typedef struct WpgrOptions {
  uint32_t format;          /* WPGR_FORMAT_* */
  uint16_t file_id;         /* 0: chosen from the input */
  uint8_t transparent;      /* no page background */
  uint8_t has_background;   /* `background` replaces the drawing's page colour */
  uint32_t background;      /* colour value, red in the low byte */
  uint32_t width;           /* the page's width in pixels; 0: from its height or its own size */
  uint32_t height;          /* the page's height in pixels; 0: from its width or its own size */
  int32_t bands;            /* PNG bands drawn side by side; 0: as the page's height asks */
  uint32_t fit;             /* the page's longer side in pixels, the aspect ratio kept; 0: from
                               width, height or zoom */
  double dpi;               /* PNG pixels per inch; 0: the default */
  double zoom;              /* scale of the whole page; 0: 1 */
  uint64_t max_pixels;      /* per bitmap and per output page; 0: 256 Mi */
  uint64_t pdf_slice_bytes; /* what a PDF page's slice holds; 0: the default */
} WpgrOptions;

/* What a conversion says, one line each: a warning (what was skipped or replaced), or the one
 * line of its failure. */
enum {
  WPGR_SAY_WARNING = 0,
  WPGR_SAY_FAILURE = 1,
};
typedef void (*WpgrSayFn)(void* context, uint32_t kind, const char* line);

/* What the module offers. */
typedef struct WpgrEntry {
  uint32_t abi_version;  /* WPGR_ABI_VERSION */
  uint32_t entry_size;   /* sizeof(WpgrEntry) */
  uint32_t filter_size;  /* sizeof(WpgrFilter) */
  uint32_t options_size; /* sizeof(WpgrOptions) */
  /* Converts `input` into `output` (either "-" for standard input or output) with the first of
   * `filters` that reads it. The output appears only when the conversion succeeds. Returns a
   * WPGR_EXIT_* code; every warning and the failure go to `say`. */
  int32_t (*convert_file)(const WpgrFilter* filters, uint32_t filter_count, const char* input,
                          const char* output, const WpgrOptions* options, WpgrSayFn say,
                          void* context);
  /* Reads the font configuration, for a process about to fork converting children. */
  void (*prepare_fonts)(void);
  /* Reads `input` ("-" for standard input) as convert_file does, up to the drawing it would
   * draw, and writes nothing: the same refusal, and the warnings of a conversion into SVG
   * (PNG and PDF add what the page's pixels and its fonts lead to). `name` names the input in
   * the failure's line (null: as convert_file names it). Returns a WPGR_EXIT_* code; every
   * warning and the failure go to `say`. */
  int32_t (*inspect_file)(const WpgrFilter* filters, uint32_t filter_count, const char* input,
                          const char* name, const WpgrOptions* options, WpgrSayFn say,
                          void* context);
} WpgrEntry;

typedef const WpgrEntry* (*WpgrEntryFn)(void);

#ifdef __cplusplus
} /* extern "C" */

#include <iterator>
#include <type_traits>

static_assert(sizeof(WpgrFilter) == 24 && alignof(WpgrFilter) == 8);
static_assert(sizeof(WpgrOptions) == 64 && alignof(WpgrOptions) == 8);
static_assert(sizeof(WpgrEntry) == 40 && alignof(WpgrEntry) == 8);
static_assert(std::is_trivially_copyable_v<WpgrOptions>);

namespace wpgconv {

// The same formats and exit codes, as the C++ of both sides names them.
enum class OutputFormat : uint32_t {
  kSvg = WPGR_FORMAT_SVG,
  kPng = WPGR_FORMAT_PNG,
  kPdf = WPGR_FORMAT_PDF,
};

enum ExitCode : int {
  kExitOk = WPGR_EXIT_OK,
  kExitUsage = WPGR_EXIT_USAGE,
  kExitIo = WPGR_EXIT_IO,
  kExitUnsupported = WPGR_EXIT_UNSUPPORTED,
  kExitFilter = WPGR_EXIT_FILTER,
  kExitBatchFailed = WPGR_EXIT_BATCH_FAILED,
};

// The name of each format, also the extension of its files, by its value.
inline constexpr const char* kFormatNames[] = {"svg", "png", "pdf"};

inline const char* ExtensionOf(OutputFormat format) {
  const auto i = static_cast<uint32_t>(format);
  return i < std::size(kFormatNames) ? kFormatNames[i] : kFormatNames[0];
}

}  // namespace wpgconv
#endif

#endif
