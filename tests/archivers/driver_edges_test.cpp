// The ARC, ARCA/ARCE, PKPAK/PKUNPAK and PAK drivers at their edges, from the main loop's keys
// against the recording command processor: a cancelled name, the password asked for when none
// is stored, move items and the kept tags, and batches split over several calls.
#include <set>
#include <sstream>
#include <vector>

#include "../archive/archive_fixture.h"
#include "../common/param_name.h"
#include "driver_fixture.h"
#include "archive/archive_directory.h"

namespace driver_test {
namespace {

// Starts with a space because it is appended as the last argument of an expected PKPAK command,
// which names its files through this response file instead of listing them.
const std::string Resp = " @C:\\LEFT\\KSTRRESP.$!$";

// Splits a record into one entry per line. The newline that ends the last line adds no empty
// entry, so the size of the result can be read as the number of recorded calls.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DriverEdgesTest : public DriverFixture {};

struct CancelCase {
  std::uint8_t System;
  const char* Name;
};
// GoogleTest finds this by argument-dependent lookup and uses it wherever it prints the parameter.
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.Name; }

class CancelledArchiveNameTest : public DriverFixture, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledArchiveNameTest, RunsNothing) {
  AddFile("left", "ONE.TXT");
  Start(GetParam().System);
  TagFirst(1);
  // Esc in the name dialog; the "a" would choose a menu item if the menu opened.
  Command(ScanF1,
          "\x1b"
          "a");
  EXPECT_EQ(Record(), "");
  // Cancelling must also leave the tag in place, so the user can press the key again.
  EXPECT_EQ(TaggedFileCount, 1);
}

INSTANTIATE_TEST_SUITE_P(DriverEdgesTest, CancelledArchiveNameTest,
                         ::testing::Values(CancelCase{KindArc, "ARC"}, CancelCase{KindArca, "ARCA"},
                                           CancelCase{KindPkpak, "PKPAK"}, CancelCase{KindPak, "PAK"}),
                         kstr_test::CaseName());

// One run of the add key (F1) or the extract key (F2). For an add, the test types "WORK" and Enter
// before Keys to answer the name dialog. Expected leaves out the response file argument, which the
// test appends itself.
struct AskedCase {
  std::uint8_t System;
  bool Adding;
  const char* Keys;  // the menu item, then what the password dialog reads (if it opens)
  const char* Expected;
};

const AskedCase PasswordIsAskedForWhenNoneIsStoredCases[] = {
    {KindPkpak, true, "uPw9x\rY", "PKPAK -ugPw9x C:\\RIGHT\\WORK"},
    {KindPkpak, true, "u\x1b", "PKPAK -u C:\\RIGHT\\WORK"},  // left empty: the switch stays
    {KindPkpak, false, "tPw9x\rY", "PKUNPAK -tgPw9x A.ARC C:\\RIGHT"},
    {KindArc, false, "o\x1b", "ARC eo A.ARC C:\\RIGHT\\*.*"},
    {KindPak, true, "aPw9x\rY", "PAK a /GPw9x C:\\RIGHT\\WORK.PAK ONE.TXT "},
    {KindPak, false, "x\x1b", "PAK X /WP A.PAK C:\\RIGHT"},
    // ARCA and ARCE take none: no dialog opens, so the typed text never reaches a command.
    {KindArca, true, "aPw9x\rY", "ARCA C:\\RIGHT\\WORK ONE.TXT "},
    {KindArca, false, "rPw9x\rY", "ARCE A.ARC C:\\RIGHT /R"},
};

void PrintTo(const AskedCase& c, std::ostream* os) {
  *os << (std::string(c.Keys) + " system " + std::to_string(c.System));
}

class PasswordIsAskedForWhenNoneIsStoredTest : public DriverEdgesTest,
                                               public ::testing::WithParamInterface<AskedCase> {};

// The first row types "WORK\ruPw9x\rY" after F1 and so expects "PKPAK -ugPw9x C:\RIGHT\WORK
// @C:\LEFT\KSTRRESP.$!$": the password follows the g switch without a space.
TEST_P(PasswordIsAskedForWhenNoneIsStoredTest, Case) {
  const auto& c = GetParam();
  AddFile("left", c.Adding ? "ONE.TXT" : (c.System == KindPak ? "A.PAK" : "A.ARC"));
  Start(c.System);
  Settings.UsePassword = 1;
  TagFirst(1);
  Command(c.Adding ? ScanF1 : ScanF2, (c.Adding ? std::string("WORK\r") : std::string()) + c.Keys);
  const std::string expected = c.Expected;
  // A prefix test: rfind from position 0 can match only at the start. PKUNPAK commands do not
  // match, so they are expected without the response file.
  const bool viaResponseFile = expected.rfind("PKPAK ", 0) == 0;
  EXPECT_EQ(Record(), Calls({expected + (viaResponseFile ? Resp : "")}));
  // The ARCA rows type the same text but open no dialog, so for them the stored password has to
  // stay empty, as it does after Esc.
  const bool asked = c.System != KindArca && std::string(c.Keys).find("Pw9x") != std::string::npos;
  // Settings hold the password scrambled, and the same function that scrambles it turns it back
  // into plain text.
  EXPECT_EQ(ScrambleText(Settings.Password.View()), asked ? "Pw9x" : "");
}

INSTANTIATE_TEST_SUITE_P(DriverEdgesTest, PasswordIsAskedForWhenNoneIsStoredTest,
                         ::testing::ValuesIn(PasswordIsAskedForWhenNoneIsStoredCases), kstr_test::CaseName());

struct MoveCase {
  std::uint8_t System;
  const char* Keys;
  bool Moves;
};

