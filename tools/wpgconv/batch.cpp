/*
 * Converts a list of inputs in parallel, one forked process per input, and sums up the results.
 * RunBatch derives an output path for each input, lets DecideBeforehand settle those that need no
 * process, then keeps up to the allowed number of children running. A child sends its failure
 * reason and warnings through a pipe and its result as the exit status; the parent polls the
 * pipes, and at end of file Collect turns both into an Outcome. Outcomes are indexed like the
 * inputs, so report lines follow the order of finishing while the summary follows the order of the
 * inputs.
 */
#include "batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace wpgconv {

namespace {

using Clock = std::chrono::steady_clock;

enum class Status { kPending, kConverted, kSkipped, kFailed };

// Indexed by the value of Status, so the order here must match the enumerators.
constexpr const char* kStatusNames[] = {"pending", "converted", "skipped", "failed"};

// RunBatch fills this by position when a process cannot be started, so reordering the fields
// breaks that initializer.
struct Outcome {
  Status status = Status::kPending;
  int exit_code = kExitOk;  // of the conversion; -1 when it stopped with a signal
  std::string reason;
  std::vector<std::string> warnings;
  double milliseconds = 0;
};

// A running child. `index` is its position in the inputs, outputs and outcomes, which stays valid
// while entries of `running` are erased.
struct Job {
  size_t index = 0;
  pid_t pid = -1;
  int pipe_fd = -1;
  std::string messages;  // what the child wrote about its input
  Clock::time_point start;
};

// Drops empty parts, so "/a//b/" gives "a" and "b"; whether the path was absolute is lost and
// callers must check that themselves.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string CurrentDirectory() {
  char dir[PATH_MAX];
  return getcwd(dir, sizeof dir) != nullptr ? dir : "/";
}

// The parts of the input's path that its output keeps below the output directory.
std::vector<std::string> KeptParts(const std::string& input) {
  // A plain relative path keeps its own directories: "a/./b.wpg" gives "a", "b.wpg". With a ".."
  // anywhere it is first made absolute, so "../x/b.wpg" seen from /home/u gives "home", "x",
  // "b.wpg" and cannot climb out of the output directory. This works on the text alone; symbolic
  // links are not resolved.
  std::vector<std::string> parts = SplitPath(input);
  const bool climbs = std::find(parts.begin(), parts.end(), "..") != parts.end();
  if (input.starts_with('/') || climbs) {
    parts = SplitPath(input.starts_with('/') ? input : CurrentDirectory() + "/" + input);
  }
  std::vector<std::string> kept;
  for (const std::string& p : parts) {
    if (p == "..") {
      // A ".." at the root stays at the root, as it does in the file system.
      if (!kept.empty()) kept.pop_back();
    } else if (p != ".") {
      kept.push_back(p);
    }
  }
  return kept;
}

bool EndsWithWpg(const std::string& name) {
  // A name that is just ".wpg" does not count, since removing the suffix would leave nothing.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wpg";
}

// Creates `dir` and every directory above it that is missing.
bool MakeDirectories(const std::string& dir, std::string& error) {
  std::string path = dir.starts_with('/') ? "/" : "";
  for (const std::string& part : SplitPath(dir)) {
    path += part;
    // An existing entry is fine here, which also lets several children create the same directories
    // at once without one of them failing.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
    path += '/';
  }
  struct stat st {};
  // EEXIST is also what mkdir gives for a regular file of that name, so the final path is checked;
  // stat follows links, so a link to a directory passes.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "it is not a directory";
    return false;
  }
  return true;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Whether `output` exists and is no older than `input`.
bool UpToDate(const std::string& input, const std::string& output) {
  struct stat in {
  }, out{};
  // If either file is missing the answer is no, and the input goes on to be converted.
  if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return false;
  // Seconds are compared first, then nanoseconds; equal times count as up to date.
  return std::make_pair(out.st_mtim.tv_sec, out.st_mtim.tv_nsec) >=
         std::make_pair(in.st_mtim.tv_sec, in.st_mtim.tv_nsec);
}

