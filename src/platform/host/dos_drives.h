// The drive map and DOS paths: which host folder each drive letter stands for, the current
// drive and the current directory of every drive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Every program (KSTR.EXE and each outside program) calls this first. Reads KSTRDRIVES
// ("C=/home/ann;D=/srv/data;A=/media/x:removable"; default C: = $HOME, Z: = "/" as a network
// drive), then KSTRDOSDIRS / KSTRDOSDRIVE handed over by a parent, else takes the current
// drive and directory from the host working directory. Returns false when the map had errors
// (the well-formed drives are still used).
bool DosInitHost();

// Re-initialises from explicit texts (tests, and a child built from a parent's environment).
// dirs: "C:\WORK;D:\" (may be empty); currentDrive: a letter, or 0 for the default choice.
bool DosInitHostWith(const std::string& driveMap, const std::string& dirs = "", char currentDrive = 0);

// The longest DOS path of a folder ("C:\..." as a current directory holds it); a deeper host
// folder is reached only through a drive of its own.
constexpr std::size_t DosMaxDirPath = 64;

// Kinds of drive in the map.
enum class DosDriveKind : uint8_t { None, Fixed, Removable, Network };

DosDriveKind DosDriveKindOf(int drive);  // drive 1 = A ... 26 = Z
std::string DosDriveFolder(int drive);   // host folder of drive 1 = A ...; empty when none

// The host file that keeps a drive's directory catalogue (KSTRDIR.CAT), out of the drive's
// folder: in the cache folder (platform/host/cache_file.h), one per drive letter and mapped
// folder, named "C=%2Fhome%2Fann.KSTRDIR.CAT" after both (every byte of the folder but letters,
// digits, ".", "_" and "-" written %XX, so two folders never share a name; a name too long
// for the host ends in a digest of the folder instead). Empty for a drive that maps nowhere.
std::string DosDriveCatalogFile(int drive);

// Translation of a DOS path to a host path. Relative paths and "C:FILE" resolve against the
// current directory of the drive; "." and ".." work; a path past 79 characters is refused.
// Results: 0; 3 path not found (a folder on the way is missing, or the path is too long);
// 15 invalid drive; with mustExist, 2 when the last component does not exist.
// A last component that does not exist maps to the name as given in its host folder.
uint16_t DosToHostPath(const std::string& dosPath, std::string& hostPath, bool mustExist = false);

// The full DOS form ("C:\WORK\FILE.TXT") of a DOS path, resolved as DosToHostPath does but
// without touching the host; 0, 3 or 15.
uint16_t DosFullPath(const std::string& dosPath, std::string& fullPath);

// DOS path of a host path (absolute, or relative to the host working directory); empty when
// it lies outside every drive. Existing components show their DOS names (aliases included).
std::string HostToDosPath(const std::string& hostPath);
// The DOS path an existing host entry has at this moment; empty when it is gone. Aliases follow
// the names of their folder (FILE~1.TXT becomes FILE.TXT once the FILE.TXT before it goes),
// so a batch that changes a folder names each file it took before by this.
std::string CurrentDosPath(const std::string& hostPath);

// Current directory of a drive (0 = current, 1 = A ...) as a full path "C:\WORK" (at most
// 64 characters); 0, or 15 for a drive that maps nowhere.
uint16_t DosGetCurDir(int drive, std::string& dir);
std::string DosCurDirOf(int drive);  // the same, empty on error

// Changes the current directory of the path's drive (not the current drive): 0, 3, 15.
uint16_t DosChDir(const std::string& dosPath);

int DosGetCurrentDrive();  // 0 = A, 1 = B ...
// Selects the current drive (0 = A); a drive that maps nowhere leaves it unchanged, as DOS
// does. Returns the number of drive letters (26), as DOS function 0Eh does.
int DosSelectDrive(int drive);
