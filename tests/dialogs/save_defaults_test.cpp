// Saving the settings into a copy of the built program file: every value found again through
// the marker, the rest of the file untouched, and a failed save leaving the file as it was.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dialog_fixture.h"
#include "dialogs/save_defaults.h"

namespace {

// The immutable flag keeps even root from making files in a folder; false where it cannot be set.
bool SetImmutable(const fs::path& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class SaveDefaultsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    fs::create_directories(c_ / "prog");
    program_ = c_ / "prog" / "KSTR.EXE";
    const fs::path built = fs::path(KSTR_DOS_DIR) / "KSTR.EXE";
    ASSERT_TRUE(fs::exists(built)) << "the program is built first (target kstr_exe)";
    fs::copy_file(built, program_);
    chmod(program_.c_str(), 0755);
    original_ = Bytes(program_);
  }
  void TearDown() override {
    SetImmutable(c_ / "prog", false);
    ProgramFile.clear();
    DialogTest::TearDown();
  }
  // No copy of the program is left beside it.
  int StrayFiles() const {
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(c_ / "prog")) entries += entry.path().filename() != "KSTR.EXE";
    return entries;
  }

  // The block as the file holds it, found through the marker, which must stand there once.
  static bool ReadBlock(const std::string& file, SettingsBlock& block, std::size_t& offset) {
    const std::string marker = SettingsMarkerBytes();
    std::size_t at = file.find(marker);
    if (at == std::string::npos || file.find(marker, at + 1) != std::string::npos) return false;
    offset = at + marker.size();
    if (offset + sizeof block > file.size()) return false;
    std::memcpy(&block, file.data() + offset, sizeof block);
    return true;
  }

  // Values a user would change in every part of the block.
  static void ChangeSettings() {
    Settings.ArchiveSystem = 2;
    Settings.UsePassword = 1;
    Settings.KeepTags = 1;
    Settings.PauseAfterOps = 0;
    Settings.ZipTextFactor = "-EA4";
    Settings.FileLimit = 400;
    Settings.DirLimit = 120;
    Settings.MemberLimit = 90;
    Settings.FileLimitEms = 900;
    Settings.LeftMaskList[2].Mask = "*.DOC";
    Settings.LeftMaskList[2].Enabled = 1;
    Settings.RightMaskList[5].Mask = "*.LZH";
    Settings.LeftStartPath = "C:\\LEFT";
    Settings.RightStartPath = "D:\\WORK";
    Settings.TempDir = "C:\\TMP";
    Settings.EditorName = "NANO";
    Settings.SortType = 3;
    Settings.ColourAttrs[22] = 0x2E;
    Settings.ColourAttrs[69] = 0x3A;
    Settings.MonoAttrs[5] = 0x70;
    Settings.HotArchive = "C:\\RIGHT\\HOT.ZIP";
    Settings.HotArchiveSet = 1;
  }

  fs::path program_;
  std::string original_;
};