std::pair<dev_t, ino_t> FileIdentity(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  // Continues after a partial write or an interrupted call; on another error the rest of the text
  // is dropped and the caller is not told.
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Runs in the child: converts one input and reports through `fd`, first line the reason of a
// failure (or empty), then one warning per line.
[[noreturn]] void ConvertInChild(const WpgrEntry& entry, const Filters& filters,
                                 const std::string& input, const std::string& output,
                                 const WpgrOptions& options, int fd) {
  Converted r;
  std::string error;
  if (!MakeDirectories(ParentOf(output), error)) {
    r.exit_code = kExitIo;
    r.failure = "cannot create the directory of " + output + ": " + error;
  } else {
    r = Convert(entry, filters, input, output, options);
  }
  // The first line is written even without a failure, so that a warning is never taken for the
  // reason: one warning "w" is sent as "\nw\n".
  std::string report = r.failure + "\n";
  for (const std::string& w : r.warnings) report += w + "\n";
  WriteAll(fd, report);
  close(fd);
  // _exit skips the exit handlers and stdio buffers copied from the parent, and no destructors of
  // the parent's objects run in the child.
  _exit(r.exit_code);
}

// A final newline adds no empty line, but an empty line before it is kept: "\nw\n" gives "" and
// "w", which Collect relies on to find the warnings from the second line on.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string Basename(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Progress(size_t done, size_t total, const std::string& name) {
  // Returns to the start of the line and erases it, so each call replaces the previous progress
  // text.
  std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, name.c_str());
  std::fflush(stderr);
}

// The report: one JSON object per line, each written with one call so that lines of
// processes appending to one file stay whole.
class Report {
 public:
  ~Report() {
    if (fd_ >= 0) close(fd_);
  }
  bool Open(const std::string& path, std::string& error) {
    // Without a path no report is wanted: `fd_` stays -1 and Add does nothing.
    if (path.empty()) return true;
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) error = std::strerror(errno);
    return fd_ >= 0;
  }
  void Add(const std::string& input, const std::string& output, const Outcome& o) const {
    if (fd_ < 0) return;
    nlohmann::ordered_json line;
    line["input"] = input;
    line["output"] = output;
    line["status"] = kStatusNames[static_cast<int>(o.status)];
    // A conversion stopped by a signal has no exit code, so its -1 is written as null.
    line["exit"] = o.exit_code >= 0 ? nlohmann::ordered_json(o.exit_code) : nullptr;
    line["reason"] = o.reason;
    line["warnings"] = o.warnings;
    line["milliseconds"] = std::round(o.milliseconds * 10) / 10;
    // File names need not be valid UTF-8; bad bytes are replaced, where the default handler would
    // throw. The indent of -1 keeps the object on one line.
    WriteAll(fd_, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }

 private:
  int fd_ = -1;
};

// The outcome of an input that is decided before any conversion: its output is that of an
// earlier input, would be written over an input, or is up to date.
std::vector<Outcome> DecideBeforehand(const std::vector<std::string>& inputs,
                                      const std::vector<std::string>& outputs,
                                      const BatchOptions& options) {
  std::vector<Outcome> outcomes(inputs.size());
  // Files are compared by device and inode, so an input reached through a link or another spelling
  // of its path is still recognized.
  std::set<std::pair<dev_t, ino_t>> input_files;
  for (const std::string& input : inputs) {
    struct stat st {};
    if (stat(input.c_str(), &st) == 0) input_files.insert(FileIdentity(st));
  }
  std::map<std::string, size_t> first_with_output;
  for (size_t i = 0; i < inputs.size(); ++i) {
    Outcome& o = outcomes[i];
    // The first input keeps the output path and later ones fail: "a.wpg" and "a.WPG" lead to the
    // same output. Two children could otherwise write one file at the same time.
    const auto [it, added] = first_with_output.try_emplace(outputs[i], i);
    struct stat st {};
    if (!added) {
      o.status = Status::kFailed;
      o.exit_code = kExitIo;
      o.reason = "its output " + outputs[i] + " is also that of " + inputs[it->second];
    } else if (stat(outputs[i].c_str(), &st) == 0 && input_files.count(FileIdentity(st)) > 0) {
      o.status = Status::kFailed;
      o.exit_code = kExitIo;
      o.reason = "its output " + outputs[i] + " is an input; it would be written over";
    } else if (options.skip_existing && UpToDate(inputs[i], outputs[i])) {
      o.status = Status::kSkipped;
    }
  }
  return outcomes;
}

