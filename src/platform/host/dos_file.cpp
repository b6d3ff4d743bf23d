// Handles and the file and directory calls. A DOS handle is the host descriptor. DOS
// refuses to write or delete a read-only file whoever asks, so the read-only attribute is
// checked here too (the host would let the superuser through).
#include "platform/host/dos_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_resolve.h"

namespace {

bool LastWriteShort = false;

uint16_t Done(uint16_t err) {
  DosSetIoResult(err);
  return err;
}

uint16_t FromErrno() { return Done(DosErrorFromErrno(errno)); }

bool IsReadOnly(const std::string& hostPath) {
  uint8_t attr = 0;
  return HostGetDosAttr(hostPath, attr) == DosOk && (attr & DosAttrReadOnly);
}

bool IsFolder(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path names a file that exists and may be replaced or removed.
uint16_t ResolveExisting(const std::string& dosPath, DosResolved& r) {
  uint16_t err = DosResolvePath(dosPath, r, true);
  if (err == DosOk && r.IsRoot) err = DosErrAccessDenied;
  return err;
}

std::string HostNameOf(const std::string& hostPath) { return hostPath.substr(hostPath.find_last_of('/') + 1); }

// Runs a host call that changes a folder's names, telling the kept listing what it did so
// that the folder need not be read again. call() returns true when it succeeded.
template <typename Call>
bool EditFolder(const std::string& hostDir, const std::string& removed, const std::string& added, Call call) {
  DosNamesEdit edit;
  BeginDosNamesEdit(edit, hostDir);
  bool ok = call();
  int err = errno;
  EndDosNamesEdit(edit, ok ? removed : std::string(), ok ? added : std::string());
  errno = err;
  return ok;
}

}  // namespace

uint16_t DosOpen(const std::string& dosPath, uint8_t mode, uint16_t& handle) {
  static constexpr int Flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  uint8_t access = mode & 7;
  if (access > 2) return Done(DosErrInvalidAccess);
  DosResolved r;
  uint16_t err = ResolveExisting(dosPath, r);
  if (err != DosOk) return Done(err);
  if (IsFolder(r.HostPath)) return Done(DosErrAccessDenied);
  if (access != DosOpenRead && IsReadOnly(r.HostPath)) return Done(DosErrAccessDenied);
  // Opening a fifo must not wait for its other end, as no DOS open waits.
  int fd = open(r.HostPath.c_str(), Flags[access] | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return FromErrno();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (fd > 0xFFFF) {
    close(fd);
    return Done(DosErrTooManyOpenFiles);
  }
  handle = uint16_t(fd);
  return Done(DosOk);
}

uint16_t DosCreate(const std::string& dosPath, uint8_t attr, uint16_t& handle) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, false);
  if (err == DosErrFileNotFound) err = DosErrPathNotFound;
  if (err == DosOk && (r.IsRoot || r.LastName.empty())) err = DosErrAccessDenied;
  if (err != DosOk) return Done(err);
  if (r.IsDevice) {
    int fd = open(r.HostPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return FromErrno();
    handle = uint16_t(fd);
    return Done(DosOk);
  }
  if (r.Exists && (IsFolder(r.HostPath) || IsReadOnly(r.HostPath))) return Done(DosErrAccessDenied);
  int fd = -1;
  EditFolder(r.HostDir, {}, r.Exists ? std::string() : HostNameOf(r.HostPath), [&] {
    fd = open(r.HostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    return fd >= 0;
  });
  if (fd < 0) return FromErrno();
  // The new file carries the asked attributes; the handle stays writable even when one of
  // them is read-only, as with DOS.
  uint8_t keep = attr & (DosAttrReadOnly | DosAttrHidden | DosAttrSystem);
  if (keep) HostSetDosAttr(r.HostPath, keep | DosAttrArchive);
  handle = uint16_t(fd);
  return Done(DosOk);
}

uint16_t DosRead(uint16_t handle, void* buf, size_t count, size_t& done) {
  done = 0;
  struct stat st;
  if (fstat(handle, &st) != 0) return Done(DosErrInvalidHandle);
  // A file read fills the buffer up to the end of the file; a device read returns what is there.
  while (done < count) {
    ssize_t n = read(handle, static_cast<char*>(buf) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? Done(DosOk) : FromErrno();
    done += size_t(n);
    if (n == 0 || !S_ISREG(st.st_mode)) break;
  }
  return Done(DosOk);
}

uint16_t DosWrite(uint16_t handle, const void* buf, size_t count, size_t& done) {
  done = 0;
  LastWriteShort = false;
  if (fcntl(handle, F_GETFD) < 0) return Done(DosErrInvalidHandle);
  if (count == 0) {
    // A write of no bytes sets the file's end at the current position.
    off_t pos = lseek(handle, 0, SEEK_CUR);
    if (pos >= 0 && ftruncate(handle, pos) != 0 && errno != EINVAL) return FromErrno();
    return Done(DosOk);
  }
  while (done < count) {
    ssize_t n = write(handle, static_cast<const char*>(buf) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
    if (n < 0) return done ? Done(DosOk) : FromErrno();
    done += size_t(n);
  }
  if (done < count) {
    // A full disk: DOS writes what fits and reports no error; the run-time calls it a disk
    // write error.
    LastWriteShort = true;
    DosSetIoResult(DosErrDiskWrite);
    return DosOk;
  }
  return Done(DosOk);
}

bool DosWriteWasShort() { return LastWriteShort; }

uint16_t DosSeek(uint16_t handle, int64_t offset, uint8_t origin, int64_t& position) {
  static constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin > 2) return Done(DosErrInvalidFunction);
  if (fcntl(handle, F_GETFD) < 0) return Done(DosErrInvalidHandle);
  off_t pos = lseek(handle, off_t(offset), Whence[origin]);
  if (pos < 0) return FromErrno();
  position = pos;
  return Done(DosOk);
}

uint16_t DosClose(uint16_t handle) {
  if (close(handle) != 0 && errno != EINTR)
    return Done(errno == EBADF ? DosErrInvalidHandle : DosErrorFromErrno(errno));
  return Done(DosOk);
}

uint16_t DosDelete(const std::string& dosPath) {
  DosResolved r;
  uint16_t err = ResolveExisting(dosPath, r);
  if (err != DosOk) return Done(err);
  struct stat st;
  if (lstat(r.HostPath.c_str(), &st) != 0) return FromErrno();
  if (r.IsDevice || S_ISDIR(st.st_mode) || IsReadOnly(r.HostPath)) return Done(DosErrAccessDenied);
  if (!EditFolder(r.HostDir, HostNameOf(r.HostPath), {}, [&] { return unlink(r.HostPath.c_str()) == 0; }))
    return FromErrno();
  return Done(DosOk);
}

uint16_t DosRename(const std::string& oldPath, const std::string& newPath) {
  DosResolved from, to;
  uint16_t err = ResolveExisting(oldPath, from);
  if (err != DosOk) return Done(err);
  err = DosResolvePath(newPath, to, false);
  if (err == DosErrFileNotFound) err = DosErrPathNotFound;
  if (err != DosOk) return Done(err);
  if (from.IsDevice || to.IsDevice) return Done(DosErrAccessDenied);
  if (to.Drive != from.Drive) return Done(DosErrNotSameDevice);
  if (to.IsRoot || to.Exists) return Done(DosErrAccessDenied);
  // Never over an existing name, even one that appeared since the lookup.
  bool sameFolder = from.HostDir == to.HostDir;
  bool renamed = EditFolder(
      from.HostDir, HostNameOf(from.HostPath), sameFolder ? HostNameOf(to.HostPath) : std::string(),
      [&] { return renameat2(AT_FDCWD, from.HostPath.c_str(), AT_FDCWD, to.HostPath.c_str(), RENAME_NOREPLACE) == 0; });
  if (!renamed) {
    if (errno == EEXIST) return Done(DosErrAccessDenied);
    return FromErrno();
  }
  if (!sameFolder) EditFolder(to.HostDir, {}, HostNameOf(to.HostPath), [] { return true; });
  return Done(DosOk);
}

uint16_t DosMkDir(const std::string& dosPath) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, false);
  if (err == DosErrFileNotFound) err = DosErrPathNotFound;
  if (err == DosOk && (r.IsRoot || r.Exists)) err = DosErrAccessDenied;
  if (err != DosOk) return Done(err);
  if (!EditFolder(r.HostDir, {}, HostNameOf(r.HostPath), [&] { return mkdir(r.HostPath.c_str(), 0777) == 0; }))
    return Done(errno == EEXIST ? DosErrAccessDenied : DosErrorFromErrno(errno));
  return Done(DosOk);
}

uint16_t DosRmDir(const std::string& dosPath) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, true);
  if (err == DosErrFileNotFound) err = DosErrPathNotFound;
  if (err != DosOk) return Done(err);
  if (r.IsRoot) return Done(DosErrAccessDenied);
  if (r.IsDevice || !IsFolder(r.HostPath)) return Done(DosErrPathNotFound);
  // DOS will not remove the directory it stands in for a drive.
  if (r.FullPath == DosCurDirOf(r.Drive)) return Done(DosErrCurrentDirectory);
  if (!EditFolder(r.HostDir, HostNameOf(r.HostPath), {}, [&] { return rmdir(r.HostPath.c_str()) == 0; })) {
    if (errno == ENOTEMPTY || errno == EEXIST) return Done(DosErrAccessDenied);
    return FromErrno();
  }
  return Done(DosOk);
}

int DosHandleFd(uint16_t handle) { return fcntl(handle, F_GETFD) < 0 ? -1 : int(handle); }
