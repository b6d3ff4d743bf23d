// The batch runners called directly, over the windows of a started program: how they split
// names into calls, what they write on the DOS screen, the response file and its failure.
#include "../common/param_name.h"
#include "driver_fixture.h"

#include <functional>
#include <vector>

#include "../archive/archive_fixture.h"
#include "archive/arc_directory.h"
#include "archive/archive_directory.h"
#include "archivers/batch_runners.h"
#include "platform/dos_errors.h"

namespace driver_test {
namespace {

// Splits the text at '\n' and drops the newline itself. The text must end in a newline: start
// moves on to end + 1, which is past the last character only when a newline was found there. Empty
// text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The recorded calls without the "/C " of the parameter text.
std::vector<std::string> Commands(const std::string& record) {
  // Each recorded line must hold at least the three characters of "/C ", as substr throws when it
  // starts beyond the end. Blanks at the end of a call are kept, so the sizes measured by the
  // tests include them.
  std::vector<std::string> commands;
  for (std::string& line : Lines(record)) commands.push_back(line.substr(3));
  return commands;
}

// Splits at blanks and takes a run of them as one separator, so a blank at the end of a call or
// two before a switch give no empty word. Quotes mean nothing here: a quoted name with a blank in
// it would come back as two words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // After the last word end is npos; find_first_not_of from npos finds nothing, and the loop ends.
  while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
    std::size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

class RunnerTest : public DriverFixture {
 protected:
  // Numbers run from 1 to count. The patterns used pad with zeros, so the order by name is also
  // the order of creation, and the returned list can be compared directly with the order of names
  // on the calls.
  std::vector<std::string> AddNumberedFiles(int count, const char* pattern) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
      // Room for an 8.3 name of 12 characters and its terminator; snprintf cuts a longer one
      // rather than write past the end.
      char name[16];
      std::snprintf(name, sizeof name, pattern, i);
      AddFile("left", name);
      names.push_back(name);
    }
    return names;
  }
  // Goes by LeftPanel.Count, so the tests call it after Start, when the panel stands for the files
  // they added.
  static void TagAllLeft() {
    for (std::uint16_t i = 0; i < LeftPanel.Count; ++i) TagFlags[i] = 1;
  }
};

// The command and its blank take 23 characters, each name with its blank 13. Six names make 23 +
// 78 = 101; a seventh would come to 101 + 12 = 113, past the threshold of 110. Thirty names
// therefore take five calls, and the test asks for at least four.
TEST_F(RunnerTest, FileBatchesStayBelow110AndRepeatTheCommand) {
  const std::vector<std::string> names = AddNumberedFiles(30, "FILE%04d.TXT");
  Start(KindArca);
  TagAllLeft();
  const std::string command = "ARCA C:\\RIGHT\\WORK.ARC";
  RunFileBatches(command, LeftPanel.Count, false);
  std::vector<std::string> calls = Commands(Record());
  ASSERT_GE(calls.size(), 4u);
  std::vector<std::string> seen;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(calls[k]);
    // ASSERT rather than EXPECT: the substr calls below cut the command off by its length, which
    // only makes sense once the call is known to begin with it.
    ASSERT_EQ(calls[k].rfind(command + " ", 0), 0u);
    EXPECT_LE(calls[k].size(), 110u);
    std::vector<std::string> words = Words(calls[k].substr(command.size()));
    // Full: the next call's first name would have reached 110.
    if (k + 1 < calls.size()) {
      EXPECT_GE(calls[k].size() + Words(calls[k + 1].substr(command.size()))[0].size(), 110u);
    }
    seen.insert(seen.end(), words.begin(), words.end());
  }
  // The names of all calls strung together must equal the files in order, which shows at once that
  // none was lost, repeated or moved where one call ends and the next begins.
  EXPECT_EQ(seen, names);
  EXPECT_TRUE(ArchiveRun.AddRan);
}

// The last argument asks for the move, and the switch has to be on every call, not just the last
// one, since each call handles only its own names.
TEST_F(RunnerTest, MovingFileBatchesEndInSlashD) {
  AddNumberedFiles(30, "FILE%04d.TXT");
  Start(KindPak);
  TagAllLeft();
  RunFileBatches("PAK M C:\\RIGHT\\WORK.PAK", LeftPanel.Count, true);
  std::vector<std::string> calls = Commands(Record());
  ASSERT_GE(calls.size(), 2u);
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    // Eight characters: ".TXT", the blank that follows every name, the blank in front of the
    // switch, and "/D". Hence the two blanks in a row.
    EXPECT_EQ(call.substr(call.size() - 8), ".TXT  /D");
  }
}

// The command is 19 long and every member adds 22: a blank, "C:\RIGHT\" and 12 characters of name.
// Four members make 107, a fifth would make 129, so the 15 tagged ones need four calls.
TEST_F(RunnerTest, MemberBatchesStayBelow120WithTheTargetBeforeEachArcMember) {
  using namespace archive_test;
  std::vector<ArcPart> parts;
  std::vector<std::string> expectedMembers;
  for (int i = 1; i <= 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "MEMBER%02d.DAT", i);
    parts.push_back({.Name = name, .Size = 1, .Stored = "x"});
    // Every fourth member stays untagged, which leaves 15 of 20. The gaps show that the runner
    // goes by the tags and not simply by the count it is given.
    if (i % 4 != 0) expectedMembers.push_back(std::string("C:\\RIGHT\\") + name);
  }
  Bytes bytes = ArcArchive(parts);
  AddFile("left", "A.ARC", std::string(bytes.begin(), bytes.end()));
  Start(KindArc);
  ASSERT_EQ(ReadArcDirectory("C:\\LEFT\\A.ARC"), 20);
  for (int i = 1; i <= 20; ++i) MemberTable.Tags[i - 1] = i % 4 != 0;
  // The tags are set directly in the table, so the count that goes with them is set by hand too.
  // The runner has to bring it down to 0 by the end.
  ArchiveRun.TaggedCount = 15;
  const std::string command = "ARC x C:\\LEFT\\A.ARC";
  RunMemberBatches(command, 20);
  std::vector<std::string> calls = Commands(Record());
  ASSERT_GE(calls.size(), 3u);
  std::vector<std::string> seen;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(calls[k]);
    ASSERT_EQ(calls[k].rfind(command + " ", 0), 0u);
    // Written as below 121, so a line of exactly 120 passes: the threshold is tested before the
    // blank in front of the next name is counted.
    EXPECT_LT(calls[k].size(), 120u + 1);
    std::vector<std::string> words = Words(calls[k].substr(command.size()));
    if (k + 1 < calls.size()) {
      EXPECT_GE(calls[k].size() + Words(calls[k + 1].substr(command.size()))[0].size(), 120u);
    }
    seen.insert(seen.end(), words.begin(), words.end());
  }
  EXPECT_EQ(seen, expectedMembers);
  EXPECT_EQ(ArchiveRun.TaggedCount, 0);
  EXPECT_TRUE(ArchiveRun.ExtractRan);
}

