#include "wpgkit/driver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wpgkit/io.h"

namespace wpgkit {

namespace {

template <class T>
T Slot(const VwRtn* table, int slot) {
  return reinterpret_cast<T>(table[slot]);
}

template <class T>
class Owned : public IoObject {
 public:
  template <class... A>
  explicit Owned(A&&... args) : object_(std::forward<A>(args)...) {}
  VwIo* io() override { return object_.io(); }

 private:
  T object_;
};

std::string Number(int64_t v) {
  return std::to_string(v);
}

// "open <id> -> <result>", and for an open stream the kind, the character set and the name.
std::string OpenLine(uint16_t file_id, int32_t result, const VwFileInfo& info) {
  std::string line = "open ";
  line += Number(file_id);
  line += " -> ";
  line += Number(result);
  if (result != 0) return line;
  line += ' ';
  line += Number(info.kind);
  line += ' ';
  line += Number(info.charset);
  const size_t n = strnlen(info.name, sizeof info.name);
  if (n > 0) {
    line += ' ';
    line.append(info.name, n);
  }
  return line;
}

bool IsDrawingId(uint16_t file_id) {
  return file_id == VW_ID_WPG_FILE || file_id == VW_ID_WPG_RECORDS;
}

}  // namespace

Module Module::FromRoutineTable(VwGetRtnsFn get_rtns, uint8_t* palette) {
  VwRtn table[VW_RTN_TABLE_SIZE] = {};
  get_rtns(table, VW_RTN_TABLE_SIZE);
  Module m;
  m.open = Slot<VwStreamOpenFn>(table, VW_SLOT_STREAM_OPEN);
  m.section = Slot<VwStreamSectionFn>(table, VW_SLOT_STREAM_SECTION);
  m.read = Slot<VwStreamReadFn>(table, VW_SLOT_STREAM_READ);
  m.tell = Slot<VwStreamTellFn>(table, VW_SLOT_STREAM_TELL);
  m.seek = Slot<VwStreamSeekFn>(table, VW_SLOT_STREAM_SEEK);
  m.get_data = Slot<VwGetDataFn>(table, VW_SLOT_GET_DATA);
  m.set_data = Slot<VwSetDataFn>(table, VW_SLOT_SET_DATA);
  m.local_up = Slot<VwLocalUpFn>(table, VW_SLOT_LOCAL_UP);
  m.local_down = Slot<VwLocalDownFn>(table, VW_SLOT_LOCAL_DOWN);
  m.alloc_proc = Slot<VwAllocProcFn>(table, VW_SLOT_ALLOC_PROC);
  m.free_proc = Slot<VwFreeProcFn>(table, VW_SLOT_FREE_PROC);
  m.set_user = Slot<VwSetUserFn>(table, VW_SLOT_SET_USER);
  m.set_so_rtn = Slot<VwSetSoRtnFn>(table, VW_SLOT_SET_SO_RTN);
  m.close = Slot<VwStreamCloseFn>(table, VW_SLOT_STREAM_CLOSE);
  m.palette = palette;
  return m;
}

bool Module::complete() const {
  return open && section && read && local_up && local_down && alloc_proc && free_proc && set_user &&
         set_so_rtn && close;
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool LoadedModule::Load(const std::string& path, std::string& error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot load " + path;
    return false;
  }
  auto get_rtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle_, "VwGetRtns"));
  if (get_rtns == nullptr) {
    error = path + " has no VwGetRtns";
    return false;
  }
  auto* palette = static_cast<uint8_t*>(dlsym(handle_, "WpgConst"));
  module_ = Module::FromRoutineTable(get_rtns, palette);
  if (!module_.complete()) {
    error = path + ": the routine table lacks entry points";
    return false;
  }
  return true;
}

std::unique_ptr<IoObject> MemorySource::Open(uint64_t offset, uint64_t length) {
  const uint64_t start = std::min<uint64_t>(offset, bytes_.size());
  const uint64_t n = std::min<uint64_t>(length, bytes_.size() - start);
  return std::make_unique<Owned<MemoryIo>>(std::span(bytes_).subspan(start, n));
}

