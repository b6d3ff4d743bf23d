// The real start-up and main loop on a headless screen, with two temporary folders presented
// as the fixed disks C: and D: and a removable drive A: without its medium, the search command installed, and the means to read the
// " File Search " dialog and the viewer off the screen while they wait for keys.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "../common/key_script.h"
#include "app/main_loop.h"
#include "app/search_command.h"
#include "core/settings.h"
#include "app/startup.h"
#include "viewer/viewer.h"
#include "core/file_list.h"
#include "panels/panel_display.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace search_test {

namespace fs = std::filesystem;

// Dialog window row r is screen row 6 + r; its column 2 is screen column 12.
constexpr int DialogRowOffset = 6;
constexpr std::size_t DialogTextIndex = 11;

inline std::string DialogRow(int row) {
  std::string text = ScreenRowText(DialogRowOffset + row);
  return text.size() > DialogTextIndex ? text.substr(DialogTextIndex, 58) : std::string();
}
inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using kstr_test::RunNextStage;
using kstr_test::Stages;

constexpr std::uint16_t EnterKey = MakeKeyCode(ScanEnter, 13);
constexpr std::uint16_t EscKey = MakeKeyCode(ScanEsc, 27);
constexpr std::uint16_t F1Key = MakeKeyCode(ScanF1, 0);
constexpr std::uint16_t SpaceKey = MakeKeyCode(ScanSpace, ' ');
inline std::uint16_t Letter(char c) {
  static const std::uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                         0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  const char upper = static_cast<char>(c & ~0x20);
  return MakeKeyCode(scans[upper - 'A'], static_cast<std::uint8_t>(c));
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = kstr_test::MakeScratchFolder("kstr-search-c");
    d_ = kstr_test::MakeScratchFolder("kstr-search-d");
    fs::create_directory(c_ / "LEFT");
    fs::create_directory(c_ / "RIGHT");
    std::ofstream(c_ / "KSTR.EXE") << "program";
    Stages().clear();
  }
  void TearDown() override {
    SetExhaustedKeysHook(nullptr);
    Stages().clear();
    kstr_test::RemoveScratchFolder(c_);
    kstr_test::RemoveScratchFolder(d_);
  }

  static void Put(const fs::path& file, std::size_t size = 1) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
  }
  // An archive made by Info-ZIP zip from files it creates under folder, members in the order
  // given (names as given, paths included).
  static void MakeZip(const fs::path& archive, const fs::path& work, const std::vector<std::string>& members) {
    fs::create_directories(archive.parent_path());
    std::string command = "cd '" + work.string() + "' && zip -q -X '" + archive.string() + "'";
    for (const std::string& m : members) {
      Put(work / m, 5);
      command += " '" + m + "'";
    }
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
  }

  // Start-up and the first turn; the left window on C:\LEFT has the focus.
  void Start(std::uint8_t archiveSystem = 1, const std::string& moreDrives = "") {
    Settings = kstr_test::HeadlessSettings(archiveSystem);
    Settings.LeftStartPath = leftStart_;
    std::uint16_t count = kstr_test::StartHeadless({.Drives = "C=" + c_.string() + ";D=" + d_.string() + ";A=" +
                                                              (c_ / "NOMEDIUM").string() + ":removable" + moreDrives,
                                                    .KeysHook = RunNextStage});
    MainLoopStart(0, count);
    MainLoopTurn();
  }

  // Ctrl-S, the answer to the first question, the name and Enter, in one turn of the loop.
  void Search(char answer, const std::string& name) {
    QueueKey(MakeKeyCode(ScanS, 0x13), ShiftCtrl);
    QueueKey(answer == 27 ? EscKey : answer == ' ' ? SpaceKey : Letter(answer));
    if (answer != 27) {
      for (char ch : name) QueueKeys(std::string(1, ch));
      QueueKey(EnterKey);
    }
    MainLoopTurn();
  }
  // A stage that reads the dialog's rows at a hit and answers.
  void AnswerAtHit(std::vector<std::string>& seen, std::uint16_t key) {
    Stages().push_back([&seen, key] {
      seen.push_back(DialogRow(4) + "|" + DialogRow(6) + "|" + DialogRow(8));
      QueueKey(key);
    });
  }

  fs::path c_, d_;
  std::string leftStart_ = "C:\\LEFT";  // the left window's folder at start
};

}  // namespace search_test
