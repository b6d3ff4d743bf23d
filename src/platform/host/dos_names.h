// Host names as DOS sees them: upper-case 8.3 names, and short aliases for the rest.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct DosNamedEntry {
  std::string HostName;
  std::string DosName;  // "README.TXT", "LONGNA~1.HTM", "MAKEFILE"
};

// True for a valid upper-case DOS 8.3 name (1-8 name characters, optional dot and 1-3
// extension characters, only characters DOS allows in names).
bool IsDos83Name(const std::string& name);
// ASCII upper case; other bytes unchanged.
std::string DosUpper(const std::string& text);
// True for a DOS device name (NUL, CON, AUX, PRN, LPT1-LPT9, COM1-COM9), with or without an
// extension, in either case: DOS takes it for the device in every folder.
bool IsDosDeviceName(const std::string& name);
// True when the text contains a DOS wildcard.
bool HasDosWildcard(const std::string& text);

// Every entry of a host folder (not "." and "..") with its DOS name, in host-name byte order,
// which fixes the alias numbers on every machine. 0 or a host errno.
int ListDosFolder(const std::string& hostDir, std::vector<DosNamedEntry>& out);
// Drops the kept folder listings (a folder's listing is kept while its change time shows it
// unchanged, or this process made the change): the next lookup reads every folder afresh, as
// the benchmarks do to measure a first reading.
void ForgetDosNames();

// A folder's entries as one search sees them: read once, in host-name byte order, with DOS
// names worked out only as far as the search goes (a plain 8.3 name needs none of its
// neighbours; only an alias depends on the names before it).
struct DosFolderSnapshot;
std::shared_ptr<DosFolderSnapshot> SnapshotDosFolder(const std::string& hostDir, int& err);
// The entry at index of the snapshot; false past its end.
bool DosFolderEntryAt(DosFolderSnapshot& snapshot, size_t index, DosNamedEntry& out);

// A change this process makes to one host folder's names (create, delete, rename). The kept
// listing is brought up to date in place instead of being read again: begin before the host
// call, end after it with the name it removed and the name it added (either may be empty).
// Edits of all threads take turns; no other DOS name call may run between begin and end.
struct DosNamesEdit {
  std::string HostDir;
  bool Current = false;  // the kept listing matched the folder when the edit began
  std::unique_lock<std::mutex> Lock;
};
void BeginDosNamesEdit(DosNamesEdit& edit, const std::string& hostDir);
void EndDosNamesEdit(DosNamesEdit& edit, const std::string& removed, const std::string& added);
// The DOS names of a list of host names of one folder (any order in, byte order out).
std::vector<DosNamedEntry> AssignDosNames(std::vector<std::string> hostNames);

// The host entry in hostDir that a DOS name component stands for: its DOS name
// (case-insensitive), else its host name exactly, else its host name in any case. Host names
// are not tried for a component with wildcards. False when none. folderNow: hostDir as the
// caller has just looked at it, if it has.
// What FindDosEntry saw of the host entry it looked at by name (a component that is a plain
// 8.3 name is looked for as itself first), for a caller that would look at it again.
struct DosEntrySeen {
  std::string HostName;  // the name looked at; empty when none was
  bool There = false;    // false: no entry of exactly that name
  struct stat Entry {};  // when there: the entry itself, a link not followed
  // Set by a caller whose write copes with a file that comes meanwhile (a safe write finds it
  // when it links), which so takes the kept listing's word that a plain 8.3 name is not
  // there: the name is then looked at only when the listing holds it.
  bool ListingAnswers = false;
};
bool FindDosEntry(const std::string& hostDir, const std::string& component, DosNamedEntry& found,
                  const struct stat* folderNow = nullptr, DosEntrySeen* seen = nullptr);
// dir + "/" + name, without doubling the slash of the root.
std::string JoinHost(const std::string& dir, const std::string& name);
// The DOS name of an existing host entry; the upper-cased name when it is not there.
std::string DosNameOfHost(const std::string& hostDir, const std::string& hostName);
