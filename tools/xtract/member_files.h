// Files an extraction makes below its target folder. Folders are opened part by part from the
// target, never through a symbolic link, so nothing lands outside it whatever the folder
// holds. A file is written to an unnamed file in its folder and takes its name only when it is
// complete: a failure or a kill never leaves a half-written file under a member's name. Where
// the file system has no unnamed files the temporary name is ".kstr-<pid>-XXXXXX", which the
// next look at the folder removes once this process is gone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <unordered_map>

#include "common/host_folders.h"

// The folders one extraction has opened, each once; a few hundred at most are kept open.
struct TargetFolders {
  int targetFd = -1;
  std::unordered_map<std::string, int> open;
  ~TargetFolders();
  void CloseAll();
  // -1 with the problem (throughLink: a part is a symbolic link).
  int Folder(const std::string& relative, bool create, std::string& problem, bool& throughLink);
};

struct MemberFile {
  int dirFd = -1;
  int fd = -1;
  std::string temp;  // the named temporary file; empty for an unnamed one
  std::string name;
  bool replaces = false;
  ~MemberFile();
};

// Starts the file name in dirFd with the permission bits mode (the umask applies). replaces:
// an existing file of that name may be replaced (after planning said so); otherwise a file
// that appears meanwhile is never overwritten.
bool BeginMemberFile(MemberFile& file, int dirFd, const std::string& name, mode_t mode, bool replaces,
                     std::string& problem);
bool WriteMemberFile(MemberFile& file, const void* data, std::size_t size, std::string& problem);
// Sets the file's time, syncs it when it replaces one, and names it.
bool CommitMemberFile(MemberFile& file, time_t modified, bool hasTime, std::string& problem);
void AbandonMemberFile(MemberFile& file);
