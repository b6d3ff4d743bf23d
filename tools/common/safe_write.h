// Writing a file so that a failure never leaves a half-written target: the data go to a
// temporary file beside the target, which is renamed over it only when everything was written.
#pragma once

#include <cstddef>
#include <string>

struct SafeWrite {
  std::string target;  // host path of the file being made or replaced
  std::string temp;    // host path of the temporary file beside it
  int fd = -1;
  bool failed = false;  // a write went wrong: commit refuses
  SafeWrite() = default;
  SafeWrite(const SafeWrite&) = delete;
  SafeWrite& operator=(const SafeWrite&) = delete;
  ~SafeWrite();  // abandons a write that was neither committed nor abandoned
};

// Creates the temporary file. A target that exists lends the new file its permission bits.
bool BeginSafeWrite(SafeWrite& w, const std::string& hostTarget);
bool SafeWriteBytes(SafeWrite& w, const void* data, size_t size);
// Flushes, closes and renames into place; on any failure the temporary file is removed and
// the old target (if any) is left as it was.
bool CommitSafeWrite(SafeWrite& w);
// Closes and removes the temporary file; the target is untouched.
void AbandonSafeWrite(SafeWrite& w);
