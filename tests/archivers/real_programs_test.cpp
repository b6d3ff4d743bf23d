// One real run per ARC-format and PAK system, from the main loop's keys, with the build's own
// command processor and archiver programs: the tagged files become an archive that the
// system's own program then tests OK, and the extract driver gets the files back out of it.
#include <cstdlib>
#include <set>
#include <vector>

#include "../common/param_name.h"
#include "driver_fixture.h"
#include "archivers/batch_runners.h"
#include "platform/run_program.h"
#include "core/file_list.h"

namespace driver_test {
namespace {

struct RealRun {
  std::uint8_t System;
  const char* Password;  // stored with "Use Password" on; "" for none
  const char* AddKey;
  const char* Archive;      // what the add command made in the right folder
  const char* TestCommand;  // the system's own integrity test of that archive
  const char* ExtractKey;
  const char* UnlockedTest = "";  // the same test without the password: must not pass
};

// Keys from the option menus: ARC "-a" and "-x"; ARCA "a", ARCE "x"; PKPAK "-a", PKUNPAK "-x";
// PAK "a" and "e".
const RealRun Runs[] = {
    {KindArc, "", "a", "WORK.ARC", "ARC t C:\\RIGHT\\WORK.ARC", "x"},
    {KindArc, "Se7ret", "a", "WORK.ARC", "ARC tgSe7ret C:\\RIGHT\\WORK.ARC", "x", "ARC t C:\\RIGHT\\WORK.ARC"},
    {KindArca, "", "a", "WORK.ARC", "ARCE C:\\RIGHT\\WORK.ARC /T", "x"},
    {KindPkpak, "", "a", "WORK.ARC", "PKUNPAK -t C:\\RIGHT\\WORK.ARC", "x"},
    {KindPkpak, "Se7ret", "a", "WORK.ARC", "PKUNPAK -tgSe7ret C:\\RIGHT\\WORK.ARC", "x",
     "PKUNPAK -t C:\\RIGHT\\WORK.ARC"},
    {KindPak, "", "a", "WORK.PAK", "PAK T C:\\RIGHT\\WORK.PAK", "e"},
    {KindPak, "Se7ret", "a", "WORK.PAK", "PAK T /GSe7ret C:\\RIGHT\\WORK.PAK", "e", "PAK T C:\\RIGHT\\WORK.PAK"},
};

const char* const FileNames[] = {"ONE.TXT", "THREE.DAT", "TWO.TXT"};

std::string Contents(const std::string& name) {
  if (name == "ONE.TXT") {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "A line of text that repeats, number " + std::to_string(i % 9) + ".\r\n";
    return text;
  }
  if (name == "TWO.TXT") return "second file\r\n";
  std::string bytes;
  std::uint32_t x = 7;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  return bytes;
}

class OtherDriversRealTest : public DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    dos_ = KSTR_DOS_DIR;
    for (const char* program :
         {"COMMAND.COM", "ARC.COM", "ARCA.COM", "ARCE.COM", "PKPAK.EXE", "PKUNPAK.EXE", "PAK.EXE"})
      ASSERT_TRUE(fs::exists(dos_ / program)) << dos_ / program << " is not built";
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("COMSPEC", (dos_ / "COMMAND.COM").c_str(), 1);
    setenv("PATH", (dos_.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
    DriverFixture::TearDown();
  }
  // Start-up with the DOS folder as drive D:, on the DOS PATH.
  void StartReal(std::uint8_t system, const std::string& password) {
    Start(system);
    ASSERT_TRUE(DosInitHostWith("C=" + root_.string() + ";D=" + dos_.string(), "C:\\", 'C'));
    if (!password.empty()) {
      Settings.UsePassword = 1;
      Settings.Password = ScrambleText(password);
    }
  }
  // What a command printed, through the command processor's redirection.
  std::string Printed(const std::string& command) {
    fs::remove(root_ / "OUT.TXT");
    EXPECT_EQ(RunProgram(command + " >C:\\OUT.TXT"), 0);
    return ReadAll(root_ / "OUT.TXT");
  }
  fs::path dos_;
  std::string oldPath_;
};

void PrintTo(const RealRun& run, std::ostream* os) {
  *os << (std::string("system ") + std::to_string(run.System) + " password \"" + run.Password + "\"");
}

class TaggedFilesBecomeAnArchiveTheProgramTestsAndExtractsTest : public OtherDriversRealTest,
                                                                 public ::testing::WithParamInterface<RealRun> {};

TEST_P(TaggedFilesBecomeAnArchiveTheProgramTestsAndExtractsTest, Case) {
  const auto& run = GetParam();
  for (const char* name : FileNames) AddFile("left", name, Contents(name));
  StartReal(run.System, run.Password);
  TagFirst(3);
  Command(ScanF1, std::string("WORK\r") + run.AddKey);
  const fs::path archive = root_ / "right" / run.Archive;
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_FALSE(fs::exists(root_ / "left" / ResponseFileName));
  const std::string tested = Printed(run.TestCommand);
  for (const char* name : FileNames)
    EXPECT_NE(tested.find(std::string("Testing ") + name + " ... OK"), std::string::npos) << tested;
  EXPECT_NE(tested.find("3 members tested, 0 errors."), std::string::npos) << tested;
  // The password reached the archiver: without it the members do not test clean.
  if (*run.UnlockedTest) {
    const std::string locked = Printed(run.UnlockedTest);
    EXPECT_EQ(locked.find("3 members tested, 0 errors."), std::string::npos) << locked;
    EXPECT_NE(locked.find("Testing ONE.TXT ... failed"), std::string::npos) << locked;
  }

  // The archive alone in the left window, extracted by the driver into the empty right one.
  for (const char* name : FileNames) fs::remove(root_ / "left" / name);
  fs::rename(archive, root_ / "left" / run.Archive);
  StartReal(run.System, run.Password);
  Command(ScanF2, run.ExtractKey);
  for (const char* name : FileNames) EXPECT_EQ(ReadAll(root_ / "right" / name), Contents(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(OtherDriversRealTest, TaggedFilesBecomeAnArchiveTheProgramTestsAndExtractsTest,
                         ::testing::ValuesIn(Runs), kstr_test::CaseName());

// One archive per file, each file moved into its own: names that differ only in case share
// FILE.TXT, FILE~1.TXT, FILE~2.TXT, and once FILE.TXT went into its archive its alias passed to
// File.txt. The second call still takes File.txt, the file that was tagged; file.txt stays.
TEST_F(OtherDriversRealTest, SingleArchivesMoveTheTaggedFilesWhenTheirAliasesMoveUp) {
  AddFile("left", "FILE.TXT", "plain\r\n");
  AddFile("left", "File.txt", "tagged\r\n");
  AddFile("left", "file.txt", "untagged\r\n");
  StartReal(KindArca, "");
  ASSERT_EQ(LeftPanel.Count, 3);
  for (std::uint16_t i = 1; i <= LeftPanel.Count; ++i) {
    const std::string name = EntryFileName(LeftPanel.Files[i - 1]);
    TagFlags[i - 1] = name == "FILE.TXT" || name == "FILE~1.TXT";
  }
  Settings.PauseAfterOps = 0;
  RunSingleArchives("*ARCA", LeftPanel.Count);
  EXPECT_FALSE(fs::exists(root_ / "left" / "FILE.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "left" / "File.txt"));
  EXPECT_EQ(ReadAll(root_ / "left" / "file.txt"), "untagged\r\n");
  EXPECT_NE(Printed("ARC p C:\\RIGHT\\FILE.ARC").find("plain"), std::string::npos);
  EXPECT_NE(Printed("ARC p C:\\RIGHT\\FILE~1.ARC").find("tagged"), std::string::npos);
}

// Every file under the folder, by its path below it, leaving out one subfolder.
std::set<std::string> FilesBelow(const fs::path& root, const fs::path& except) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), root);
    if (*relative.begin() == except) continue;
    files.insert(relative.string());
  }
  return files;
}

// The CRC of an ARC member's data (CRC-16, polynomial A001h reflected).
std::uint16_t ArcCrc(const std::string& data) {
  std::uint16_t crc = 0;
  for (unsigned char b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// An ARC archive of stored members, as another system may have written it: the names are not
// DOS names of our own making.
std::string StoredArc(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out;
  auto le = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const auto& [name, data] : members) {
    out += "\x1a\x02";
    std::string field = name;
    field.resize(13, '\0');
    out += field;
    le(static_cast<std::uint32_t>(data.size()), 4);
    le(0x5A84, 2);  // 1925-04-04 is of no importance: any valid date
    le(0x70A0, 2);
    le(ArcCrc(data), 2);
    le(static_cast<std::uint32_t>(data.size()), 4);
    out += data;
  }
  return out + std::string("\x1a\x00", 2);
}

// ARCE gets its target and switch after the member names; a batch filled to the limit must
// keep them, so that testing writes nothing and extracting writes only into the target.
struct ArceBatchCase {
  const char* Key;
  bool Writes;
  bool Replaces;  // the target holds older copies that the item replaces
};
const ArceBatchCase ThirtyMemberArceBatchesWriteOnlyIntoTheTargetCases[] = {
    {"x", true, false},
    {"r", true, true},
    {"t", false, false},
};

void PrintTo(const ArceBatchCase& item, std::ostream* os) { *os << (item.Key); }

class ThirtyMemberArceBatchesWriteOnlyIntoTheTargetTest : public OtherDriversRealTest,
                                                          public ::testing::WithParamInterface<ArceBatchCase> {};

TEST_P(ThirtyMemberArceBatchesWriteOnlyIntoTheTargetTest, Case) {
  const auto& item = GetParam();
  fs::create_directory(root_ / "src");
  std::vector<std::string> names{"AAAAA.TXT"};  // full lines then reach 119 before the suffix
  for (int i = 1; i < 30; ++i) names.push_back("MEMBER" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".TXT");
  std::string list;
  for (const std::string& name : names) {
    AddFile("src", name, "new " + name);
    list += "C:\\SRC\\" + name + "\r\n";
    if (item.Replaces) AddFile("right", name, "old");
  }
  AddFile("src", "LIST.LST", list);
  StartReal(KindArca, "");
  ASSERT_EQ(RunProgram("ARCA C:\\LEFT\\A.ARC @C:\\SRC\\LIST.LST >NUL"), 0);
  StartReal(KindArca, "");
  ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\A.ARC"), 30);
  for (int i = 0; i < 30; ++i) MemberTable.Tags[i] = 1;
  ArchiveRun.TaggedCount = 30;
  ArchiveRun.MemberCount = 30;
  CheckedArchive = "C:\\LEFT\\A.ARC";
  const std::set<std::string> before = FilesBelow(root_, "right");
  Command(ScanF2, item.Key);
  EXPECT_EQ(FilesBelow(root_, "right"), before);
  for (const std::string& name : names) {
    const fs::path written = root_ / "right" / name;
    if (item.Writes)
      EXPECT_EQ(ReadAll(written), "new " + name) << name;
    else
      EXPECT_FALSE(fs::exists(written)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(OtherDriversRealTest, ThirtyMemberArceBatchesWriteOnlyIntoTheTargetTest,
                         ::testing::ValuesIn(ThirtyMemberArceBatchesWriteOnlyIntoTheTargetCases),
                         kstr_test::CaseName());

// A member whose stored name holds a blank is extracted alone, with its own contents, beside
// members named like its two halves.
struct BlankNameCase {
  std::uint8_t System;
  const char* Archive;
  const char* Key;
};
const BlankNameCase AMemberNameWithABlankIsExtractedAsOneNameCases[] = {
    {KindArca, "B.ARC", "x"},
    {KindArc, "B.ARC", "x"},
    {KindPak, "B.PAK", "e"},
};

void PrintTo(const BlankNameCase& c, std::ostream* os) { *os << (c.Archive + std::string(" ") + c.Key); }

class AMemberNameWithABlankIsExtractedAsOneNameTest : public OtherDriversRealTest,
                                                      public ::testing::WithParamInterface<BlankNameCase> {};

TEST_P(AMemberNameWithABlankIsExtractedAsOneNameTest, Case) {
  const auto& c = GetParam();
  AddFile("left", c.Archive, StoredArc({{"FILE.TXT", "file\r\n"}, {"MY", "my\r\n"}, {"MY FILE.TXT", "blank\r\n"}}));
  StartReal(c.System, "");
  const std::string path = std::string("C:\\LEFT\\") + c.Archive;
  ASSERT_EQ(ReadArchiveDirectory(path), 3);
  for (int k = 1; k <= 3; ++k) MemberTable.Tags[k - 1] = MemberName(k) == "MY FILE.TXT";
  ArchiveRun.TaggedCount = 1;
  ArchiveRun.MemberCount = 3;
  CheckedArchive = path;
  Command(ScanF2, c.Key);
  EXPECT_EQ(ReadAll(root_ / "right" / "MY FILE.TXT"), "blank\r\n");
  EXPECT_EQ(FilesBelow(root_ / "right", ""), std::set<std::string>{"MY FILE.TXT"});
}

INSTANTIATE_TEST_SUITE_P(OtherDriversRealTest, AMemberNameWithABlankIsExtractedAsOneNameTest,
                         ::testing::ValuesIn(AMemberNameWithABlankIsExtractedAsOneNameCases), kstr_test::CaseName());

}  // namespace
}  // namespace driver_test
