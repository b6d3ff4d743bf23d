// A temporary drive C: with the folders WORK (the left window, current directory) and OUT
// (the right window), and the ARC family programs run on it as the command processor would.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arc_archive.h"
#include "run_child.h"
#include "../common/scratch_folder.h"
#include "../common/read_all.h"

namespace fs = std::filesystem;

class ArcProgramTest : public ::testing::Test {
 public:
  void SetUp() override { ResetTree(); }
  void TearDown() override { kstr_test::RemoveScratchFolder(root); }

  void ResetTree() {
    kstr_test::RemoveScratchFolder(root);
    root = kstr_test::MakeScratchFolder("arcprog");
    fs::create_directories(root / "WORK");
    fs::create_directories(root / "OUT");
    std::string text;
    for (int i = 0; i < 80; ++i) text += "Line " + std::to_string(i % 7) + " of a text that repeats.\r\n";
    Write("WORK/A.TXT", text);
    Write("WORK/B.TXT", "Short text\r\n");
    std::string binary;
    uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
      x = x * 1103515245u + 12345u;
      binary += static_cast<char>((x >> 16) & (i % 3 ? 0xFF : 0x0F));
    }
    Write("WORK/C.DAT", binary);
    Write("WORK/README", "No extension\r\n");
  }

  // Runs "PROGRAM rest" with the rest on the private command line, in C:\WORK.
  ChildResult Run(const std::string& line, const std::string& input = "",
                  std::vector<std::pair<std::string, std::string>> env = {}) {
    // "ARC a X.ARC" splits into the program ARC and the tail "a X.ARC". Without a blank the whole
    // line is the program and the tail is empty.
    size_t blank = line.find(' ');
    std::string program = ProgramPath(line.substr(0, blank));
    std::string tail = blank == std::string::npos ? "" : line.substr(blank + 1);
    env.push_back({"KSTRDRIVES", "C=" + root.string()});
    env.push_back({"KSTRDOSDIRS", "C:\\WORK"});
    env.push_back({"KSTRDOSDRIVE", "C"});
    env.push_back({"KSTRCMDLINE", tail});
    return RunChild(program, {}, env, input, (root / "WORK").string());
  }

  static std::string ProgramPath(const std::string& word) {
    // ARC is looked for as ARC.COM, then ARC.EXE. When neither exists the bare path comes back,
    // which callers can check or report.
    for (const char* ext : {".COM", ".EXE"}) {
      std::string path = std::string(KSTR_DOS_DIR) + "/" + word + ext;
      if (fs::exists(path)) return path;
    }
    return std::string(KSTR_DOS_DIR) + "/" + word;
  }

  void Write(const std::string& rel, const std::string& data) { std::ofstream(root / rel, std::ios::binary) << data; }
  std::string Read(const std::string& rel) const { return ReadHost(root / rel); }
  static std::string ReadHost(const fs::path& path) { return kstr_test::ReadAll(path); }
  bool Exists(const std::string& rel) const { return fs::exists(root / rel); }
  // Sets a file's modification time to a fixed day plus hours, so "newer" is exact.
  void SetHours(const std::string& rel, int hours) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 946728000 + hours * 3600;  // 2000-01-01 12:00 UTC
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, (root / rel).c_str(), times, 0);
  }

  arc::ArcDirectory Directory(const std::string& rel) {
    arc::ArcDirectory dir;
    EXPECT_EQ(arc::ReadArcArchive((root / rel).string(), dir), arc::ArcError::None) << rel;
    return dir;
  }
  std::vector<std::string> Names(const std::string& rel) {
    std::vector<std::string> names;
    for (const arc::ArcMember& m : Directory(rel).Members) names.push_back(m.Name());
    return names;
  }
  // The member's plain bytes through the engine, or "<error>" when it does not decode.
  static std::string MemberData(const fs::path& archivePath, const std::string& name,
                                const std::string& password = "") {
    arc::ArcArchive archive;
    if (arc::OpenArcArchive(archivePath.string(), archive) != arc::ArcError::None) return "<no archive>";
    std::string data = "<no member>";
    for (size_t i = 0; i < archive.Directory.Members.size(); ++i) {
      if (archive.Directory.Members[i].Name() != name) continue;
      data.clear();
      arc::ArcError error = arc::ExtractMember(
          archive, i,
          [&data](const uint8_t* d, size_t n) {
            data.append(reinterpret_cast<const char*>(d), n);
            return true;
          },
          password);
      if (error != arc::ArcError::None) data = "<error>";
    }
    arc::CloseArcArchive(archive);
    return data;
  }
  std::string Member(const std::string& rel, const std::string& name, const std::string& pw = "") {
    return MemberData(root / rel, name, pw);
  }
  // No temporary file of a failed write left in a folder.
  size_t Leftovers(const std::string& rel) {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(root / rel))
      if (e.path().filename().string().rfind(".", 0) == 0) ++n;
    return n;
  }

  // The host folder that the programs see as drive C:.
  fs::path root;
};