TEST_F(SaveDefaultsTest, EveryValueStandsInTheSavedFileAndTheNextStartUsesThem) {
  Start();
  ChangeSettings();
  int error = -1;
  ASSERT_TRUE(SaveDefaultsTo("C:\\PROG\\KSTR.EXE", error)) << error;
  EXPECT_EQ(error, 0);
  const std::string saved = Bytes(program_);
  SettingsBlock block{};
  std::size_t offset = 0;
  ASSERT_TRUE(ReadBlock(saved, block, offset));
  EXPECT_EQ(std::memcmp(&block, &Settings, sizeof block), 0);
  EXPECT_EQ(block.ArchiveSystem, 2);
  EXPECT_EQ(block.FileLimit, 400);
  EXPECT_EQ(block.MemberLimit, 90);
  EXPECT_EQ(block.LeftMaskList[2].Mask.View(), "*.DOC");
  EXPECT_EQ(block.RightStartPath.View(), "D:\\WORK");
  EXPECT_EQ(block.ColourAttrs[69], 0x3A);
  // Only the block changed: the program is otherwise the one that was built.
  ASSERT_EQ(saved.size(), original_.size());
  EXPECT_EQ(saved.substr(0, offset), original_.substr(0, offset));
  EXPECT_EQ(saved.substr(offset + sizeof block), original_.substr(offset + sizeof block));
  EXPECT_EQ(ModeOf(program_), 0755u);  // no password: the mode stays

  // The next start takes the saved block; the hot archive does not come back.
  Settings = block;
  HeapInit();
  StartHeadlessScreen();
  std::uint16_t count = StartProgram({});
  MainLoopStart(0, count);
  EXPECT_EQ(Settings.ArchiveSystem, 2);  // not detected again
  EXPECT_EQ(Settings.FileLimitInUse, 400);
  EXPECT_EQ(Settings.DirLimitInUse, 120);
  EXPECT_EQ(Settings.LeftMaskList[2].Mask.View(), "*.DOC");
  EXPECT_EQ(Settings.RightPathSpec.View(), "D:\\WORK\\*.*");
  EXPECT_EQ(Settings.ColourAttrs[22], 0x2E);
  EXPECT_EQ(Settings.SortType, 3);
  EXPECT_TRUE(Settings.HotArchive.Empty());
  EXPECT_EQ(Settings.HotArchiveSet, 0);
}

TEST_F(SaveDefaultsTest, SavingTwiceWritesTheSameBytes) {
  Start();
  ChangeSettings();
  int error = 0;
  ASSERT_TRUE(SaveDefaultsTo("C:\\PROG\\KSTR.EXE", error));
  const std::string first = Bytes(program_);
  ASSERT_TRUE(SaveDefaultsTo("C:\\PROG\\KSTR.EXE", error));
  EXPECT_EQ(Bytes(program_), first);
  EXPECT_NE(first, original_);
  // No temporary copy is left behind.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(c_ / "prog")) entries += entry.path().filename() != "KSTR.EXE";
  EXPECT_EQ(entries, 0);
}

TEST_F(SaveDefaultsTest, ThePasswordIsStoredScrambledAndTheFileKeptFromOthers) {
  Start();
  const std::string plain = "Open-Sesame-42";
  Settings.Password = ScrambleText(plain);
  int error = 0;
  ASSERT_TRUE(SaveDefaultsTo("C:\\PROG\\KSTR.EXE", error));
  const std::string saved = Bytes(program_);
  SettingsBlock block{};
  std::size_t offset = 0;
  ASSERT_TRUE(ReadBlock(saved, block, offset));
  EXPECT_EQ(block.Password.View(), ScrambleText(plain));
  EXPECT_EQ(saved.find(plain), std::string::npos);
  EXPECT_EQ(ModeOf(program_) & 044u, 0u);
  EXPECT_EQ(ModeOf(program_) & 0700u, 0700u);  // still the owner's program
}

TEST_F(SaveDefaultsTest, TheBoxNamesTheProgram) {
  Start();
  ProgramPath = "C:\\PROG\\KSTR.EXE";
  Then([] { QueueKey(EnterKey); });  // the key, once the box waits
  SaveDefaults();
  ASSERT_FALSE(Shots.empty());
  EXPECT_EQ(ShotRowWith(Shots.back(), "Defaults saved to C:\\PROG\\KSTR.EXE"), 12 + 2);
  EXPECT_EQ(ShotRowWith(Shots.back(), "Any key continues...."), 12 + 4);
  EXPECT_NE(ShotRowWith(Shots.back(), " Save Defaults "), 0);
  EXPECT_EQ(ErrorBoxes, 0);
  EXPECT_NE(Bytes(program_), original_);
}

