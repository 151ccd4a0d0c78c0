/* The routine in every SO routine slot the host has not filled. It is written in C so that it
 * can stand in for routines of any type: it reads no argument and returns 0 wherever a result
 * is used. */
#include "vs/vs_filter.h"

VW_EXPORT int32_t SODummy(void) {
  return 0;
}
