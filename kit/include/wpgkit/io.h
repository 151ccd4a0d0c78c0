// I/O objects a host hands to the filter: one over bytes in memory, one over a file read on
// demand with pread.
#ifndef WPGKIT_IO_H
#define WPGKIT_IO_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vs/vs_filter.h"

namespace wpgkit {

// An I/O object over a copy of some bytes. It can deliver short reads and counts its calls.
class MemoryIo {
 public:
  explicit MemoryIo(std::span<const uint8_t> bytes);
  MemoryIo(const MemoryIo&) = delete;
  MemoryIo& operator=(const MemoryIo&) = delete;

  VwIo* io() { return &ops_; }
  // Limits what one read delivers (the filter always asks for 4096 bytes).
  void set_max_delivery(uint32_t n) { max_delivery_ = n; }
  uint64_t reads() const { return reads_; }
  uint64_t seeks() const { return seeks_; }
  uint32_t position() const { return position_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  static int32_t Read(VwIo* io, void* dest, uint32_t count, int32_t* delivered);
  static int32_t Seek(VwIo* io, uint32_t mode, uint32_t position);

  VwIo ops_;  // first member: the filter hands back a pointer to it
  std::vector<uint8_t> bytes_;
  uint32_t position_ = 0;
  uint32_t max_delivery_ = UINT32_MAX;
  uint64_t reads_ = 0;
  uint64_t seeks_ = 0;
};

// An I/O object over a byte range of an open file, read on demand; the file is never held whole.
class FileIo {
 public:
  // Takes [offset, offset + length) of the file; the range is clipped to the file's end.
  FileIo(int fd, uint64_t offset, uint64_t length);
  FileIo(const FileIo&) = delete;
  FileIo& operator=(const FileIo&) = delete;
  VwIo* io() { return &ops_; }

 private:
  static int32_t Read(VwIo* io, void* dest, uint32_t count, int32_t* delivered);
  static int32_t Seek(VwIo* io, uint32_t mode, uint32_t position);

  VwIo ops_;
  int fd_;
  uint64_t offset_;
  uint64_t length_;
  uint64_t position_ = 0;
};

// Reads a whole file; returns false and sets `error` when it cannot.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

}  // namespace wpgkit

#endif
