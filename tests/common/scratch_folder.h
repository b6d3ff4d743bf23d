// A scratch folder for a test's files: under TMPDIR when it is set, else in the build tree's
// scratch folder; removed by the fixture that made it and, should the process end inside a test
// (a death test's child, the program's own exit), at exit. Every folder, socket and temporary
// file a test makes comes from here, and a program a test starts gets a home of its own in it.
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

// Where scratch folders go: TMPDIR when set (a CI runner's or a developer's own), else the build
// tree's scratch folder, else the system's temporary folder.
inline fs::path ScratchBase() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) return tmp;
#ifdef KSTR_TEST_SCRATCH
  return KSTR_TEST_SCRATCH;
#else
  return fs::temp_directory_path();
#endif
}

// A new empty folder prefix-XXXXXX in the scratch base, removed at exit unless its owner removed
// it first. With joined false the name is prefixXXXXXX (a prefix of two letters keeps it a DOS
// 8.3 name).
inline fs::path MakeScratchFolder(const std::string& prefix, bool joined = true) {
  const fs::path base = ScratchBase();
  std::error_code ignored;
  fs::create_directories(base, ignored);
  std::string pattern = (base / (prefix + (joined ? "-XXXXXX" : "XXXXXX"))).string();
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

// The environment of a program a test starts, all of it inside folder: its own home, XDG
// folders, temporary folder and pager history, so that a run leaves the user's own as it found
// them. The folders are made here; "NAME=value" words, as TmuxSession and the runners take them.
inline std::vector<std::string> PrivateHomeEnv(const fs::path& folder) {
  const fs::path home = folder / "home";
  const fs::path dirs[] = {home / ".local" / "share", home / ".local" / "state", home / ".cache", folder / "tmp"};
  std::error_code ignored;
  for (const fs::path& dir : dirs) fs::create_directories(dir, ignored);
  return {"HOME=" + home.string(),
          "XDG_DATA_HOME=" + dirs[0].string(),
          "XDG_STATE_HOME=" + dirs[1].string(),
          "XDG_CACHE_HOME=" + dirs[2].string(),
          "TMPDIR=" + dirs[3].string(),
          "LESSHISTFILE=" + (home / ".lesshst").string()};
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
