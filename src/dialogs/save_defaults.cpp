// Saving the defaults: the settings block is written into a copy of the program file, which
// then replaces it. A running program cannot be rewritten in place, and the rename means a
// save that fails half way leaves the old program whole.
#include "dialogs/save_defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "core/program_state.h"
#include "dialogs/dialog_frame.h"
#include "platform/dos_errors.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/safe_write.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace {

constexpr int ErrFileNotFound = 2;
constexpr int ErrAccessDenied = 5;
constexpr int ErrInvalidData = 13;
constexpr int ErrWriteProtect = 19;
constexpr int ErrWriteFault = 29;
constexpr int ErrReadFault = 30;
constexpr int ErrDiskFull = 39;

// What the error box says for each failure: the reason, not a stock text.
struct SaveFailureText {
  int Error;
  const char* Text;
};
constexpr SaveFailureText SaveFailureTexts[] = {
    {ErrFileNotFound, "Program file not found."},          {ErrAccessDenied, "Program file is read-only."},
    {ErrInvalidData, "No settings block in the program."}, {ErrWriteProtect, "Disk is write protected."},
    {ErrReadFault, "Cannot read the program file."},       {ErrDiskFull, "No room on the disk for the copy."},
};
constexpr const char* CannotWriteText = "Cannot write the program file.";

// The copy could not be made or put in place.
int WriteError(int hostErrno) {
  switch (hostErrno) {
    case ENOSPC:
    case EDQUOT: return ErrDiskFull;
    case EROFS: return ErrWriteProtect;
    default: return ErrWriteFault;
  }
}

int HostError() { return errno == ENOENT ? ErrFileNotFound : ErrAccessDenied; }

bool ReadWhole(const std::string& path, std::vector<char>& data, int& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = HostError();
    return false;
  }
  data.clear();
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      error = ErrReadFault;
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}

// A program that carries a password is kept from other users' eyes.
mode_t SavedMode(mode_t old) {
  mode_t mode = old & 07777;
  if (!Settings.Password.Empty()) mode &= static_cast<mode_t>(~(S_IRGRP | S_IROTH));
  return mode;
}

// Through the one replace-by-rename: the copy has no name until it is complete and synced, so
// a kill at any moment leaves the old program or the new one, and nothing beside them.
bool ReplaceFile(const std::string& target, const std::vector<char>& data, mode_t mode, int& error) {
  SafeWrite w;
  bool ok = BeginSafeWrite(w, target) && fchmod(w.fd, mode) == 0 && SafeWriteBytes(w, data.data(), data.size());
  int failure = errno;
  if (ok && CommitSafeWrite(w)) return true;
  if (ok) failure = errno;
  if (w.fd >= 0) AbandonSafeWrite(w);
  error = WriteError(failure);
  return false;
}

}  // namespace

bool SaveDefaultsTo(const std::string& path, int& error) {
  error = 0;
  std::string host;
  if (std::uint16_t result = DosToHostPath(path, host, true); result != 0) {
    error = result;
    return false;
  }
  return SaveDefaultsToFile(host, error);
}

bool SaveDefaultsToFile(std::string host, int& error) {
  error = 0;
  // A link to the program: the file it names is the one to rewrite.
  char resolved[PATH_MAX];
  if (realpath(host.c_str(), resolved)) host = resolved;
  struct stat info;
  if (stat(host.c_str(), &info) != 0) {
    error = HostError();
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = ErrAccessDenied;
    return false;
  }
  // A program the user may not write is not replaced behind its back by the rename.
  std::uint8_t attr = 0;
  if (HostGetDosAttr(host, attr) != 0 || (attr & DosAttrReadOnly)) {
    error = ErrAccessDenied;
    return false;
  }
  std::vector<char> data;
  if (!ReadWhole(host, data, error)) return false;
  std::size_t offset = 0;
  if (!FindSettingsBlock(std::string_view(data.data(), data.size()), offset)) {
    error = ErrInvalidData;
    return false;
  }
  SettingsBlock block = Settings;
  PutBackUserColours(block);
  std::memcpy(data.data() + offset, &block, sizeof block);
  return ReplaceFile(host, data, SavedMode(info.st_mode), error);
}

std::string SaveFailureMessage(int error) {
  for (const SaveFailureText& row : SaveFailureTexts)
    if (row.Error == error) return row.Text;
  return CannotWriteText;
}

void SaveDefaults() {
  int error = 0;
  bool saved = ProgramFile.empty() ? SaveDefaultsTo(ProgramPath.Str(), error) : SaveDefaultsToFile(ProgramFile, error);
  if (!saved) {
    ReportErrorText(SaveFailureMessage(error));
    return;
  }
  DialogBox box;
  if (!OpenDialog(box, 10, 12, 70, 18, 46, " Save Defaults ")) return;
  PutBoxText(box, "Defaults saved to " + ProgramPath.Str(), 2, 2, box.TitleAttr);
  PutWinText("Any key continues....", 4, 2, box.TitleAttr);
  ReadKeyCode();
  CloseDialog(box);
}
