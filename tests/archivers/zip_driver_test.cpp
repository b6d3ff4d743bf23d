// Every item of the PKZIP and PKUNZIP menus, run from the main loop's keys, against the
// recording command processor: the command lines must be exactly what the pieces compose.
#include "../common/param_name.h"
#include "driver_fixture.h"

#include "../archive/archive_fixture.h"
#include "archive/zip_local_headers.h"
#include "archivers/zip_driver.h"

#include <algorithm>
#include <cstring>

namespace driver_test {
namespace {

constexpr const char* Resp = " @C:\\LEFT\\KSTRRESP.$!$";

class ZipDriverTest : public DriverFixture {
 protected:
  static std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  // Three files in the left window (listed ONE.TXT, THREE.DAT, TWO.TXT), all tagged.
  void StartWithThreeTagged() {
    AddFile("left", "ONE.TXT");
    AddFile("left", "TWO.TXT");
    AddFile("left", "THREE.DAT");
    Start();
    TagFirst(3);
    ASSERT_EQ(TaggedFileCount, 3);
  }
};

struct AddCase {
  const char* Keys;  // read by the PKZIP menu and the EXTRA menu
  std::string Expected;
};

const std::string work = " C:\\RIGHT\\WORK";
const AddCase AddMenuItemsComposeTheirCommandsCases[] = {
    {"a", "PKZIP -a -EA2 -EB2" + work + Resp},
    {"f", "PKZIP -f -EA2 -EB2" + work + Resp},
    {"u", "PKZIP -u -EA2 -EB2" + work + Resp},
    {"i", "PKZIP -i -EA2 -EB2" + work},  // PKZIP finds the changed files itself
    {"m", "PKZIP -m -EA2 -EB2" + work + Resp},
    {"seu", "PKZIP -u  -EB2" + work + Resp},  // ASCII factor off: two blanks before the BIN factor
    {"bjsea", "PKZIP -a " + work + Resp},     // both off: two blanks before the archive
    {"sca", "PKZIP -a -EA3 -EB2" + work + Resp},
    {"bia", "PKZIP -a -EA2 -EB4" + work + Resp},
    {"bfsda", "PKZIP -a -EA4 -EB1" + work + Resp},
    {"za", "PKZIP -a -EA2 -EB2 -z" + work + Resp},
    {"zza", "PKZIP -a -EA2 -EB2" + work + Resp},
    {"sfa", "PKZIP -a -EA2 -EB2" + work + Resp},  // a BIN item from the ASCII item: no change
    {"bda", "PKZIP -a -EA2 -EB2" + work + Resp},  // an ASCII item from the BIN item: no change
    {"s\x1b"
     "a",
     "PKZIP -a -EA2 -EB2" + work + Resp},         // Esc in EXTRA: back, nothing changed
    {"sza", "PKZIP -a -EA2 -EB2" + work + Resp},  // EXTRA's comment item changes nothing
    {"\x1b", ""},                                 // Esc cancels the command
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << (c.Keys); }

class AddMenuItemsComposeTheirCommandsTest : public ZipDriverTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddMenuItemsComposeTheirCommandsTest, Case) {
  const auto& c = GetParam();
  StartWithThreeTagged();
  Command(ScanF1, std::string("WORK\r") + c.Keys);
  EXPECT_EQ(Record(), c.Expected.empty() ? "" : Calls({c.Expected}));
  EXPECT_FALSE(ResponseFileLeft());
  EXPECT_EQ(Settings.HotArchiveSet, 0);
}

INSTANTIATE_TEST_SUITE_P(ZipDriverTest, AddMenuItemsComposeTheirCommandsTest,
                         ::testing::ValuesIn(AddMenuItemsComposeTheirCommandsCases), kstr_test::CaseName());

TEST_F(ZipDriverTest, ResponseFileHoldsTheTaggedNamesAndIsRemoved) {
  StartWithThreeTagged();
  Command(ScanF1, "WORK\ra");
  EXPECT_EQ(Watched(), "--\nONE.TXT\r\nTHREE.DAT\r\nTWO.TXT\r\n");
  EXPECT_FALSE(ResponseFileLeft());
  // The run re-read both windows and, "Keep file tags" being off, cleared the tags.
  EXPECT_EQ(TaggedFileCount, 0);
  EXPECT_FALSE(RightWindowActive);
}

TEST_F(ZipDriverTest, MoveClearsTagsEvenWhenTagsAreKept) {
  StartWithThreeTagged();
  Settings.KeepTags = 1;
  Command(ScanF1, "WORK\rm");
  // A move clears the tags even with "Keep file tags" on: the files have left the window.
  EXPECT_EQ(TaggedFileCount, 0);
  EXPECT_FALSE(ArchiveRun.FilesMoved);
  EXPECT_FALSE(ArchiveRun.AddRan);
}

TEST_F(ZipDriverTest, NameDialogCancelledRunsNothing) {
  StartWithThreeTagged();
  Command(ScanF1,
          "\x1b"
          "a");
  EXPECT_EQ(Record(), "");
  EXPECT_EQ(TaggedFileCount, 3);
}

TEST_F(ZipDriverTest, HotArchiveIsUsedWithoutAskingAndForgottenAfterwards) {
  StartWithThreeTagged();
  Settings.HotArchive = "C:\\RIGHT\\HOT.ZIP";
  Settings.HotArchiveSet = 1;
  // A name dialog would take the "a" as the name and the menu would then meet Esc.
  Command(ScanF1, "a");
  EXPECT_EQ(Record(), Calls({std::string("PKZIP -a -EA2 -EB2 C:\\RIGHT\\HOT.ZIP") + Resp}));
  EXPECT_EQ(Settings.HotArchiveSet, 0);
}

TEST_F(ZipDriverTest, SingleArchivesMakeOneArchivePerFileWithoutAName) {
  AddFile("left", "ONE.TXT");
  AddFile("left", "README");
  Start();
  TagFirst(2);
  Command(ScanS, "u", ShiftAlt);
  EXPECT_EQ(Record(), Calls({"PKZIP -u -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT",
                             "PKZIP -u -EA2 -EB2 C:\\RIGHT\\README C:\\LEFT\\README."}));
  EXPECT_FALSE(ArchiveRun.SingleArchives);
  // The next F1 asks for a name again.
  TagFirst(1);
  Command(ScanF1, "\x1b");
  EXPECT_EQ(Record().find("WORK"), std::string::npos);
}

TEST_F(ZipDriverTest, UntaggedCursorFileIsArchivedAloneUnderItsOwnName) {
  AddFile("left", "ALPHA.TXT");
  AddFile("left", "BETA.TXT");
  Start();
  // The dialog proposes the cursor file's base name; Enter takes it.
  Command(ScanF1, "\ra");
  EXPECT_EQ(Record(), Calls({std::string("PKZIP -a -EA2 -EB2 C:\\RIGHT\\ALPHA") + Resp}));
  EXPECT_EQ(Watched(), "--\nALPHA.TXT\r\n");
  EXPECT_EQ(TaggedFileCount, 0);
}

TEST_F(ZipDriverTest, PasswordNeverReachesAZipCommand) {
  StartWithThreeTagged();
  Settings.UsePassword = 1;
  Settings.Password = ScrambleText("secret");
  Command(ScanF1, "WORK\ra");
  EXPECT_EQ(Record(), Calls({std::string("PKZIP -a -EA2 -EB2 C:\\RIGHT\\WORK") + Resp}));
}

// With "Use Password" on, the user is told once, before PKZIP runs, that the archive will not be
// encrypted, and gets a key to read it even without pauses.
TEST_F(ZipDriverTest, UsePasswordTellsOnceThatZipArchivesAreNotEncrypted) {
  struct Case {
    bool UsePassword;
    bool Single;
    std::size_t Calls;
  };
  const Case cases[] = {{true, false, 1}, {true, true, 3}, {false, false, 1}, {false, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.UsePassword ? "password" : "none") + (c.Single ? " single" : ""));
    TearDown();
    SetUp();
    StartWithThreeTagged();
    Settings.UsePassword = c.UsePassword;
    Settings.Password = ScrambleText("secret");
    // The last Enter is for the wait the note owes.
    if (c.Single)
      Command(ScanS, "a\r", ShiftAlt);
    else
      Command(ScanF1, "WORK\ra\r");
    EXPECT_EQ(Lines(Record()), c.Calls);
    const std::string& console = HeadlessConsoleCapture();
    const std::size_t first = console.find(UnencryptedZipNote);
    EXPECT_EQ(first != std::string::npos, c.UsePassword) << console;
    if (first != std::string::npos) {
      EXPECT_EQ(first, console.find_first_not_of("\r\n")) << "the note comes before the run: " << console;
      EXPECT_EQ(console.find(UnencryptedZipNote, first + 1), std::string::npos) << "once: " << console;
    }
    EXPECT_EQ(HeadlessQueuedKeys(), c.UsePassword ? 0u : 1u);
    EXPECT_EQ(Record().find("secret"), std::string::npos);
  }
}

