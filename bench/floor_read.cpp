// The floor of a reader: a file read byte by byte through a 4096-byte buffer refilled with
// pread, every byte folded into a sum, as the filter's own byte fetch reads its input.
//   wpg_floor_read FILE
// Prints "bytes <n> checksum <x>".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr ssize_t kBufferSize = 4096;

struct Reader {
  int fd;
  off_t position = 0;
  ssize_t count = kBufferSize;
  ssize_t left = 0;
  const uint8_t* next = nullptr;
  uint8_t buffer[kBufferSize];
};

// Returns the first byte of the next stretch, or -1 at the end of the file.
__attribute__((noinline)) int Refill(Reader& r) {
  if (r.count < kBufferSize) return -1;
  do {
    r.count = pread(r.fd, r.buffer, kBufferSize, r.position);
  } while (r.count < 0 && errno == EINTR);
  if (r.count <= 0) return -1;
  r.position += r.count;
  r.left = r.count - 1;
  r.next = r.buffer + 1;
  return r.buffer[0];
}

inline int Fetch(Reader& r) {
  if (--r.left < 0) return Refill(r);
  return *r.next++;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wpg_floor_read FILE\n");
    return 2;
  }
  static Reader reader;
  reader.fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (reader.fd < 0) {
    std::fprintf(stderr, "wpg_floor_read: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  uint64_t sum = 0;
  for (int b = Fetch(reader); b >= 0; b = Fetch(reader)) sum += static_cast<uint64_t>(b);
  close(reader.fd);
  std::printf("bytes %lld checksum %llx\n", static_cast<long long>(reader.position),
              static_cast<unsigned long long>(sum));
  return 0;
}
