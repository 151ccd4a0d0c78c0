#include "batch.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace wpgconv {

namespace {

struct Job {
  size_t index = 0;
  pid_t pid = -1;
  int pipe_fd = -1;
  std::string messages;  // what the child wrote about its input
};

struct Outcome {
  bool done = false;
  bool ok = false;
  std::string reason;
  std::vector<std::string> warnings;
};

// Runs in the child: converts one input and reports through `fd`, first line the reason of a
// failure (or empty), then one warning per line.
[[noreturn]] void ConvertInChild(const wpgkit::Module& module, const std::string& input,
                                 const std::string& output, const ConvertOptions& options, int fd) {
  const ConvertResult r = ConvertFile(module, input, output, options);
  std::string report = r.message + "\n";
  for (const std::string& w : r.warnings) report += w + "\n";
  size_t done = 0;
  while (done < report.size()) {
    const ssize_t n = write(fd, report.data() + done, report.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  _exit(r.exit_code);
}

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
  std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, name.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string BatchOutputPath(const std::string& output_dir, const std::string& input,
                            OutputFormat format) {
  std::string stem = Basename(input);
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  std::string dir = output_dir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + stem + "." + ExtensionOf(format);
}

int RunBatch(const wpgkit::Module& module, const std::vector<std::string>& inputs,
             const BatchOptions& options) {
  const size_t total = inputs.size();
  const bool terminal = isatty(STDERR_FILENO) != 0;
  std::vector<Outcome> outcomes(total);
  std::vector<std::string> outputs(total);
  std::map<std::string, size_t> first_with_output;
  for (size_t i = 0; i < total; ++i) {
    outputs[i] = BatchOutputPath(options.output_dir, inputs[i], options.convert.format);
    auto [it, added] = first_with_output.try_emplace(outputs[i], i);
    if (!added) {
      outcomes[i].done = true;
      outcomes[i].reason = "its output " + outputs[i] + " is also that of " + inputs[it->second];
    }
  }

  std::vector<Job> running;
  size_t next = 0, finished = 0;
  const size_t jobs = static_cast<size_t>(std::max(1, options.jobs));
  std::fflush(nullptr);
  while (finished < total) {
    while (running.size() < jobs && next < total) {
      const size_t i = next++;
      if (outcomes[i].done) {
        ++finished;
        continue;
      }
      int fds[2];
      if (pipe(fds) != 0) {
        outcomes[i] = {true, false, std::string("cannot start: ") + std::strerror(errno), {}};
        ++finished;
        continue;
      }
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        ConvertInChild(module, inputs[i], outputs[i], options.convert, fds[1]);
      }
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        outcomes[i] = {true, false, std::string("cannot start: ") + std::strerror(errno), {}};
        ++finished;
        continue;
      }
      running.push_back({i, pid, fds[0], {}});
    }
    if (running.empty()) continue;

    std::vector<pollfd> polled;
    for (const Job& j : running) polled.push_back({j.pipe_fd, POLLIN, 0});
    if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) break;
    for (size_t k = 0; k < running.size();) {
      Job& job = running[k];
      if (polled[k].revents == 0) {
        ++k;
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(job.pipe_fd, buffer, sizeof buffer);
      if (n > 0) {
        job.messages.append(buffer, static_cast<size_t>(n));
        ++k;
        continue;
      }
      if (n < 0 && errno == EINTR) {
        ++k;
        continue;
      }
      // The child has closed its end: collect it.
      close(job.pipe_fd);
      int status = 0;
      while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
      }
      Outcome& o = outcomes[job.index];
      o.done = true;
      const std::vector<std::string> lines = SplitLines(job.messages);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        o.ok = true;
      } else if (WIFSIGNALED(status)) {
        o.reason = "the conversion stopped with signal " + std::to_string(WTERMSIG(status));
      } else {
        o.reason = lines.empty() || lines[0].empty() ? "the conversion failed" : lines[0];
      }
      for (size_t l = 1; l < lines.size(); ++l) o.warnings.push_back(lines[l]);
      ++finished;
      if (terminal) Progress(finished, total, Basename(inputs[job.index]));
      polled.erase(polled.begin() + static_cast<ptrdiff_t>(k));
      running.erase(running.begin() + static_cast<ptrdiff_t>(k));
    }
  }
  if (terminal) std::fprintf(stderr, "\r\033[K");

  size_t converted = 0;
  for (size_t i = 0; i < total; ++i) {
    for (const std::string& w : outcomes[i].warnings) {
      std::fprintf(stderr, "wpgconv: %s: warning: %s\n", inputs[i].c_str(), w.c_str());
    }
    if (outcomes[i].ok) ++converted;
  }
  std::fprintf(stderr, "converted %zu of %zu files, %zu failed\n", converted, total,
               total - converted);
  for (size_t i = 0; i < total; ++i) {
    if (!outcomes[i].ok) {
      std::fprintf(stderr, "failed: %s: %s\n", inputs[i].c_str(), outcomes[i].reason.c_str());
    }
  }
  return converted == total ? kExitOk : kExitBatchFailed;
}

}  // namespace wpgconv
