// Every menu item of the ARC, ARCA/ARCE, PKPAK/PKUNPAK and PAK drivers (and the PKZIP modes
// beyond its own test), add and extract, with
// files tagged, with members tagged, with single archives, with a hot archive and with a
// password, from the main loop's keys against the recording command processor.
#include "../common/param_name.h"
#include "driver_fixture.h"

#include <vector>

namespace driver_test {
namespace {

// Drives the main loop with the keys a user would press and compares the command lines that reach
// the command processor. Each row of Cases goes through RunItem, which makes the files, starts the
// program, tags entries, queues the menu keys and takes a loop turn for the command. The recorder
// adds a line for every call and the test compares the record as a whole, so a missing, extra or
// reordered call fails. Two further tests take these steps themselves, to answer the password
// dialog or to stop inside a menu. They change Settings only after Start, which replaces the whole
// block.
struct DriverCase {
  std::uint8_t System;
  Way How;
  const char* Keys;   // after F1 (and "WORK" and Enter for the name dialog) or F2
  bool Password;      // a stored password with "Use Password" on
  // The calls in the order they must come, without the "/C " that the test puts before each. An
  // empty list means that nothing may run.
  std::vector<std::string> Expected;
  // Null skips the check of the contents; it does not say that no response file was used. The ARC
  // "-f" row, for one, names the file but leaves its lines unchecked.
  const char* ResponseLines = nullptr;  // what the response file held, when one was used
};

// Begins with a blank so that it can be joined straight onto a command. The folder is that of the
// left window, where the tagged files are. Like Work, it must stay above Cases: objects of one
// source file are built in order, and the rows copy its text.
const std::string R = " @C:\\LEFT\\KSTRRESP.$!$";
// The answer "WORK" joined to the right window's folder, with no extension. The PAK rows spell the
// path out because there the name ends in ".PAK".
const std::string Work = " C:\\RIGHT\\WORK";

// To read a row, take ARC, Files, "a" with a password. RunItem makes ONE.TXT and TWO.TXT, tags
// both and sends F1, "WORK", Enter and "a". The switch "-a", the letter "g" and the password "pw"
// join to "-agpw", so the record must hold "/C ARC -agpw C:\RIGHT\WORK @C:\LEFT\KSTRRESP.$!$".
// With Way::Single the same two files give two calls, each with an archive named after its file;
// with Way::Archives there is one call for A and one for B.
const DriverCase Cases[] = {
    // PKZIP here for the modes its own table does not cover; a password never reaches it.
    {KindPkzip, Way::Single, "a", true, {"PKZIP -a -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -a -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Way::Single, "i", false, {"PKZIP -i -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -i -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Way::Single, "m", false, {"PKZIP -m -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -m -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Way::Hot, "i", false, {"PKZIP -i -EA2 -EB2 C:\\RIGHT\\HOT.ZIP"}},
    {KindPkzip, Way::Hot, "m", true, {"PKZIP -m -EA2 -EB2 C:\\RIGHT\\HOT.ZIP" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkzip, Way::Archives, "x", true, {"PKUNZIP -x A.ZIP C:\\RIGHT", "PKUNZIP -x B.ZIP C:\\RIGHT"}},
    {KindPkzip, Way::Members, "d", true, {"PKZIP -d C:\\LEFT\\A.ZIP" + R}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkzip, Way::Members, "o", true, {"PKUNZIP -o C:\\LEFT\\A.ZIP" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    // ARC: the switch, "g" and the password directly after it.
    {KindArc, Way::Files, "a", false, {"ARC -a" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "f", false, {"ARC -f" + Work + R}},
    {KindArc, Way::Files, "u", false, {"ARC -u" + Work + R}},
    {KindArc, Way::Files, "m", false, {"ARC -m" + Work + R}},
    {KindArc, Way::Files, "a", true, {"ARC -agpw" + Work + R}},
    {KindArc, Way::Single, "a", true, {"ARC -agpw C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -agpw C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Hot, "u", false, {"ARC -u C:\\RIGHT\\HOT.ARC" + R}},
    {KindArc, Way::Archives, "x", false, {"ARC e A.ARC C:\\RIGHT\\*.*", "ARC e B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "o", false, {"ARC eo A.ARC C:\\RIGHT\\*.*", "ARC eo B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "t", false, {"ARC t A.ARC C:\\RIGHT\\*.*", "ARC t B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "p", true, {"ARC pgpw A.ARC C:\\RIGHT\\*.*", "ARC pgpw B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "d", false, {"ARC d A.ARC C:\\RIGHT\\*.*", "ARC d B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Members, "x", false, {"ARC e C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "o", true, {"ARC eogpw C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "t", false, {"ARC t C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "p", false, {"ARC p C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "d", false, {"ARC d C:\\LEFT\\A.ARC" + R}, "M1.TXT\r\nM3.TXT\r\n"},
    // ARCA adds in file batches and takes no password; ARCE's switch ends every call.
    {KindArca, Way::Files, "a", true, {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT "}},
    {KindArca, Way::Files, "m", false, {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT  /D"}},
    {KindArca, Way::Single, "a", false, {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArca, Way::Single, "m", false, {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT /D", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT /D"}},
    {KindArca, Way::Hot, "a", false, {"ARCA C:\\RIGHT\\HOT.ARC ONE.TXT TWO.TXT "}},
    {KindArca, Way::Archives, "x", true, {"ARCE A.ARC C:\\RIGHT", "ARCE B.ARC C:\\RIGHT"}},
    {KindArca, Way::Archives, "r", false, {"ARCE A.ARC C:\\RIGHT /R", "ARCE B.ARC C:\\RIGHT /R"}},
    {KindArca, Way::Archives, "p", false, {"ARCE A.ARC C:\\RIGHT /P", "ARCE B.ARC C:\\RIGHT /P"}},
    {KindArca, Way::Archives, "t", false, {"ARCE A.ARC C:\\RIGHT /T", "ARCE B.ARC C:\\RIGHT /T"}},
    {KindArca, Way::Members, "r", false, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /R"}},
    {KindArca, Way::Members, "x", false, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT"}},
    // PKPAK: item 4 shows "-axk" and passes "-axc"; "-i" still goes through the response file.
    {KindPkpak, Way::Files, "a", false, {"PKPAK -a" + Work + R}},
    {KindPkpak, Way::Files, "x", false, {"PKPAK -ax" + Work + R}},
    {KindPkpak, Way::Files, "c", false, {"PKPAK -ac" + Work + R}},
    {KindPkpak, Way::Files, "k", false, {"PKPAK -axc" + Work + R}},
    {KindPkpak, Way::Files, "f", false, {"PKPAK -f" + Work + R}},
    {KindPkpak, Way::Files, "u", false, {"PKPAK -u" + Work + R}},
    {KindPkpak, Way::Files, "i", false, {"PKPAK -i" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "m", true, {"PKPAK -mgpw" + Work + R}},
    {KindPkpak, Way::Single, "a", false, {"PKPAK -a C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -a C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Hot, "a", true, {"PKPAK -agpw C:\\RIGHT\\HOT.ARC" + R}},
    {KindPkpak, Way::Archives, "x", false, {"PKUNPAK -x A.ARC C:\\RIGHT", "PKUNPAK -x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "r", false, {"PKUNPAK -r A.ARC C:\\RIGHT", "PKUNPAK -r B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "n", false, {"PKUNPAK -n A.ARC C:\\RIGHT", "PKUNPAK -n B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "a", false, {"PKUNPAK -pa A.ARC C:\\RIGHT", "PKUNPAK -pa B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "b", false, {"PKUNPAK -pb A.ARC C:\\RIGHT", "PKUNPAK -pb B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "t", true, {"PKUNPAK -tgpw A.ARC C:\\RIGHT", "PKUNPAK -tgpw B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "e", false, {"PKUNPAK -d A.ARC C:\\RIGHT", "PKUNPAK -d B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "v", true, {"PKPAK -vcgpw C:\\LEFT\\A.ARC", "PKPAK -vcgpw C:\\LEFT\\B.ARC"}},
    {KindPkpak, Way::Members, "x", false, {"PKUNPAK -x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "n", true, {"PKUNPAK -ngpw C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}},
    {KindPkpak, Way::Members, "e", false, {"PKPAK -d C:\\LEFT\\A.ARC M1.TXT M3.TXT"}},
    {KindPkpak, Way::Members, "v", false, {"PKPAK -vc C:\\LEFT\\A.ARC"}},
    // PAK: a dialog name gets ".PAK"; remarks and the password follow the letter with slashes.
    {KindPak, Way::Files, "a", false, {"PAK a C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "f", false, {"PAK f C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "u", false, {"PAK u C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "m", false, {"PAK m C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "ra", true, {"PAK a /R /Gpw C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "rra", false, {"PAK a C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "\x19\x19\x19\x19\r\x1b", false, {}},  // Enter toggles; Esc there runs nothing
    {KindPak, Way::Single, "u", false, {"PAK u C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK u C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Hot, "a", false, {"PAK a C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Archives, "e", false, {"PAK E /WP A.PAK C:\\RIGHT", "PAK E /WP B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "x", false, {"PAK X /WP A.PAK C:\\RIGHT", "PAK X /WP B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "n", false, {"PAK E /WO A.PAK C:\\RIGHT", "PAK E /WO B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "o", false, {"PAK E /WA A.PAK C:\\RIGHT", "PAK E /WA B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "v", false, {"PAK V /R A.PAK C:\\RIGHT", "PAK V /R B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "t", true, {"PAK T /Gpw A.PAK C:\\RIGHT", "PAK T /Gpw B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "d", false, {"PAK D A.PAK C:\\RIGHT", "PAK D B.PAK C:\\RIGHT"}},
    {KindPak, Way::Members, "e", false, {"PAK E /WP C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "d", true, {"PAK D /Gpw C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
};

using OtherDriversTest = DriverFixture;

// GoogleTest finds this by argument type when it prints a parameter. The system number is cast
// because a std::uint8_t would go out as a character, and WayNames is indexed by the enumerator's
// value, so its order must follow that of Way.
void PrintTo(const DriverCase& c, std::ostream* os) {
  *os << "system " << int(c.System) << ", " << WayNames[static_cast<int>(c.How)] << ", keys " << c.Keys
      << (c.Password ? ", password" : "");
}

// GoogleTest builds a new fixture object for each row, so each one gets its own scratch folder and
// an empty record.
class EveryItemComposesItsCommandsTest
    : public OtherDriversTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(EveryItemComposesItsCommandsTest, Case) {
  const auto& c = GetParam();
  // The password goes in as plain text and RunItem stores it scrambled. Finding "pw" in the
  // recorded line therefore also shows that it was unscrambled on the way to the command.
  RunItem(c.System, c.How, c.Keys, c.Password ? "pw" : nullptr);
  // Built the way the recorder writes: one line per call, ended by a line feed. With no expected
  // calls the text stays empty, which is also what Record gives when the recorder never ran and
  // its file does not exist.
  std::string expected;
  for (const std::string& command : c.Expected) expected += "/C " + command + "\n";
  EXPECT_EQ(Record(), expected);
  // The recorder writes "--" and the bytes of the response file at each call that finds one. A
  // single "--" before the names thus also proves that just one call saw the file, as in "--",
  // "ONE.TXT", "TWO.TXT".
  if (c.ResponseLines) {
    EXPECT_EQ(Watched(), std::string("--\n") + c.ResponseLines);
  }
  // Checked for every row, with or without a response file: once the command is over, none may be
  // left among the user's files.
  EXPECT_FALSE(ResponseFileLeft());
}

// TEST_P alone only describes the test; this makes one test out of each row of the table.
INSTANTIATE_TEST_SUITE_P(OtherDriversTest, EveryItemComposesItsCommandsTest,
                         ::testing::ValuesIn(Cases), kstr_test::CaseName());

struct PasswordCase {
  // Keys that follow the menu letter, in the form that Type takes: "\r" is Enter and "\x1b" is
  // Esc.
  const char* Answer;
  // The command up to the archive name. The test adds R, since both answers go on to use the
  // response file.
  const char* Expected;
};
// Typing "pw" gives "-a" + "g" + "pw" = "-agpw". After Esc the "g" goes too, because a "g" with
// nothing behind it would still be a password switch.
const PasswordCase PasswordDialogOpensWhenNoneIsStoredCases[] = {
    {"pw\rY", "ARC -agpw C:\\RIGHT\\WORK"},
    {"\x1b", "ARC -a C:\\RIGHT\\WORK"},  // left empty: the command goes without one
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << (c.Answer); }

class PasswordDialogOpensWhenNoneIsStoredTest
    : public OtherDriversTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordDialogOpensWhenNoneIsStoredTest, Case) {
  const auto& c = GetParam();
  AddFile("left", "ONE.TXT");
  Start(KindArc);
  // Set after Start, which would put its own settings in place. Settings.Password is left alone,
  // so the option is on with nothing stored, and that is what opens the dialog.
  Settings.UsePassword = 1;
  TagFirst(1);
  // All the keys are queued before the loop turn, in the order they are read: F1, the archive name
  // and Enter, the menu letter "a", then the answer to the password dialog.
  Command(ScanF1, std::string("WORK\ra") + c.Answer);
  EXPECT_EQ(Record(), Calls({c.Expected + R}));
}

INSTANTIATE_TEST_SUITE_P(OtherDriversTest, PasswordDialogOpensWhenNoneIsStoredTest,
                         ::testing::ValuesIn(PasswordDialogOpensWhenNoneIsStoredCases), kstr_test::CaseName());

// Stops inside the PAK menu to look at the screen, which the recorded command lines cannot show.
TEST_F(OtherDriversTest, PakRemarksItemShowsItsState) {
  AddFile("left", "ONE.TXT");
  Start(KindPak);
  TagFirst(1);
  // The screen while the menu waits after the toggle: the item text shows the new state.
  Key(ScanF1);
  // The name for the dialog, then "r" for the toggle, and nothing more. The menu then asks for a
  // key that is not there, and this is the moment when the hook below is called.
  Type("WORK\rr");
  // Static because the hook is a lambda without captures, which can still reach a static local.
  static std::string shown;
  // A static keeps its text if the test is repeated in the same process, and the hook would then
  // store nothing new.
  shown.clear();
  SetExhaustedKeysHook([] {
    // Keeps the first screen only. Later calls of the hook, when the menu may already be gone,
    // must not replace it.
    if (shown.empty())
      for (int row = 1; row <= 25; ++row) shown += ScreenRowText(row) + "\n";
  });
  MainLoopTurn();
  // The hook is global, so it has to be taken out before another test runs out of keys.
  SetExhaustedKeysHook(nullptr);
  EXPECT_NE(shown.find(" r   Add Remarks =  ON"), std::string::npos) << shown;
  // The setting itself has changed, not just the text on the screen.
  EXPECT_EQ(Settings.PakRemarks, 1);
  // Toggling is not a choice of a command: no archiver may have been called.
  EXPECT_EQ(Record(), "");
}

}  // namespace
}  // namespace driver_test
