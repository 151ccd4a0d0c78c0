// Runs one command and reports its wall time, peak memory and processor time:
//   wpg_measure OUTPUT COMMAND [ARGS...]
// The command's standard output goes to the file OUTPUT, its standard error stays. Prints
// "<wall seconds> <peak resident KiB> <exit status> <processor seconds>", the peak and the
// processor time (user and system, of the command and the children it waited for) taken from
// the child's resource usage as the kernel reports it when the child is reaped.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wpg_measure OUTPUT COMMAND [ARGS...]\n");
    return 2;
  }
  const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::fprintf(stderr, "wpg_measure: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  const double start = Now();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "wpg_measure: fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    dup2(out, STDOUT_FILENO);
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "wpg_measure: %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  close(out);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "wpg_measure: wait: %s\n", std::strerror(errno));
      return 1;
    }
  }
  const double wall = Now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  std::printf("%.6f %ld %d %.6f\n", wall, usage.ru_maxrss, code,
              seconds(usage.ru_utime) + seconds(usage.ru_stime));
  return 0;
}