// Three files into two archives make six calls, and the summary counts those calls, not the two
// archives. C.ARC and NOTES.TXT are in the right window to show that only the .ZIP files are taken
// as targets.
TEST_F(RunnerTest, UpdateRunsEveryTaggedFileIntoEveryArchiveAndCountsTheCalls) {
  AddFile("left", "ONE.TXT");
  AddFile("left", "THREE.TXT");
  AddFile("left", "TWO.TXT");
  AddFile("right", "A.ZIP");
  AddFile("right", "B.ZIP");
  AddFile("right", "C.ARC");
  AddFile("right", "NOTES.TXT");
  Start();
  Settings.PauseAfterOps = 1;
  TagFirst(3);
  Command(ScanCtrlF1, "\r");  // the key that closes the summary
  // The file is the outer loop and the archive the inner one: ONE.TXT goes into A.ZIP and B.ZIP
  // before THREE.TXT is touched. The comparison is of whole lists, so this order is part of what
  // is tested.
  std::vector<std::string> expected;
  for (const char* file : {"ONE.TXT", "THREE.TXT", "TWO.TXT"})
    for (const char* archive : {"A.ZIP", "B.ZIP"})
      expected.push_back(std::string("PKZIP -u C:\\RIGHT\\") + archive + " C:\\LEFT\\" + file);
  EXPECT_EQ(Commands(Record()), expected);
  const std::string& console = HeadlessConsoleCapture();
  // The text stops before the hundredths, which differ from run to run; what is required is that
  // the batch took less than a second.
  EXPECT_NE(console.find("Updated 6 archive files.\r\nTime used was 00:00:"), std::string::npos) << console;
  EXPECT_NE(console.find("Press any key to return to Kestrelon...."), std::string::npos);
  // The one key given with the command was used up by the summary, so there was one wait and no
  // more.
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
  EXPECT_FALSE(RightWindowActive);
}

// Three runners work one after another on the same tags, set once: three archives unpacked, three
// files put into the single R.ZIP, and one call with a response file. The sum of seven also shows
// that a runner leaves the tags in place for the next.
TEST_F(RunnerTest, WithoutPausesNothingWaitsAndNoSummaryIsShown) {
  AddFile("left", "A.ZIP");
  AddFile("left", "B.ZIP");
  AddFile("left", "C.ZIP");
  AddFile("right", "R.ZIP");
  Start();
  TagAllLeft();
  Key(ScanEnter, 13);  // must still be waiting afterwards
  RunPerArchive("PKUNZIP -x ", LeftPanel.Count);
  RunUpdate(LeftPanel.Count, RightPanel.Count);
  RunWithResponseFile("PKZIP -a C:\\RIGHT\\R.ZIP", LeftPanel.Count, false, false);
  EXPECT_EQ(Commands(Record()).size(), 3u + 3u + 1u);
  // The key put in before the first runner is still there, so none of the three read the keyboard.
  EXPECT_EQ(HeadlessQueuedKeys(), 1u);
  const std::string& console = HeadlessConsoleCapture();
  EXPECT_EQ(console.find("processed."), std::string::npos);
  EXPECT_EQ(console.find("Time used"), std::string::npos);
  EXPECT_EQ(console.find("Press any key"), std::string::npos);
}

// Esc ends the batch but not its summary: B.ZIP and C.ZIP are not run, the count is of the one
// call that was made, and ExtractRan is still set because that call did run.
TEST_F(RunnerTest, EscAtThePerArchivePromptEndsTheBatch) {
  AddFile("left", "A.ZIP");
  AddFile("left", "B.ZIP");
  AddFile("left", "C.ZIP");
  Start();
  Settings.PauseAfterOps = 1;
  TagAllLeft();
  Type("\x1b\r");  // Esc at the prompt, a key for the summary
  RunPerArchive("PKUNZIP -x ", LeftPanel.Count);
  EXPECT_EQ(Commands(Record()), std::vector<std::string>{"PKUNZIP -x A.ZIP C:\\RIGHT"});
  const std::string& console = HeadlessConsoleCapture();
  EXPECT_NE(console.find("A.ZIP processed.  Any key processes next file, ESC quits"), std::string::npos) << console;
  EXPECT_NE(console.find("Updated 1 archive files."), std::string::npos) << console;
  EXPECT_TRUE(ArchiveRun.ExtractRan);
}

// The star is not part of the program's name: it is taken off the call and turned into the "/D" at
// its end. Each file gets an archive of its own in the right folder, named after it without the
// extension, so ONE.TXT goes to C:\RIGHT\ONE.
TEST_F(RunnerTest, SingleArchivesWithStarAppendSlashDToEveryCall) {
  AddFile("left", "ONE.TXT");
  AddFile("left", "TWO.TXT");
  Start(KindArca);
  TagAllLeft();
  RunSingleArchives("*ARCA", LeftPanel.Count);
  EXPECT_EQ(Commands(Record()), (std::vector<std::string>{"ARCA C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT /D",
                                                          "ARCA C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT /D"}));
}

// Each file follows the command with its full path, and no list is left in the folder. Of the two
// keys, one answers the prompt between the files and the other closes the summary.
TEST_F(RunnerTest, PerFileModeRunsTheCommandOncePerTaggedFile) {
  AddFile("left", "A.ARC");
  AddFile("left", "B.ARC");
  Start(KindPkpak);
  Settings.PauseAfterOps = 1;
  TagAllLeft();
  Type("\r\r");
  RunWithResponseFile("PKPAK -vc ", LeftPanel.Count, false, false, ResponseMode::PerFile);
  EXPECT_EQ(Commands(Record()), (std::vector<std::string>{"PKPAK -vc C:\\LEFT\\A.ARC", "PKPAK -vc C:\\LEFT\\B.ARC"}));
  EXPECT_NE(HeadlessConsoleCapture().find("Press any key for the next file...."), std::string::npos);
  EXPECT_FALSE(ResponseFileLeft());
}

