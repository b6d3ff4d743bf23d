// The launcher's procedures on scratch files: the per-user copy and its settings block, the
// drive map it hands over, the command-line words in DOS form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/scratch_folder.h"
#include "core/settings.h"
#include "app/startup.h"
#include "launcher/launch.h"
#include "platform/host/dos_drives.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void Write(const fs::path& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// A program file as far as the copy cares: code, the marker, the block, more code.
std::string ProgramImage(const std::string& code, char blockFill) {
  return code + SettingsMarkerBytes() + std::string(sizeof(SettingsBlock), blockFill) + "tail" + code;
}

std::string BlockOf(const std::string& data) {
  std::size_t at = data.find(SettingsMarkerBytes()) + SettingsMarkerBytes().size();
  return data.substr(at, sizeof(SettingsBlock));
}

class LauncherCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kstr_test::MakeScratchFolder("kstr-copy");
    installed_ = root_ / "KSTR.EXE";
    user_ = root_ / "share" / "kestrelon";
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root_); }

  std::string Prepare() {
    std::string copy, error;
    EXPECT_TRUE(PrepareUserCopy(installed_, user_, copy, error)) << error;
    EXPECT_EQ(copy, (user_ / "KSTR.EXE").string());
    return Bytes(copy);
  }
  // Another build: other bytes and another time stamp.
  void InstallBuild(const std::string& code, char blockFill) {
    Write(installed_, ProgramImage(code, blockFill));
    fs::last_write_time(installed_, fs::last_write_time(installed_) + std::chrono::seconds(5));
  }

  fs::path root_, installed_, user_;
};

TEST_F(LauncherCopy, FirstStartCopiesTheInstalledProgramAndLaterStartsKeepTheCopy) {
  InstallBuild("build-one", 'a');
  EXPECT_EQ(Prepare(), Bytes(installed_));
  struct stat info;
  ASSERT_EQ(stat((user_ / "KSTR.EXE").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  // The user's save changes the copy only; the next start leaves it as it is.
  std::string saved = ProgramImage("build-one", 's');
  Write(user_ / "KSTR.EXE", saved);
  EXPECT_EQ(Prepare(), saved);
  EXPECT_EQ(Bytes(installed_), ProgramImage("build-one", 'a'));
}

TEST_F(LauncherCopy, ANewBuildCarriesTheSavedSettingsAndOnlyThem) {
  InstallBuild("build-one", 'a');
  Prepare();
  Write(user_ / "KSTR.EXE", ProgramImage("build-one", 's'));  // Save to Disk
  InstallBuild("build-two-longer", 'b');
  std::string copy = Prepare();
  EXPECT_EQ(copy, ProgramImage("build-two-longer", 's'));

  // A user who never saved takes the new build's defaults.
  fs::remove_all(user_);
  InstallBuild("build-one", 'a');
  Prepare();
  InstallBuild("build-three", 'c');
  EXPECT_EQ(BlockOf(Prepare()), std::string(sizeof(SettingsBlock), 'c'));
}

TEST_F(LauncherCopy, NoCopyWithoutAnInstalledProgramOrAFolderForIt) {
  std::string copy, error;
  EXPECT_FALSE(PrepareUserCopy(installed_, user_, copy, error));
  EXPECT_NE(error.find("KSTR.EXE"), std::string::npos) << error;
  InstallBuild("build-one", 'a');
  Write(root_ / "share", "a file where the folder should be");
  EXPECT_FALSE(PrepareUserCopy(installed_, user_, copy, error));
  EXPECT_FALSE(error.empty());
}

TEST(LauncherDrives, BadEntriesAreNamedAndGoodOnesPass) {
  EXPECT_TRUE(BadDriveEntries("").empty());
  EXPECT_TRUE(BadDriveEntries("C=/home/ann;D=/srv/data;A=/media/x:removable;Z=/:network").empty());
  EXPECT_EQ(BadDriveEntries("C:/path;D=/ok;E=rel;=/x;F=/y:tape"),
            (std::vector<std::string>{"C:/path", "E=rel", "=/x", "F=/y:tape"}));
}

TEST(LauncherDrives, AFolderOutsideTheMapGetsTheRootOnAFreeLetter) {
  struct Case {
    const char* Map;
    std::vector<std::string> Folders;
    const char* Result;
  };
  const Case cases[] = {
      {"C=/tmp", {"/tmp", "/tmp/x"}, "C=/tmp"},
      {"C=/tmp", {"/tmp", "/usr/lib"}, "C=/tmp;Z=/:network"},
      {"C=/tmp;Z=/usr/share", {"/usr/lib"}, "C=/tmp;Z=/usr/share;Y=/:network"},
      {"C=/tmp;D=/usr", {"/usr/lib", "/tmp"}, "C=/tmp;D=/usr"},
      {"", {"/usr/lib"}, ""},  // the default map has the root as Z:
  };
  // Every letter from D: on the user's own: C: is never taken over, the map stands.
  std::string full = "C=/tmp";
  for (char d = 'D'; d <= 'Z'; ++d) full += std::string(";") + d + "=/tmp";
  EXPECT_EQ(CoveringDriveMap(full, {"/usr/lib"}), full);
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  for (const Case& c : cases) EXPECT_EQ(CoveringDriveMap(c.Map, c.Folders), c.Result) << c.Map;
  char after[4096];
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(cwd, after);  // the launcher's own folder stays
}

TEST(StartupArguments, HostPathsTakeTheirDrivesAndDosWordsStay) {
  const kstr_test::ScopedScratchFolder scratch("kstr-args");
  const fs::path& root = scratch.Path();
  fs::create_directories(root / "work" / "sub");
  fs::create_directories(root / "m");
  ASSERT_TRUE(DosInitHostWith("C=" + root.string()));
  std::vector<std::string> words = DosFormOfArguments(
      {(root / "work").string(), "work/sub", "m", "-e", "C:\\WORK", "\\WORK", "missing", "/nowhere/at/all"},
      root.string());
  EXPECT_EQ(words, (std::vector<std::string>{"C:\\WORK", "C:\\WORK\\SUB", "m", "-e", "C:\\WORK", "\\WORK",
                                             "missing", "/nowhere/at/all"}));
}

}  // namespace
