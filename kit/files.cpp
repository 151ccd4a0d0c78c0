/*
 * Opens conversion inputs and writes results, letting the path kStandardStream stand for standard
 * input or output. Sources are read at arbitrary offsets, which a pipe cannot offer, so OpenInput
 * first copies such input to a temporary file through OpenCopy. Failures come back as false with a
 * message in `error`.
 */
#include "wpgkit/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "wpgkit/output.h"

namespace wpgkit {

namespace {

bool IsStandard(const std::string& path) {
  return path == kStandardStream;
}

// write may take only part of the data, so the loop goes on from `done`. On false, errno holds the
// reason for the caller's message.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, so one is supplied.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Copies everything `fd` holds into a new temporary file and opens that; the file is unlinked
// at once, so it goes when the source closes it.
bool OpenCopy(int fd, FileSource& source, std::string& error) {
  // An empty TMPDIR counts as unset.
  const char* dir = std::getenv("TMPDIR");
  std::string temp = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/wpgconv-XXXXXX";
  // mkstemp replaces the X's inside `temp`, so the unlink below acts on the real name.
  const int out = mkstemp(temp.data());
  if (out < 0) {
    error = std::string("cannot make a temporary copy: ") + std::strerror(errno);
    return false;
  }
  unlink(temp.c_str());
  bool ok = true;
  uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
      error = std::string("cannot make a temporary copy: ") + std::strerror(errno);
      ok = false;
      break;
    }
  }
  // The source reads the copy through a descriptor of its own, opened by the copy's name in
  // /proc: the name itself is already gone.
  ok = ok && source.OpenFile("/proc/self/fd/" + std::to_string(out), error);
  close(out);
  return ok;
}

}  // namespace

std::string InputName(const std::string& path) {
  return IsStandard(path) ? "standard input" : path;
}

std::string OutputName(const std::string& path) {
  return IsStandard(path) ? "standard output" : path;
}

bool OpenInput(const std::string& path, FileSource& source, std::string& error) {
  if (!IsStandard(path)) {
    struct stat st {};
    // If stat fails, the path goes on to OpenFile, which reports the error.
    if (stat(path.c_str(), &st) == 0 &&
        (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode))) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        error = std::strerror(errno);
        return false;
      }
      const bool ok = OpenCopy(fd, source, error);
      close(fd);
      return ok;
    }
    return source.OpenFile(path, error);
  }
  if (isatty(STDIN_FILENO)) {
    error = "it is a terminal; pipe a file into it or name one";
    return false;
  }
  struct stat st {};
  // A redirected regular file needs no copy; it is opened afresh, from its start.
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    return source.OpenFile("/proc/self/fd/0", error);
  }
  return OpenCopy(STDIN_FILENO, source, error);
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // A named file is replaced through WriteFileAtomically; on standard output, bytes sent before a
  // failure stay sent.
  if (!IsStandard(path)) return WriteFileAtomically(path, bytes, error);
  if (!WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// Compares device and inode, so two names or links of one file match. A path that does not exist
// yet matches nothing.
bool SameFile(const std::string& a, const std::string& b) {
  if (IsStandard(a) || IsStandard(b)) return false;
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace wpgkit
