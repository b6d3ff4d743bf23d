// A scratch folder for a test's files: in the build tree's scratch folder, removed by the
// fixture that made it and, should the process end inside a test (a death test's child, the
// program's own exit), at exit.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kstr_test {

namespace fs = std::filesystem;

// The folders made by this process that still exist; a forked child keeps its parent's.
inline std::vector<std::pair<pid_t, fs::path>>& LiveScratchFolders() {
  static std::vector<std::pair<pid_t, fs::path>> folders;
  return folders;
}

inline void RemoveLiveScratchFolders() {
  for (const auto& [owner, path] : LiveScratchFolders()) {
    std::error_code ignored;
    if (owner == ::getpid()) fs::remove_all(path, ignored);
  }
}

// A new empty folder prefix-XXXXXX in the build tree's scratch folder (the system's temporary
// folder outside the build), removed at exit unless its owner removed it first.
inline fs::path MakeScratchFolder(const std::string& prefix) {
#ifdef KSTR_TEST_SCRATCH
  const fs::path base = KSTR_TEST_SCRATCH;
#else
  const fs::path base = fs::temp_directory_path();
#endif
  std::error_code ignored;
  fs::create_directories(base, ignored);
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a scratch folder in " << base;
    return {};
  }
  auto& live = LiveScratchFolders();  // made before the exit handler, so it outlives it
  static const bool registered = std::atexit(RemoveLiveScratchFolders) == 0;
  (void)registered;
  live.emplace_back(::getpid(), pattern);
  return pattern;
}

// Removes a scratch folder now; the DOS view follows its current directory on the host, so the
// process leaves the folder first.
inline void RemoveScratchFolder(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  if (fs::current_path(ignored).string().rfind(folder.string(), 0) == 0) fs::current_path("/", ignored);
  fs::remove_all(folder, ignored);
  auto& live = LiveScratchFolders();
  std::erase_if(live, [&](const auto& entry) { return entry.second == folder; });
}

// A scratch folder owned by a scope: removed when the scope ends, however it ends.
class ScopedScratchFolder {
 public:
  explicit ScopedScratchFolder(const std::string& prefix) : path_(MakeScratchFolder(prefix)) {}
  ~ScopedScratchFolder() { RemoveScratchFolder(path_); }
  ScopedScratchFolder(const ScopedScratchFolder&) = delete;
  ScopedScratchFolder& operator=(const ScopedScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace kstr_test
