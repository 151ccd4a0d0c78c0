/* A converter module of another build: its entry says STALE_ABI_VERSION and, when
 * STALE_OPTIONS_SIZE is defined, options of that size. It converts nothing. */
#include "wpgrender/render.h"

/* Reports the call through say, when one is given, and fails, so that a caller which uses a stale
   module notices. */
static int32_t Refuse(const WpgrFilter* filters, uint32_t filter_count, const char* input,
                      const char* output, const WpgrOptions* options, WpgrSayFn say,
                      void* context) {
  (void)filters, (void)filter_count, (void)input, (void)output, (void)options;
  if (say != 0) say(context, WPGR_SAY_FAILURE, "a stale module was called");
  return WPGR_EXIT_FILTER;
}

static void Nothing(void) {}

static int32_t RefuseToRead(const WpgrFilter* filters, uint32_t filter_count, const char* input,
                            const char* name, const WpgrOptions* options, WpgrSayFn say,
                            void* context) {
  (void)name;
  /* The empty output is a filler, since Refuse ignores it. */
  return Refuse(filters, filter_count, input, "", options, say, context);
}

#ifndef STALE_OPTIONS_SIZE
/* By default the size agrees with the header, leaving the version to tell the builds apart. */
#define STALE_OPTIONS_SIZE sizeof(WpgrOptions)
#endif

static const WpgrEntry kEntry = {
    STALE_ABI_VERSION, sizeof(WpgrEntry), sizeof(WpgrFilter), STALE_OPTIONS_SIZE, Refuse,
    Nothing,           RefuseToRead};

/* Exported even when the build hides symbols by default. The entry is static, so the pointer holds
   while the module stays loaded. */
__attribute__((visibility("default"))) const WpgrEntry* wpgconv_render_entry(void) {
  return &kEntry;
}