// The screen as the menu showed it when it waited for a key that was not queued.
std::string MenuRows[26];
std::uint8_t MenuAttr[26][81];
bool MenuKept = false;
void KeepMenuScreen() {
  if (MenuKept) return;
  MenuKept = true;
  for (int row = 1; row <= 25; ++row) {
    MenuRows[row] = ScreenRowText(row);
    for (int column = 1; column <= 80; ++column) MenuAttr[row][column] = ScreenAttrAt(column, row);
  }
}

struct MenuLook {
  bool Colour;
  MenuColours Expected;
};

const MenuLook PkzipMenuLooksAsTabledCases[] = {
    {true, {0x0E, 0x0F, 0x0E, 0x1F, 0x0C, 0x0E}},
    {false, {0x07, 0x07, 0x07, 0x70, 0x0F, 0x0F}},
};

void PrintTo(const MenuLook& look, std::ostream* os) { *os << (look.Colour ? "colour" : "monochrome"); }

class PkzipMenuLooksAsTabledTest : public ZipDriverTest, public ::testing::WithParamInterface<MenuLook> {};

TEST_P(PkzipMenuLooksAsTabledTest, Case) {
  const auto& look = GetParam();
  const char* const items[] = {" -a  Add to archive    ", " -f  Freshen archive   ", " -u  Update archive    ",
                               " -i  Add changed files ", " -m  Move to archive   ", " ASCII compression = 2 ",
                               " BIN   compression = 2 ", " -z Zip comment    OFF "};
  StartWithThreeTagged();
  ColourScreen = look.Colour ? 1 : 0;
  Key(ScanF1);
  Type("WORK\r");
  MenuKept = false;
  SetExhaustedKeysHook(KeepMenuScreen);
  MainLoopTurn();
  SetExhaustedKeysHook(nullptr);
  ASSERT_TRUE(MenuKept);
  // Single-line frame from column 28, row 7, the title on its top edge, items from row 8.
  EXPECT_EQ(MenuRows[7].substr(27, 25), "\xDA\xC4\xC4\xC4\xC4 PKZIP Options \xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(MenuRows[16].substr(27, 25), "\xC0" + std::string(23, '\xC4') + "\xD9");
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(MenuRows[8 + i].substr(27, 25), "\xB3" + std::string(items[i]) + "\xB3") << i + 1;
  }
  EXPECT_EQ(MenuRows[1].substr(0, 36), "Adds tagged files to a ZIP archive. ");
  EXPECT_EQ(MenuAttr[7][28], look.Expected.Frame);
  EXPECT_EQ(MenuAttr[7][34], look.Expected.Title);
  EXPECT_EQ(MenuAttr[9][35], look.Expected.Body);
  EXPECT_EQ(MenuAttr[8][35], look.Expected.Selected);
  EXPECT_EQ(MenuAttr[9][31], look.Expected.HotLetter);   // the f of "-f"
  EXPECT_EQ(MenuAttr[14][30], look.Expected.HotLetter);  // the B of "BIN"
  EXPECT_EQ(MenuAttr[1][1], look.Expected.Help);
}

