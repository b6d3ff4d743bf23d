// A member tagged on a search hit, extracted by the real UnArchive command with the build's
// own command processor and PKUNZIP (on drive E:, first on the PATH) into the right window.
#include <cstdlib>

#include "app/archive_commands.h"
#include "core/archive_run.h"
#include "search_fixture.h"

namespace search_test {
namespace {

class SearchExtractTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    const fs::path dos = KSTR_DOS_DIR;
    for (const char* program : {"PKUNZIP.EXE", "COMMAND.COM"})
      ASSERT_TRUE(fs::exists(dos / program)) << dos / program << " is not built";
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    oldComspec_ = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";
    setenv("COMSPEC", (dos / "COMMAND.COM").c_str(), 1);
    setenv("PATH", (dos.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    if (oldComspec_.empty())
      unsetenv("COMSPEC");
    else
      setenv("COMSPEC", oldComspec_.c_str(), 1);
    LoopHooks.UnArchive = nullptr;
    SearchTest::TearDown();
  }
  std::string oldPath_, oldComspec_;
};

// B.ZIP, read after the hit in A.ZIP, holds other members: the tag must still name README.TXT
// of A.ZIP when PKUNZIP runs.
TEST_F(SearchExtractTest, TaggedMemberOfAHitIsExtractedIntoTheRightWindow) {
  MakeZip(c_ / "ARCH" / "A.ZIP", c_ / "work1", {"X.TXT", "README.TXT", "Z.TXT"});
  MakeZip(c_ / "ARCH" / "SUB" / "B.ZIP", c_ / "work2", {"Q1.TXT", "Q2.TXT", "Q3.TXT"});
  Start(1, ";E=" + std::string(KSTR_DOS_DIR));
  InstallArchiveCommandHooks();
  Settings.PauseAfterOps = 0;
  Settings.SoundOn = 0;
  int viewers = 0;
  Stages().push_back([&] {
    ++viewers;
    QueueKey(SpaceKey);     // tags the hit
    QueueKey(F1Key);        // on to the next archive
    QueueKey(Letter('x'));  // the PKUNZIP option: extract
  });
  Search('y', "README.TXT");
  EXPECT_EQ(viewers, 1);
  EXPECT_TRUE(fs::exists(c_ / "RIGHT" / "README.TXT")) << HeadlessConsoleCapture();
  EXPECT_EQ(fs::exists(c_ / "RIGHT" / "README.TXT") ? fs::file_size(c_ / "RIGHT" / "README.TXT") : 0u, 5u);
  for (const char* other : {"X.TXT", "Z.TXT", "Q1.TXT", "Q2.TXT", "Q3.TXT"})
    EXPECT_FALSE(fs::exists(c_ / "RIGHT" / other)) << other;
  EXPECT_EQ(ArchiveRun.TaggedCount, 0);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\LEFT\\*.*");
}

// A stored path longer than the 64-character name slot: the member is listed, tagged from the
// window's viewer and extracted whole by the UnArchive command.
TEST_F(SearchExtractTest, AMemberWithA90CharacterPathIsExtracted) {
  const std::string deep = "DIR/" + std::string(73, 'q') + "/LONGPATH.TXT";
  ASSERT_EQ(deep.size(), 90u);
  MakeZip(c_ / "LEFT" / "LONG.ZIP", c_ / "work1", {"A.TXT", deep});
  Start(1, ";E=" + std::string(KSTR_DOS_DIR));
  InstallArchiveCommandHooks();
  Settings.PauseAfterOps = 0;
  Settings.SoundOn = 0;
  Stages().push_back([&] {
    QueueKey(MakeKeyCode(ScanDown, 0));  // sorted: A.TXT, then the long path
    QueueKey(SpaceKey);
    QueueKey(EscKey);
    QueueKey(Letter('x'));  // the PKUNZIP option: extract
  });
  OpenArchiveFromWindow("C:\\LEFT\\LONG.ZIP");
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator(c_ / "RIGHT"))
    if (entry.path().filename() == "LONGPATH.TXT") found = fs::file_size(entry.path()) == 5u;
  EXPECT_TRUE(found) << HeadlessConsoleCapture();
  EXPECT_FALSE(fs::exists(c_ / "RIGHT" / "A.TXT"));
}

}  // namespace
}  // namespace search_test
