// Host names as DOS sees them: upper-case 8.3 names, and short aliases for the rest.
#pragma once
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
// True when the text contains a DOS wildcard.
bool HasDosWildcard(const std::string& text);

// Every entry of a host folder (not "." and "..") with its DOS name, in host-name byte order,
// which fixes the alias numbers on every machine. 0 or a host errno.
int ListDosFolder(const std::string& hostDir, std::vector<DosNamedEntry>& out);
// Drops the kept folder listings (a folder's listing is kept while its change time shows
// it unchanged; a caller that knows better, such as after a child program, may drop it).
void ForgetDosNames();
// The DOS names of a list of host names of one folder (any order in, byte order out).
std::vector<DosNamedEntry> AssignDosNames(std::vector<std::string> hostNames);

// The host entry in hostDir that a DOS name component stands for: its DOS name
// (case-insensitive), else its host name exactly, else its host name in any case. Host names
// are not tried for a component with wildcards. False when none.
bool FindDosEntry(const std::string& hostDir, const std::string& component, DosNamedEntry& found);
std::string FindHostName(const std::string& hostDir, const std::string& component);
// dir + "/" + name, without doubling the slash of the root.
std::string JoinHost(const std::string& dir, const std::string& name);
// The DOS name of an existing host entry; the upper-cased name when it is not there.
std::string DosNameOfHost(const std::string& hostDir, const std::string& hostName);
