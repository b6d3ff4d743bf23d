// The program started headless over temporary folders presented as drives C: and D:, with the
// dialogs' hooks installed; keys are queued before a dialog runs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "../common/read_all.h"
#include "../common/key_script.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/file_list.h"
#include "platform/dos_errors.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "dialogs/dialogs.h"

namespace fs = std::filesystem;

inline int ErrorBoxes = 0;
inline std::string LastErrorText;
inline void CountingErrorBox(std::string_view message) {
  ++ErrorBoxes;
  LastErrorText = std::string(message);
}

// Screens seen whenever the queued keys ran out, and the keys to queue then, batch by batch:
// what a dialog shows while it waits is read from these.
using ScreenShot = std::vector<std::string>;
inline std::vector<ScreenShot> Shots;
inline std::vector<ScreenShot> ShotAttrs;  // the attribute bytes of the same rows
inline void ShootThenQueue() {
  ScreenShot shot, attrs;
  for (int row = 1; row <= 25; ++row) {
    shot.push_back(ScreenRowText(row));
    std::string line;
    for (int column = 1; column <= 80; ++column) line += static_cast<char>(ScreenAttrAt(column, row));
    attrs.push_back(line);
  }
  Shots.push_back(shot);
  ShotAttrs.push_back(attrs);
  kstr_test::RunNextStage();
}
// The first row of a shot holding text; 0 when none does.
inline int ShotRowWith(const ScreenShot& shot, const std::string& text) {
  for (std::size_t i = 0; i < shot.size(); ++i)
    if (shot[i].find(text) != std::string::npos) return static_cast<int>(i + 1);
  return 0;
}

constexpr std::uint16_t EnterKey = MakeKeyCode(ScanEnter, 13);
constexpr std::uint16_t EscKey = MakeKeyCode(ScanEsc, 27);
constexpr std::uint16_t DownKey = MakeKeyCode(ScanDown, 0);
constexpr std::uint16_t UpKey = MakeKeyCode(ScanUp, 0);

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = kstr_test::MakeScratchFolder("kstr-dialogs");
    c_ = base_ / "c";
    d_ = base_ / "d";
    for (const char* folder : {"left", "right"}) fs::create_directories(c_ / folder);
    fs::create_directories(d_ / "work");
    std::ofstream(c_ / "KSTR.EXE") << "program";
    ErrorBoxes = 0;
    LastErrorText.clear();
    SetErrorBox(CountingErrorBox);
    Shots.clear();
    ShotAttrs.clear();
    kstr_test::Stages().clear();
  }
  void TearDown() override {
    SetErrorBox(nullptr);
    SetExhaustedKeysHook(nullptr);
    kstr_test::Stages().clear();
    kstr_test::RemoveScratchFolder(base_);
  }

  void File(const fs::path& relative, const std::string& text = "x") {
    std::ofstream(c_ / relative, std::ios::binary) << text;
  }
  static std::string Bytes(const fs::path& path) { return kstr_test::ReadAll(path); }

  // Start-up and the first turn (which gives the left window the focus).
  void Start(std::vector<std::string> params = {}) {
    Settings = kstr_test::HeadlessSettings();
    Settings.LeftStartPath = leftStart_;
    std::uint16_t count = kstr_test::StartHeadless({.Drives = "C=" + c_.string() + ";D=" + d_.string(),
                                                    .Dirs = "C:\\;D:\\",
                                                    .KeysHook = ShootThenQueue,
                                                    .Params = std::move(params)});
    InstallDialogHooks();
    MainLoopStart(0, count);
    MainLoopTurn();
  }

  // A text typed and ended with Enter.
  static void Type(std::string_view text) {
    QueueKeys(text);
    QueueKey(EnterKey);
  }
  // Keys for when the dialog next waits with nothing queued (after a screen shot).
  static void Then(std::function<void()> keys) { kstr_test::Stages().push_back(std::move(keys)); }

  fs::path base_, c_, d_;
  std::string leftStart_ = "C:\\LEFT";
};
