// Reading members out of a ZIP archive: to files (in parallel, each through a temporary file
// beside its target), to a byte sink, or only to check their CRC.
#pragma once

#include <zip.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ExtractTask {
  uint64_t Index = 0;
  std::string HostTarget;
  uint32_t DosDateTime = 0;
};

struct TaskResult {
  bool Ok = false;
  std::string Problem;  // why it failed ("CRC error", "disk full", ...)
};

// Writes each member to its target; an existing target is replaced only by a complete file.
std::vector<TaskResult> ExtractToFiles(const std::string& hostArchive, const std::vector<ExtractTask>& tasks);
// Reads each member and checks its CRC.
std::vector<TaskResult> TestMembers(const std::string& hostArchive, const std::vector<uint64_t>& indexes);
// Passes a member's bytes to the sink; false (with the problem) on a read, CRC or sink failure.
bool CopyMember(zip_t* archive, uint64_t index, const std::function<bool(const void*, size_t)>& sink,
                std::string& problem);
