// A filter module as a host holds it: its entry points, taken from the routine table that
// VwGetRtns fills, and its process-wide palette; loaded from a shared object at run time, or
// linked in.
#ifndef WPGKIT_MODULE_H
#define WPGKIT_MODULE_H

#include <cstdint>
#include <string>

#include "vs/vs_filter.h"

namespace wpgkit {

// The entry points of a module, as its routine table hands them out, and its process-wide
// palette (the exported WpgConst).
struct Module {
  VwStreamOpenFn open = nullptr;
  VwStreamSectionFn section = nullptr;
  VwStreamReadFn read = nullptr;
  VwStreamTellFn tell = nullptr;
  VwStreamSeekFn seek = nullptr;
  VwGetDataFn get_data = nullptr;
  VwSetDataFn set_data = nullptr;
  VwLocalUpFn local_up = nullptr;
  VwLocalDownFn local_down = nullptr;
  VwAllocProcFn alloc_proc = nullptr;
  VwFreeProcFn free_proc = nullptr;
  VwSetUserFn set_user = nullptr;
  VwSetSoRtnFn set_so_rtn = nullptr;
  VwStreamCloseFn close = nullptr;
  VwGetInfoFn get_info = nullptr;
  uint8_t* palette = nullptr;  // 768 bytes, may be null when the module does not export it

  // Fills the entry points from the routine table that `get_rtns` writes (n = 36).
  static Module FromRoutineTable(VwGetRtnsFn get_rtns, uint8_t* palette);
  // True when every entry point a stream needs is present.
  bool complete() const;
};

// A module loaded at run time with dlopen. It stays loaded for the life of the process: the
// threads that libraries of a conversion start (Pango sorts fonts on threads of its own) may
// still run when a host is done with the module, and unloading it under them races their
// teardown; a process that loads a module again gets the same handle.
class LoadedModule {
 public:
  LoadedModule() = default;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Loads the shared object at `path` and takes VwGetRtns and WpgConst from it.
  bool Load(const std::string& path, std::string& error);
  const Module& module() const { return module_; }
  // The function that fills its routine table, for handing the module on.
  VwGetRtnsFn get_rtns() const { return get_rtns_; }
  // The module's version text: what the exported `version` points to after its leading zero
  // byte ("TARN_VER=1.0.0"), empty when the module exports none.
  const std::string& version_text() const { return version_text_; }

 private:
  void* handle_ = nullptr;
  std::string version_text_;
  VwGetRtnsFn get_rtns_ = nullptr;
  Module module_;
};

}  // namespace wpgkit

#endif
