/*
 * Builds the set of entry points a host calls from the routine table that a module fills in.
 * LoadedModule opens a shared library, looks up VwGetRtns and lets FromRoutineTable turn the slots
 * into typed members, then accepts the module only if complete() holds. The palette and the
 * version text come from symbols of their own and may be absent.
 */
#include "wpgkit/module.h"

#include <dlfcn.h>

#include "wpgkit/binder.h"

namespace wpgkit {

Module Module::FromRoutineTable(VwGetRtnsFn get_rtns, uint8_t* palette) {
  // Zeroed first, so that a slot get_rtns leaves alone stays null.
  VwRtn table[VW_RTN_TABLE_SIZE] = {};
  get_rtns(table, VW_RTN_TABLE_SIZE);
  Module m;
  m.open = EntryIn<VW_SLOT_STREAM_OPEN>(table);
  m.section = EntryIn<VW_SLOT_STREAM_SECTION>(table);
  m.read = EntryIn<VW_SLOT_STREAM_READ>(table);
  m.tell = EntryIn<VW_SLOT_STREAM_TELL>(table);
  m.seek = EntryIn<VW_SLOT_STREAM_SEEK>(table);
  m.get_data = EntryIn<VW_SLOT_GET_DATA>(table);
  m.set_data = EntryIn<VW_SLOT_SET_DATA>(table);
  m.local_up = EntryIn<VW_SLOT_LOCAL_UP>(table);
  m.local_down = EntryIn<VW_SLOT_LOCAL_DOWN>(table);
  m.alloc_proc = EntryIn<VW_SLOT_ALLOC_PROC>(table);
  m.free_proc = EntryIn<VW_SLOT_FREE_PROC>(table);
  m.set_user = EntryIn<VW_SLOT_SET_USER>(table);
  m.set_so_rtn = EntryIn<VW_SLOT_SET_SO_RTN>(table);
  m.close = EntryIn<VW_SLOT_STREAM_CLOSE>(table);
  m.get_info = EntryIn<VW_SLOT_GET_INFO>(table);
  m.palette = palette;
  return m;
}

// tell, seek, get_data, set_data, get_info and palette are not tested, so these may be null in a
// complete module.
bool Module::complete() const {
  return open && section && read && local_up && local_down && alloc_proc && free_proc && set_user &&
         set_so_rtn && close;
}

bool LoadedModule::Load(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved function fail here and not at its first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot load " + path;
    return false;
  }
  get_rtns_ = GetRtnsAt(dlsym(handle_, "VwGetRtns"));
  if (get_rtns_ == nullptr) {
    error = path + " has no VwGetRtns";
    return false;
  }
  auto* palette = static_cast<uint8_t*>(dlsym(handle_, "WpgConst"));
  module_ = Module::FromRoutineTable(get_rtns_, palette);
  // `version` points to one zero byte followed by the version text.
  if (auto* text = static_cast<const char* const*>(dlsym(handle_, "version"))) {
    if (*text != nullptr) version_text_ = *text + 1;
  }
  if (!module_.complete()) {
    error = path + ": the routine table lacks entry points";
    return false;
  }
  return true;
}

}  // namespace wpgkit
