/*
 * Loads the filter modules a run needs and hands them out in the forms the driver and the
 * converter take. A module given by path is loaded first and asked for its file ids to find its
 * slot; the slots still empty are then filled from the default paths beside the program. Load has
 * to come before set() and ForConverter(), which leave out empty slots. The object must outlive
 * what set() returns, since that points at the modules it owns.
 */
#include "filter_modules.h"

#include <cstdio>

#include "program_files.h"
#include "wpgkit/files.h"

#ifndef WPG_INSTALL_FILTERDIR
#define WPG_INSTALL_FILTERDIR "lib"
#endif

namespace wpgconv {

namespace {

using wpgkit::ModuleKind;

// The order matters: Load fills the slots and VersionLines prints the default modules in this
// order, WPG 1 first.
constexpr ModuleKind kKinds[] = {ModuleKind::kWpg1, ModuleKind::kWpg2};

size_t IndexOf(ModuleKind kind) {
  return kind == ModuleKind::kWpg2 ? 1 : 0;
}

// Text of a module information item that answers with a zero-terminated string.
std::string InfoText(const wpgkit::Module& module, uint16_t item) {
  // get_info is not told how large the array is, so the last byte is zeroed after the call to end
  // the string within it.
  char text[32] = {};
  if (module.get_info == nullptr || module.get_info(text, item) != 1) return "";
  text[sizeof text - 1] = '\0';
  return text;
}

std::unique_ptr<wpgkit::LoadedModule> LoadFrom(const std::string& path, std::string& error) {
  auto module = std::make_unique<wpgkit::LoadedModule>();
  if (!module->Load(path, error)) return nullptr;
  return module;
}

// "filter module PATH: VERSION, built DATE TIME", or why it cannot be loaded.
std::string VersionLine(const std::string& path) {
  std::string error;
  const std::unique_ptr<wpgkit::LoadedModule> module = LoadFrom(path, error);
  if (module == nullptr) return "filter module " + path + ": cannot be loaded: " + error + "\n";
  std::string line = "filter module " + path + ": " + module->version_text();
  const std::string date = InfoText(module->module(), VW_INFO_BUILD_DATE);
  const std::string time = InfoText(module->module(), VW_INFO_BUILD_TIME);
  // A module that gives no build date gets its version text alone, even if it gives a time.
  if (!date.empty()) line += ", built " + date + " " + time;
  return line + "\n";
}

}  // namespace

// Only finding the WPG 2 id makes a module WPG 2; one that has no get_info, refuses a query or
// lists no ids counts as WPG 1.
ModuleKind KindOfModule(const wpgkit::Module& module) {
  // The answer holds the ids one after the other; room for more ids than any module has.
  uint16_t count = 0;
  uint16_t ids[32] = {};
  if (module.get_info == nullptr || module.get_info(&count, VW_INFO_ID_COUNT) <= 0) {
    return ModuleKind::kWpg1;
  }
  // A count above 32 is turned down before the ids are asked for, as they would run past the
  // array.
  if (count > std::size(ids) || module.get_info(ids, VW_INFO_IDS) <= 0) return ModuleKind::kWpg1;
  for (uint16_t i = 0; i < count; ++i) {
    if (ids[i] == VW_ID_WPG2_FILE) return ModuleKind::kWpg2;
  }
  return ModuleKind::kWpg1;
}

std::string DefaultModulePath(ModuleKind kind) {
  return FileBesideProgram(wpgkit::ModuleFileName(kind), WPG_INSTALL_FILTERDIR);
}

ModulesNeeded ModulesFor(const std::string& input, uint16_t file_id) {
  if (file_id != 0) {
    return wpgkit::ModuleOfId(file_id) == ModuleKind::kWpg1 ? ModulesNeeded::kWpg1
                                                            : ModulesNeeded::kBoth;
  }
  // Bytes taken from a pipe here would be lost to the conversion, so standard input is not looked
  // into.
  if (input == wpgkit::kStandardStream) return ModulesNeeded::kBoth;
  std::FILE* f = std::fopen(input.c_str(), "rb");
  if (f == nullptr) return ModulesNeeded::kBoth;
  uint8_t first[16] = {};
  const size_t n = std::fread(first, 1, sizeof first, f);
  std::fclose(f);
  // Only the n bytes read are judged: a 5-byte file is not padded with the zeros behind them.
  return wpgkit::ChooseModule({first, n}).module == ModuleKind::kWpg1 ? ModulesNeeded::kWpg1
                                                                      : ModulesNeeded::kBoth;
}

bool FilterModules::Load(const std::optional<std::string>& filter, std::string& error,
                         ModulesNeeded needed) {
  if (filter) {
    std::unique_ptr<wpgkit::LoadedModule> given = LoadFrom(*filter, error);
    if (given == nullptr) return false;
    const ModuleKind kind = KindOfModule(given->module());
    // This happens whatever `needed` says: with kWpg1 and a WPG 2 module given, slot 1 holds the
    // given one and slot 0 is still loaded from its default path.
    modules_[IndexOf(kind)] = {std::move(given), *filter};
  }
  for (ModuleKind kind : kKinds) {
    Loaded& slot = modules_[IndexOf(kind)];
    if (slot.module != nullptr) continue;
    if (kind == ModuleKind::kWpg2 && needed == ModulesNeeded::kWpg1) continue;
    slot.path = DefaultModulePath(kind);
    slot.module = LoadFrom(slot.path, error);
    if (slot.module == nullptr) return false;
  }
  return true;
}

wpgkit::ModuleSet FilterModules::set() const {
  wpgkit::ModuleSet set;
  if (const auto& m = modules_[IndexOf(ModuleKind::kWpg1)].module) set.wpg1 = &m->module();
  if (const auto& m = modules_[IndexOf(ModuleKind::kWpg2)].module) set.wpg2 = &m->module();
  return set;
}

Filters FilterModules::ForConverter() const {
  Filters filters;
  for (ModuleKind kind : kKinds) {
    if (const auto& m = modules_[IndexOf(kind)].module) filters.push_back(FilterOf(*m, kind));
  }
  return filters;
}

std::string FilterModules::VersionLines(const std::optional<std::string>& filter) {
  std::string text;
  std::optional<ModuleKind> replaced;
  if (filter) {
    text += VersionLine(*filter);
    std::string error;
    if (const auto given = LoadFrom(*filter, error)) replaced = KindOfModule(given->module());
  }
  for (ModuleKind kind : kKinds) {
    // When the given module could not be loaded, `replaced` is empty and equals no kind, so both
    // default modules are listed after its failure line.
    if (kind != replaced) text += VersionLine(DefaultModulePath(kind));
  }
  return text;
}

}  // namespace wpgconv
