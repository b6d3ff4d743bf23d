// Running PKZIP.EXE and PKUNZIP.EXE as processes on a temporary drive C:.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../common/raw_zip.h"

struct RunResult {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string input;                                     // standard input
  std::vector<std::pair<std::string, std::string>> env;  // extra variables
  bool privateChannel = false;                           // pass the command line in KSTRCMDLINE instead of argv
  long fileSizeLimit = -1;                               // RLIMIT_FSIZE in bytes: a disk that fills up
  long openFileLimit = -1;                               // RLIMIT_NOFILE: descriptors the program may hold
  std::string cwdSub;                                    // host folder below the drive to run in ("" = its root)
};

// One local header as the main program's directory reader walks them.
struct LocalHeader {
  uint16_t flags;
  uint16_t method;
  uint32_t dosTime;  // date high, time low
  uint32_t crc;
  uint32_t compressedSize;
  uint32_t size;
  std::string name;
};

// A pipe, or a device node like the one NUL stands for (made in the test's own folder; the
// machine's own is never touched). MakeNode is false when it cannot be made (a device node
// needs the privilege).
struct SpecialNode {
  const char* Kind;  // as the messages name it
  bool Device;
};
inline constexpr SpecialNode SpecialNodes[] = {{"a pipe", false}, {"a device", true}};

inline bool MakeNode(const std::string& path, const SpecialNode& node) {
  return node.Device ? mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 : mkfifo(path.c_str(), 0666) == 0;
}

inline bool StillTheNode(const std::string& path, const SpecialNode& node) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return node.Device ? S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) : S_ISFIFO(st.st_mode);
}

class ZipProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of a DOS-relative location on drive C: ("OUT/A.ZIP").
  std::string Host(const std::string& relative) const { return drive_ + "/" + relative; }
  RunResult Run(const std::string& program, const std::string& commandLine, const RunOptions& options = {});
  RunResult Zip(const std::string& commandLine, const RunOptions& options = {}) {
    return Run("PKZIP.EXE", commandLine, options);
  }
  RunResult Unzip(const std::string& commandLine, const RunOptions& options = {}) {
    return Run("PKUNZIP.EXE", commandLine, options);
  }
  // A host command run directly (Info-ZIP): status and combined output.
  RunResult Shell(const std::vector<std::string>& argv, const std::string& cwd = "");

  void WriteFile(const std::string& relative, const std::string& data, long mtime = 0);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::vector<std::string> FolderNames(const std::string& relative) const;  // sorted

  std::string root_;   // host temporary folder, outside the drive
  std::string drive_;  // root_/c: drive C:
};

// Member names in central-directory order (libzip), or an empty list when it cannot open.
std::vector<std::string> ArchiveNames(const std::string& hostArchive);
// Member data read by libzip.
std::string ArchiveMemberData(const std::string& hostArchive, const std::string& name);
// Walks the local headers from the start; stops at the first other record.
std::vector<LocalHeader> ReadLocalHeaders(const std::string& hostArchive);
using kstr_test::RawDeflate;
using kstr_test::RawMember;
using kstr_test::RawZip;

// Deterministic test contents.
std::string TextData(size_t size, unsigned seed);
std::string BinaryData(size_t size, unsigned seed);        // incompressible bytes
std::string StructuredBinary(size_t size, unsigned seed);  // compressible, with NUL bytes

// Data of size bytes whose last part is of one kind: a long run of one byte after a shorter
// one of another (each bit of the stream's end gives much output), random bytes (stored
// blocks) or text.
enum class DataEnding { Run, RandomBytes, Text };
std::string DataEndingIn(DataEnding ending, size_t size, unsigned seed);
const char* DataEndingName(DataEnding ending);
