// Test support for the command-line tests: a scratch directory per test, the wpgconv program
// run through the shell with its exit code, standard output and standard error, and small
// file helpers.
#ifndef WPG_TEST_CLI_RUN_H
#define WPG_TEST_CLI_RUN_H

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "instance.h"

namespace wpgtest {

struct Outcome {
  int code = -1;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The entries of a directory, sorted, without "." and "..".
inline std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every regular file below `dir`, as relative paths, sorted.
inline std::vector<std::string> FilesBelow(const std::string& dir, const std::string& prefix = "") {
  std::vector<std::string> files;
  for (const std::string& n : Names(dir)) {
    struct stat st {};
    const std::string path = dir + "/" + n;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (const std::string& f : FilesBelow(path, prefix + n + "/")) files.push_back(f);
    } else {
      files.push_back(prefix + n);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CliTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    setenv("LSAN_OPTIONS",
           "print_suppressions=0:suppressions=" WPG_TEST_SOURCE_DIR "/lsan_fontconfig.supp", 1);
  }
  std::string Quote(const std::string& name) const { return "'" + Path(name) + "'"; }

  // Runs `command` in the shell from the scratch directory, with WPGCONV naming the program.
  Outcome Shell(const std::string& command) const {
    const std::string out = Path(".stdout"), err = Path(".stderr");
    const std::string line = "cd '" + dir_ + "' && export WPGCONV='" +
                             std::string(WPGCONV_PROGRAM) + "' && ( " + command + " ) >'" + out +
                             "' 2>'" + err + "' </dev/null";
    Outcome r;
    const int status = std::system(line.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    unlink(out.c_str());
    unlink(err.c_str());
    // The program checks the stand-in host after a trace or a conversion and says so on
    // standard error when the filter left anything held.
    EXPECT_EQ(r.err.find("left host resources held"), std::string::npos)
        << command << ": " << r.err;
    return r;
  }
  // Runs wpgconv with `args`, standard input from `input_file` when one is given.
  Outcome Wpgconv(const std::string& args, const std::string& input_file = "") const {
    const std::string feed = input_file.empty() ? "" : "cat '" + input_file + "' | ";
    return Shell(feed + "\"$WPGCONV\" " + args);
  }
};

}  // namespace wpgtest

#endif