TEST_F(RunnerTest, CommandProcessorThatCannotStartIsToldAndWaitedFor) {
  AddFile("left", "ONE.TXT");
  AddFile("left", "TWO.TXT");
  // Set before Start, and pointing at a file that does not exist, so the start of the command
  // processor fails with DOS error 2, file not found.
  setenv("COMSPEC", (root_ / "NOPE.COM").c_str(), 1);
  Start();
  TagAllLeft();
  // Two keys for a batch that may take only one: the count left over tells a single wait from none
  // and from one for each call.
  Key(ScanEnter, 13);
  Key(ScanEnter, 13);
  RunFileBatches("ARCA C:\\RIGHT\\WORK", LeftPanel.Count, false);
  // Without pauses the batch still waits once, after telling why nothing ran.
  EXPECT_EQ(HeadlessQueuedKeys(), 1u);
  const std::string& console = HeadlessConsoleCapture();
  EXPECT_NE(console.find("Cannot start the command processor (error 2)."), std::string::npos) << console;
  EXPECT_NE(console.find("Press any key to return to Kestrelon...."), std::string::npos);
  EXPECT_EQ(Record(), "");
  // The next batch, with a command processor, owes no wait.
  setenv("COMSPEC", COMMAND_RECORDER, 1);
  // The host is set up again once COMSPEC names the recorder. The second batch then runs on the
  // tags of the first, which a batch that ran nothing must have left alone, as both names are
  // expected on its line.
  ASSERT_TRUE(DosInitHostWith("C=" + root_.string() + ";D=" + dosFolder_.string(), "C:\\", 'C'));
  RunFileBatches("ARCA C:\\RIGHT\\WORK", LeftPanel.Count, false);
  // Still the one key left from before: the wait owed by the failed batch was paid there and is
  // not carried over.
  EXPECT_EQ(HeadlessQueuedKeys(), 1u);
  EXPECT_EQ(Record(), Calls({"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT "}));
}

// The odd names hold what a command line or a list would read as something else: a pipe, a
// redirection, a quote, a leading dash like a switch, a wildcard, a line break. Such a member is
// dropped and named on the screen, while the others of the same batch still go through.
TEST_F(RunnerTest, MemberNamesThatCouldChangeTheCommandAreLeftOut) {
  using namespace archive_test;
  Bytes arc = ArcArchive({{.Name = "A|DEL.TXT", .Size = 1, .Stored = "1"},
                          {.Name = "-R", .Size = 1, .Stored = "2"},
                          {.Name = "OK.TXT", .Size = 1, .Stored = "3"},
                          {.Name = "A\"B", .Size = 1, .Stored = "4"},
                          {.Name = "X>NUL", .Size = 1, .Stored = "5"}});
  // In the zip, "*.*" would stand for every member, and the CR and LF in the third name would make
  // two lines of one in the response file. "DOC/OK.TXT" is an ordinary name with a folder and has
  // to be passed on unchanged.
  Bytes zipBody = Joined({ZipLocal({.Name = "*.*", .Data = "a"}), ZipLocal({.Name = "DOC/OK.TXT", .Data = "b"}),
                          ZipLocal({.Name = "TWO\r\nLINES", .Data = "c"})});
  Bytes zip = Joined({zipBody, ZipEnd(static_cast<std::uint32_t>(zipBody.size()))});
  AddFile("left", "A.ARC", std::string(arc.begin(), arc.end()));
  AddFile("left", "A.ZIP", std::string(zip.begin(), zip.end()));
  Start(KindArca);
  Type("\r\r\r");  // one wait owed per batch that left something out
  ASSERT_EQ(ReadArcDirectory("C:\\LEFT\\A.ARC"), 5);
  for (int i = 0; i < 5; ++i) MemberTable.Tags[i] = 1;
  RunMemberBatches("ARCE C:\\LEFT\\A.ARC", 5);
  // Only bad names tagged: nothing runs, since no name would mean every member.
  for (int i = 0; i < 5; ++i) MemberTable.Tags[i] = i != 2;
  RunMemberBatches("ARCE C:\\LEFT\\A.ARC", 5);
  // The system is switched before the zip is read, since the rest of the test works as PKZIP.
  Settings.ArchiveSystem = KindPkzip;
  ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\A.ZIP"), 3);
  for (int i = 0; i < 3; ++i) MemberTable.Tags[i] = 1;
  // A deletion takes its archive from CheckedArchive and not from the command, which is why "PKZIP
  // -d " ends without one.
  CheckedArchive = "C:\\LEFT\\A.ZIP";
  RunWithResponseFile("PKZIP -d ", 3, true, true);
  // Two calls for three batches: the middle one, with nothing but odd names, adds no line.
  EXPECT_EQ(Record(),
            Calls({"ARCE C:\\LEFT\\A.ARC OK.TXT C:\\RIGHT", "PKZIP -d C:\\LEFT\\A.ZIP @C:\\LEFT\\KSTRRESP.$!$"}));
  // The list as the archiver saw it: one name, closed by CR LF, with its slash as it was in the
  // zip.
  EXPECT_EQ(Watched(), "--\nDOC/OK.TXT\r\n");
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
  // On the screen the CR and the LF are each shown as a question mark, so the message stays on one
  // line.
  EXPECT_NE(HeadlessConsoleCapture().find("Member left out, its name cannot be passed on: TWO??LINES"),
            std::string::npos);
}

// The handler below has no object of its own to write to, so the message it gets is kept here. A
// test clears it first, or it could read the text of an earlier one.
std::string LastErrorBox;
void RecordErrorBox(std::string_view message) { LastErrorBox = std::string(message); }

TEST_F(RunnerTest, ResponseFileThatCannotBeMadeRunsNothing) {
  AddFile("left", "ONE.TXT");
  Start();
  TagAllLeft();
  // A directory of that name makes creating the file fail, whatever rights the test runs with.
  fs::create_directory(root_ / "left" / ResponseFileName);  // a folder where the file must go
  LastErrorBox.clear();
  SetErrorBox(RecordErrorBox);
  RunWithResponseFile("PKZIP -a C:\\RIGHT\\WORK", LeftPanel.Count, false, false);
  // Taken out again before the checks, so that a failed one cannot leave the handler in place for
  // later tests.
  SetErrorBox(nullptr);
  EXPECT_EQ(LastErrorBox, "Cannot create temporary response file.");
  EXPECT_EQ(Record(), "");
  // A batch that did not start must not count as an add, as the files it names are in no archive.
  // ONE.TXT still being there is checked for the same reason.
  EXPECT_FALSE(ArchiveRun.AddRan);
  EXPECT_TRUE(fs::exists(root_ / "left" / "ONE.TXT"));
}

// The path is fixed while the left window shows C:\LEFT. The window then moves to C:\RIGHT, yet
// the list is still made and named in the first folder.
TEST_F(RunnerTest, ResponseFilePathIsFixedAtTheFirstDirectory) {
  AddFile("left", "ONE.TXT");
  Start();
  FixResponseFilePath();
  Settings.LeftPathSpec = "C:\\RIGHT\\*.*";
  TagAllLeft();
  RunWithResponseFile("PKZIP -a C:\\RIGHT\\WORK", 1, false, false);
  EXPECT_EQ(Commands(Record()), std::vector<std::string>{"PKZIP -a C:\\RIGHT\\WORK @C:\\LEFT\\KSTRRESP.$!$"});
}

