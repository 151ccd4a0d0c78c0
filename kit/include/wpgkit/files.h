// Where a host's inputs come from and its outputs go: files, and '-' for standard input and
// output. The filter seeks, so an input that cannot be read at any position (a pipe, a
// terminal, a socket) is first copied into an unlinked temporary file.
#ifndef WPGKIT_FILES_H
#define WPGKIT_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "wpgkit/source.h"

namespace wpgkit {

inline constexpr const char* kStandardStream = "-";

// The name of an input or output in messages: "standard input" or "standard output" for '-'.
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

// Opens `path`, or standard input for '-', for reading at any position.
bool OpenInput(const std::string& path, FileSource& source, std::string& error);

// Writes `bytes` to standard output for '-', else to `path` through a temporary file and a
// rename.
bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// True when both paths name one existing file (the same device and inode).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace wpgkit

#endif
