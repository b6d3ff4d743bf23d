// Archives of the formats read through libarchive, made by their own tools (GNU tar, bsdtar,
// 7zz, cpio, genisoimage, gcab, gzip ...) from a small tree, or written byte by byte (ustar
// headers) where a tool will not make a hostile one; XTRACT.EXE run as a process on drive C:.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// One file of the sample tree.
struct TreeFile {
  const char* path;
  std::string data;
  long mtime;
};

// The sample tree every peer packs: text, binary, an empty file, a UTF-8 name, folders.
const std::vector<TreeFile>& SampleTree();

// One ustar record: a header and its data padded to 512 bytes. size is what the header says
// (the data given may be shorter or longer: a size that lies).
std::string UstarRecord(const std::string& name, char type, const std::string& data, long long size = -1,
                        const std::string& link = "", long mtime = 1000000000, unsigned mode = 0644);
// The two zero blocks that end a tar.
std::string UstarEnd();

// A RAR (version 4 layout) of stored files, all dated dosDateTime (DOS date high, time low),
// written from the format's public description: no tool on Debian makes one.
std::string StoredRar(const std::vector<std::pair<std::string, std::string>>& files, std::uint32_t dosDateTime);

class OtherFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Host(const std::string& relative) const { return drive_ + "/" + relative; }
  // XTRACT.EXE with the words of commandLine (split at blanks), run in drive C:'s root.
  ProgramRun Xtract(const std::string& commandLine, const std::string& input = "");
  ProgramRun XtractWords(const std::vector<std::string>& words, const std::string& input = "");
  // A peer tool, run in cwd (default drive C:'s root); false when it is not installed.
  bool Tool(const std::vector<std::string>& argv, const std::string& cwd = "", ProgramRun* result = nullptr);

  void WriteFile(const std::string& relative, const std::string& data, long mtime = 0);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;  // lstat: links count
  long MTime(const std::string& relative) const;
  // The sample tree at relative (with its times), and a symbolic link and a hard link in it
  // when links is set.
  void MakeTree(const std::string& relative, bool links);
  // Files (not folders) below relative, "/" between parts, sorted; names of any kind.
  std::vector<std::string> FilesBelow(const std::string& relative) const;
  // Files whose names a temporary of an extraction would have (".kstr-").
  std::vector<std::string> TemporariesBelow(const std::string& relative) const;

  std::string root_;   // host scratch folder
  std::string drive_;  // root_/c: drive C:
};

bool ToolInstalled(const std::string& name);