// A program deep in its folders: the message is cut in the middle to fit its box, the name
// at its end kept, and closing the box gives back every cell under it.
TEST_F(SaveDefaultsTest, ALongProgramPathIsCutToItsBoxAndTheBoxLeavesNothingBehind) {
  const fs::path deep = c_ / "prog" / "aaaaaaaa" / "bbbbbbbb" / "cccccccc" / "local~1" / "share" / "kestre~1";
  fs::create_directories(deep);
  fs::copy_file(program_, deep / "KSTR.EXE");
  Start();
  ProgramPath = "C:\\PROG\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\LOCAL~1\\SHARE\\KESTRE~1\\KSTR.EXE";
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(ScreenRowText(row));
  Then([] { QueueKey(EnterKey); });
  SaveDefaults();
  ASSERT_FALSE(Shots.empty());
  const std::string& row = Shots.back()[12 + 2 - 1];
  EXPECT_NE(row.find("Defaults saved to C:\\...\\LOCAL~1\\SHARE\\KESTRE~1\\KSTR.EXE  \xB3"), std::string::npos) << row;
  EXPECT_EQ(static_cast<std::uint8_t>(row[70 - 1]), 0xB3) << row;  // the frame, not text over it
  EXPECT_EQ(row.substr(70), before[12 + 2 - 1].substr(70)) << "nothing right of the box changes";
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(ScreenRowText(r), before[r - 1]) << "row " << r;
  EXPECT_EQ(ErrorBoxes, 0);
  EXPECT_NE(Bytes(deep / "KSTR.EXE"), original_);
}

TEST_F(SaveDefaultsTest, AProgramThatCannotBeRewrittenGetsTheErrorBoxAndStaysAsItWas) {
  Start();
  ChangeSettings();
  struct Case {
    const char* Name;
    const char* Path;
    std::string Content;  // written over the copy first; empty keeps the file as it is
    bool ReadOnlyFolder;
    const char* Box;  // what the error box says
  };
  const std::string marker = SettingsMarkerBytes();
  const std::string room(sizeof(SettingsBlock) + 16, '\0');
  const Case cases[] = {
      {"missing file", "C:\\PROG\\GONE.EXE", "", false, "Program file not found."},
      // Before the cases that spoil the copy: the built program in a folder that takes no file.
      {"read-only folder", "C:\\PROG\\KSTR.EXE", "", true, "Cannot write the program file."},
      {"no marker", "C:\\PROG\\KSTR.EXE", "MZ" + room, false, "No settings block in the program."},
      {"marker twice", "C:\\PROG\\KSTR.EXE", "MZ" + marker + room + marker + room, false,
       "No settings block in the program."},
      {"block cut short", "C:\\PROG\\KSTR.EXE", "MZ" + marker + "short", false, "No settings block in the program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Content.empty()) std::ofstream(program_, std::ios::binary | std::ios::trunc) << c.Content;
    if (c.ReadOnlyFolder && !SetImmutable(c_ / "prog", true)) {
      ADD_FAILURE() << "the folder could not be made read-only here";
      continue;
    }
    const std::string before = Bytes(program_);
    ErrorBoxes = 0;
    ProgramPath = c.Path;
    QueueKey(EnterKey);
    SaveDefaults();
    EXPECT_EQ(ErrorBoxes, 1);
    EXPECT_EQ(LastErrorText, c.Box);
    EXPECT_EQ(Bytes(program_), before);
    int error = 0;
    EXPECT_FALSE(SaveDefaultsTo(c.Path, error));
    EXPECT_NE(error, 0);
    SetImmutable(c_ / "prog", false);
  }
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(c_ / "prog")) entries += entry.path().filename() != "KSTR.EXE";
  EXPECT_EQ(entries, 0);
}

