// Where a writer's bytes go as it produces them: memory, or a file that appears under its name
// only once it is complete.
#ifndef WPGKIT_OUTPUT_H
#define WPGKIT_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wpgkit {

class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(const void* data, size_t size) = 0;
  void Write(std::string_view text) { Write(text.data(), text.size()); }
};

// Bytes appended to a vector.
class MemoryOutput : public Output {
 public:
  explicit MemoryOutput(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Write(const void* data, size_t size) override;

 private:
  std::vector<uint8_t>& bytes_;
};

// A file written through a temporary file in the same directory, buffered, and renamed to its
// name by Commit. Until then, and when anything fails, nothing appears under the name; the
// temporary file is made at the first write and removed unless committed. For the name '-'
// the bytes go to standard output, gathered in an unlinked temporary file until Commit, so
// that a failed conversion writes nothing there either.
class FileOutput : public Output {
 public:
  explicit FileOutput(std::string path) : path_(std::move(path)) {}
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  void Write(const void* data, size_t size) override;
  // Writes what is buffered, closes and renames; reports the first failure since the start.
  bool Commit(std::string& error);

 private:
  bool Create();
  bool standard() const { return path_ == "-"; }
  // Copies the gathered bytes to standard output.
  bool CopyToStandardOutput();
  void WriteAll(int fd, const uint8_t* data, size_t size);
  void Flush();
  void Discard();

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int errno_ = 0;  // the first write error
  std::vector<uint8_t> buffer_;
};

// Writes `bytes` to `path` through a temporary file in the same directory and a rename.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

}  // namespace wpgkit

#endif
