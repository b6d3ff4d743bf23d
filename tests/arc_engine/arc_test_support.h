// Shared pieces of the engine tests: temporary folders, whole-file helpers, running the
// installed peer tools without a shell, and in-memory encode/decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arc_archive.h"

namespace arctest {

using Bytes = std::vector<uint8_t>;

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return path + "/" + name; }
  std::vector<std::string> List() const;  // names in the folder, sorted
  std::string path;
};

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& data);
std::string Sample(const std::string& name);  // path of a sample archive or expected file

// Runs program with args (no shell) in folder dir, stdin from /dev/null; output gets stdout and
// stderr. Returns the exit status, or -1 when the program cannot be started.
int RunTool(const std::vector<std::string>& argv, const std::string& dir, std::string* output);
bool ToolInstalled(const std::string& name);

arc::ArcError Decode(unsigned method, const Bytes& compressed, uint64_t size, Bytes& plain);
Bytes Encode(unsigned method, const Bytes& plain);

// Test data of the shapes that stress the codecs.
Bytes TextData(size_t size);
Bytes RandomData(size_t size, uint32_t seed);

}  // namespace arctest