struct ElapsedCase {
  std::uint32_t Start, End;
  const char* Text;
  // Has a default so that the rows without a wait can leave it out.
  std::uint32_t Wait = 0;  // spent waiting for keys
};

// The text is minutes, seconds and hundredths. 187250 ms is 3 minutes and 7.25 seconds, so
// "03:07:25". Hundredths are cut, not rounded: 59999 ms gives 59:99. There is no field for hours,
// so the minutes simply grow to a third digit at 100.
TEST(FormatElapsed, MinutesSecondsHundredthsWithLeadingZeros) {
  // The milliseconds of a day, 86400000. An end smaller than the start means that midnight lay
  // between: from day - 1000 to 500 is 1000 + 500 ms, shown as 00:01:50.
  constexpr std::uint32_t day = 24u * 3600u * 1000u;
  // clang-format off
  const ElapsedCase cases[] = {
      {1000, 1000 + 3 * 60000 + 7250, "03:07:25"},
      {5, 5, "00:00:00"},
      {0, 59999, "00:59:99"},
      {0, 100u * 60000u, "100:00:00"},
      {day - 1000, 500, "00:01:50"},  // over midnight
      {1000, 11000, "00:06:00", 4000},
  };
  // clang-format on
  for (const ElapsedCase& c : cases) {
    // FormatElapsed takes no arguments and reads these three globals, so every row sets all of
    // them; a wait left from the row before would shorten the next time. In the last row 10000 ms
    // less a wait of 4000 leave six seconds.
    BatchStartMs = c.Start;
    BatchEndMs = c.End;
    BatchWaitMs = c.Wait;
    EXPECT_EQ(FormatElapsed(), c.Text);
  }
}

}  // namespace
}  // namespace driver_test

namespace driver_test {

// The menu item chooses the runner's mode, never the command's text: a folder holding "-i" or
// a password holding "-vc" leaves the names in the response file.
TEST_F(RunnerTest, TheItemNotTheCommandTextChoosesDirectOrPerFileMode) {
  AddFile("left", "ONE.TXT");
  AddFile("left", "TWO.TXT");
  Start();
  // The end both calls must have: the names in the list, whatever the archive's folder or the
  // password looks like.
  const std::string tail = " @C:\\LEFT\\" + std::string(ResponseFileName);
  Settings.HotArchive = "C:\\MY-IDEAS\\WORK.ZIP";
  Settings.HotArchiveSet = 1;
  TagAllLeft();
  Command(ScanF1, "a");
  EXPECT_EQ(Record(), Calls({"PKZIP -a -EA2 -EB2 C:\\MY-IDEAS\\WORK.ZIP" + tail}));
  // The record grows with each call, so it is removed to let the second check see only its own.
  fs::remove(record_);
  Settings.ArchiveSystem = KindPkpak;
  Settings.UsePassword = 1;
  // Settings hold the password in scrambled form, while the call carries it plain, right after the
  // switch: "-a", "g" and "a-vcb" run together as "-aga-vcb". That puts a "-vc" in the middle of
  // the command, the text that must not change the mode.
  Settings.Password = ScrambleText("a-vcb");
  Settings.HotArchive = "C:\\RIGHT\\WORK.ARC";
  Settings.HotArchiveSet = 1;
  TagAllLeft();
  Command(ScanF1, "a");
  EXPECT_EQ(Record(), Calls({"PKPAK -aga-vcb C:\\RIGHT\\WORK.ARC" + tail}));
}

}  // namespace driver_test

