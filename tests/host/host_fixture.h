// A temporary folder tree with drive C: and D: mapped onto it.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../common/scratch_folder.h"
#include "platform/host/dos.h"

class HostTest : public ::testing::Test {
 protected:
  std::string Root, C, D;

  void SetUp() override { MakeTree(); }

  // The tree in a new scratch folder, or in a new temporary folder under base (a file system
  // of another kind).
  void MakeTree(const std::string& base = "") {
    if (base.empty()) {
      Root = kstr_test::MakeScratchFolder("kstr-host").string();
      ASSERT_FALSE(Root.empty());
    } else {
      std::string templ = base + "/kstr-host-XXXXXX";
      ASSERT_NE(mkdtemp(templ.data()), nullptr) << base;
      Root = templ;
    }
    C = Root + "/c";
    D = Root + "/d";
    std::filesystem::create_directory(C);
    std::filesystem::create_directory(D);
    ASSERT_TRUE(DosInitHostWith("C=" + C + ";D=" + D, "", 'C'));
    uint8_t n;
    DosTakeCritError(n);
    DosTakeIoResult();
  }

  void TearDown() override { RemoveTree(); }

  void RemoveTree() {
    if (Root.empty()) return;
    (void)!chdir("/");
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(Root, ec)) chmod(e.path().c_str(), 0755);
    kstr_test::RemoveScratchFolder(Root);
    Root.clear();
  }

  // Writes a host file (parents made as needed) below Root.
  std::string Put(const std::string& rel, const std::string& content = "x") {
    std::string path = Root + "/" + rel;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Dir(const std::string& rel) {
    std::string path = Root + "/" + rel;
    std::filesystem::create_directories(path);
    return path;
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
};
