// Writes the inputs of the comparison into a directory:
//   wpg_bench_gen OUTDIR [--scale F] [NAME...]
// NAME is one of the names below (all of them when none is given). --scale multiplies the
// sizes, so that a quick run can use smaller files of the same kind. For each input it prints
// its path and the bytes of decoded rows of the bitmaps it holds.
//   tiny            a few shapes in under 200 bytes, no text
//   small           a typical 5 KB drawing
//   vector-40       40 MB of records in the mix of a typical drawing
//   vector-400      the same at 400 MB
//   vector-plain-40 the mix of vector-40 with plain words as text (letters and spaces only),
//                   for peers whose output cannot carry the other characters
//   bitmaps         an 8-bit picture and a 1-bit scanned page
//   batch           a directory of 2000 small drawings, each from its own seed
//   wpg2-40         a WPG 2 drawing of 40 MB in the record mix of clip art
//   batch2          a directory of 2000 small WPG 2 drawings (16 KiB each), each from its seed
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "inputs.h"

namespace {

constexpr uint64_t kVectorSeed = 0x5EED0040;
constexpr uint64_t kWpg2Seed = 0x5EED2040;

struct Output {
  const char* name;
  bool (*write)(const std::string& path, double scale, std::string& error);
  uint64_t (*decoded_bytes)(double scale);
};

uint64_t NoBitmaps(double) {
  return 0;
}

bool Tiny(const std::string& path, double, std::string& error) {
  return wpgbench::WriteTinyDrawing(path, error);
}
bool Small(const std::string& path, double, std::string& error) {
  return wpgbench::WriteSmallDrawing(path, error);
}
bool Vector40(const std::string& path, double scale, std::string& error) {
  return wpgbench::WriteVectorDrawing(path, static_cast<uint64_t>(40e6 * scale), kVectorSeed,
                                      error);
}
bool Vector400(const std::string& path, double scale, std::string& error) {
  return wpgbench::WriteVectorDrawing(path, static_cast<uint64_t>(400e6 * scale), kVectorSeed,
                                      error);
}
bool VectorPlain40(const std::string& path, double scale, std::string& error) {
  return wpgbench::WriteVectorDrawing(path, static_cast<uint64_t>(40e6 * scale), kVectorSeed, error,
                                      wpgbench::TextKind::kPlain);
}
bool Batch(const std::string& path, double scale, std::string& error) {
  return wpgbench::WriteSmallDrawings(path, static_cast<uint32_t>(2000 * scale), error);
}
bool Wpg2Of40(const std::string& path, double scale, std::string& error) {
  return wpgbench::WriteWpg2Drawing(path, static_cast<uint64_t>(40e6 * scale), kWpg2Seed, error);
}
bool Wpg2Batch(const std::string& path, double scale, std::string& error) {
  return wpgbench::WriteSmallWpg2Drawings(path, static_cast<uint32_t>(2000 * scale), error);
}
bool Bitmaps(const std::string& path, double scale, std::string& error) {
  return wpgbench::WriteBitmapDrawing(path, scale, error);
}

struct Named {
  Output output;
  bool directory;
};

constexpr Named kOutputs[] = {{{"tiny", Tiny, NoBitmaps}, false},
                              {{"small", Small, NoBitmaps}, false},
                              {{"vector-40", Vector40, NoBitmaps}, false},
                              {{"vector-400", Vector400, NoBitmaps}, false},
                              {{"vector-plain-40", VectorPlain40, NoBitmaps}, false},
                              {{"bitmaps", Bitmaps, wpgbench::BitmapDrawingDecodedBytes}, false},
                              {{"batch", Batch, NoBitmaps}, true},
                              {{"wpg2-40", Wpg2Of40, NoBitmaps}, false},
                              {{"batch2", Wpg2Batch, NoBitmaps}, true}};

int Usage() {
  std::fprintf(
      stderr,
      "usage: wpg_bench_gen OUTDIR [--scale F] "
      "[tiny|small|vector-40|vector-400|vector-plain-40|bitmaps|batch|wpg2-40|batch2...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string dir = argv[1];
  double scale = 1.0;
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = std::strtod(argv[++i], nullptr);
      if (!(scale > 0 && scale <= 1)) return Usage();
    } else {
      names.emplace_back(argv[i]);
    }
  }
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "wpg_bench_gen: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  for (const std::string& name : names) {
    bool known = false;
    for (const Named& o : kOutputs) known = known || name == o.output.name;
    if (!known) return Usage();
  }
  for (const Named& named : kOutputs) {
    const Output& o = named.output;
    bool wanted = names.empty();
    for (const std::string& name : names) wanted = wanted || name == o.name;
    if (!wanted) continue;
    const std::string path = dir + "/" + o.name + (named.directory ? "" : ".wpg");
    std::string error;
    if (!o.write(path, scale, error)) {
      std::fprintf(stderr, "wpg_bench_gen: %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
    std::printf("%s %llu\n", path.c_str(), static_cast<unsigned long long>(o.decoded_bytes(scale)));
  }
  return 0;
}