namespace driver_test {
namespace {

// The first call's names when the first tagged name is of another length than the rest, so
// that one line reaches the threshold exactly: a name that would make it 110 (files) or 120
// (members) long starts the next call.
struct BoundaryCase {
  const char* FirstName;
  std::size_t NamesInFirstCall;
};

// With AAAAA.TXT six names make 23 + 10 + 5 * 13 = 98, and 98 + 12 is exactly 110, so the seventh
// starts a new call. One letter less gives 97 + 12 = 109, and the seventh still goes on.
const BoundaryCase AFileThatWouldMakeTheLine110LongStartsTheNextBatchCases[] = {{"AAAAA.TXT", 6}, {"AAAA.TXT", 7}};

// GoogleTest looks this up in the namespace of the type when it prints a parameter; without it a
// struct is shown as raw bytes.
void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << (c.FirstName); }

// Adds nothing of its own: TEST_P needs a fixture that also has the parameter interface, and this
// joins it to RunnerTest.
class AFileThatWouldMakeTheLine110LongStartsTheNextBatchTest : public RunnerTest,
                                                               public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(AFileThatWouldMakeTheLine110LongStartsTheNextBatchTest, Case) {
  const auto& c = GetParam();
  // "ARCA C:\RIGHT\WORK.ARC " is 23 long and every further name adds 13.
  AddFile("left", c.FirstName);
  // Eleven files in all with the one above, which sorts before them because 'A' comes before 'F'
  // and so is the first name on the line.
  AddNumberedFiles(10, "FILE%04d.TXT");
  Start(KindArca);
  TagAllLeft();
  RunFileBatches("ARCA C:\\RIGHT\\WORK.ARC", LeftPanel.Count, false);
  std::vector<std::string> calls = Commands(Record());
  ASSERT_EQ(calls.size(), 2u);
  std::vector<std::string> first = Words(calls[0]);
  // Two words of each call are not names, "ARCA" and the archive's path. The same two are taken
  // off both calls below, and the names left must add up to 11.
  EXPECT_EQ(first.size() - 2, c.NamesInFirstCall);
  EXPECT_LE(calls[0].size(), 110u);
  EXPECT_EQ(first.size() - 2 + Words(calls[1]).size() - 2, 11u);
}

// With this prefix the cases are listed as RunnerTest/..., so a filter of RunnerTest* picks them
// up along with the plain tests.
INSTANTIATE_TEST_SUITE_P(RunnerTest, AFileThatWouldMakeTheLine110LongStartsTheNextBatchTest,
                         ::testing::ValuesIn(AFileThatWouldMakeTheLine110LongStartsTheNextBatchCases),
                         kstr_test::CaseName());

// With AB.C four members make 19 + 14 + 3 * 22 = 99, and 99 + 21 for the next path is exactly 120,
// so it is put off. With A.C it is 98 + 21 = 119 and the fifth goes on, after which the line with
// its blank is 120 long.
const BoundaryCase AMemberThatWouldMakeTheLine120LongStartsTheNextBatchCases[] = {{"AB.C", 4}, {"A.C", 5}};

class AMemberThatWouldMakeTheLine120LongStartsTheNextBatchTest : public RunnerTest,
                                                                 public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(AMemberThatWouldMakeTheLine120LongStartsTheNextBatchTest, Case) {
  const auto& c = GetParam();
  using namespace archive_test;
  // "ARC x C:\LEFT\A.ARC" is 19 long; each member goes on as " C:\RIGHT\" and its name.
  std::vector<ArcPart> parts{{.Name = c.FirstName, .Size = 1, .Stored = "x"}};
  // Six members keep the number to one digit, so each name has the 12 characters the sums rely on.
  for (int i = 1; i <= 6; ++i)
    parts.push_back({.Name = "MEMBER0" + std::to_string(i) + ".DAT", .Size = 1, .Stored = "x"});
  Bytes bytes = ArcArchive(parts);
  AddFile("left", "A.ARC", std::string(bytes.begin(), bytes.end()));
  Start(KindArc);
  ASSERT_EQ(ReadArcDirectory("C:\\LEFT\\A.ARC"), 7);
  for (int i = 0; i < 7; ++i) MemberTable.Tags[i] = 1;
  RunMemberBatches("ARC x C:\\LEFT\\A.ARC", 7);
  std::vector<std::string> calls = Commands(Record());
  ASSERT_EQ(calls.size(), 2u);
  // "ARC", "x" and the archive's path are the three words that are not members. A target and its
  // member are one word, as no blank lies between them.
  EXPECT_EQ(Words(calls[0]).size() - 3, c.NamesInFirstCall);
  EXPECT_LE(calls[0].size(), 120u);
  EXPECT_EQ(Words(calls[0]).size() - 3 + Words(calls[1]).size() - 3, 7u);
}

INSTANTIATE_TEST_SUITE_P(RunnerTest, AMemberThatWouldMakeTheLine120LongStartsTheNextBatchTest,
                         ::testing::ValuesIn(AMemberThatWouldMakeTheLine120LongStartsTheNextBatchCases),
                         kstr_test::CaseName());

// ARCE takes the target and the switch after the names: every call keeps them, whole, and
// every member is named once.
TEST_F(RunnerTest, EveryArceMemberBatchKeepsItsTargetAndSwitch) {
  using namespace archive_test;
  // After the 9-character first name, full lines reach 119 before the target and switch.
  std::vector<ArcPart> parts{{.Name = "AAAAA.TXT", .Size = 1, .Stored = "x"}};
  // The names in table order, kept beside the parts to be compared with what the calls name.
  std::vector<std::string> names{"AAAAA.TXT"};
  for (int i = 1; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "MEMBER%02d.TXT", i);
    parts.push_back({.Name = name, .Size = 1, .Stored = "x"});
    names.push_back(name);
  }
  Bytes bytes = ArcArchive(parts);
  AddFile("left", "A.ARC", std::string(bytes.begin(), bytes.end()));
  for (const char* arceSwitch : {"", " /R", " /T"}) {
    SCOPED_TRACE(arceSwitch);
    // The archive file stays for all three rounds, but the record must start empty, or the calls
    // of the last switch would be counted in this one.
    fs::remove(record_);
    Start(KindArca);
    ASSERT_EQ(ReadArcDirectory("C:\\LEFT\\A.ARC"), 30);
    for (int i = 0; i < 30; ++i) MemberTable.Tags[i] = 1;
    // Set after Start in every round, so each batch runs with the switch named in its trace.
    ArceSwitch = arceSwitch;
    Settings.RightPathSpec = "C:\\RIGHT\\OUT\\*.*";
    const std::string command = "ARCE C:\\LEFT\\A.ARC";
    // What has to close every call: the target folder, 13 characters with its blank, and the
    // switch of up to three more. A line filled to 119 would reach 132 with the target alone,
    // beyond the 124 allowed, so room for the suffix has to be kept while names are added.
    const std::string suffix = std::string(" C:\\RIGHT\\OUT") + arceSwitch;
    RunMemberBatches(command, 30);
    std::vector<std::string> calls = Commands(Record());
    ASSERT_GE(calls.size(), 3u);
    std::vector<std::string> seen;
    for (const std::string& call : calls) {
      SCOPED_TRACE(call);
      EXPECT_LE(call.size(), 124u);
      ASSERT_EQ(call.rfind(command + " ", 0), 0u);
      // Makes sure command and suffix do not overlap. The lengths are unsigned, and the
      // subtractions below would wrap round to huge values on a shorter call.
      ASSERT_GE(call.size(), command.size() + suffix.size());
      ASSERT_EQ(call.substr(call.size() - suffix.size()), suffix);
      // Takes the part between command and suffix, which is names only; the target folder would
      // otherwise be counted as a member.
      std::vector<std::string> words = Words(call.substr(command.size(), call.size() - command.size() - suffix.size()));
      seen.insert(seen.end(), words.begin(), words.end());
    }
    EXPECT_EQ(seen, names);
  }
}

// A name with a blank goes on the line in quotes, as one name; beside it "MY" and "FILE.TXT"
// are not named.
TEST_F(RunnerTest, AMemberNameWithABlankGoesOnTheLineAsOneQuotedName) {
  using namespace archive_test;
  // All three names are in the archive on purpose: had "MY FILE.TXT" gone out without quotes, it
  // would have named the other two, and both exist.
  Bytes bytes = ArcArchive({{.Name = "FILE.TXT", .Size = 1, .Stored = "f"},
                            {.Name = "MY", .Size = 1, .Stored = "m"},
                            {.Name = "MY FILE.TXT", .Size = 1, .Stored = "b"}});
  AddFile("left", "A.ARC", std::string(bytes.begin(), bytes.end()));
  Start(KindArca);
  ASSERT_EQ(ReadArcDirectory("C:\\LEFT\\A.ARC"), 3);
  // Only the third member is tagged, so neither of the others has any business on the line.
  MemberTable.Tags[2] = 1;
  ArceSwitch = "";
  RunMemberBatches("ARCE C:\\LEFT\\A.ARC", 3);
  Settings.ArchiveSystem = KindArc;
  // Tagged anew, so the second batch does not depend on what the first did to the tag. ARC takes
  // the target in front of the member, and there the quotes go round the whole path, not just the
  // name.
  MemberTable.Tags[2] = 1;
  RunMemberBatches("ARC e C:\\LEFT\\A.ARC", 3);
  EXPECT_EQ(Record(), Calls({"ARCE C:\\LEFT\\A.ARC \"MY FILE.TXT\" C:\\RIGHT",
                             "ARC e C:\\LEFT\\A.ARC \"C:\\RIGHT\\MY FILE.TXT\""}));
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
}

