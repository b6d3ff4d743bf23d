// The archive fixture (a temporary drive C:, a member table, archive byte builders) with a
// headless screen and the window stack, and the means to read the viewer off the screen while
// it waits for keys.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../archive/archive_fixture.h"
#include "archive/archive_directory.h"
#include "viewer/viewer.h"
#include "core/archive_run.h"
#include "core/file_list.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/mouse.h"
#include "ui/windows.h"
#include "../common/key_script.h"

namespace viewer_test {

using namespace archive_test;
using Cells = std::vector<ScreenCell>;

inline Cells Snapshot() { return Cells(VideoRam, VideoRam + ScreenCols * ScreenRows); }

// The viewer's inside: window column c is screen column 6 + c, window row r screen row 3 + r.
constexpr int InsideColumn = 6, InsideRow = 3;

inline std::string InsideText(const Cells& cells, int row, int column, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c)
    text += static_cast<char>(cells[(InsideRow + row - 1) * ScreenCols + (InsideColumn + c - 1)].Char);
  return text;
}
inline std::uint8_t InsideAttr(const Cells& cells, int row, int column) {
  return cells[(InsideRow + row - 1) * ScreenCols + (InsideColumn + column - 1)].Attr;
}
// The member number a row's line begins with; 0 for a blank row.
inline int MemberOnRow(const Cells& cells, int row) {
  int k = 0;
  return std::sscanf(InsideText(cells, row, 2, 4).c_str(), "%d", &k) == 1 ? k : 0;
}
inline bool TagMarkOnRow(const Cells& cells, int row) { return InsideText(cells, row, 1, 1) == "\x04"; }

struct Bar {
  int Member = 0;
  int Row = 0;
};
// Where the bar stands: the row whose line is in the bar colour.
inline Bar BarOf(const Cells& cells) {
  for (int row = 1; row <= ScreenRows - 10; ++row)  // 15 rows at 25, more on a taller screen
    if (InsideAttr(cells, row, 2) == Settings.ColourAttrs[12]) return {MemberOnRow(cells, row), row};
  return {};
}

using kstr_test::RunNextStage;
using kstr_test::Stages;

inline std::uint16_t Key(std::uint8_t scan, char ch = 0) { return MakeKeyCode(scan, static_cast<std::uint8_t>(ch)); }

// A key with its shift byte.
struct Press {
  Press(std::uint16_t code, std::uint8_t shift = 0) : Code(code), Shift(shift) {}
  std::uint16_t Code;
  std::uint8_t Shift;
};
// Ctrl with a letter key: the character is the letter's control code.
inline Press Ctrl(std::uint8_t scan, char letter) {
  return {MakeKeyCode(scan, static_cast<std::uint8_t>(letter - 0x40)), ShiftCtrl};
}
inline Press Alt(std::uint8_t scan) { return {MakeKeyCode(scan, 0), ShiftAlt}; }

class ViewerFixture : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    StartHeadlessScreen();
    InitWindows();
    Stages().clear();
    SetExhaustedKeysHook(RunNextStage);
    RightWindowActive = false;
    SearchViewing = false;
    SearchStop = false;
    ArchiveRun.TaggedCount = 0;
    ArchiveRun.MemberCount = 0;
    ASSERT_NE(Settings.ColourAttrs[12], Settings.ColourAttrs[25]);
  }
  void TearDown() override {
    SetExhaustedKeysHook(nullptr);
    Stages().clear();
    SearchViewing = false;
    RightWindowActive = false;
    ArchiveFixture::TearDown();
  }

  // A ZIP archive of stored members with the given names; member i holds i bytes.
  std::string WriteZip(const std::string& file, const std::vector<std::string>& names) {
    Bytes bytes;
    for (std::size_t i = 0; i < names.size(); ++i) {
      Bytes local = ZipLocal({.Name = names[i], .Data = std::string(i + 1, 'x')});
      bytes.insert(bytes.end(), local.begin(), local.end());
    }
    Bytes end = ZipEnd(static_cast<std::uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), end.begin(), end.end());
    return Write(file, bytes);
  }
  // An ARC-format archive (ARC or PAK); member i holds i bytes.
  std::string WriteArc(const std::string& file, const std::vector<std::string>& names) {
    std::vector<ArcPart> parts;
    for (std::size_t i = 0; i < names.size(); ++i)
      parts.push_back({.Name = names[i], .Size = std::uint32_t(i + 1), .Stored = std::string(i + 1, 'x')});
    return Write(file, ArcArchive(parts));
  }
  static std::vector<std::string> Numbered(int count, const char* prefix = "M") {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d.TXT", prefix, i);
      names.push_back(name);
    }
    return names;
  }
  // Reads the archive (by its extension) and runs the viewer on it; the keys are queued first.
  std::int16_t View(const std::string& path, std::initializer_list<Press> keys, bool tagging = true,
                    std::uint16_t start = 0) {
    std::int16_t count = ReadArchiveDirectory(path);
    for (const Press& press : keys) QueueKey(press.Code, press.Shift);
    ViewArchive(path, start, count, tagging);
    return count;
  }
};

}  // namespace viewer_test
