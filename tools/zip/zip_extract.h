// Reading members out of a ZIP archive: to files (in parallel, each through an unnamed file
// that gets its name only when complete), to a byte sink, or only to check them. One reader
// holds the directory once for every thread; members are read with pread on its descriptor.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "zip/zip_layout.h"

struct ZipReader {
  std::string HostPath;
  ZipInput Input;
  ZipLayout Layout;
  std::atomic<bool> SawMovedHeader{false};  // a local header was found away from its place
};

// Opens the archive and reads its directory; false with a message ("not a ZIP archive", ...).
bool OpenZipReader(const std::string& hostPath, ZipReader& reader, std::string& message);
void CloseZipReader(ZipReader& reader);

// How many folders one of users holders may keep open: together a quarter of the descriptors
// allowed, at least 8 each.
size_t FolderCacheLimit(unsigned users);

struct ExtractTask {
  uint32_t Entry = 0;     // index into the reader's entries
  std::string Folder;     // host folder below the target, "/" between parts ("" the target itself)
  std::string Name;       // host file name in that folder
  bool Replaces = false;  // an existing file is replaced: synced before it takes the name
  mode_t Mode = 0666;     // permission bits; the umask applies unless KeepMode
  bool KeepMode = false;  // Mode is an existing file's, given back exactly
};

struct TaskResult {
  bool Ok = false;
  std::string Problem;   // why it failed ("CRC error", "disk full", ...)
  bool Damaged = false;  // the member's data was bad, not the writing
};

// Writes each member to its target below targetHost; an existing target is replaced only by
// a complete file, and a folder on the way that is a symbolic link is never followed.
std::vector<TaskResult> ExtractToFiles(ZipReader& reader, const std::string& targetHost,
                                       const std::vector<ExtractTask>& tasks);
// Reads each member and checks its size and CRC.
std::vector<TaskResult> TestMembers(ZipReader& reader, const std::vector<uint32_t>& entries);
// Passes a member's bytes to the sink; false (with the problem) on a read, size, CRC or sink failure.
bool CopyMember(ZipReader& reader, uint32_t entry, const std::function<bool(const uint8_t*, size_t)>& sink,
                std::string& problem);

// Where a member goes below the target folder, "/" between parts, as stored (code page 437 or
// UTF-8); folders: the stored folders are kept, else the name is flattened ("" for a folder
// entry: nothing to write). False with the reason when the name would leave the target, name
// the target itself, or carry a NUL byte.
bool PlanMemberTarget(const std::string& name, bool isFolder, bool folders, std::string& relative,
                      std::string& problem);

// The permission bits a member asks for: its Unix mode when a Unix writer recorded one (never
// setuid, setgid or sticky), otherwise 0666; the umask applies as for any new file.
mode_t MemberMode(const ZipEntry& entry, bool& fromArchive);

// A member's time on the host: its extended time where the archive has one, else the DOS
// field as local time; and that time as a local DOS date-time.
time_t MemberHostTime(const ZipEntry& entry);
uint32_t MemberLocalDosTime(const ZipEntry& entry);