INSTANTIATE_TEST_SUITE_P(ZipDriverTest, PkzipMenuLooksAsTabledTest, ::testing::ValuesIn(PkzipMenuLooksAsTabledCases),
                         kstr_test::CaseName());

struct MenuPlace {
  std::uint8_t System;
  bool Extract;
  const char* Then;  // keys before the menu waits
  std::uint8_t Row, Column;
  const char* FirstItem;
  const char* Title;
};

const MenuPlace EveryDriverMenuOpensInItsPlaceCases[] = {
    {KindPkzip, false, "WORK\rs", 4, 32, " A -a1  ASCII 1 ", " EXTRA Options "},
    {KindPkzip, true, "", 7, 28, " -x   Extract Files ", " PKUNZIP Options "},
    {KindArc, false, "WORK\r", 7, 28, " -a   Add to archive ", " ARC Options "},
    {KindArc, true, "", 7, 28, " -x   Extract ", " ARC Options "},
    {KindArca, false, "WORK\r", 7, 28, " a   Add to archive ", " ARCA Options "},
    {KindArca, true, "", 7, 28, " x   Extract Files ", " ARCE Options "},
    {KindPkpak, false, "WORK\r", 7, 28, " -a   Add to ARChive ", " PKPAK Options "},
    {KindPkpak, true, "", 7, 28, " -x   Extract Files ", " PKUNPAK Options "},
    {KindPak, false, "WORK\r", 7, 28, " a   Add ", " PAK Options "},
    {KindPak, true, "", 7, 28, " e   Extract ", " UNPAK Options "},
};

