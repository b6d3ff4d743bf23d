/*
 * Sets up the archive programs and turns their command words into an archive, target folders,
 * member patterns and a password. StartTool runs the process-wide setup and stores the program
 * name that Complain puts before each message. The word helpers work on DOS paths and ask
 * DosToHostPath and DosGetAttr what is really on the disk, so the same word can come out as a
 * folder or as a member pattern depending on what exists.
 */
#include <malloc.h>

#include <cctype>
#include <cstdio>
#include <iostream>

#include "arc_tool.h"
#include "command_words.h"
#include "common/file_args.h"
#include "common/local_zone.h"
#include "common/shown_text.h"
#include "common/tool_args.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"

namespace arctool {

namespace {

// Only the pointer is kept, so a name given to SetProgramName must outlive its use, as a string
// literal does.
const char* CurrentProgram = "ARC";

bool HasExtension(const std::string& dosPath) { return DosNamePart(dosPath).find('.') != std::string::npos; }

// "C:\OUT\" looks itself up as "C:\OUT"; a root keeps its backslash.
std::string FolderForLookup(std::string folder) {
  // "C:\" has three characters with a colon second; cut to "C:" it would mean the drive's current
  // folder instead of its root.
  bool root = folder == "\\" || folder == "/" || (folder.size() == 3 && folder[1] == ':');
  if (!root && folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void SetProgramName(const char* name) { CurrentProgram = name; }
const char* ProgramName() { return CurrentProgram; }

void Complain(const std::string& text) {
  // Pushes out pending normal output first, so that on a shared terminal the message follows the
  // text written before it.
  std::cout << std::flush;
  std::cerr << CurrentProgram << ": " << ShownText(text) << std::endl;
}

bool StartTool(const char* name) {
  // Every member decodes through buffers of some hundred kilobytes, made and freed member by
  // member: the heap keeps what was freed instead of giving it back to the system and taking
  // it again (with fresh pages to fault in) for the next of thousands of small members.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Blocks above this size get their own mapping, which free hands back at once. At 16 MiB the
  // decode buffers stay in the heap, where the trim threshold of 64 MiB keeps them.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  SetProgramName(name);
  NameLocalZone();
  // A faulty drive map only brings a warning; the program goes on.
  if (!DosInitHost()) Complain("warning: the drive map KSTRDRIVES has errors");
  return true;
}

// Returns 0 with out filled, or an error code. The first candidate that exists and is no directory
// wins.
int ResolveArchive(const std::string& word, const char* defaultExt, bool mustExist, ArchiveName& out,
                   const char* alsoTry) {
  if (IsLongOptionWord(word)) return ArchiveWordIsOption;
  std::vector<std::string> candidates;
  if (HasExtension(word)) {
    candidates.push_back(word);
  } else {
    candidates.push_back(WithDefaultExtension(word, defaultExt));
    if (alsoTry) candidates.push_back(WithDefaultExtension(word, alsoTry));
  }
  int firstError = 0;
  for (const std::string& candidate : candidates) {
    std::string host;
    int error = DosToHostPath(candidate, host, true);
    if (error == 0) {
      uint8_t attr = 0;
      if (DosGetAttr(candidate, attr) == 0 && (attr & DosAttrDirectory)) {
        // The first error is kept, so a failure is reported for the default extension, not for the
        // second try.
        if (!firstError) firstError = 5;
        continue;
      }
      out.DosPath = Upper(candidate);
      out.HostPath = host;
      out.Exists = true;
      return 0;
    }
    if (!firstError) firstError = error;
  }
  if (mustExist) return firstError ? firstError : 2;
  // A new archive is made only if the first candidate failed with 2; any other error goes back to
  // the caller.
  if (firstError != 2) return firstError;
  // A new archive: the name as typed for a Linux path, else its DOS name.
  out.DosPath = CameAsLinuxPath(word) ? candidates[0] : NewFileDosPath(word, candidates[0]);
  out.Exists = false;
  return DosToHostPath(out.DosPath, out.HostPath, false);
}

bool IsFolderWord(const std::string& word) {
  if (word.empty()) return false;
  // A closing separator or colon makes it a folder without a look at the disk. "OUT\" is thus
  // reported as missing when absent, whereas a bare "OUT" then counts as a member pattern.
  if (word.back() == '\\' || word.back() == '/' || word.back() == ':') return true;
  uint8_t attr = 0;
  return DosGetAttr(FolderForLookup(word), attr) == 0 && (attr & DosAttrDirectory);
}

bool SortExtractWords(const std::vector<std::string>& words, ExtractRequest& request) {
  for (const std::string& word : words) {
    if (IsFolderWord(word)) {
      std::string host;
      std::string folder = FolderForLookup(word);
      if (DosToHostPath(folder, host, true) != 0) {
        Complain("target directory not found: " + word);
        return false;
      }
      // With several folder words, the last one is the target.
      request.TargetDos = folder;
      continue;
    }
    MemberPattern pattern;
    pattern.Pattern = DosNamePart(word);
    // A pattern with its own folder sends its members there instead of to the common target; the
    // folder is checked now, before anything is extracted.
    pattern.FolderDos = DosFolderPart(word);
    if (!pattern.FolderDos.empty()) {
      std::string host;
      if (DosToHostPath(FolderForLookup(pattern.FolderDos), host, true) != 0) {
        Complain("target directory not found: " + pattern.FolderDos);
        return false;
      }
    }
    if (pattern.Pattern.empty()) pattern.Pattern = "*.*";
    request.Patterns.push_back(pattern);
  }
  return true;
}

std::vector<std::string> MemberNamesOf(const std::vector<std::string>& words) {
  std::vector<std::string> names;
  for (const std::string& word : words) {
    if (IsFolderWord(word)) continue;
    std::string name = DosNamePart(word);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

void SplitCommandWord(const std::string& word, std::string& letters, std::string& password) {
  letters.clear();
  password.clear();
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c == '-' || c == '/') continue;
    if (c == 'g' || c == 'G') {
      // Everything after the first g is the password, with case, dashes and further g's kept:
      // "-xgAb-g" gives "x" and "Ab-g".
      password = word.substr(i + 1);
      return;
    }
    letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
}

}  // namespace arctool
