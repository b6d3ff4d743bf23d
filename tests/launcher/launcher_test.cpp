// The launcher's procedures on scratch files: the per-user copy and its settings block, the
// drive map it hands over, the command-line words in DOS form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/scratch_folder.h"
#include "../common/read_all.h"
#include "core/settings.h"
#include "app/startup.h"
#include "launcher/launch.h"
#include "platform/host/dos_drives.h"

namespace fs = std::filesystem;

namespace {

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
    return kstr_test::ReadAll(copy);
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
  EXPECT_EQ(Prepare(), kstr_test::ReadAll(installed_));
  struct stat info;
  ASSERT_EQ(stat((user_ / "KSTR.EXE").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  // The user's save changes the copy only; the next start leaves it as it is.
  std::string saved = ProgramImage("build-one", 's');
  Write(user_ / "KSTR.EXE", saved);
  EXPECT_EQ(Prepare(), saved);
  EXPECT_EQ(kstr_test::ReadAll(installed_), ProgramImage("build-one", 'a'));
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

// A drive whose folder is missing, and a letter a later entry maps again, are left out of the
// map the program gets, each named with why; a removable drive keeps its letter without its
// medium.
TEST(LauncherDrives, MissingFoldersAndLettersMappedTwiceAreLeftOutAndNamed) {
  const kstr_test::ScopedScratchFolder scratch("kstr-usable");
  const std::string a = (scratch.Path() / "a").string(), b = (scratch.Path() / "b").string();
  const std::string gone = (scratch.Path() / "gone").string(), file = (scratch.Path() / "file").string();
  fs::create_directory(a);
  fs::create_directory(b);
  Write(file, "not a folder");
  struct Case {
    std::string Map;
    std::string Usable;
    std::vector<std::string> Ignored;  // the entries, then a word of why, in turn
  };
  const Case cases[] = {
      {"", "", {}},
      {"C=" + a + ";Z=/:network", "C=" + a + ";Z=/:network", {}},
      {"C=" + gone, "", {"C=" + gone, "does not exist"}},
      {"C=" + a + ";D=" + gone + ":network;E=" + file,
       "C=" + a,
       {"D=" + gone + ":network", "does not exist", "E=" + file, "is not a folder"}},
      {"C=" + a + ";c=" + b, "c=" + b, {"C=" + a, "C: is mapped again, by \"c=" + b + "\""}},
      // The later entry left out for its missing folder: the earlier one holds.
      {"C=" + a + ";C=" + gone, "C=" + a, {"C=" + gone, "does not exist"}},
      {"A=" + gone + ":removable;C=" + a, "A=" + gone + ":removable;C=" + a, {}},
  };
  for (const Case& c : cases) {
    std::vector<IgnoredDrive> ignored;
    EXPECT_EQ(UsableDriveMap(c.Map, ignored), c.Usable) << c.Map;
    ASSERT_EQ(ignored.size() * 2, c.Ignored.size()) << c.Map;
    for (std::size_t i = 0; i < ignored.size(); ++i) {
      EXPECT_EQ(ignored[i].Entry, c.Ignored[2 * i]) << c.Map;
      const std::string message = IgnoredDriveMessage(ignored[i]);
      EXPECT_NE(message.find("\"" + c.Ignored[2 * i] + "\" is ignored"), std::string::npos) << message;
      EXPECT_NE(message.find(c.Ignored[2 * i + 1]), std::string::npos) << message;
    }
  }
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

// A folder past 64 characters of DOS path gets a drive of its own, of its drive's kind; one
// inside it then needs none; with no letter left the folder is named and refused.
TEST(LauncherDrives, AFolderTooDeepForDosGetsADriveOfItsOwn) {
  const kstr_test::ScopedScratchFolder scratch("kstr-deep");
  const fs::path& root = scratch.Path();
  const fs::path deep = root / "aaaaaaaa" / "bbbbbbbb" / "cccccccc" / "dddddddd" / "eeeeeeee" / "ffffffff" / "gggggggg";
  const fs::path deeper = deep / "hhhhhhhh" / "iiiiiiii" / "jjjjjjjj" / "kkkkkkkk" / "llllllll" / "mmmmmmmm";
  const fs::path colon =
      root / "aaaaaaaa" / "bbbbbbbb" / "cccccccc" / "dddddddd" / "eeeeeeee" / "ffffffff" / "with:colon";
  const fs::path semicolon =
      root / "aaaaaaaa" / "bbbbbbbb" / "cccccccc" / "dddddddd" / "eeeeeeee" / "ffffffff" / "semi;colon";
  for (const fs::path& p : {deeper, colon, semicolon}) fs::create_directories(p);
  const std::string c = "C=" + root.string();
  std::string full = c;  // every letter from D: on taken
  for (char d = 'D'; d <= 'Z'; ++d) full += std::string(";") + d + "=/tmp";
  struct Case {
    std::string Map;
    std::vector<std::string> Folders;
    bool Ok;
    std::string Result;  // the map, or the refused folder
  };
  const Case cases[] = {
      {c, {root / "aaaaaaaa"}, true, c},
      {c, {deep.string()}, true, c + ";Z=" + deep.string() + ":fixed"},
      {c, {deep.string(), deeper.string()}, true, c + ";Z=" + deep.string() + ":fixed"},
      {c + ";Z=/:network", {deeper.string()}, true, c + ";Z=/:network;Y=" + deeper.string() + ":fixed"},
      {"Z=/:network", {deep.string()}, true, "Z=/:network;Y=" + deep.string() + ":network"},
      {c, {colon.string()}, true, c + ";Z=" + colon.string() + ":fixed"},
      {c, {semicolon.string()}, false, semicolon.string()},
      {full, {root / "aaaaaaaa", deep.string()}, false, deep.string()},
  };
  for (const Case& k : cases) {
    std::string map;
    DeepFolder refused;
    EXPECT_EQ(ShortPathDriveMap(k.Map, k.Folders, map, refused), k.Ok) << k.Folders.back();
    EXPECT_EQ(k.Ok ? map : refused.Host, k.Result) << k.Folders.back();
    if (k.Ok) {
      // Through the map every folder has a DOS path a DOS folder may have.
      ASSERT_TRUE(DosInitHostWith(map)) << map;
      for (const std::string& folder : k.Folders) EXPECT_LE(HostToDosPath(folder).size(), DosMaxDirPath) << folder;
    } else {
      const std::string message = DeepFolderMessage(refused);
      EXPECT_NE(message.find(k.Result), std::string::npos) << message;
      EXPECT_NE(message.find("64 characters"), std::string::npos) << message;
    }
  }
}

// The program started by hand in a folder too deep for DOS, or given one, says so rather than
// starting in another folder.
TEST(StartupArguments, AFolderTooDeepForDosIsRefusedByName) {
  const kstr_test::ScopedScratchFolder scratch("kstr-deep");
  const fs::path& root = scratch.Path();
  const std::string tail = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG";
  const fs::path deep = root / "aaaaaaaa" / "bbbbbbbb" / "cccccccc" / "dddddddd" / "eeeeeeee" / "ffffffff" / "gggggggg";
  fs::create_directories(deep);
  Write(deep / "pack.zip", "PK");
  ASSERT_TRUE(DosInitHostWith("C=" + root.string()));
  const std::string deepDos = "C:\\" + tail;  // 65 characters
  struct Case {
    std::vector<std::string> Words;
    std::string StartDir;
    std::string Named;  // "" when the start may go on
  };
  const Case cases[] = {
      {{"C:\\AAAAAAAA", "M", "-E"}, root.string(), ""},
      {{"missing"}, root.string(), ""},
      {{"/nowhere/at/all"}, root.string(), ""},
      {{deepDos}, root.string(), deepDos},
      {{"C:\\AAAAAAAA", deepDos, "-E"}, root.string(), deepDos},
      {{deepDos + "\\PACK.ZIP"}, root.string(), deepDos},
      {{}, deep.string(), deep.string()},
  };
  for (const Case& c : cases) {
    const std::string message = TooDeepStartFolder(c.Words, c.StartDir);
    if (c.Named.empty()) {
      EXPECT_EQ(message, "") << c.StartDir;
    } else {
      EXPECT_NE(message.find(c.Named), std::string::npos) << message;
      EXPECT_NE(message.find("64 characters"), std::string::npos) << message;
    }
  }
}

// The words the start-up cannot use are named as typed, one line each; the words it uses are
// not mentioned.
TEST(StartupArguments, WordsTheStartCannotUseAreNamed) {
  const kstr_test::ScopedScratchFolder scratch("kstr-words");
  const fs::path& root = scratch.Path();
  fs::create_directories(root / "work");
  Write(root / "work" / "notes.txt", "notes");
  Write(root / "work" / "pack.zip", "PK");
  // A tar is an archive by its content: no extension of the DOS archives names it.
  ASSERT_EQ(std::system(("cd '" + (root / "work").string() + "' && tar cf src.tar notes.txt").c_str()), 0);
  ASSERT_TRUE(DosInitHostWith("C=" + root.string()));
  ASSERT_EQ(DosChDir("C:\\WORK"), 0);
  struct Case {
    std::vector<std::string> Params;
    std::vector<std::string> Shown;
    std::vector<std::string> Told;  // a part of each line, in turn
  };
  const Case cases[] = {
      {{"C:\\WORK", "\\WORK", "-E"}, {}, {}},
      {{"C:\\WORK\\PACK.ZIP"}, {"pack.zip"}, {}},
      {{"M"}, {}, {}},
      {{"Z:\\NONEXIST"}, {"/nonexistent"}, {"/nonexistent does not exist: ignored."}},
      {{"C:\\WORK\\NOTES.TXT", "C:\\MISSING.ZIP"},
       {"notes.txt", "missing.zip"},
       {"notes.txt is neither a folder nor an archive Kestrelon reads: ignored.", "missing.zip does not exist"}},
      {{"C:\\WORK\\SRC.TAR"}, {"src.tar"}, {}},
      {{root.parent_path().string()}, {}, {root.parent_path().string() + " lies outside every drive"}},
      {{"m", "C:\\WORK", "-e"}, {"m", "work", "-e"}, {"With M the words after it are ignored: work."}},
      {{"C:\\WORK", "C:\\", "C:\\WORK"}, {}, {"More than two folders given, so none is used: C:\\WORK C:\\ C:\\WORK."}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> notes = IgnoredStartWords(c.Params, c.Shown.empty() ? c.Params : c.Shown);
    ASSERT_EQ(notes.size(), c.Told.size()) << c.Params[0];
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_NE(notes[i].find(c.Told[i]), std::string::npos) << notes[i];
  }
  EXPECT_EQ(DosCurDirOf(0), "C:\\WORK");  // the checks leave the current folder where it was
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
  EXPECT_EQ(words, (std::vector<std::string>{"C:\\WORK", "C:\\WORK\\SUB", "m", "-e", "C:\\WORK", "\\WORK", "missing",
                                             "/nowhere/at/all"}));
}

}  // namespace