void PrintTo(const MenuPlace& place, std::ostream* os) { *os << place.Title; }

class EveryDriverMenuOpensInItsPlaceTest : public ZipDriverTest, public ::testing::WithParamInterface<MenuPlace> {};

TEST_P(EveryDriverMenuOpensInItsPlaceTest, Case) {
  const auto& place = GetParam();
  const char* title = place.Title;
  AddFile("left", place.System == KindPak ? "A.PAK" : place.System == KindPkzip ? "A.ZIP" : "A.ARC");
  Start(place.System);
  Key(place.Extract ? ScanF2 : ScanF1);
  Type(place.Then);
  MenuKept = false;
  SetExhaustedKeysHook(KeepMenuScreen);
  MainLoopTurn();
  SetExhaustedKeysHook(nullptr);
  const std::string& top = MenuRows[place.Row];
  EXPECT_EQ(top[place.Column - 1], '\xDA') << top;  // the upper-left corner of the single frame
  EXPECT_NE(top.find(title), std::string::npos) << top;
  const std::string first = MenuRows[place.Row + 1].substr(place.Column);
  EXPECT_EQ(first.substr(0, std::strlen(place.FirstItem)), place.FirstItem) << first;
  EXPECT_EQ(Record(), "");  // the Esc that ended the wait cancelled the command
}

INSTANTIATE_TEST_SUITE_P(ZipDriverTest, EveryDriverMenuOpensInItsPlaceTest,
                         ::testing::ValuesIn(EveryDriverMenuOpensInItsPlaceCases), kstr_test::CaseName());

TEST(ZipItemText, FactorDigitsAndCommentState) {
  Settings = DefaultSettings();
  EXPECT_EQ(ZipItemText("ASCII compression = 2", 6), " ASCII compression = 2 ");
  Settings.ZipTextFactor = "";
  Settings.ZipBinFactor = "-EB4";
  EXPECT_EQ(ZipItemText("ASCII compression = 2", 6), " ASCII compression = 0 ");
  EXPECT_EQ(ZipItemText("BIN   compression = 2", 7), " BIN   compression = 4 ");
  EXPECT_EQ(ZipItemText("-z  Zip comment   OFF", 8), " -z Zip comment    OFF");
  Settings.ZipComment = 1;
  EXPECT_EQ(ZipItemText("-z  Zip comment   OFF", 8), " -z  Zip comment    ON");
  EXPECT_EQ(ZipItemText(" -a  Add to archive ", 1), " -a  Add to archive ");
  EXPECT_EQ(ZipOptionsText(), " -EB4 -z");
}

