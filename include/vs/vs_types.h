/* Basic types shared by the filter host and the filter modules it loads. */
#ifndef VS_TYPES_H
#define VS_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VS_EXTERN_C_BEGIN extern "C" {
#define VS_EXTERN_C_END }
#define VS_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VS_EXTERN_C_BEGIN
#define VS_EXTERN_C_END
#define VS_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

VS_EXTERN_C_BEGIN

/* A handle to a block of host memory; 0 is never a valid handle. */
typedef uintptr_t SysHandle;

/* A generic routine pointer, the type of every slot of the routine table and the SO routine
 * table. Callers convert it back to the routine's own type before calling it. */
typedef void (*VwRtn)(void);

VS_STATIC_ASSERT(sizeof(SysHandle) == sizeof(void*), "handles are pointer-sized");
VS_STATIC_ASSERT(sizeof(VwRtn) == sizeof(void*), "routine slots are pointer-sized");

VS_EXTERN_C_END

#ifdef __cplusplus
/* A table from a number to a type, known at compile time: the interface's tables of routine
 * types and entry point types are kinds of it, each entry one specialisation. */
template <class Table, int kNumber>
struct VwTypeOf;
#define VW_TYPE_OF(Table, number, type) \
  template <>                           \
  struct VwTypeOf<Table, number> {      \
    using Type = type;                  \
  };
#endif

#endif
