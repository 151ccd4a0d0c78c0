/* A plain C host: the interface headers compile as C, and the module's entry points and data
 * are reachable through them. Like every test, it ends with nothing of the host's held. The
 * build runs it against each module, telling it the module's first and last file id, the name
 * of its first id and the blue byte of entry 1 of its process palette. */
#include <stdio.h>
#include <string.h>

#include "vs/vs_filter.h"
#include "vs/vs_payloads.h"
#include "vs/vs_so.h"
#include "vs_host_control.h"

int main(void) {
  VwRtn table[VW_RTN_TABLE_SIZE];
  memset(table, 0, sizeof table);
  VwGetRtns(table, VW_RTN_TABLE_SIZE);
  if (table[VW_SLOT_STREAM_OPEN] != (VwRtn)VwStreamOpen) return 1;
  if (table[VW_SLOT_DO_SPECIAL] != (VwRtn)VwDoSpecial) return 2;
  uint16_t ids[3];
  if (VwGetInfo(ids, VW_INFO_IDS) != 1 || ids[0] != WPG_FIRST_ID || ids[2] != WPG_BITMAP_ID)
    return 3;
  if (WpgId[2].file_id != WPG_BITMAP_ID || strcmp(WpgId[0].name, WPG_FIRST_NAME)) return 4;
  if (version[0] != '\0' || strncmp(version + 1, "TARN_VER=", 9) != 0) return 5;
  if (WpgConst[3 * 1 + 2] != WPG_BLUE_OF_ENTRY_1) return 6;
  WpgProc* proc = VwAllocProc();
  if (proc == NULL) return 7;
  VwFreeProc(proc);
  char held[256];
  if (!vs_host_check_clean(held, sizeof held)) {
    puts(held);
    return 8;
  }
  puts("C interface ok");
  return 0;
}