// A command that cannot reach the archiver whole is not run, and the user is told why and
// gets a key to read it, pauses or not.
struct TooLongCase {
  const char* What;
  std::uint8_t System;
  std::string RightDir;
  // A function and not a prepared value: the table is built before any test starts, while
  // LeftPanel.Count is right only after Start has run.
  std::function<void()> Run;
  const char* Told;
};
// Defined above the table, which copies it as both are initialized from top to bottom. The length
// matters: "PKUNZIP -x A.ZIP " and this folder make 17 + 53 = 70, over 64. "ARCE A.ZIP " and the
// folder make exactly 64, which still fits, and it is the " /T" that takes the line over.
const std::string deep = "C:\\RIGHT\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";  // 53
// clang-format off
const TooLongCase ALineThatCannotFitIsNotRunAndToldCases[] = {
    {"per archive", KindPkzip, deep, [] { RunPerArchive("PKUNZIP -x ", LeftPanel.Count); }, "64"},
    {"per archive, ARCE switch", KindArca, deep,
     [] { ArceSwitch = " /T"; RunPerArchive("ARCE ", LeftPanel.Count); }, "64"},
    {"single archive", KindPkzip, deep, [] { RunSingleArchives("PKZIP -a -EA2 -EB2", LeftPanel.Count); }, "79"},
    {"update", KindPkzip, deep + "\\FFFFFFFF\\GGGGGGGG\\HHHHHH", [] { RunUpdate(LeftPanel.Count, 1); }, "79"},
    {"response file", KindPkzip, deep,
     [] { RunWithResponseFile("PKZIP -a -EA2 -EB2 C:\\RIGHT\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\"
                              "FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\WORK",
                              LeftPanel.Count, false, false); }, "124"},
    {"file batch", KindArca, "C:\\RIGHT",
     [] { RunFileBatches("ARCA " + std::string(115, 'X'), LeftPanel.Count, false); }, "124"},
};
// clang-format on

void PrintTo(const TooLongCase& c, std::ostream* os) { *os << (c.What); }

class ALineThatCannotFitIsNotRunAndToldTest : public RunnerTest, public ::testing::WithParamInterface<TooLongCase> {};

// Three limits are met: 64 for a call per archive, 79 for single archives and updates, and 124 for
// the batch and the response file. In the batch case the command has 120 characters, so not even
// one call with the single name A.ZIP fits.
TEST_P(ALineThatCannotFitIsNotRunAndToldTest, Case) {
  const auto& c = GetParam();
  AddFile("left", "A.ZIP");
  AddFile("right", "R.ZIP");
  Start(c.System);
  // Changed after Start and only in the settings: the deep folder is not made on disk, as the line
  // is refused before anything would use it.
  Settings.RightPathSpec = c.RightDir + "\\*.*";
  TagAllLeft();
  // One key for the one wait. Pauses are not switched on here, so its being gone shows that the
  // refusal itself waits.
  Key(ScanEnter, 13);
  c.Run();
  EXPECT_EQ(Record(), "");
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
  const std::string& console = HeadlessConsoleCapture();
  EXPECT_NE(console.find(std::string("ERROR: command line longer than ") + c.Told + " characters - not run!"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("Press any key to return to Kestrelon...."), std::string::npos) << console;
  // A deep right window is what makes the line long: the message names it.
  if (c.RightDir != "C:\\RIGHT") {
    // The length is given so that the user can see how much of the line the folder takes, 53 of 64
    // in the first case.
    EXPECT_NE(console.find("The folder " + c.RightDir + " takes " + std::to_string(c.RightDir.size()) + " of them."),
              std::string::npos)
        << console;
  } else {
    // With the short right folder the command itself is too long, and blaming the folder would
    // mislead.
    EXPECT_EQ(console.find("The folder "), std::string::npos) << console;
  }
}

INSTANTIATE_TEST_SUITE_P(RunnerTest, ALineThatCannotFitIsNotRunAndToldTest,
                         ::testing::ValuesIn(ALineThatCannotFitIsNotRunAndToldCases), kstr_test::CaseName());

struct FailedCallCase {
  bool Pause;
  const char* Failing;  // the recorder fails the calls holding this
  const char* Summary;  // "" for none
  // Read only in the rows without pauses; with them all three keys are used in any case.
  bool Waits;
};
// clang-format off
const FailedCallCase FailedCallsAreCountedInTheSummaryAndWaitedForWithoutPausesCases[] = {
    {true, "B.ZIP", "1 of 3 archiver calls failed.", true},
    {true, "PKUNZIP", "All 3 archiver calls failed: nothing was done.", true},
    {true, "NOTHING", "Updated 3 archive files.", true},
    {false, "C.ZIP", "1 of 3 archiver calls failed.", true},
    {false, "NOTHING", "", false},
};
// clang-format on

void PrintTo(const FailedCallCase& c, std::ostream* os) {
  *os << (std::string(c.Failing) + (c.Pause ? " pauses" : " no pauses"));
}

class FailedCallsAreCountedInTheSummaryAndWaitedForWithoutPausesTest
    : public RunnerTest,
      public ::testing::WithParamInterface<FailedCallCase> {};

TEST_P(FailedCallsAreCountedInTheSummaryAndWaitedForWithoutPausesTest, Case) {
  const auto& c = GetParam();
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) AddFile("left", name);
  // The recorder fails a call that holds this text, so "PKUNZIP" fails all three, "B.ZIP" just one
  // and "NOTHING" none.
  setenv("KSTR_FAIL", c.Failing, 1);
  Start();
  Settings.PauseAfterOps = c.Pause;
  TagAllLeft();
  for (int i = 0; i < 3; ++i) Key(ScanEnter, 13);  // two prompts and the summary with pauses
  RunPerArchive("PKUNZIP -t ", LeftPanel.Count);
  // Three calls in every row: a failed one does not stop the batch, the archives after it still
  // get their turn.
  EXPECT_EQ(Commands(Record()).size(), 3u);
  // Of three keys, pauses use two at the prompts and one at the summary. Without pauses a failure
  // costs one wait and leaves two; a batch with no failure leaves all three.
  EXPECT_EQ(HeadlessQueuedKeys(), c.Pause ? 0u : c.Waits ? 2u : 3u);
  const std::string& console = HeadlessConsoleCapture();
  if (*c.Summary) {
    EXPECT_NE(console.find(c.Summary), std::string::npos) << console;
  }
  // "Updated" must appear exactly in the row that expects it. The empty summary does not begin
  // with it either, so the same line also covers the batch that should say nothing.
  EXPECT_EQ(console.find("Updated") != std::string::npos, std::string(c.Summary).rfind("Updated", 0) == 0) << console;
}

INSTANTIATE_TEST_SUITE_P(RunnerTest, FailedCallsAreCountedInTheSummaryAndWaitedForWithoutPausesTest,
                         ::testing::ValuesIn(FailedCallsAreCountedInTheSummaryAndWaitedForWithoutPausesCases),
                         kstr_test::CaseName());

