/*
 * Turns the words of a command line into names and paths the tools can use, and DOS error numbers
 * into message text. Each helper keeps no state between calls. The DOS-to-host step returns an
 * error number rather than text; the name-list step builds its own message through the error table
 * below.
 */
#include "zip/zip_cmdline.h"

#include <sys/stat.h>

#include <cctype>

#include "common/tool_args.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_error.h"

// A lone "-" is too short to count as a switch.
bool IsSwitchWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string UpperCase(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 may be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string WithZipExtension(const std::string& dosName) {
  // The dot is sought only after the last separator: "C:\A.B\X" still gets an extension, while
  // "X." counts as having one.
  size_t start = dosName.find_last_of("\\:/");
  start = start == std::string::npos ? 0 : start + 1;
  if (dosName.find('.', start) != std::string::npos) return dosName;
  return WithDefaultExtension(dosName, ".ZIP");
}

std::string DosFormOfWord(const std::string& word) {
  if (word.size() < 2 || word[0] != '/') return word;
  std::string folder = word.substr(0, word.find_last_of('/') + 1);
  struct stat st;
  // The folder alone is enough, so an archive yet to be created is accepted. For "/x" the folder
  // is "/", so an empty DOS form must also leave the word alone.
  if (stat(word.c_str(), &st) != 0 && stat(folder.c_str(), &st) != 0) return word;
  std::string dos = DosFormOfHostPath(word);
  return dos.empty() ? word : dos;
}

uint16_t HostPathFor(const std::string& dosPath, std::string& hostPath, bool mustExist) {
  return DosToHostPath(dosPath, hostPath, mustExist);
}

bool ExpandNameLists(std::vector<std::string> words, std::vector<std::string>& names, std::string& message) {
  std::string failed;
  int error = ExpandListWords(words, failed);
  if (error != 0) {
    message = "Cannot read the name list " + failed + ": " + DosErrorText(static_cast<uint16_t>(error));
    return false;
  }
  // Appended only after the expansion succeeded; on failure names is unchanged.
  names.insert(names.end(), words.begin(), words.end());
  return true;
}

std::string DosErrorText(uint16_t error) {
  switch (error) {
    case DosErrFileNotFound: return "file not found";
    case DosErrPathNotFound: return "path not found";
    case DosErrAccessDenied: return "access denied";
    case DosErrInvalidDrive: return "invalid drive";
    case DosErrCriticalBase + DosCritWriteProtect: return "write-protected disk";
    case DosErrCriticalBase + DosCritDriveNotReady: return "drive not ready";
    case DosErrDiskWrite: return "disk full";
    default: return "DOS error " + std::to_string(error);
  }
}

bool IsFolderWord(const std::string& word, bool membersOnly) {
  if (word.empty()) return false;
  char last = word.back();
  // Decided by spelling alone, so the folder need not exist.
  if (last == '\\' || last == ':') return true;
  if (membersOnly) return false;
  std::string host;
  struct stat st;
  return HostPathFor(word, host, true) == 0 && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
