// Enter in the viewer with the build's own command processor, archivers and LIST.COM: the member
// each archive system's command prints reaches the pager whole. The pager is a copy of its
// standard input into a file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "archivers/response_file.h"
#include "platform/host/dos_drives.h"
#include "viewer_fixture.h"
#include "../common/read_all.h"

namespace viewer_test {
namespace {

const fs::path DosDir = KSTR_DOS_DIR;
const fs::path Samples = KSTR_ARC_SAMPLES;

class ViewerProgramsTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    for (const char* program : {"COMMAND.COM", "LIST.COM"})
      ASSERT_TRUE(fs::exists(DosDir / program)) << DosDir / program << " is not built";
    ASSERT_TRUE(fs::exists(Samples / "LICENSE")) << "no ARC and PAK samples at " << Samples;
    paged_ = Root / "paged.txt";
    setenv("COMSPEC", (DosDir / "COMMAND.COM").c_str(), 1);
    setenv("PATH", (DosDir.string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("PAGER", ("cp /dev/stdin " + paged_.string()).c_str(), 1);
    ASSERT_TRUE(DosInitHostWith("C=" + Root.string() + ";D=" + DosDir.string(), "C:\\", 'C'));
    ResponseFile = "C:\\KSTRRESP.$!$";  // not one an earlier test left on another drive
  }
  void TearDown() override {
    ResponseFile = "";
    unsetenv("PAGER");
    ViewerFixture::TearDown();
  }
  fs::path paged_;
};

// The bottom frame of the viewer between its corners.
std::string BottomFrameText() {
  std::string text;
  for (int column = 7; column <= 74; ++column) text += static_cast<char>(VideoRam[18 * ScreenCols + column].Char);
  return text;
}

// Enter shows a member through the program of the archive's own kind whatever system is
// active; the frame tells, until the first key, when the active system cannot extract it.
TEST_F(ViewerProgramsTest, EnterShowsTheMemberThroughEachArchiveSystem) {
  const std::string license = kstr_test::ReadAll(Samples / "LICENSE");
  ASSERT_EQ(license.size(), 11357u);
  // A ZIP from Info-ZIP, deflated.
  fs::copy_file(Samples / "LICENSE", Root / "LICENSE");
  ASSERT_EQ(RunHere("zip -q -9 LIC.ZIP LICENSE"), 0);
  fs::copy_file(Samples / "crunch.arc", Root / "CRUNCH.ARC");
  fs::copy_file(Samples / "license_crushed.pak", Root / "CRUSHED.PAK");
  const char* const systemNames[] = {"PKPAK", "PKZIP", "PAK", "ARCA", "ARC"};
  const struct {
    const char* Archive;
    const char* Kind;
    bool Extracts[5];  // by system: 0 PKPAK, 1 PKZIP, 2 PAK, 3 ARCA, 4 ARC
  } cases[] = {
      {"C:\\LIC.ZIP", "a ZIP", {false, true, false, false, false}},
      {"C:\\CRUNCH.ARC", "an ARC", {true, false, true, true, true}},
      {"C:\\CRUSHED.PAK", "a PAK", {false, false, true, false, false}},
  };
  for (const auto& c : cases) {
    for (std::uint8_t system = 0; system < 5; ++system) {
      SCOPED_TRACE(testing::Message() << c.Archive << " with system " << systemNames[system]);
      Settings.ArchiveSystem = system;
      std::error_code ignored;
      fs::remove(paged_, ignored);
      std::string opened, afterKey;
      Stages().push_back([&] {
        opened = BottomFrameText();
        QueueKey(Key(ScanEnter, 13));
      });
      Stages().push_back([&] { afterKey = BottomFrameText(); });
      View(c.Archive, {});
      ASSERT_EQ(ArchiveRun.MemberCount, 1);
      EXPECT_EQ(kstr_test::ReadAll(paged_), license);
      const std::string notice = std::string(systemNames[system]) + " cannot extract from " + c.Kind + " archive";
      EXPECT_EQ(opened.find(notice) != std::string::npos, !c.Extracts[system]) << opened;
      EXPECT_EQ(afterKey.find("cannot extract"), std::string::npos) << afterKey;
    }
  }
}

// The build's command processor, PKUNZIP and LIST, without the sample archives.
class ViewerZipProgramsTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    for (const char* program : {"COMMAND.COM", "LIST.COM", "PKUNZIP.EXE"})
      ASSERT_TRUE(fs::exists(DosDir / program)) << DosDir / program << " is not built";
    paged_ = Root / "paged.txt";
    setenv("COMSPEC", (DosDir / "COMMAND.COM").c_str(), 1);
    setenv("PATH", (DosDir.string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("PAGER", ("cp /dev/stdin " + paged_.string()).c_str(), 1);
    ASSERT_TRUE(DosInitHostWith("C=" + Root.string() + ";D=" + DosDir.string(), "C:\\", 'C'));
    ResponseFile = "C:\\KSTRRESP.$!$";
    Settings.ArchiveSystem = 1;
    ClearHeadlessConsoleCapture();
  }
  void TearDown() override {
    ResponseFile = "";
    unsetenv("PAGER");
    ViewerFixture::TearDown();
  }
  // What LIST paged for the member the keys lead to; empty when LIST did not run.
  std::string Paged(const std::string& archive, std::initializer_list<Press> keys) {
    std::error_code ignored;
    fs::remove(paged_, ignored);
    View(archive, keys);
    return fs::exists(paged_) ? kstr_test::ReadAll(paged_) : "";
  }
  fs::path paged_;
};

// Each member pages its own contents: a name with a blank beside the two names it would split
// into, a stored path longer than the name slot, a UTF-8 name.
TEST_F(ViewerZipProgramsTest, EveryListedMemberPagesItsOwnContents) {
  const std::string deep = "DIR/" + std::string(73, 'q') + "/LONGPATH.TXT";
  const std::vector<ZipPart> parts = {
      {.Name = "MY", .Data = "the member MY\n"},
      {.Name = "FILE.TXT", .Data = "the member FILE.TXT\n"},
      {.Name = "MY FILE.TXT", .Data = "the member with a blank\n"},
      {.Name = deep, .Data = "ninety characters of path\n"},
      {.Name = "caf\xC3\xA9.txt", .Data = "UTF-8 name\n", .Flags = 0x0800},
  };
  const std::string path = Write("NAMES.ZIP", ZipArchive(parts));
  // Sorted by stored name: DIR/..., FILE.TXT, MY, MY FILE.TXT, caf...
  const struct {
    int Downs;
    const char* Content;
  } cases[] = {
      {0, "ninety characters of path\n"}, {1, "the member FILE.TXT\n"}, {2, "the member MY\n"},
      {3, "the member with a blank\n"},   {4, "UTF-8 name\n"},
  };
  const std::uint16_t enter = Key(ScanEnter, 13), down = ScanDown << 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Content);
    std::vector<Press> keys(std::size_t(c.Downs), Press(down));
    keys.push_back(enter);
    for (const Press& press : keys) QueueKey(press.Code, press.Shift);
    EXPECT_EQ(Paged(path, {}), c.Content) << HeadlessConsoleCapture();
  }
  EXPECT_FALSE(fs::exists(Root / "KSTRRESP.$!$"));
  EXPECT_FALSE(fs::exists(Root / "KSTRVIEW.$!$"));
}

// An archiver that fails (a method it cannot unpack): nothing is paged, and the DOS screen with
// its message waits for a key before the viewer comes back.
TEST_F(ViewerZipProgramsTest, AFailingArchiverIsSeenAndAwaitsAKey) {
  const std::string path = Write("ODD.ZIP", ZipArchive({{.Name = "ODD.DAT", .Data = "??????", .Method = 77}}));
  int waits = 0;
  std::string console;
  Stages().push_back([&] {
    ++waits;
    console = HeadlessConsoleCapture();
    QueueKey(Key(ScanSpace, ' '));  // the key the DOS screen waits for
  });
  EXPECT_EQ(Paged(path, {Key(ScanEnter, 13)}), "");
  EXPECT_EQ(waits, 1);
  EXPECT_NE(console.find("Press any key to return to Kestrelon...."), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(Root / "KSTRVIEW.$!$"));
}

}  // namespace
}  // namespace viewer_test