const MoveCase MoveItemsClearTheTagsThatWouldOtherwiseBeKeptCases[] = {
    {KindArc, "a", false},   {KindArc, "m", true},   {KindArca, "a", false}, {KindArca, "m", true},
    {KindPkpak, "a", false}, {KindPkpak, "m", true}, {KindPak, "a", false},  {KindPak, "m", true},
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << (std::string(c.Keys) + " system " + std::to_string(c.System));
}

class MoveItemsClearTheTagsThatWouldOtherwiseBeKeptTest : public DriverEdgesTest,
                                                          public ::testing::WithParamInterface<MoveCase> {};

// With KeepTags on, an add leaves both files tagged, while a move has to drop the count from 2 to
// 0 in spite of the setting.
TEST_P(MoveItemsClearTheTagsThatWouldOtherwiseBeKeptTest, Case) {
  const auto& c = GetParam();
  AddFile("left", "ONE.TXT");
  AddFile("left", "TWO.TXT");
  Start(c.System);
  Settings.KeepTags = 1;
  TagFirst(2);
  Command(ScanF1, std::string("WORK\r") + c.Keys);
  // Without this check the add rows would also pass if no command had run at all, since the two
  // tags would then remain too.
  EXPECT_NE(Record(), "");
  EXPECT_EQ(TaggedFileCount, c.Moves ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(DriverEdgesTest, MoveItemsClearTheTagsThatWouldOtherwiseBeKeptTest,
                         ::testing::ValuesIn(MoveItemsClearTheTagsThatWouldOtherwiseBeKeptCases),
                         kstr_test::CaseName());

// Each name takes 13 characters with its space, so 14 of them need 182 and cannot fit one call.
// Every call must therefore carry the move switch itself, or the files of that batch would only be
// added.
TEST_F(DriverEdgesTest, ArcaMoveEndsEveryBatchCallInSlashD) {
  std::set<std::string> names;
  for (int i = 1; i <= 14; ++i) {
    // Pads the number to three digits, giving LONGNAME.001 to LONGNAME.014, all 12 characters
    // long.
    std::string name = "LONGNAME." + std::string(i < 10 ? "00" : "0") + std::to_string(i);
    names.insert(name);
    AddFile("left", name);
  }
  Start(KindArca);
  TagFirst(14);
  Command(ScanF1, "WORK\rm");
  const std::vector<std::string> calls = Lines(Record());
  ASSERT_GE(calls.size(), 2u);
  // A multiset, so that a name passed in two batches shows up as a difference; a set would hide
  // it.
  std::multiset<std::string> seen;
  const std::string head = "/C ARCA C:\\RIGHT\\WORK ";
  for (const std::string& call : calls) {
    ASSERT_EQ(call.rfind(head, 0), 0u) << call;
    // Stops the test before the unsigned subtractions below could wrap around on a call too short
    // to hold both the head and the tail.
    ASSERT_GE(call.size(), head.size() + 4);
    EXPECT_EQ(call.substr(call.size() - 4), "  /D") << call;
    // Takes off "/C " and " /D", three characters each. What remains includes the program and the
    // target: 19 characters plus seven names of 13 make exactly 110.
    EXPECT_LE(call.size() - 3 - 3, 110u) << call;  // the names of a call stay within 110
    std::istringstream words(call.substr(head.size(), call.size() - head.size() - 4));
    for (std::string word; words >> word;) seen.insert(word);
  }
  EXPECT_EQ(seen, std::multiset<std::string>(names.begin(), names.end()));
}

// Twenty names of 13 characters, counting the space before each, need 260, well over one line's
// limit of 120, so the erase has to be split. Together the calls must name each member exactly
// once.
TEST_F(DriverEdgesTest, PkpakEraseOfManyMembersPutsTheirNamesOnBoundedLines) {
  using namespace archive_test;
  std::vector<ArcPart> parts;
  std::multiset<std::string> names;
  for (int i = 1; i <= 20; ++i) {
    std::string name = "MEMBER" + std::to_string(10 + i) + ".TXT";
    parts.push_back({.Name = name, .Size = 1, .Stored = "x"});
    names.insert(name);
  }
  Bytes bytes = ArcArchive(parts);
  // Built from an iterator range, so zero bytes inside the archive do not cut the contents short.
  AddFile("left", "A.ARC", std::string(bytes.begin(), bytes.end()));
  Start(KindPkpak);
  ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\A.ARC"), 20);
  // Sets up by hand the state of an archive with all members tagged. The tag array counts from 0,
  // and both totals have to agree with the 20 members just read.
  for (int i = 0; i < 20; ++i) MemberTable.Tags[i] = 1;
  ArchiveRun.TaggedCount = 20;
  ArchiveRun.MemberCount = 20;
  CheckedArchive = "C:\\LEFT\\A.ARC";
  Command(ScanF2, "e");
  const std::vector<std::string> calls = Lines(Record());
  ASSERT_GE(calls.size(), 2u);
  std::multiset<std::string> seen;
  const std::string head = "/C PKPAK -d C:\\LEFT\\A.ARC";
  for (const std::string& call : calls) {
    ASSERT_EQ(call.rfind(head, 0), 0u) << call;
    // Only "/C " is taken off here. The command up to the archive name is 22 characters, so seven
    // names give 113 and an eighth would pass 120.
    EXPECT_LE(call.size() - 3, 120u) << call;
    std::istringstream words(call.substr(head.size()));
    for (std::string word; words >> word;) seen.insert(word);
  }
  EXPECT_EQ(seen, names);
  EXPECT_FALSE(ResponseFileLeft());
}

}  // namespace
}  // namespace driver_test
