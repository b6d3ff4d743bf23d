// The command lines each conversion key composes, against the recording command processor
// (it extracts nothing, so every run ends at the cleanup of its first archive), and the runs
// that end before any archiver is called.
#include "conversion_fixture.h"
#include "archivers/zip_driver.h"

namespace conversion_test {
namespace {

class ConversionCommandsTest : public ConversionFixture {
 protected:
  void StartRecording(const char* leftStart = "C:\\LEFT", const char* rightStart = "C:\\RIGHT") {
    record_ = root_ / "record.txt";
    setenv("KSTR_RECORD", record_.c_str(), 1);
    Start(RECORDING_COMSPEC, false, leftStart, rightStart);
    Settings.KeepDateOnConvert = 0;
  }
  // The command lines the processor was given, one per call ("/C " and the command).
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::istringstream lines(ReadAll(record_));
    for (std::string line; std::getline(lines, line);) calls.push_back(line.substr(line.find('|') + 1));
    return calls;
  }
  fs::path record_;
};

struct CommandCase {
  const char* Label;
  int Key;
  const char* Source;
  const char* Password;  // null: "Use Password" off
  bool ZipComment;
  bool EmptyFactors;
  const char* TempDir;  // null: the program's own
  const char* Title;
  std::vector<std::string> Expected;
};

TEST_F(ConversionCommandsTest, EachKeyComposesItsCommandPair) {
  // clang-format off
  const CommandCase cases[] = {
      {"F10 ARC to ZIP", 10, "A.ARC", nullptr, false, false, nullptr, "Converting .ARC files to .ZIP files.",
       {"/C PKUNPAK -x C:\\LEFT\\A.ARC C:\\WORK\\$!$", "/C PKZIP -a -EA2 -EB2 C:\\RIGHT\\A.ZIP C:\\WORK\\$!$\\*.*"}},
      {"F10 password, comment, empty factors", 10, "A.ARC", "SECRET", true, true, nullptr,
       "Converting .ARC files to .ZIP files.",
       {"/C PKUNPAK -xgSECRET C:\\LEFT\\A.ARC C:\\WORK\\$!$", "/C PKZIP -a  -z   C:\\RIGHT\\A.ZIP C:\\WORK\\$!$\\*.*"}},
      {"F10 empty password", 10, "A.ARC", "", false, false, nullptr, "Converting .ARC files to .ZIP files.",
       {"/C PKUNPAK -x C:\\LEFT\\A.ARC C:\\WORK\\$!$", "/C PKZIP -a -EA2 -EB2 C:\\RIGHT\\A.ZIP C:\\WORK\\$!$\\*.*"}},
      {"F9 ZIP to ARC with a password", 9, "B.ZIP", "SECRET", true, false, nullptr,
       "Converting .ZIP files to .ARC files.",
       {"/C PKUNZIP -x C:\\LEFT\\B.ZIP C:\\WORK\\$!$", "/C PKPAK -a C:\\RIGHT\\B.ARC C:\\WORK\\$!$\\*.*"}},
      {"F8 PAK to ZIP", 8, "C.PAK", nullptr, false, false, nullptr, "Converting .PAK files to .ZIP files.",
       {"/C PAK e C:\\LEFT\\C.PAK C:\\WORK\\$!$", "/C PKZIP -a -EA2 -EB2 C:\\RIGHT\\C.ZIP C:\\WORK\\$!$\\*.*"}},
      {"F8 takes ARC, with a password", 8, "D.ARC", "SECRET", false, false, nullptr,
       "Converting .PAK files to .ZIP files.",
       {"/C PAK e /GSECRET C:\\LEFT\\D.ARC C:\\WORK\\$!$", "/C PKZIP -a -EA2 -EB2 C:\\RIGHT\\D.ZIP C:\\WORK\\$!$\\*.*"}},
      {"F7 ZIP to PAK", 7, "B.ZIP", "SECRET", true, false, nullptr, "Converting .ZIP files to .PAK files.",
       {"/C PKUNZIP -x C:\\LEFT\\B.ZIP C:\\WORK\\$!$", "/C PAK a C:\\RIGHT\\B.PAK C:\\WORK\\$!$\\*.*"}},
      {"F10 into the settings' directory", 10, "A.ARC", nullptr, false, false, "C:\\TMP",
       "Converting .ARC files to .ZIP files.",
       {"/C PKUNPAK -x C:\\LEFT\\A.ARC C:\\TMP\\$!$", "/C PKZIP -a -EA2 -EB2 C:\\RIGHT\\A.ZIP C:\\TMP\\$!$\\*.*"}},
  };
  // clang-format on
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.Label);
    fs::remove_all(root_ / "tmp");
    fs::create_directory(root_ / "tmp");
    fs::remove(record_);
    for (const char* name : {"A.ARC", "B.ZIP", "C.PAK", "D.ARC"}) AddFile("left", name);
    StartRecording();
    Settings.UsePassword = c.Password != nullptr;
    Settings.Password = ScrambleText(c.Password ? c.Password : "");
    Settings.ZipComment = c.ZipComment;
    if (c.EmptyFactors) Settings.ZipTextFactor = Settings.ZipBinFactor = "";
    Settings.TempDir = c.TempDir ? c.TempDir : "";
    Tag({c.Source});
    Convert(c.Key);
    EXPECT_EQ(Calls(), c.Expected);
    const std::string console = Console();
    EXPECT_EQ(console.find(c.Title), 0u) << console;
    EXPECT_NE(console.find(std::string("Temporary directory is ") +
                           (c.TempDir ? std::string(c.TempDir) + "\\$!$" : "C:\\WORK\\$!$")),
              std::string::npos);
    // Nothing was extracted: the cleanup finds no file and ends the run.
    EXPECT_NE(console.find("ERROR in deleting temporary files - aborting!\a"), std::string::npos) << console;
    EXPECT_EQ(console.find("SECRET"), std::string::npos) << "the password reached the screen";
    // Into ZIP with "Use Password" on, the user learns the new archive has none.
    const bool intoZip = std::string(c.Title).find("to .ZIP") != std::string::npos;
    EXPECT_EQ(console.find(UnencryptedZipNote) != std::string::npos, intoZip && c.Password != nullptr) << console;
    EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
    EXPECT_TRUE(fs::is_directory(root_ / "tmp")) << "the settings' directory is never removed";
    EXPECT_FALSE(fs::exists(root_ / "tmp" / "$!$"));
    EXPECT_EQ(TaggedFileCount, 0);
  }
}

