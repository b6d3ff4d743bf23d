/*
 * Checks how a pending DOS critical error and an I/O result become one 16-bit code, which text a
 * code gets, and what ReportError shows when both a pending error and its own code are there. It
 * also covers the drive questions: which drives count as fixed, when the drive list is filled, and
 * whether probing a drive leaves the current one alone. Scratch folders are presented as drives,
 * and a capturing function takes the place of the error box.
 */
#include "platform/dos_errors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "../common/scratch_folder.h"
#include "core/settings.h"
#include "platform/host/dos.h"

namespace fs = std::filesystem;

namespace {

std::string LastBox;
int BoxCount = 0;
// Copies the text, since the view need not outlive the call; the count shows that a report opens
// exactly one box.
void CaptureBox(std::string_view message) {
  LastBox = std::string(message);
  ++BoxCount;
}

class DosErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    root = kstr_test::MakeScratchFolder("kstr-errors");
    fs::create_directories(root / "c");
    fs::create_directories(root / "d");
    SetErrorBox(CaptureBox);
    InstallCritHandler();
    // Takes whatever error an earlier test left pending, so that each test starts from code 0.
    TakeErrorCode();
    BoxCount = 0;
  }
  void TearDown() override {
    SetErrorBox(nullptr);
    TakeErrorCode();
    Settings = DefaultSettings();
    kstr_test::RemoveScratchFolder(root);
    DosInitHostWith("");
  }
  fs::path root;
};

// The special codes match the whole value; otherwise the high byte picks the text and the low byte
// is ignored, as in 0x0203 and 0x0C98.
TEST(ErrorMessage, SpecialCodesThenTheHighByte) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {199, "Insufficient RAM to continue."},
      {101, "Disk full!  Terminating copy!"},
      {102, "Invalid drive designator."},
      {88, "Not a floppy disk drive!"},
      {0x0105, "Invalid drive number."},
      {0x0203, "Drive not ready."},
      {0x0302, "Unkown command."},
      {0x0400, "CRC error."},
      {0x0500, "Bad request structure length."},
      {0x0600, "Seek error."},
      {0x0700, "Disk format unrecognized."},
      {0x0800, "Sector not found."},
      {0x0900, "Printer error."},
      {0x0A00, "Write error."},
      {0x0B00, "Read error."},
      {0x0C98, "General failure."},
      {0x0D00, "Disk is write protected."},
      {0x9900, "Cannot create temporary response file."},
      {0, "Undetermined error."},
      {2, "Undetermined error."},  // a bare I/O result has no text of its own
      {0x0E00, "Undetermined error."},
      {0x0D65, "Disk is write protected."},  // 101 in the low byte: not the special code
  };
  for (auto [code, text] : cases) EXPECT_EQ(ErrorMessage(code), text) << std::hex << code;
}

TEST_F(DosErrors, TakeErrorCodeCombinesAndClears) {
  // What a write to a write-protected disk leaves: DOS critical error 0, the call's result.
  DosRaiseCritError(DosCritWriteProtect);
  DosSetIoResult(150);
  // Critical error 0 appears as 13 in the high byte, since 0 there means that none is pending;
  // with 150 (0x96) below it the code is 0x0D96.
  EXPECT_EQ(TakeErrorCode(), 0x0D00 | 150);
  DosSetIoResult(2);
  EXPECT_EQ(TakeErrorCode(), 0x0002);
  EXPECT_EQ(TakeErrorCode(), 0);
  DosRaiseCritError(DosCritDriveNotReady);
  EXPECT_EQ(TakeErrorCode(), 0x0200);
}

TEST_F(DosErrors, ReportErrorLetsAPendingWriteProtectWin) {
  ReportError(0);
  EXPECT_EQ(LastBox, "Undetermined error.");
  DosRaiseCritError(DosCritWriteProtect);
  ReportError(ErrInvalidDrive);
  EXPECT_EQ(LastBox, "Disk is write protected.");
  ReportError(ErrInvalidDrive);  // the state was taken
  EXPECT_EQ(LastBox, "Invalid drive designator.");
  DosRaiseCritError(DosCritDriveNotReady);  // other critical errors do not override
  ReportError(0x0302);
  EXPECT_EQ(LastBox, "Unkown command.");
  // The drive-not-ready error was not shown, yet the report before this took it, so nothing is
  // left pending.
  EXPECT_EQ(TakeErrorCode(), 0);
  EXPECT_EQ(BoxCount, 4);
}

TEST_F(DosErrors, CriticalErrorOfARealDriveWithoutItsMedium) {
  // The folder behind A: is never created, which acts as a removable drive with no disk in it.
  DosInitHostWith("A=" + (root / "gone").string() + ":removable;C=" + (root / "c").string());
  DosSearchRec rec;
  std::uint16_t result = DosFindFirst("A:\\*.*", 0xF7, rec);
  EXPECT_EQ(result, 152);
  // The shift drops the I/O result and leaves the critical error, 2 for drive not ready.
  EXPECT_EQ(TakeErrorCode() >> 8, 2);
  EXPECT_FALSE(IsFixedDisk('A'));
}

TEST_F(DosErrors, FillDriveListTakesTheFixedDisksOnlyWhenEmpty) {
  DosInitHostWith("A=" + (root / "gone").string() + ":removable;C=" + (root / "c").string() +
                  ";D=" + (root / "d").string() + ";Z=/:network");
  EXPECT_TRUE(IsFixedDisk('C'));
  EXPECT_TRUE(IsFixedDisk('D'));
  EXPECT_FALSE(IsFixedDisk('Z'));
  EXPECT_FALSE(IsFixedDisk('E'));

  // A list that is not empty stays as it is, although A: is removable and D: is missing from it.
  Settings.DriveList = "AC";
  FillDriveList();
  EXPECT_EQ(Settings.DriveList.View(), "AC");
  Settings.DriveList = "";
  // Reading the memory size fills the empty list as well: C and D go in, removable A: and network
  // Z: stay out.
  ReadMemorySize();
  EXPECT_EQ(Settings.DriveList.View(), "CD");
  EXPECT_EQ(MemorySizeK, BiosMemorySizeK());
  EXPECT_GT(MemorySizeK, 0);
}

TEST_F(DosErrors, DriveSelectableRestoresTheCurrentDrive) {
  DosInitHostWith("C=" + (root / "c").string() + ";D=" + (root / "d").string(), "", 'D');
  // Drives are numbered from 0 for A:, so D: is 3, C: is 2 and Z: is 25.
  ASSERT_EQ(DosGetCurrentDrive(), 3);
  EXPECT_FALSE(DriveSelectable(25));  // no Z:
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  EXPECT_TRUE(DriveSelectable(2));
  EXPECT_EQ(DosGetCurrentDrive(), 3);
}

TEST_F(DosErrors, InstallCritHandlerKnowsTheDosVersionAndClearsTheState) {
  DosRaiseCritError(DosCritGeneralFailure);
  InstallCritHandler();
  std::uint16_t v = DosGetVersion();
  // The low byte of the DOS version word is the major version.
  EXPECT_EQ(DosVersion3, (v & 0xFF) >= 3);
  EXPECT_EQ(TakeErrorCode(), 0);
}

}  // namespace