size_t MemorySource::Peek(uint64_t offset, std::span<uint8_t> dest) {
  if (offset >= bytes_.size()) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(dest.size(), bytes_.size() - offset));
  std::memcpy(dest.data(), bytes_.data() + offset, n);
  return n;
}

FileSource::~FileSource() {
  if (fd_ >= 0) close(fd_);
}

bool FileSource::OpenFile(const std::string& path, std::string& error) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  // A read at the start tells an unreadable file (a directory on some systems, a broken
  // device) before the filter sees it as empty input.
  uint8_t probe;
  if (pread(fd_, &probe, 1, 0) < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

std::unique_ptr<IoObject> FileSource::Open(uint64_t offset, uint64_t length) {
  return std::make_unique<Owned<FileIo>>(fd_, offset, length);
}

size_t FileSource::Peek(uint64_t offset, std::span<uint8_t> dest) {
  size_t got = 0;
  while (got < dest.size()) {
    const ssize_t n =
        pread(fd_, dest.data() + got, dest.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

void RecorderRoutines::Attach(const Module& module, WpgProc* proc) {
  recorder_.Attach(module.set_so_rtn, module.set_user, proc);
}

std::vector<EmbedRange> RecorderRoutines::Embeds() const {
  std::vector<EmbedRange> out;
  for (const VwEmbedInfo& e : recorder_.embeds()) out.push_back({e.offset, e.length});
  return out;
}

uint16_t ChooseFileId(std::span<const uint8_t> first_bytes) {
  static constexpr uint8_t kMagic[] = {0xFF, 0x57, 0x50, 0x43};
  if (first_bytes.size() >= 4 && std::equal(kMagic, kMagic + 4, first_bytes.begin())) {
    return VW_ID_WPG_FILE;
  }
  if (!first_bytes.empty() && (first_bytes[0] == 11 || first_bytes[0] == 20)) {
    return VW_ID_WPG_BITMAP;
  }
  return VW_ID_WPG_RECORDS;
}

StreamOutcome RunStream(const Module& module, VwIo* io, uint16_t file_id, Routines& routines,
                        int max_reads) {
  StreamOutcome out;
  WpgProc* proc = module.alloc_proc();
  if (proc == nullptr) return out;
  WpgFile* file = nullptr;
  module.local_up(io, &file, proc);
  if (file == nullptr) {
    module.free_proc(proc);
    return out;
  }
  out.started = true;
  routines.BeginStream();
  routines.Attach(module, proc);

  out.open_result = module.open(file, file_id, nullptr, &out.info, proc);
  routines.Note(OpenLine(file_id, out.open_result, out.info));
  if (out.open_result == 0) {
    routines.Note("section");
    out.section_result = module.section(file, proc);
    routines.Note("section -> " + Number(out.section_result));
    const bool drawing = IsDrawingId(file_id);
    while (out.section_result == 0 && out.read_calls < max_reads) {
      routines.Note("read");
      out.last_read = module.read(file, proc);
      ++out.read_calls;
      routines.Note("read -> " + Number(out.last_read));
      if (drawing ? out.last_read == -1 : routines.SectionEnded()) break;
    }
    module.close(file, proc);
    routines.Note("close");
  }
  VwIo* returned = nullptr;
  module.local_down(file, &returned);
  module.free_proc(proc);
  return out;
}

InputOutcome RunInput(const Module& module, Source& source, uint16_t file_id, Routines& routines,
                      int max_reads) {
  InputOutcome out;
  {
    std::unique_ptr<IoObject> io = source.Open(0, source.size());
    out.top = RunStream(module, io->io(), file_id, routines, max_reads);
  }
  out.embeds = routines.Embeds();
  for (size_t i = 0; i < out.embeds.size(); ++i) {
    const EmbedRange& range = out.embeds[i];
    routines.Note("embed " + Number(range.offset) + " " + Number(range.length));
    routines.BeginEmbed(i, range);
    std::unique_ptr<IoObject> io = source.Open(range.offset, range.length);
    out.embedded.push_back(RunStream(module, io->io(), VW_ID_WPG_BITMAP, routines, max_reads));
  }
  return out;
}

}  // namespace wpgkit
