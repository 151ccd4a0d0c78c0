/*
 * Supplies the read and seek callbacks through which a stream pulls its input, from bytes in
 * memory or from a range of an open descriptor. Each constructor fills a table of static
 * functions, and a callback casts the pointer it is given back to the object. Reading advances
 * position_ by what was delivered, while seeking just stores a position. ReadFile stands apart and
 * loads a whole file.
 */
#include "wpgkit/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wpgkit {

namespace {

template <class T>
T* Self(VwIo* io) {
  // The address is not adjusted, so the VwIo handed to a callback must sit at the very start of T.
  return reinterpret_cast<T*>(io);
}

}  // namespace

MemoryIo::MemoryIo(std::span<const uint8_t> bytes) : ops_{}, bytes_(bytes.begin(), bytes.end()) {
  static_assert(std::is_standard_layout_v<VwIo>);
  ops_.read = &MemoryIo::Read;
  ops_.seek = &MemoryIo::Seek;
}

int32_t MemoryIo::Read(VwIo* io, void* dest, uint32_t count, int32_t* delivered) {
  auto* self = Self<MemoryIo>(io);
  ++self->reads_;
  const uint64_t size = self->bytes_.size();
  // Seek takes any position, so one past the end must count as nothing left instead of wrapping
  // the subtraction.
  const uint64_t left = self->position_ < size ? size - self->position_ : 0;
  const uint32_t n =
      static_cast<uint32_t>(std::min<uint64_t>({left, count, uint64_t{self->max_delivery_}}));
  if (n > 0) std::memcpy(dest, self->bytes_.data() + self->position_, n);
  self->position_ += n;
  *delivered = static_cast<int32_t>(n);
  return 0;
}

int32_t MemoryIo::Seek(VwIo* io, uint32_t mode, uint32_t position) {
  auto* self = Self<MemoryIo>(io);
  ++self->seeks_;
  if (mode != 0) return -1;
  self->position_ = position;
  return 0;
}

FileIo::FileIo(int fd, uint64_t offset, uint64_t length)
    : ops_{}, fd_(fd), offset_(offset), length_(length) {
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The offset is clipped first so that size - offset_ cannot wrap: offset 80 and length 50 in a
    // 100-byte file leave 20 bytes.
    offset_ = std::min(offset_, size);
    length_ = std::min(length_, size - offset_);
  }
  ops_.read = &FileIo::Read;
  ops_.seek = &FileIo::Seek;
}

int32_t FileIo::Read(VwIo* io, void* dest, uint32_t count, int32_t* delivered) {
  auto* self = Self<FileIo>(io);
  const uint64_t left = self->position_ < self->length_ ? self->length_ - self->position_ : 0;
  size_t want = static_cast<size_t>(std::min<uint64_t>(left, count));
  size_t got = 0;
  // pread may return less than asked, so the loop goes on until the request is filled, an error
  // occurs or the file ends.
  while (got < want) {
    const ssize_t n = pread(self->fd_, static_cast<char*>(dest) + got, want - got,
                            static_cast<off_t>(self->offset_ + self->position_ + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  self->position_ += got;
  *delivered = static_cast<int32_t>(got);
  return 0;
}

int32_t FileIo::Seek(VwIo* io, uint32_t mode, uint32_t position) {
  auto* self = Self<FileIo>(io);
  if (mode != 0) return -1;
  self->position_ = position;
  return 0;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // A failed open returns before this and leaves out as it was.
  out.clear();
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  close(fd);
  return true;
}

}  // namespace wpgkit
