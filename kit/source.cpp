/*
 * Gives access to byte ranges of memory, of another source or of a file in two ways: Open returns
 * an I/O object for a range, and Peek fills a buffer and returns how many bytes it got.
 * RangeSource clamps a request to its own range, adds its offset and passes it on to the outer
 * source, so ranges can be nested. FileSource needs a successful OpenFile before either call.
 */
#include "wpgkit/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wpgkit/io.h"

namespace wpgkit {

namespace {

// Holds the concrete I/O object as a member, so the VwIo that io() returns belongs to an object
// that lives as long as this wrapper.
template <class T>
class Owned : public IoObject {
 public:
  template <class... A>
  explicit Owned(A&&... args) : object_(std::forward<A>(args)...) {}
  VwIo* io() override { return object_.io(); }

 private:
  T object_;
};

}  // namespace

std::unique_ptr<IoObject> MemorySource::Open(uint64_t offset, uint64_t length) {
  // Clamping the start first keeps the subtraction below from wrapping. With 10 bytes, offset 8
  // and length 5 give 2 bytes; offset 12 gives an empty range.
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

RangeSource::RangeSource(Source& outer, uint64_t offset, uint64_t length)
    : outer_(outer),
      offset_(std::min(offset, outer.size())),
      length_(std::min(length, outer.size() - offset_)) {}

std::unique_ptr<IoObject> RangeSource::Open(uint64_t offset, uint64_t length) {
  const uint64_t start = std::min(offset, length_);
  return outer_.Open(offset_ + start, std::min(length, length_ - start));
}

size_t RangeSource::Peek(uint64_t offset, std::span<uint8_t> dest) {
  if (offset >= length_) return 0;
  return outer_.Peek(offset_ + offset,
                     dest.first(std::min<uint64_t>(dest.size(), length_ - offset)));
}

// This also closes the descriptor that OpenFile leaves in fd_ when a check after open() fails.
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
  // pread may return fewer bytes than asked, so it is repeated until the buffer is full. End of
  // file and errors other than EINTR both end the loop and show up as a short count.
  while (got < dest.size()) {
    const ssize_t n =
        pread(fd_, dest.data() + got, dest.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace wpgkit