// One failing call of a response-file run, the command processor's exit code seen through.
TEST_F(RunnerTest, AFailedResponseFileCallIsTold) {
  AddFile("left", "ONE.TXT");
  // The program's name is on every call, so the only one fails. A lone call has a wording of its
  // own, without numbers.
  setenv("KSTR_FAIL", "PKZIP", 1);
  Start();
  Settings.PauseAfterOps = 1;
  TagAllLeft();
  Key(ScanEnter, 13);
  RunWithResponseFile("PKZIP -a C:\\RIGHT\\WORK", LeftPanel.Count, false, false);
  EXPECT_NE(HeadlessConsoleCapture().find("The archiver call failed: nothing was done."), std::string::npos)
      << HeadlessConsoleCapture();
}

// What the summary says of a failed call follows what the archiver's exit code tells: part of
// the work done (1), nothing done (2), or no more than that it failed.
TEST_F(RunnerTest, TheSummarySaysHowMuchOfAFailedCallWasDone) {
  struct Case {
    // Text and not a number, because it goes to the recorder through the environment.
    const char* Status;
    bool PerArchive;
    // Where the exit code tells no more than failure, the expected text includes the line end, so
    // a remark added after it would not pass.
    const char* Summary;
  };
  // clang-format off
  const Case cases[] = {
      {"1", false, "The archiver call failed in part: some of the work was done."},
      {"2", false, "The archiver call failed: nothing was done."},
      {"3", false, "The archiver call failed.\r\n"},
      {"1", true, "All 3 archiver calls failed, 3 of them in part."},
      {"2", true, "All 3 archiver calls failed: nothing was done."},
      {"4", true, "All 3 archiver calls failed.\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Status) + (c.PerArchive ? " per archive" : " response file"));
    // GoogleTest prepares the fixture once for the whole test, but each row needs empty folders,
    // an empty record and a fresh screen. Taking it down and setting it up by hand keeps the pairs
    // balanced: the final TearDown belongs to the last row.
    TearDown();
    SetUp();
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) AddFile("left", name);
    setenv("KSTR_FAIL", c.PerArchive ? "PKUNZIP" : "PKZIP", 1);
    setenv("KSTR_FAIL_STATUS", c.Status, 1);
    Start();
    Settings.PauseAfterOps = 1;
    TagAllLeft();
    // Enough for the longer case, two prompts and the summary. The run with a response file needs
    // just one, and the rest do no harm, as the queue is not checked here.
    for (int i = 0; i < 3; ++i) Key(ScanEnter, 13);
    if (c.PerArchive)
      RunPerArchive("PKUNZIP -x ", LeftPanel.Count);
    else
      RunWithResponseFile("PKZIP -a C:\\RIGHT\\WORK", LeftPanel.Count, false, false);
    const std::string& console = HeadlessConsoleCapture();
    EXPECT_NE(console.find(c.Summary), std::string::npos) << console;
    // When every call failed, the usual count of updated archives must not stand beside the
    // failure.
    EXPECT_EQ(console.find("Updated"), std::string::npos) << console;
  }
}

// A hang-up while the summary waits must not leave the list behind: it is gone by then.
TEST_F(RunnerTest, TheResponseFileIsGoneBeforeTheSummaryWaits) {
  AddFile("left", "ONE.TXT");
  Start();
  Settings.PauseAfterOps = 1;
  TagAllLeft();
  // Both are static because the hook is a lambda without captures and can reach nothing else. True
  // is the starting value, so the test fails if the hook does not run at all.
  static bool listThere;
  static fs::path list;
  listThere = true;
  list = root_ / "left" / ResponseFileName;
  // Called when a key is wanted and none is queued, which here is the summary's wait. It looks for
  // the list first and only then supplies the key that lets the run go on.
  SetExhaustedKeysHook([] {
    listThere = fs::exists(list);
    Key(ScanEnter, 13);
  });
  RunWithResponseFile("PKZIP -a C:\\RIGHT\\WORK", LeftPanel.Count, false, false);
  SetExhaustedKeysHook(nullptr);
  // Shows that the list was there during the call. Without this, its absence at the summary could
  // also mean that it had not been made.
  EXPECT_NE(Watched().find("ONE.TXT"), std::string::npos) << "the archiver had its list";
  EXPECT_NE(HeadlessConsoleCapture().find("Press any key to return"), std::string::npos);
  EXPECT_FALSE(listThere);
  EXPECT_FALSE(ResponseFileLeft());
}

// The runner has to look ahead for another tagged archive, not just another entry: C.ZIP still
// follows B.ZIP in the list, but a prompt to go on to it would promise a file that is not run.
TEST_F(RunnerTest, ThePerArchivePromptComesOnlyWhenAnotherArchiveFollows) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) AddFile("left", name);
  Start();
  Settings.PauseAfterOps = 1;
  TagFlags[0] = TagFlags[1] = 1;  // the last entry of the list is not tagged
  Key(ScanEnter, 13);             // the prompt after A.ZIP
  Key(ScanEnter, 13);             // the summary
  Key(ScanEnter, 13);             // must still be waiting afterwards
  // Start may clear the screen too, so only the difference from here on is counted.
  const int clears = HeadlessConsoleClears();
  RunPerArchive("PKUNZIP -x ", LeftPanel.Count);
  EXPECT_EQ(Commands(Record()), (std::vector<std::string>{"PKUNZIP -x A.ZIP C:\\RIGHT", "PKUNZIP -x B.ZIP C:\\RIGHT"}));
  const std::string& console = HeadlessConsoleCapture();
  EXPECT_NE(console.find("A.ZIP processed."), std::string::npos) << console;
  EXPECT_EQ(console.find("B.ZIP processed."), std::string::npos) << console;
  EXPECT_EQ(HeadlessQueuedKeys(), 1u);
  // The terminal was cleared when the batch took it and again before the second archive.
  EXPECT_EQ(HeadlessConsoleClears() - clears, 2);
}

// The user's time at the prompt between archives is not batch time.
TEST_F(RunnerTest, TheBatchTimeLeavesOutTheWaitsForKeys) {
  for (const char* name : {"A.ZIP", "B.ZIP"}) AddFile("left", name);
  Start();
  Settings.PauseAfterOps = 1;
  TagAllLeft();
  // Static for the hook's sake, as it captures nothing, and set on its own line because a static's
  // initializer runs only the first time.
  static bool slow;
  slow = true;
  SetExhaustedKeysHook([] {
    // Longer than a second on purpose: if the wait were counted, the seconds would read at least
    // 01 and the text looked for below would not be found. Only the first wait is slow, the one
    // for the summary comes after the time is taken.
    if (slow) usleep(1200 * 1000);  // the user takes over a second at the prompt
    slow = false;
    Key(ScanEnter, 13);
  });
  RunPerArchive("PKUNZIP -x ", LeftPanel.Count);
  SetExhaustedKeysHook(nullptr);
  const std::string& console = HeadlessConsoleCapture();
  EXPECT_NE(console.find("Time used was 00:00:"), std::string::npos) << console;
}

}  // namespace
}  // namespace driver_test

