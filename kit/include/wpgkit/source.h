// Where a host's input comes from: bytes in memory or a file read on demand, handing out I/O
// objects over ranges of it.
#ifndef WPGKIT_SOURCE_H
#define WPGKIT_SOURCE_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vs/vs_filter.h"

namespace wpgkit {

// An I/O object a stream reads through.
class IoObject {
 public:
  virtual ~IoObject() = default;
  virtual VwIo* io() = 0;
};

// Where the bytes of an input come from; hands out I/O objects over ranges of it.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t size() const = 0;
  // An I/O object over [offset, offset + length), clipped to the end of the input.
  virtual std::unique_ptr<IoObject> Open(uint64_t offset, uint64_t length) = 0;
  // Copies up to `dest.size()` bytes from `offset`; returns how many there were.
  virtual size_t Peek(uint64_t offset, std::span<uint8_t> dest) = 0;
};

// Bytes held in memory.
class MemorySource : public Source {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  uint64_t size() const override { return bytes_.size(); }
  std::unique_ptr<IoObject> Open(uint64_t offset, uint64_t length) override;
  size_t Peek(uint64_t offset, std::span<uint8_t> dest) override;

 private:
  std::vector<uint8_t> bytes_;
};

// A range of another source as a source of its own, its positions counting from the range's
// start; the range is clipped to the end of the other source, which must outlive it.
class RangeSource : public Source {
 public:
  RangeSource(Source& outer, uint64_t offset, uint64_t length);
  uint64_t size() const override { return length_; }
  std::unique_ptr<IoObject> Open(uint64_t offset, uint64_t length) override;
  size_t Peek(uint64_t offset, std::span<uint8_t> dest) override;

 private:
  Source& outer_;
  uint64_t offset_;
  uint64_t length_;
};

// An open file read on demand with pread; the file is never held whole.
class FileSource : public Source {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool OpenFile(const std::string& path, std::string& error);
  // A path that opens the same file again, also when it has no name of its own.
  std::string ReopenPath() const { return "/proc/self/fd/" + std::to_string(fd_); }
  uint64_t size() const override { return size_; }
  std::unique_ptr<IoObject> Open(uint64_t offset, uint64_t length) override;
  size_t Peek(uint64_t offset, std::span<uint8_t> dest) override;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace wpgkit

#endif