void Collect(Job& job, Outcome& o) {
  close(job.pipe_fd);
  int status = 0;
  // End of file on the pipe comes slightly before the child's exit, so this may wait briefly; it
  // also reaps the child.
  while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
  }
  o.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - job.start).count();
  const std::vector<std::string> lines = SplitLines(job.messages);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    o.status = Status::kConverted;
  } else if (WIFSIGNALED(status)) {
    o.status = Status::kFailed;
    o.exit_code = -1;
    o.reason = "the conversion stopped with signal " + std::to_string(WTERMSIG(status));
  } else {
    o.status = Status::kFailed;
    o.exit_code = WEXITSTATUS(status);
    // A child may exit without having reported a reason, hence the general text.
    o.reason = lines.empty() || lines[0].empty() ? "the conversion failed" : lines[0];
  }
  for (size_t l = 1; l < lines.size(); ++l) o.warnings.push_back(lines[l]);
}

void PrintSummary(const std::vector<std::string>& inputs, const std::vector<Outcome>& outcomes,
                  bool quiet) {
  size_t converted = 0, skipped = 0, failed = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!quiet) {
      for (const std::string& w : outcomes[i].warnings) {
        std::fprintf(stderr, "wpgconv: %s: warning: %s\n", inputs[i].c_str(), w.c_str());
      }
    }
    converted += outcomes[i].status == Status::kConverted;
    skipped += outcomes[i].status == Status::kSkipped;
    failed += outcomes[i].status == Status::kFailed;
  }
  std::fprintf(stderr, "converted %zu of %zu files", converted, inputs.size());
  if (skipped > 0) std::fprintf(stderr, ", %zu skipped as up to date", skipped);
  std::fprintf(stderr, ", %zu failed\n", failed);
  // Failures are listed after the totals, and `quiet` does not hide them.
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (outcomes[i].status == Status::kFailed) {
      std::fprintf(stderr, "failed: %s: %s\n", inputs[i].c_str(), outcomes[i].reason.c_str());
    }
  }
}

}  // namespace

std::string BatchOutputPath(const std::string& output_dir, const std::string& input,
                            OutputFormat format) {
  std::vector<std::string> parts = KeptParts(input);
  // An input such as "/" or "." leaves no parts, and the code below needs a last one to name the
  // file.
  if (parts.empty()) parts.push_back("output");
  std::string& name = parts.back();
  // Another suffix is kept and the new extension added after it: "a.wpg" becomes "a." plus the
  // extension, "a.dat" becomes "a.dat." plus the extension.
  if (EndsWithWpg(name)) name.resize(name.size() - 4);
  name = name + "." + ExtensionOf(format);
  std::string path = output_dir;
  if (!path.empty() && !path.ends_with('/')) path += '/';
  for (size_t i = 0; i < parts.size(); ++i) path += (i > 0 ? "/" : "") + parts[i];
  return path;
}