struct ExtractCase {
  const char* Key;
  const char* Switch;
};

constexpr ExtractCase ExtractCases[] = {
    {"x", "-x "}, {"o", "-o "}, {"n", "-n "}, {"a", "-pa "}, {"b", "-pb "}, {"d", "-d "}, {"t", "-t "}, {"v", "-v "},
};

void PrintTo(const ExtractCase& c, std::ostream* os) { *os << (c.Key); }

class ExtractItemsRunOncePerTaggedZipArchiveTest : public ZipDriverTest,
                                                   public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(ExtractItemsRunOncePerTaggedZipArchiveTest, Case) {
  const auto& c = GetParam();
  AddFile("left", "A.ZIP");
  AddFile("left", "B.ZIP");
  AddFile("left", "C.ARC");
  Start();
  TagFirst(3);
  Command(ScanF2, c.Key);
  // The ARC archive is untagged: PKUNZIP cannot open it.
  const std::string sw = c.Switch;
  EXPECT_EQ(Record(), Calls({"PKUNZIP " + sw + "A.ZIP C:\\RIGHT", "PKUNZIP " + sw + "B.ZIP C:\\RIGHT"}));
  EXPECT_EQ(TaggedFileCount, 0);
}

INSTANTIATE_TEST_SUITE_P(ZipDriverTest, ExtractItemsRunOncePerTaggedZipArchiveTest, ::testing::ValuesIn(ExtractCases),
                         kstr_test::CaseName());

TEST_F(ZipDriverTest, ExtractEscRunsNothing) {
  AddFile("left", "A.ZIP");
  Start();
  Command(ScanF2, "\x1b");
  EXPECT_EQ(Record(), "");
}

class TaggedMembersGoThroughTheResponseFileTest : public ZipDriverTest,
                                                  public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(TaggedMembersGoThroughTheResponseFileTest, Case) {
  const auto& c = GetParam();
  using namespace archive_test;
  const Bytes zip = Joined({ZipLocal({.Name = "DOC/README.TXT", .Data = "r"}),
                            ZipLocal({.Name = "MAIN.C", .Data = "m"}), ZipLocal({.Name = "X.DAT", .Data = "x"})});
  Bytes bytes = Joined({zip, ZipEnd(static_cast<std::uint32_t>(zip.size()))});
  AddFile("left", "A.ZIP", std::string(bytes.begin(), bytes.end()));
  AddFile("left", "B.ZIP");
  Start();
  ASSERT_EQ(ReadZipDirectory("C:\\LEFT\\A.ZIP"), 3);
  MemberTable.Tags[0] = 1;
  MemberTable.Tags[2] = 1;
  ArchiveRun.TaggedCount = 2;
  ArchiveRun.MemberCount = 3;
  CheckedArchive = "C:\\LEFT\\A.ZIP";
  Command(ScanF2, c.Key);
  std::string expected = std::string(c.Switch) == "-d "
                             ? std::string("PKZIP -d C:\\LEFT\\A.ZIP") + Resp
                             : std::string("PKUNZIP ") + c.Switch + "C:\\LEFT\\A.ZIP" + Resp + " C:\\RIGHT";
  EXPECT_EQ(Record(), Calls({expected}));
  EXPECT_EQ(Watched(), "--\nDOC/README.TXT\r\nX.DAT\r\n");
  EXPECT_EQ(ArchiveRun.TaggedCount, 0);
  EXPECT_FALSE(ResponseFileLeft());
}

INSTANTIATE_TEST_SUITE_P(ZipDriverTest, TaggedMembersGoThroughTheResponseFileTest, ::testing::ValuesIn(ExtractCases),
                         kstr_test::CaseName());

}  // namespace
}  // namespace driver_test
