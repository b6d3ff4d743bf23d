// DOS packed date-time. DOS keeps local time in two-second steps from 1980 to 2107; host
// times outside that range are clamped to its ends rather than wrapped.
#include "platform/host/dos_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/dos_attr_store.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_resolve.h"

namespace {

// Converts between host times and DOS packed date-times, and reads or sets modification times by
// handle or by DOS path. Reads go from stat through DosTimeFromHost to DosPackDateTime; writes
// from both setters meet in SetHostTime, which unpacks through HostTimeFromDos. Calls return a DOS
// error code and fill their output only on success.
constexpr DosDateTime Earliest = {1980, 1, 1, 0, 0, 0};
constexpr DosDateTime Latest = {2107, 12, 31, 23, 59, 58};

// The old modification time is read before futimens replaces it, because HostKeepArchiveStamp
// needs both the old and the new stamp.
uint16_t SetHostTime(int fd, uint32_t packed) {
  struct stat st;
  if (fstat(fd, &st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return DosOk;  // a device keeps no date
  timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it was; tv_sec is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = HostTimeFromDos(packed);
  times[1].tv_nsec = 0;
  if (futimens(fd, times) != 0) return DosErrorFromErrno(errno);
  HostKeepArchiveStamp(fd, st.st_mtim, times[1]);
  return DosOk;
}

}  // namespace

// Only the year is clamped; other fields are masked to their bit widths. 1995-03-10 14:30:07 gives
// date 0x1E6A and time 0x73C3, so 0x1E6A73C3, which unpacks with second 6.
uint32_t DosPackDateTime(const DosDateTime& dt) {
  DosDateTime d = dt;
  if (d.Year < 1980) d = Earliest;
  if (d.Year > 2107) d = Latest;
  uint32_t date = uint32_t((d.Year - 1980) << 9 | (d.Month & 15) << 5 | (d.Day & 31));
  uint32_t time = uint32_t((d.Hour & 31) << 11 | (d.Minute & 63) << 5 | ((d.Second / 2) & 31));
  return date << 16 | time;
}

DosDateTime DosUnpackDateTime(uint32_t packed) {
  uint16_t date = uint16_t(packed >> 16);
  uint16_t time = uint16_t(packed);
  return {1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2};
}

uint32_t DosTimeFromHost(time_t t) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return DosPackDateTime(t < 0 ? Earliest : Latest);
  return DosPackDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

time_t HostTimeFromDos(uint32_t packed) {
  DosDateTime d = DosUnpackDateTime(packed);
  struct tm tm {};
  tm.tm_year = d.Year - 1900;
  // A packed 0 has month 0 and day 0; without the lower bound of 1, mktime would normalise it to
  // 30 November 1979.
  tm.tm_mon = std::max(d.Month, 1) - 1;
  tm.tm_mday = std::max(d.Day, 1);
  tm.tm_hour = d.Hour;
  tm.tm_min = d.Minute;
  tm.tm_sec = d.Second;
  // Minus one makes mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

uint16_t DosGetFileTime(uint16_t handle, uint32_t& packed) {
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrInvalidHandle;
  packed = DosTimeFromHost(st.st_mtime);
  return DosOk;
}

uint16_t DosSetFileTime(uint16_t handle, uint32_t packed) {
  // Probes the descriptor first, so a closed handle gives the invalid-handle error.
  if (fcntl(handle, F_GETFD) < 0) return DosErrInvalidHandle;
  return SetHostTime(handle, packed);
}

uint16_t DosGetPathTime(const std::string& dosPath, uint32_t& packed) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, true);
  if (err != DosOk) return err;
  struct stat st;
  if (stat(r.HostPath.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  packed = DosTimeFromHost(st.st_mtime);
  return DosOk;
}

uint16_t DosSetPathTime(const std::string& dosPath, uint32_t packed) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, true);
  if (err == DosOk && r.IsDevice) err = DosErrAccessDenied;
  if (err != DosOk) return err;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  int fd = open(r.HostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno);
  err = SetHostTime(fd, packed);
  close(fd);
  return err;
}

void DosGetTime(int& hour, int& minute, int& second, int& hundredths) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  struct tm tm {};
  localtime_r(&t, &tm);
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
  hundredths = int(tv.tv_usec / 10000);
}
