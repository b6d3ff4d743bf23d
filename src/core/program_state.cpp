/*
 * Holds state shared across the running program, picks a folder for temporary files and shuts the
 * program down. The two colour functions work as a pair: NoteUserColours must copy the table
 * before monochrome values overwrite it, and PutBackUserColours later restores that copy into a
 * block. ExitProgram goes through EndProgram, so both share one clean-up sequence.
 */
#include "core/program_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "platform/ems.h"
#include "platform/host/dos_drives.h"
#include "platform/host/printer.h"
#include "platform/screen/dos_screen.h"
#include "platform/screen/screen.h"
#include "ui/mouse.h"

PString<79> ProgramPath;
std::string ProgramFile;
TextWindow* LeftWindow = nullptr;
TextWindow* RightWindow = nullptr;
bool LeftDirListStale = true;
bool RightDirListStale = true;

namespace {

// The colour table before a monochrome start copied MonoAttrs over it.
std::uint8_t UserColourAttrs[AttrCount];
bool MonoCopiedOver = false;

// The user's own folder in the temporary folder: one that someone else made, or a link, is
// not used.
std::string UserTempFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  std::string folder = base + "kstr" + std::to_string(getuid());
  // An existing name is not yet a failure, since a former run may have made the folder; the checks
  // below decide.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  // lstat does not follow a link, so a link fails S_ISDIR. Mode 0750 & 077 leaves 050 and is
  // refused; 0700 leaves 0.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return {};
  return folder;
}

}  // namespace

void NoteUserColours(bool monoCopiedOver) {
  std::memcpy(UserColourAttrs, Settings.ColourAttrs, AttrCount);
  MonoCopiedOver = monoCopiedOver;
}

void PutBackUserColours(SettingsBlock& block) {
  // Without a monochrome copy the block keeps its own colours, including changes made during the
  // run.
  if (MonoCopiedOver) std::memcpy(block.ColourAttrs, UserColourAttrs, AttrCount);
}

std::string FolderForTemporaryFiles(const std::string& dosFolder) {
  std::string host;
  if (DosToHostPath(dosFolder, host, true) == 0 && access(host.c_str(), W_OK) == 0) return dosFolder;
  std::string temp = UserTempFolder();
  std::string dos = temp.empty() ? std::string() : HostToDosPath(temp);
  return dos.empty() || dos.size() > 64 ? dosFolder : dos;
}

void EndProgram(int status, const std::string& why) {
  if (Settings.EmsInUse) EmsRelease(EmsHandle);
  UseLineCursor();
  CurrentAttr = StartupAttr;
  SetWindow(1, 1, static_cast<std::uint8_t>(ScreenCols), static_cast<std::uint8_t>(ScreenRows));
  ClearWindow();
  if (Settings.MousePresent) RestoreMouseDriverState();
  ClosePrinterChannel();
  ShutdownScreen();
  // Printed after the screen is shut down, so the clearing above cannot wipe it.
  if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(status);
}

void ExitProgram() { EndProgram(0); }
