/*
 * Collects output in memory, or in a temporary file that takes the target's name only once
 * everything has been written. The first Write creates the file, later ones go through a buffer,
 * and Commit flushes, closes and renames; for standard output it copies the file there instead. An
 * error is kept in errno_, which turns later writes into no-ops until Commit reports it. Without a
 * Commit, the destructor discards the file.
 */
#include "wpgkit/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wpgkit {

namespace {

constexpr size_t kFileBuffer = size_t{1} << 16;

}  // namespace

void MemoryOutput::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

FileOutput::~FileOutput() {
  Discard();
}

bool FileOutput::Create() {
  if (standard()) {
    const char* dir = std::getenv("TMPDIR");
    temp_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/wpgconv.XXXXXX";
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
      errno_ = errno;
      temp_.clear();
      return false;
    }
    // Unlinked while open, so the file lives only as long as its descriptor and leaves no name to
    // clean up.
    unlink(temp_.c_str());
    temp_.clear();
    buffer_.reserve(kFileBuffer);
    return true;
  }
  const size_t slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  // Placed beside the target because rename cannot cross file systems: out/a.svg is first written
  // under a name like out/.a.svg.XXXXXX, with the X's replaced.
  temp_ = dir + "." + base + ".XXXXXX";
  fd_ = mkstemp(temp_.data());
  if (fd_ < 0) {
    errno_ = errno;
    temp_.clear();
    return false;
  }
  // The mode a plain creation would give: 0666 less the umask.
  const mode_t mask = umask(0);
  // umask can be read only by setting it, so the old value goes straight back.
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) {
    errno_ = errno;
    Discard();
    return false;
  }
  buffer_.reserve(kFileBuffer);
  return true;
}

void FileOutput::Write(const void* data, size_t size) {
  if (errno_ != 0 || (fd_ < 0 && !Create())) return;
  const auto* p = static_cast<const uint8_t*>(data);
  // Flushing first keeps the bytes in order, also when a large block bypasses the buffer: 60000
  // bytes held and 10000 more exceed 65536.
  if (buffer_.size() + size > kFileBuffer) Flush();
  if (size >= kFileBuffer) {
    WriteAll(fd_, p, size);
    return;
  }
  buffer_.insert(buffer_.end(), p, p + size);
}

void FileOutput::WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size && errno_ == 0) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in for it and ends the loop.
      errno_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
}

void FileOutput::Flush() {
  WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

bool FileOutput::CopyToStandardOutput() {
  // The writes left the file offset at the end.
  if (lseek(fd_, 0, SEEK_SET) != 0) {
    errno_ = errno;
    return false;
  }
  std::vector<uint8_t> chunk(kFileBuffer);
  for (;;) {
    const ssize_t n = read(fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) errno_ = errno;
    if (n <= 0) break;
    WriteAll(STDOUT_FILENO, chunk.data(), static_cast<size_t>(n));
  }
  return errno_ == 0;
}

bool FileOutput::Commit(std::string& error) {
  // Output that never saw a Write still yields an empty file.
  if (errno_ == 0 && fd_ < 0) Create();
  if (fd_ < 0) {
    error = std::strerror(errno_ != 0 ? errno_ : EBADF);
    return false;
  }
  Flush();
  if (standard() && errno_ == 0) CopyToStandardOutput();
  const int fd = fd_;
  // Cleared before close, so that Discard cannot close the descriptor a second time.
  fd_ = -1;
  if (close(fd) != 0 && errno_ == 0) errno_ = errno;
  if (errno_ == 0 && !standard() && rename(temp_.c_str(), path_.c_str()) != 0) errno_ = errno;
  if (errno_ != 0) {
    error = std::strerror(errno_);
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  return true;
}

void FileOutput::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
  FileOutput file(path);
  file.Write(bytes.data(), bytes.size());
  return file.Commit(error);
}

}  // namespace wpgkit
