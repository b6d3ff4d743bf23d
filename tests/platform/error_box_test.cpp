/*
 * Checks ReportError against a headless screen, both when its box can open and when no memory is
 * left for it. The box is gone again by the time ReportError returns, so its contents are caught
 * while it waits for a key: the exhausted-keys hook copies the screen into the file-level
 * variables and then queues the key that ends the wait. The tests read those variables afterwards,
 * and an empty Shown means the hook did not run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/dos_errors.h"
#include "platform/heap.h"
#include "platform/host/dos_error.h"
#include "platform/screen/headless.h"
#include "platform/screen/screen.h"
#include "ui/error_box.h"
#include "ui/windows.h"

namespace {

std::vector<std::string> Shown;
std::uint8_t BoxTextAttr = 0;
int OpenWhileShown = 0;

// Called when the box waits for its key: read the screen, then give it the key.
void SnapshotAndPressEnter() {
  Shown.clear();
  for (int row = 1; row <= 25; ++row) Shown.push_back(ScreenRowText(row));
  // Column first, then row: the spot where the message text begins.
  BoxTextAttr = ScreenAttrAt(22, 8);
  OpenWhileShown = OpenWindowCount();
  QueueKey(0x1C0D);
}

class ErrorBox : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapInit();
    StartHeadlessScreen();
    InitWindows();
    SetExhaustedKeysHook(SnapshotAndPressEnter);
    Shown.clear();
    // Takes out a critical error left pending by earlier code, so that a report concerns this
    // test's error.
    std::uint8_t discarded;
    DosTakeCritError(discarded);
  }
  void TearDown() override {
    SetExhaustedKeysHook(nullptr);
    HeapInit();
  }
};

TEST_F(ErrorBox, ShowsTheMessageInARedBoxAndPutsTheScreenBack) {
  PutText("UNDERNEATH", 8, 22, 0x07);
  const std::string before = ScreenRowText(8);
  const int bells = HeadlessBellCount();
  DosRaiseCritError(DosCritDriveNotReady);
  ReportError(0x0203);

  ASSERT_EQ(Shown.size(), 25u);
  EXPECT_NE(Shown[3].find(" Critical Error "), std::string::npos) << Shown[3];
  // Shown counts from 0 and the screen from 1: this is row 6 from column 22.
  EXPECT_EQ(Shown[5].substr(21, 27), "Encountered critical error!");
  EXPECT_EQ(Shown[7].substr(21, 16), "Drive not ready.");
  EXPECT_EQ(BoxTextAttr, 0x4F);
  EXPECT_EQ(OpenWhileShown, 1);
  EXPECT_GT(HeadlessBellCount(), bells) << "the alarm sounds while SoundOn is set";
  EXPECT_EQ(ScreenRowText(8), before);
  EXPECT_EQ(OpenWindowCount(), 0);
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
}

TEST_F(ErrorBox, WithoutMemoryForTheBoxTheTopWindowStays) {
  TextWindow* mine = nullptr;
  ASSERT_TRUE(CreateWindow(mine, 5, 5, 30, 10, true, true, false, 0x1F, 0x1F, 0x1E, " Mine "));
  ASSERT_TRUE(OpenWindow(mine));
  // Taking the largest free block leaves ReportError no room for a window.
  std::uint32_t rest = MaxAvail();
  void* all = GetMem(rest);
  ASSERT_NE(all, nullptr);

  ReportError(ErrNoRam);
  EXPECT_TRUE(Shown.empty()) << "no box, so no key was waited for";
  EXPECT_EQ(TopWindow, mine);
  EXPECT_EQ(OpenWindowCount(), 1);

  FreeMem(all, rest);
  FreeWindow(CloseWindow());
}

}  // namespace
