/*
 * Walks a relative path one part at a time, holding one descriptor that moves down from the base
 * folder. A part that cannot be opened, or made when asked for, ends the walk with a message.
 * WriteProblem supplies the errno wording for failures other than links and non-folders.
 */
#include "common/host_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string WriteProblem(int errorNumber) {
  if (errorNumber == ENOSPC || errorNumber == EFBIG || errorNumber == EDQUOT) return "disk full";
  if (errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS) return "access denied";
  if (errorNumber == EEXIST) return "exists";
  return std::strerror(errorNumber);
}

int OpenFolderUnder(int baseFd, const std::string& relative, bool create, ShownFolderPart shown, std::string& problem) {
  // The walk needs a descriptor of its own: the loop closes each one it leaves, and baseFd stays
  // the caller's.
  int fd = openat(baseFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool link = false;
  size_t start = 0;
  while (fd >= 0 && start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(start, end - start);
    start = end + 1;
    int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create && (mkdirat(fd, part.c_str(), 0777) == 0 || errno == EEXIST)) {
      next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      const int saved = errno;  // fstatat below may change it
      struct stat st;
      if (saved == ELOOP || (fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))) {
        problem = "the folder " + shown(part) + " is a symbolic link";
        link = true;
      } else if (saved == ENOTDIR) {
        problem = shown(part) + " is not a folder";
      } else {
        problem = "cannot create folder " + shown(part) + ": " + WriteProblem(saved);
      }
    }
    close(fd);
    fd = next;
  }
  // Set last because close may change errno, and a link opened with O_DIRECTORY and O_NOFOLLOW can
  // fail with ENOTDIR instead.
  if (link) errno = ELOOP;
  return fd;
}
