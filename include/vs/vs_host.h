/* Services the host links into every filter module by name: memory by handle, the option store,
 * global data with its named-lock table, critical sections and bail-out frames. */
#ifndef VS_HOST_H
#define VS_HOST_H

#include <setjmp.h>

#include "vs/vs_types.h"

#if defined(VS_HOST_BUILD)
#define VS_HOST_API __attribute__((visibility("default")))
#else
#define VS_HOST_API
#endif

VS_EXTERN_C_BEGIN

/* Memory by handle. New memory is zero-filled. A block is locked for a pointer, unlocked
 * before it is reallocated or freed. */
VS_HOST_API SysHandle SYSNativeAlloc(uint32_t size);
VS_HOST_API void* SYSNativeLock(SysHandle handle);
VS_HOST_API void SYSNativeUnlock(SysHandle handle);
/* Returns the new handle, or 0 when the block cannot grow; the old handle then stays valid. */
VS_HOST_API SysHandle SYSNativeReAlloc(SysHandle handle, uint32_t size);
VS_HOST_API void SYSNativeFree(SysHandle handle);

/* Option store. Returns 0 and fills `area` when the option is set. */
enum { VS_OPTION_SCRATCH_KIB = 112, VS_OPTION_AREA_SIZE = 16 };
VS_HOST_API int32_t UTGetGlobalOption(uint32_t option, void* area, uint32_t* size);

/* Global data. Item 26 is the named-lock table. */
enum { VS_GLOBAL_LOCK_TABLE = 26 };
typedef void* VwLockHandle;
typedef struct VwLockTable {
  VwLockHandle (*acquire)(const char* name); /* may be null */
  void (*release)(VwLockHandle handle);      /* may be null */
} VwLockTable;
VS_HOST_API int32_t SYSGetGlobalData(uint32_t item, void* place);

/* Critical section of a named lock. */
VS_HOST_API void SPEnterCriticalSection(VwLockHandle handle);
VS_HOST_API void SPLeaveCriticalSection(VwLockHandle handle);

/* Bail-out frames: after sigsetjmp(env, 0) the module pushes a frame for `env`; the host jumps
 * back to the innermost frame when it fails inside the guarded work. The frame is popped by the
 * destructor of QuorExceptionTrap, or by the host when it jumps. */
VS_HOST_API int32_t Win32VPushBailOutEx(sigjmp_buf env, const char* source_path, int32_t line);

VS_EXTERN_C_END

#ifdef __cplusplus
/* The host's guard object of a bail-out frame; its destructor pops the frame. Modules construct
 * it in local storage and destroy it explicitly, since a jump back skips the destructor. */
class VS_HOST_API QuorExceptionTrap {
 public:
  QuorExceptionTrap(int16_t push_result, const char* source_path, int32_t line);
  ~QuorExceptionTrap();
  QuorExceptionTrap(const QuorExceptionTrap&) = delete;
  QuorExceptionTrap& operator=(const QuorExceptionTrap&) = delete;

 private:
  void* frame_;
};
#endif

#endif