TEST_F(ConversionCommandsTest, WithNothingTaggedTheCursorEntryIsConverted) {
  AddFile("left", "A.ARC");
  AddFile("left", "B.ARC");
  StartRecording();
  ASSERT_EQ(EntryFileName(LeftPanel.Files[CursorIndex - 1]), "A.ARC");
  Convert(10);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0], "/C PKUNPAK -x C:\\LEFT\\A.ARC C:\\WORK\\$!$");
}

struct TagCase {
  bool KeepTags;
  const char* Right;
  std::uint16_t TaggedAfter;
};

TEST_F(ConversionCommandsTest, TagsAreKeptOnlyOnRequestAndForAnotherDirectory) {
  const TagCase cases[] = {{false, "C:\\RIGHT", 0}, {true, "C:\\RIGHT", 2}, {true, "C:\\LEFT", 0}};
  for (const TagCase& c : cases) {
    SCOPED_TRACE(std::string(c.KeepTags ? "keep, " : "") + c.Right);
    AddFile("left", "A.ARC");
    AddFile("left", "B.ARC");
    StartRecording("C:\\LEFT", c.Right);
    Settings.KeepTags = c.KeepTags;
    Tag({"A.ARC", "B.ARC"});
    Convert(10);
    EXPECT_EQ(TaggedFileCount, c.TaggedAfter);
    EXPECT_FALSE(RightWindowActive);
  }
}

struct WrongKindCase {
  int Key;
  const char* First;
  const char* Extractor;
};