TEST_F(SaveDefaultsTest, AMonochromeStartSavesTheColourTableItStartedWith) {
  Start({"M"});
  ASSERT_EQ(ColourScreen, 0);
  ASSERT_EQ(std::memcmp(Settings.ColourAttrs, Settings.MonoAttrs, AttrCount), 0) << "this run draws in mono";
  int error = 0;
  ASSERT_TRUE(SaveDefaultsTo("C:\\PROG\\KSTR.EXE", error)) << error;
  SettingsBlock block{};
  std::size_t offset = 0;
  ASSERT_TRUE(ReadBlock(Bytes(program_), block, offset));
  EXPECT_EQ(std::memcmp(block.ColourAttrs, DefaultSettings().ColourAttrs, AttrCount), 0);
  EXPECT_EQ(std::memcmp(block.MonoAttrs, DefaultSettings().MonoAttrs, AttrCount), 0);
  // The screen of this run is unchanged by the save.
  EXPECT_EQ(std::memcmp(Settings.ColourAttrs, Settings.MonoAttrs, AttrCount), 0);

  // The next colour start is in colour.
  Settings = block;
  HeapInit();
  StartHeadlessScreen();
  StartProgram({});
  EXPECT_EQ(ColourScreen, 1);
  EXPECT_EQ(Settings.ColourAttrs[22], DefaultSettings().ColourAttrs[22]);
  EXPECT_NE(Settings.ColourAttrs[22], Settings.MonoAttrs[22]);
}

TEST_F(SaveDefaultsTest, AReadOnlyProgramIsRefusedWithTheErrorBoxAndLeftUntouched) {
  Start();
  ChangeSettings();
  for (mode_t mode : {0555, 0444}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(program_.c_str(), mode), 0);
    ErrorBoxes = 0;
    ProgramPath = "C:\\PROG\\KSTR.EXE";
    QueueKey(EnterKey);
    SaveDefaults();
    EXPECT_EQ(ErrorBoxes, 1);
    EXPECT_EQ(LastErrorText, "Program file is read-only.");
    EXPECT_EQ(Bytes(program_), original_);
    EXPECT_EQ(ModeOf(program_), mode);
    int error = 0;
    EXPECT_FALSE(SaveDefaultsTo("C:\\PROG\\KSTR.EXE", error));
    EXPECT_EQ(error, 5);
    EXPECT_EQ(StrayFiles(), 0);
  }
}

TEST_F(SaveDefaultsTest, TheProgramSavesItselfWhateverTheExecNameHolds) {
  // The file the process was started from, as main finds it.
  ProgramFile = program_.string();
  ASSERT_EQ(chmod(program_.c_str(), 0710), 0);
  Start();
  EXPECT_EQ(ProgramPath.View(), "C:\\PROG\\KSTR.EXE");
  // "eXec file name" names a program that does not exist.
  Settings.ProgramName = "FOO";
  Then([] { QueueKey(EnterKey); });
  SaveDefaults();
  EXPECT_EQ(ErrorBoxes, 0) << LastErrorText;
  ASSERT_FALSE(Shots.empty());
  EXPECT_NE(ShotRowWith(Shots.back(), "Defaults saved to C:\\PROG\\KSTR.EXE"), 0);
  EXPECT_FALSE(fs::exists(c_ / "prog" / "FOO.EXE"));
  EXPECT_EQ(ModeOf(program_), 0710u);
  SettingsBlock block{};
  std::size_t offset = 0;
  ASSERT_TRUE(ReadBlock(Bytes(program_), block, offset));
  EXPECT_EQ(block.ProgramName.View(), "FOO");

  // The next start finds itself again and saves into the same file.
  Settings = block;
  HeapInit();
  StartHeadlessScreen();
  StartProgram({});
  EXPECT_EQ(ProgramPath.View(), "C:\\PROG\\KSTR.EXE");
  Settings.SortType = 4;
  int error = 0;
  ASSERT_TRUE(SaveDefaultsToFile(ProgramFile, error)) << error;
  ASSERT_TRUE(ReadBlock(Bytes(program_), block, offset));
  EXPECT_EQ(block.SortType, 4);
}

TEST(RunningProgram, TheProcessFindsTheFileItWasStartedFrom) {
  char link[4096];
  ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  ASSERT_GT(n, 0);
  link[n] = '\0';
  EXPECT_EQ(RunningProgramFile("whatever-name"), std::string(link));
  EXPECT_EQ(RunningProgramFile(nullptr), std::string(link));
}

}  // namespace
