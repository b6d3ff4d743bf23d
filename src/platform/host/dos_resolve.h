// Resolving a DOS path to a host path, shared by the file, find and attribute calls.
#pragma once
#include <cstdint>
#include <string>

struct DosResolved {
  int Drive = 0;         // 1 = A ...
  std::string HostPath;  // host path of the whole DOS path
  std::string HostDir;   // host folder holding the last component (the path itself for a root)
  std::string FullPath;  // DOS form "C:\WORK\FILE.TXT", existing components by their DOS names
  std::string LastName;  // the last component as given (empty for a root)
  bool IsRoot = false;
  bool Exists = false;    // the last component exists on the host
  bool IsDevice = false;  // NUL or CON: a device in every folder, never a file to change
};

// How the last component may look.
enum class DosLastPart : uint8_t {
  Name,     // a plain name: wildcards make it not found
  Pattern,  // a search pattern: wildcards kept, never looked up
};

// 0; 3 path not found (a folder on the way missing, a wildcard in a folder, past 79
// characters, above the root); 15 invalid drive; with mustExist, 2 when the last component
// is missing. A removable drive whose folder is absent is not ready (critical error 2).
uint16_t DosResolvePath(const std::string& dosPath, DosResolved& out, bool mustExist,
                        DosLastPart last = DosLastPart::Name);

// Drive number (1 = A) of the current drive.
int DosCurrentDriveNumber();
// True when the drive (1 = A) is in the map.
bool DosDriveMapped(int drive);

// The drive map and the current directories in the texts handed to a child:
// "C=/home/ann;Z=/:network" and "C:\WORK;Z:\".
std::string DosDriveMapText();
std::string DosCurDirsText();