int RunBatch(const WpgrEntry& entry, const Filters& filters, const std::vector<std::string>& inputs,
             const BatchOptions& options) {
  std::string error;
  if (!MakeDirectories(options.output_dir, error)) {
    std::fprintf(stderr, "wpgconv: cannot create the output directory %s: %s\n",
                 options.output_dir.c_str(), error.c_str());
    return kExitIo;
  }
  Report report;
  if (!report.Open(options.report, error)) {
    std::fprintf(stderr, "wpgconv: cannot write the report %s: %s\n", options.report.c_str(),
                 error.c_str());
    return kExitIo;
  }
  const size_t total = inputs.size();
  const bool terminal = isatty(STDERR_FILENO) != 0;
  std::vector<std::string> outputs(total);
  for (size_t i = 0; i < total; ++i) {
    outputs[i] = BatchOutputPath(options.output_dir, inputs[i],
                                 static_cast<OutputFormat>(options.convert.format));
  }
  std::vector<Outcome> outcomes = DecideBeforehand(inputs, outputs, options);

  std::vector<Job> running;
  size_t next = 0, finished = 0;
  // Zero or a negative number means one job; with none the loop below could never finish.
  const size_t jobs = static_cast<size_t>(std::max(1, options.jobs));
  // Must run exactly once per input, since the main loop ends when `finished` reaches `total`.
  auto finish = [&](size_t i) {
    report.Add(inputs[i], outputs[i], outcomes[i]);
    ++finished;
    if (terminal) Progress(finished, total, Basename(inputs[i]));
  };
  auto fail_to_start = [&](size_t i) {
    outcomes[i] = {
        Status::kFailed, kExitIo, std::string("cannot start: ") + std::strerror(errno), {}, 0};
    finish(i);
  };
  // Every file's process starts with the font configuration read, rather than reading it
  // again.
  entry.prepare_fonts();
  // Output still buffered at a fork would be copied into the child and could be written twice.
  std::fflush(nullptr);
  while (finished < total) {
    while (running.size() < jobs && next < total) {
      const size_t i = next++;
      // Already decided inputs are finished here without taking a job slot.
      if (outcomes[i].status != Status::kPending) {
        finish(i);
        continue;
      }
      int fds[2];
      if (pipe(fds) != 0) {
        fail_to_start(i);
        continue;
      }
      const Clock::time_point start = Clock::now();
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        ConvertInChild(entry, filters, inputs[i], outputs[i], options.convert, fds[1]);
      }
      // The parent must give up its write end before the next fork; while it or a later child held
      // a copy, the read below would never see end of file.
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        fail_to_start(i);
        continue;
      }
      running.push_back({i, pid, fds[0], {}, start});
    }
    // Nothing was left to start, and poll without descriptors and without a timeout would wait
    // forever.
    if (running.empty()) continue;

    std::vector<pollfd> polled;
    for (const Job& j : running) polled.push_back({j.pipe_fd, POLLIN, 0});
    // After an interruption `revents` is still 0 in the entries, so the loop below passes over
    // them and poll is called again.
    if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) break;
    for (size_t k = 0; k < running.size();) {
      Job& job = running[k];
      if (polled[k].revents == 0) {
        ++k;
        continue;
      }
      char buffer[4096];
      // One read per ready pipe and round, so it does not block. Reading while the child runs
      // matters too: a long list of warnings could fill the pipe and stall the child.
      const ssize_t n = read(job.pipe_fd, buffer, sizeof buffer);
      if (n > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) job.messages.append(buffer, static_cast<size_t>(n));
        ++k;
        continue;
      }
      // The child has closed its end: collect it.
      Collect(job, outcomes[job.index]);
      finish(job.index);
      // Both vectors shrink together so that `k` keeps naming the same job in each; it is not
      // advanced, as the next job has moved into its place.
      polled.erase(polled.begin() + static_cast<ptrdiff_t>(k));
      running.erase(running.begin() + static_cast<ptrdiff_t>(k));
    }
  }
  if (terminal) std::fprintf(stderr, "\r\033[K");
  PrintSummary(inputs, outcomes, options.quiet);
  const bool any_failed = std::any_of(outcomes.begin(), outcomes.end(),
                                      [](const Outcome& o) { return o.status == Status::kFailed; });
  return any_failed ? kExitBatchFailed : kExitOk;
}

}  // namespace wpgconv