TEST_F(ConversionCommandsTest, AFirstTaggedArchiveOfTheWrongKindEndsTheRunUnconverted) {
  const WrongKindCase cases[] = {
      {10, "B.ZIP", "PKUNPAK"}, {9, "A.ARC", "PKUNZIP"}, {8, "B.ZIP", "PAK"}, {7, "C.PAK", "PKUNZIP"}};
  for (const WrongKindCase& c : cases) {
    SCOPED_TRACE(c.First);
    fs::remove(record_);
    // The entries after the first tagged one would fit; only the first is examined.
    for (const char* name : {"A.ARC", "B.ZIP", "C.PAK", "Y.ARC", "Y.PAK", "Y.ZIP"}) AddFile("left", name);
    StartRecording();
    Tag({c.First, "Y.ARC", "Y.PAK", "Y.ZIP"});
    Convert(c.Key, 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(Console().find(std::string("Files tagged are NOT compatible for conversion by ") + c.Extractor +
                             "\r\nAny key continues...\a\r\n"),
              std::string::npos)
        << Console();
    EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
    EXPECT_EQ(HeadlessQueuedKeys(), 0u) << "the message waits for a key";
  }
}

// A file of the user's holds the name: the run takes the next one and leaves the file alone.
// A folder that cannot be made stops the run before anything is extracted.
TEST_F(ConversionCommandsTest, ATemporaryDirectoryNameTakenByAFileIsPassedOver) {
  AddFile("left", "A.ARC");
  AddFile("work", "$!$", "keep me");
  StartRecording();
  Tag({"A.ARC"});
  Convert(10);
  ASSERT_FALSE(Calls().empty()) << Console();
  EXPECT_EQ(Calls()[0], "/C PKUNPAK -x C:\\LEFT\\A.ARC C:\\WORK\\$!$1");
  EXPECT_EQ(ReadAll(root_ / "work" / "$!$"), "keep me");
  EXPECT_FALSE(fs::exists(root_ / "work" / "$!$1"));
  fs::remove(record_);
  ClearHeadlessConsoleCapture();
  Settings.TempDir = "C:\\NOSUCH";
  Tag({"A.ARC"});
  Convert(10, 1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_NE(Console().find("ERROR in creating temporary directory named C:\\NOSUCH\\$!$\a\r\n"), std::string::npos)
      << Console();
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
  EXPECT_EQ(ReadAll(root_ / "left" / "A.ARC"), "x");
}

// Cut to 79 characters, the extraction would go to a directory of a shorter name, or the new
// archive get another name.
TEST_F(ConversionCommandsTest, ACommandLineTooLongForDosIsNotRun) {
  const std::string deep = "left/DEEPDIR1/DEEPDIR2/DEEPDIR3/DEEPDIR4";
  fs::create_directories(root_ / deep);
  fs::create_directories(root_ / "TEMPORARY" / "X");
  AddFile(deep, "ABCDEFGH.ARC");
  StartRecording("C:\\LEFT\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\DEEPDIR4");
  Tag({"ABCDEFGH.ARC"});
  Convert(10);
  ASSERT_EQ(Calls().size(), 2u) << "79 characters still run";
  EXPECT_EQ(Calls()[0], "/C PKUNPAK -x C:\\LEFT\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\DEEPDIR4\\ABCDEFGH.ARC C:\\WORK\\$!$");
  fs::remove(record_);
  ClearHeadlessConsoleCapture();
  Settings.TempDir = "C:\\TEMPORARY\\X";  // three characters longer
  Tag({"ABCDEFGH.ARC"});
  Convert(10);
  EXPECT_TRUE(Calls().empty());
  EXPECT_NE(Console().find("ERROR: command line longer than 79 characters - aborting!\a\r\n"
                           "The folder C:\\LEFT\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\DEEPDIR4 takes 43 of them."),
            std::string::npos)
      << Console();
  EXPECT_TRUE(fs::is_directory(root_ / "TEMPORARY" / "X"));
  EXPECT_TRUE(fs::exists(root_ / deep / "ABCDEFGH.ARC"));
}

// The extraction line at the limit: "PKUNPAK -x", the archive and the run's folder in the
// temporary directory make 78, 79 and 80 characters as the directory's name grows by one; 79
// still run, 80 do not.
TEST_F(ConversionCommandsTest, TheLimitOfACommandLineIs79Characters) {
  const std::string deep = "left/DEEPDIR1/DEEPDIR2/DEEPDIR3/DEEPDIR4";
  fs::create_directories(root_ / deep);
  AddFile(deep, "ABCDEFGH.ARC");
  const struct {
    const char* TempDir;
    std::size_t Length;
    bool Runs;
  } limits[] = {{"C:\\XYZ", 78, true}, {"C:\\XYZW", 79, true}, {"C:\\XYZWV", 80, false}};
  StartRecording("C:\\LEFT\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\DEEPDIR4");
  for (const auto& l : limits) {
    SCOPED_TRACE(l.TempDir);
    fs::create_directories(root_ / std::string(l.TempDir).substr(3));  // after "C:\\"
    fs::remove(record_);
    ClearHeadlessConsoleCapture();
    Settings.TempDir = l.TempDir;
    Tag({"ABCDEFGH.ARC"});
    Convert(10);
    const std::string line =
        std::string("PKUNPAK -x C:\\LEFT\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\DEEPDIR4\\ABCDEFGH.ARC ") + l.TempDir + "\\$!$";
    ASSERT_EQ(line.size(), l.Length);
    if (l.Runs) {
      ASSERT_FALSE(Calls().empty()) << Console();
      EXPECT_EQ(Calls()[0], "/C " + line);
    } else {
      EXPECT_TRUE(Calls().empty());
      EXPECT_NE(Console().find("ERROR: command line longer than 79 characters - aborting!"), std::string::npos)
          << Console();
    }
  }
}

}  // namespace
}  // namespace conversion_test
