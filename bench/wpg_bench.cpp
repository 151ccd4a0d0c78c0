// The filter's hot paths, measured through its entry points with the null host over inputs built
// in memory: the record loop by record kind, path batching by point count, character stream
// decoding by kind of text, scanline decoding by depth and content, and the whole run of a
// small drawing. Throughput is in input bytes per second, except for scanlines, whose bytes are
// the decoded lines the host receives.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "null_instance.h"

namespace {

using wpgbench::ImageKind;
using wpgbench::RecordKind;
using wpgbench::Rng;
using wpgbench::TextKind;
using wpgkit::WpgBuilder;

using Input = std::vector<uint8_t>;

// Builds the input of a benchmark the first time it runs, so that a filtered run builds only
// what it measures.
template <class T>
class Lazy {
 public:
  explicit Lazy(std::function<T()> make) : make_(std::move(make)) {}
  // The library may call a benchmark function several times while it settles the iteration count;
  // the value is made on the first call and kept, so later calls get the same object. The
  // reference is valid as long as this Lazy lives. There is no locking, so it suits benchmarks run
  // on one thread.
  const T& get() {
    if (!value_) value_ = std::make_unique<T>(make_());
    return *value_;
  }

 private:
  std::function<T()> make_;
  std::unique_ptr<T> value_;
};

void RunDrawings(benchmark::State& state, const Input& input) {
  // Built outside the timed loop, so setting up and taking down the instance is not measured.
  wpgbench::NullInstance instance(input);
  for (auto _ : state) {
    if (!instance.RunDrawing()) {
      // After SkipWithError the function has to leave the loop itself, hence the return.
      state.SkipWithError("the drawing was refused");
      return;
    }
  }
  benchmark::DoNotOptimize(instance.host().checksum());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  // The host's count runs on over all iterations, so it is divided back to calls per drawing: 600
  // calls in 3 iterations show as 200.
  state.counters["calls"] = benchmark::Counter(static_cast<double>(instance.host().calls()) /
                                               static_cast<double>(state.iterations()));
}

void RegisterDrawing(const std::string& name, std::function<Input()> make) {
  // The benchmark runs long after this function has returned, so the lambda shares ownership of
  // the input. Nothing is built here, only on the first get().
  auto input = std::make_shared<Lazy<Input>>(std::move(make));
  benchmark::RegisterBenchmark(name.c_str(), [input](benchmark::State& state) {
    RunDrawings(state, input->get());
  })->Unit(benchmark::kMicrosecond);
}

// A drawing of `bytes` bytes of records of one kind.
Input OneKind(RecordKind kind, size_t bytes) {
  // The seed depends on the kind's position in the enum (kAttributes 0xB0, kLine 0xB1), so
  // inserting a kind before others changes their inputs and makes earlier results hard to compare.
  Rng rng(0xB0 + static_cast<uint64_t>(kind));
  WpgBuilder body;
  while (body.size() < bytes) wpgbench::AppendRecord(kind, body, rng);
  return wpgbench::WrapDrawing(body);
}

void RegisterRecordLoop() {
  struct Case {
    const char* name;
    RecordKind kind;
    // The least size of the body, since whole records are appended until it is reached; 256 << 10
    // is 262,144 bytes.
    size_t bytes;
  };
  // A colour map entry rewrites the process palette under the lock, so its input is smaller.
  constexpr Case kCases[] = {
      {"attributes", RecordKind::kAttributes, 1 << 20},
      {"line", RecordKind::kLine, 1 << 20},
      {"rectangle", RecordKind::kRectangle, 1 << 20},
      {"ellipse", RecordKind::kEllipse, 1 << 20},
      {"arc", RecordKind::kArc, 1 << 20},
      {"three_point", RecordKind::kThreePoint, 1 << 20},
      {"polyline", RecordKind::kPolyline, 4 << 20},
      {"curved_polyline", RecordKind::kCurvedPolyline, 4 << 20},
      {"text_attributes", RecordKind::kTextAttributes, 1 << 20},
      {"text", RecordKind::kText, 2 << 20},
      {"colour_map", RecordKind::kColourMap, 256 << 10},
      {"transform", RecordKind::kTransform, 1 << 20},
      {"extended_attributes", RecordKind::kExtended, 1 << 20},
      {"unhandled", RecordKind::kUnhandled, 1 << 20},
  };
  for (const Case& c : kCases) {
    // `c` is captured by copy, because kCases is gone by the time the input is made.
    RegisterDrawing(std::string("RecordLoop/") + c.name, [c] { return OneKind(c.kind, c.bytes); });
  }
  RegisterDrawing("RecordLoop/mixed", [] {
    Rng rng(0xB1);
    WpgBuilder body;
    wpgbench::AppendMixedRecords(body, rng, 8 << 20);
    return wpgbench::WrapDrawing(body);
  });
}

void RegisterPathBatching() {
  // Each input holds at least 4 MiB of polylines whatever the point count, so fewer points mean
  // more records and more weight on the cost per record.
  for (int points : {2, 8, 64, 128, 129, 500, 4096}) {
    RegisterDrawing("PathBatching/points:" + std::to_string(points), [points] {
      Rng rng(0xB2);
      WpgBuilder body;
      while (body.size() < (4 << 20)) wpgbench::AppendPolyline(body, rng, points);
      return wpgbench::WrapDrawing(body);
    });
  }
}

void RegisterTextDecoding() {
  struct Case {
    const char* name;
    TextKind kind;
  };
  constexpr Case kCases[] = {
      {"plain", TextKind::kPlain},
      {"line_breaks", TextKind::kLines},
      {"attributes", TextKind::kAttributes},
      {"extended", TextKind::kExtended},
      {"double_byte", TextKind::kDoubleByte},
      {"skipped_codes", TextKind::kSkipped},
      {"mixed", TextKind::kMixed},
  };
  for (const Case& c : kCases) {
    RegisterDrawing(std::string("TextDecoding/") + c.name, [c] {
      Rng rng(0xB3);
      WpgBuilder body;
      while (body.size() < (2 << 20)) {
        // Named so that the bytes outlive the span passed to Text. Each stream becomes a text
        // record of its own, so the cost of starting a record is part of the result.
        const wpgkit::Bytes stream = wpgbench::TextStream(c.kind, rng, 200);
        body.Text(100, 100, stream.span());
      }
      return wpgbench::WrapDrawing(body);
    });
  }
}

struct BitmapInput {
  Input record;
  // Kept beside the record because throughput counts decoded bytes: contents that compress
  // differently stay comparable at the same depth.
  uint64_t decoded_bytes;
};

void RunBitmaps(benchmark::State& state, const BitmapInput& input) {
  wpgbench::NullInstance instance(input.record);
  for (auto _ : state) {
    if (!instance.RunBitmap()) {
      state.SkipWithError("the bitmap was refused");
      return;
    }
  }
  benchmark::DoNotOptimize(instance.host().checksum());
  // Decoded bytes, not input bytes; the encoded size is reported separately as a counter below.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.decoded_bytes));
  state.counters["input_bytes"] = static_cast<double>(input.record.size());
}

void RegisterScanlines() {
  struct Content {
    const char* name;
    ImageKind kind;
  };
  constexpr Content kContents[] = {
      {"illustration", ImageKind::kIllustration},
      {"document", ImageKind::kDocument},
      {"runs", ImageKind::kRuns},
      {"literals", ImageKind::kLiterals},
      {"repeats", ImageKind::kRepeats},
  };
  constexpr uint32_t kWidth = 2000;
  constexpr uint32_t kHeight = 1000;
  for (uint32_t depth : {1u, 2u, 4u, 8u}) {
    // Four depths by five contents give 20 benchmarks, each with its own lazily built input.
    for (const Content& c : kContents) {
      const std::string name = "Scanline/depth:" + std::to_string(depth) + "/" + c.name;
      auto input = std::make_shared<Lazy<BitmapInput>>([depth, c] {
        const Input pixels = wpgbench::EncodeImage(c.kind, kWidth, kHeight, depth, 0xB4);
        // Widened to 64 bits before the multiplication by the height.
        return BitmapInput{wpgbench::BitmapRecord(kWidth, kHeight, depth, pixels),
                           uint64_t{wpgkit::DecodedLineBytes(kWidth, depth)} * kHeight};
      });
      benchmark::RegisterBenchmark(name.c_str(), [input](benchmark::State& state) {
        RunBitmaps(state, input->get());
      })->Unit(benchmark::kMicrosecond);
    }
  }
}

void RegisterPerFile() {
  RegisterDrawing("PerFile/small_drawing", wpgbench::SmallDrawing);
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered by
  // then. It is cheap, as no input is built yet.
  RegisterRecordLoop();
  RegisterPathBatching();
  RegisterTextDecoding();
  RegisterScanlines();
  RegisterPerFile();
  benchmark::Initialize(&argc, argv);
  // Works only after Initialize, which removes the flags it knows from argv; whatever is left is
  // reported as an error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
