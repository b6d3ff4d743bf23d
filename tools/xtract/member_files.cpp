/*
 * Builds each extracted file through an open descriptor and a folder descriptor borrowed from
 * TargetFolders. BeginMemberFile opens it, WriteMemberFile may run many times, then
 * CommitMemberFile names it or AbandonMemberFile drops it. The temp field steers the whole path:
 * empty means the data have no name yet, otherwise it is the name to rename or to unlink. A failed
 * write leaves the file open until it is abandoned, while a failed commit abandons it itself.
 */
#include "xtract/member_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zip/zip_text.h"

namespace {

bool ProcLinksWork() {
  static const bool works = access("/proc/self/fd", X_OK) == 0;
  return works;
}

std::string TempName() {
  // The counter gives successive files of one process different names: process 4321 starts with
  // .kstr-4321-000000.
  static std::atomic<unsigned> counter{0};
  char name[48];
  std::snprintf(name, sizeof name, ".kstr-%d-%06u", static_cast<int>(getpid()), counter++ % 1000000u);
  return name;
}

size_t FolderLimit() {
  rlimit limit{};
  rlim_t allowed = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  if (allowed == RLIM_INFINITY || allowed > (1u << 20)) allowed = 1u << 20;
  // A quarter of the descriptor limit, held between 8 and 256: 1024 gives 256, 400 gives 100, 20
  // gives 8.
  return std::max<size_t>(8, std::min<size_t>(256, static_cast<size_t>(allowed) / 4));
}

}  // namespace

TargetFolders::~TargetFolders() { CloseAll(); }

void TargetFolders::CloseAll() {
  for (auto& entry : open) close(entry.second);
  open.clear();
}

// The descriptor stays owned by this cache, so callers must not close it and should use it before
// the next call, which may close every cached folder. The empty path gives targetFd, which
// CloseAll leaves open.
int TargetFolders::Folder(const std::string& relative, bool create, std::string& problem, bool& throughLink) {
  throughLink = false;
  if (relative.empty()) return targetFd;
  auto found = open.find(relative);
  if (found != open.end()) return found->second;
  static const size_t limit = FolderLimit();
  if (open.size() >= limit) CloseAll();
  int fd = OpenFolderUnder(targetFd, relative, create, ShownNamePart, problem);
  if (fd < 0) {
    throughLink = errno == ELOOP;
    return -1;
  }
  open.emplace(relative, fd);
  return fd;
}

MemberFile::~MemberFile() { AbandonMemberFile(*this); }

bool BeginMemberFile(MemberFile& file, int dirFd, const std::string& name, mode_t mode, bool replaces,
                     std::string& problem) {
  AbandonMemberFile(file);
  file.dirFd = dirFd;
  file.name = name;
  file.replaces = replaces;
  file.temp.clear();
  mode &= 0777;
  // An unnamed file can get its name later only through /proc, so without it the named form is
  // used from the start.
  if (ProcLinksWork()) file.fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (file.fd < 0) {
    file.temp = TempName();
    file.fd = openat(dirFd, file.temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
    // With O_EXCL a failure can mean another file has this name; clearing temp keeps
    // AbandonMemberFile from deleting it.
    if (file.fd < 0) file.temp.clear();
  }
  if (file.fd < 0) {
    problem = "cannot create: " + WriteProblem(errno);
    return false;
  }
  return true;
}

bool WriteMemberFile(MemberFile& file, const void* data, std::size_t size, std::string& problem) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(file.fd, bytes, size);
    // An interrupted write is repeated and a short one goes on from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = WriteProblem(n < 0 ? errno : ENOSPC);
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// Gives the complete file its name: a new name is linked at once; an existing file is
// replaced by a rename, so that it is either the old one or the new one. Only a regular file
// or a link is ever replaced, and a file that took the name after planning never is.
bool NameFile(MemberFile& file) {
  struct stat there;
  if (file.replaces && fstatat(file.dirFd, file.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    errno = EPERM;
    return false;
  }
  if (file.temp.empty()) {
    char procPath[40];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", file.fd);
    if (!file.replaces) return linkat(AT_FDCWD, procPath, file.dirFd, file.name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    // linkat cannot replace an existing name, so the data first get a temporary one, which the
    // rename below then moves over the old file.
    file.temp = TempName();
    if (linkat(AT_FDCWD, procPath, file.dirFd, file.temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      file.temp.clear();
      return false;
    }
  }
  int named = file.replaces ? renameat(file.dirFd, file.temp.c_str(), file.dirFd, file.name.c_str())
                            : renameat2(file.dirFd, file.temp.c_str(), file.dirFd, file.name.c_str(), RENAME_NOREPLACE);
  // A file system without the no-replace form: the plan's word is all there is.
  if (named != 0 && !file.replaces && (errno == EINVAL || errno == ENOSYS)) {
    named = renameat(file.dirFd, file.temp.c_str(), file.dirFd, file.name.c_str());
  }
  if (named != 0) return false;
  // Cleared only after success: on failure temp still names the file for AbandonMemberFile to
  // unlink.
  file.temp.clear();
  return true;
}

}  // namespace

bool CommitMemberFile(MemberFile& file, time_t modified, bool hasTime, std::string& problem) {
  if (hasTime) {
    struct timespec times[2] = {{modified, 0}, {modified, 0}};
    // Set after the last write, since writing would change the time again.
    futimens(file.fd, times);
  }
  // A new file loses nothing in a crash (the archive still holds it); a replaced one would.
  if (file.replaces && fsync(file.fd) != 0) {
    problem = WriteProblem(errno);
    AbandonMemberFile(file);
    return false;
  }
  if (!NameFile(file)) {
    // errno is turned into text before AbandonMemberFile, whose close and unlinkat could overwrite
    // it.
    problem = WriteProblem(errno);
    AbandonMemberFile(file);
    return false;
  }
  close(file.fd);
  file.fd = -1;
  return true;
}

// Can be repeated without effect, as fd and temp are reset; after a commit it finds nothing to
// undo.
void AbandonMemberFile(MemberFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.temp.empty() && file.dirFd >= 0) unlinkat(file.dirFd, file.temp.c_str(), 0);
  file.temp.clear();
}
