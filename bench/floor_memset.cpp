// The floor of a bitmap decoder: the decoded volume written once with memset into memory taken
// for it, as any decoder that delivers every row must at least write it.
//   wpg_floor_memset BYTES
// Prints "bytes <n> checksum <x>".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wpg_floor_memset BYTES\n");
    return 2;
  }
  const unsigned long long bytes = std::strtoull(argv[1], nullptr, 10);
  auto* volume = static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
  if (volume == nullptr) {
    std::fprintf(stderr, "wpg_floor_memset: cannot take %llu bytes\n", bytes);
    return 1;
  }
  std::memset(volume, 0xA5, bytes);
  asm volatile("" : : "r"(volume) : "memory");  // the writes must reach memory
  // One byte of every page, so that the writes are observable.
  uint64_t sum = 0;
  for (unsigned long long i = 0; i < bytes; i += 4096) sum += volume[i];
  std::free(volume);
  std::printf("bytes %llu checksum %llx\n", bytes, static_cast<unsigned long long>(sum));
  return 0;
}
