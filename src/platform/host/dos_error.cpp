// Host errno to DOS errors, and the two pieces of state DOS programs read after a call:
// the critical-error record (what interrupt 24h would have left) and the run-time I/O result.
#include "platform/host/dos_error.h"

#include <cerrno>

namespace {

struct ErrnoRow {
  int HostErrno;
  uint16_t Error;
  int Critical;  // DOS critical-error number, -1 for none
};

// A read-only file system is a write-protected disk, a missing medium a drive that is not
// ready, an I/O error a general failure: those are the failures DOS reports through
// interrupt 24h. Everything else is an ordinary error return.
constexpr ErrnoRow ErrnoTable[] = {
    {0, DosOk, -1},
    {ENOENT, DosErrFileNotFound, -1},
    {ENOTDIR, DosErrPathNotFound, -1},
    {ENAMETOOLONG, DosErrPathNotFound, -1},
    {ELOOP, DosErrPathNotFound, -1},
    {EMFILE, DosErrTooManyOpenFiles, -1},
    {ENFILE, DosErrTooManyOpenFiles, -1},
    {EACCES, DosErrAccessDenied, -1},
    {EPERM, DosErrAccessDenied, -1},
    {EISDIR, DosErrAccessDenied, -1},
    {ENOTEMPTY, DosErrAccessDenied, -1},
    {ETXTBSY, DosErrAccessDenied, -1},
    {EBADF, DosErrInvalidHandle, -1},
    {ENOMEM, DosErrNotEnoughMemory, -1},
    {EINVAL, DosErrInvalidFunction, -1},
    {EBUSY, DosErrCurrentDirectory, -1},
    {EXDEV, DosErrNotSameDevice, -1},
    {EEXIST, DosErrFileExists, -1},
    {ENOSPC, DosErrAccessDenied, -1},  // a full directory or disk: DOS refuses the create
    {EFBIG, DosErrAccessDenied, -1},
    {EROFS, uint16_t(DosErrCriticalBase + DosCritWriteProtect), DosCritWriteProtect},
    {ENOMEDIUM, uint16_t(DosErrCriticalBase + DosCritDriveNotReady), DosCritDriveNotReady},
    {ENXIO, uint16_t(DosErrCriticalBase + DosCritDriveNotReady), DosCritDriveNotReady},
    {ENODEV, uint16_t(DosErrCriticalBase + DosCritDriveNotReady), DosCritDriveNotReady},
    {EIO, uint16_t(DosErrCriticalBase + DosCritGeneralFailure), DosCritGeneralFailure},
};

bool CritOccurred = false;
uint8_t CritNumber = 0;
uint16_t IoResult = 0;

}  // namespace

DosErrnoMeaning DosErrnoToDos(int hostErrno) {
  for (const ErrnoRow& row : ErrnoTable)
    if (row.HostErrno == hostErrno) return {row.Error, row.Critical};
  // Anything the table does not know is refused access, which every caller handles.
  return {DosErrAccessDenied, -1};
}

uint16_t DosErrorFromErrno(int hostErrno) {
  DosErrnoMeaning m = DosErrnoToDos(hostErrno);
  if (m.Critical >= 0) DosRaiseCritError(uint8_t(m.Critical));
  return m.Error;
}

void DosRaiseCritError(uint8_t number) {
  CritOccurred = true;
  CritNumber = number;
}

bool DosTakeCritError(uint8_t& number) {
  bool occurred = CritOccurred;
  number = CritNumber;
  CritOccurred = false;
  CritNumber = 0;
  return occurred;
}

bool DosCritErrorPending() { return CritOccurred; }

void DosSetIoResult(uint16_t result) { IoResult = result; }

uint16_t DosTakeIoResult() {
  uint16_t r = IoResult;
  IoResult = 0;
  return r;
}