namespace driver_test {
namespace {

// A batch of tagged members is summed up member by member: how many were asked for, how many
// went to the archiver and how many were left out, then what the archiver's exit code says of
// its call. A member whose path would make its line too long is left out, not a failed call.
struct MemberSummaryCase {
  const char* What;
  bool Zip;        // PKUNZIP through the response file, else ARC on member lines
  int Plain, Odd;  // tagged members with plain names, and with names no archiver may get
  bool Pause;
  const char* FailStatus;  // of the archiver's calls; "" when they succeed
  std::string RightDir;
  std::vector<std::string> Told;  // the summary's lines, in this order; none for no summary
  // Whether one of the two queued keys is used. Leaving something out brings a wait even when
  // pauses are off.
  bool Waits;
};
// Used with the ARC runner, where the target stands in front of every member, so its length counts
// towards each path.
const std::string deepTarget = "C:\\RIGHT\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG";  // 71
// clang-format off
const MemberSummaryCase AMemberBatchIsSummedUpMemberByMemberCases[] = {
    {"nine of eleven left out", false, 2, 9, true, "", "C:\\RIGHT",
     {"2 of 11 tagged members passed on to the archiver, 9 left out."}, true},
    {"nine of eleven left out from a zip", true, 2, 9, true, "", "C:\\RIGHT",
     {"2 of 11 tagged members passed on to the archiver, 9 left out."}, true},
    {"all passed on", true, 3, 0, true, "", "C:\\RIGHT", {"3 tagged members passed on to the archiver."}, true},
    {"one left out and the call failed in part", true, 2, 1, true, "1", "C:\\RIGHT",
     {"2 of 3 tagged members passed on to the archiver, 1 left out.",
      "The archiver call failed in part: some of the work was done."}, true},
    {"all left out", false, 0, 2, true, "", "C:\\RIGHT",
     {"All 2 tagged members were left out: nothing was done."}, true},
    {"left out without pauses", true, 2, 9, false, "", "C:\\RIGHT",
     {"2 of 11 tagged members passed on to the archiver, 9 left out."}, true},
    {"nothing wrong without pauses", false, 3, 0, false, "", "C:\\RIGHT", {}, false},
    // "C:\RIGHT\...\GGGGGGGG\" with "P1.TXT" is 78 long, with "LONGNAME.TXT" 84.
    {"a path too long for its line", false, 2, 0, true, "", deepTarget,
     {"2 of 3 tagged members passed on to the archiver, 1 left out."}, true},
};
// clang-format on

void PrintTo(const MemberSummaryCase& c, std::ostream* os) { *os << c.What; }

class AMemberBatchIsSummedUpMemberByMemberTest : public RunnerTest,
                                                 public ::testing::WithParamInterface<MemberSummaryCase> {};

TEST_P(AMemberBatchIsSummedUpMemberByMemberTest, Case) {
  const auto& c = GetParam();
  using namespace archive_test;
  std::vector<std::string> names;
  for (int i = 1; i <= c.Plain; ++i) names.push_back("P" + std::to_string(i) + ".TXT");
  // The pipe makes these names unfit for a command line; the number keeps them apart.
  for (int i = 1; i <= c.Odd; ++i) names.push_back("ODD|" + std::to_string(i) + ".TXT");
  // Any deeper folder brings one more member, not counted in Plain or Odd. That is how the row
  // with two plain names comes to speak of three tagged ones.
  if (c.RightDir != "C:\\RIGHT") names.push_back("LONGNAME.TXT");
  Bytes bytes;
  if (c.Zip) {
    Bytes body;
    // The local entries are strung together one by one, since the end record needs the size of all
    // of them.
    for (const std::string& name : names) body = Joined({body, ZipLocal({.Name = name, .Data = "z"})});
    bytes = Joined({body, ZipEnd(static_cast<std::uint32_t>(body.size()))});
  } else {
    std::vector<ArcPart> parts;
    for (const std::string& name : names) parts.push_back({.Name = name, .Size = 1, .Stored = "a"});
    bytes = ArcArchive(parts);
  }
  const std::string archive = c.Zip ? "A.ZIP" : "A.ARC";
  AddFile("left", archive, std::string(bytes.begin(), bytes.end()));
  if (*c.FailStatus) {
    // The failing text is the program this row runs, so all of its calls fail with the status
    // given.
    setenv("KSTR_FAIL", c.Zip ? "PKUNZIP" : "ARC", 1);
    setenv("KSTR_FAIL_STATUS", c.FailStatus, 1);
  }
  Start(c.Zip ? KindPkzip : KindArc);
  Settings.PauseAfterOps = c.Pause;
  Settings.RightPathSpec = c.RightDir + "\\*.*";
  const auto count = static_cast<std::uint16_t>(names.size());
  ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\" + archive), count);
  for (std::uint16_t i = 0; i < count; ++i) MemberTable.Tags[i] = 1;
  // Set by hand along with the tags, as the summary's total and the final 0 go by a count that a
  // user's tagging would have kept.
  ArchiveRun.TaggedCount = count;
  Key(ScanEnter, 13);
  Key(ScanEnter, 13);  // must still be waiting afterwards
  if (c.Zip)
    RunWithResponseFile("PKUNZIP -e C:\\LEFT\\A.ZIP", count, true, false);
  else
    RunMemberBatches("ARC x C:\\LEFT\\A.ARC", count);
  // A call is made exactly when there is a plain name. With only odd ones nothing may run, because
  // a call without names would mean the whole archive.
  EXPECT_EQ(Record().empty(), c.Plain == 0);
  EXPECT_EQ(HeadlessQueuedKeys(), c.Waits ? 1u : 2u);
  const std::string& console = HeadlessConsoleCapture();
  std::string told;
  // Joined with their line ends and looked for as one text, so the lines must follow each other
  // directly and in this order.
  for (const std::string& line : c.Told) told += line + "\r\n";
  if (!told.empty()) {
    EXPECT_NE(console.find(told), std::string::npos) << console;
  }
  // The member count stands alone: no archive count, no failed call where none ran.
  EXPECT_EQ(console.find("Updated"), std::string::npos) << console;
  EXPECT_EQ(console.find("archiver calls failed"), std::string::npos) << console;
  // Covers the row without a summary, where the search above is skipped: there the screen must not
  // mention tagged members at all.
  EXPECT_EQ(console.find("tagged member") != std::string::npos, !c.Told.empty()) << console;
  EXPECT_EQ(ArchiveRun.TaggedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(RunnerTest, AMemberBatchIsSummedUpMemberByMemberTest,
                         ::testing::ValuesIn(AMemberBatchIsSummedUpMemberByMemberCases), kstr_test::CaseName());

}  // namespace
}  // namespace driver_test
