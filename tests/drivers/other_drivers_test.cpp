// Every menu item of the ARC, ARCA/ARCE, PKPAK/PKUNPAK and PAK drivers (and the PKZIP modes
// beyond its own test), add and extract, with
// files tagged, with members tagged, with single archives, with a hot archive and with a
// password, from the main loop's keys against the recording command processor.
#include "driver_fixture.h"

#include <vector>

#include "../archive/archive_fixture.h"
#include "archive/archive_directory.h"

namespace driver_test {
namespace {

enum class Mode { Files, Single, Hot, Archives, Members };

struct DriverCase {
  std::uint8_t System;
  Mode How;
  const char* Keys;   // after F1 (and "WORK" and Enter for the name dialog) or F2
  bool Password;      // a stored password with "Use Password" on
  std::vector<std::string> Expected;
  const char* ResponseLines = nullptr;  // what the response file held, when one was used
};

const std::string R = " @C:\\LEFT\\KSTRRESP.$!$";
const std::string Work = " C:\\RIGHT\\WORK";

const DriverCase Cases[] = {
    // PKZIP here for the modes its own table does not cover; a password never reaches it.
    {KindPkzip, Mode::Single, "a", true, {"PKZIP -a -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -a -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Mode::Single, "i", false, {"PKZIP -i -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -i -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Mode::Single, "m", false, {"PKZIP -m -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -m -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Mode::Hot, "i", false, {"PKZIP -i -EA2 -EB2 C:\\RIGHT\\HOT.ZIP"}},
    {KindPkzip, Mode::Hot, "m", true, {"PKZIP -m -EA2 -EB2 C:\\RIGHT\\HOT.ZIP" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkzip, Mode::Archives, "x", true, {"PKUNZIP -x A.ZIP C:\\RIGHT", "PKUNZIP -x B.ZIP C:\\RIGHT"}},
    {KindPkzip, Mode::Members, "d", true, {"PKZIP -d C:\\LEFT\\A.ZIP" + R}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkzip, Mode::Members, "o", true, {"PKUNZIP -o C:\\LEFT\\A.ZIP" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    // ARC: the switch, "g" and the password directly after it.
    {KindArc, Mode::Files, "a", false, {"ARC -a" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Mode::Files, "f", false, {"ARC -f" + Work + R}},
    {KindArc, Mode::Files, "u", false, {"ARC -u" + Work + R}},
    {KindArc, Mode::Files, "m", false, {"ARC -m" + Work + R}},
    {KindArc, Mode::Files, "a", true, {"ARC -agpw" + Work + R}},
    {KindArc, Mode::Single, "a", true, {"ARC -agpw C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -agpw C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Mode::Hot, "u", false, {"ARC -u C:\\RIGHT\\HOT.ARC" + R}},
    {KindArc, Mode::Archives, "x", false, {"ARC e A.ARC C:\\RIGHT\\*.*", "ARC e B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Mode::Archives, "o", false, {"ARC eo A.ARC C:\\RIGHT\\*.*", "ARC eo B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Mode::Archives, "t", false, {"ARC t A.ARC C:\\RIGHT\\*.*", "ARC t B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Mode::Archives, "p", true, {"ARC pgpw A.ARC C:\\RIGHT\\*.*", "ARC pgpw B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Mode::Archives, "d", false, {"ARC d A.ARC C:\\RIGHT\\*.*", "ARC d B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Mode::Members, "x", false, {"ARC e C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Mode::Members, "o", true, {"ARC eogpw C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Mode::Members, "t", false, {"ARC t C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Mode::Members, "p", false, {"ARC p C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Mode::Members, "d", false, {"ARC d C:\\LEFT\\A.ARC" + R}, "M1.TXT\r\nM3.TXT\r\n"},
    // ARCA adds in file batches and takes no password; ARCE's switch ends every call.
    {KindArca, Mode::Files, "a", true, {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT "}},
    {KindArca, Mode::Files, "m", false, {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT  /D"}},
    {KindArca, Mode::Single, "a", false, {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArca, Mode::Single, "m", false, {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT /D", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT /D"}},
    {KindArca, Mode::Hot, "a", false, {"ARCA C:\\RIGHT\\HOT.ARC ONE.TXT TWO.TXT "}},
    {KindArca, Mode::Archives, "x", true, {"ARCE A.ARC C:\\RIGHT", "ARCE B.ARC C:\\RIGHT"}},
    {KindArca, Mode::Archives, "r", false, {"ARCE A.ARC C:\\RIGHT /R", "ARCE B.ARC C:\\RIGHT /R"}},
    {KindArca, Mode::Archives, "p", false, {"ARCE A.ARC C:\\RIGHT /P", "ARCE B.ARC C:\\RIGHT /P"}},
    {KindArca, Mode::Archives, "t", false, {"ARCE A.ARC C:\\RIGHT /T", "ARCE B.ARC C:\\RIGHT /T"}},
    {KindArca, Mode::Members, "r", false, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /R"}},
    {KindArca, Mode::Members, "x", false, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT"}},
    // PKPAK: item 4 shows "-axk" and passes "-axc"; "-i" still goes through the response file.
    {KindPkpak, Mode::Files, "a", false, {"PKPAK -a" + Work + R}},
    {KindPkpak, Mode::Files, "x", false, {"PKPAK -ax" + Work + R}},
    {KindPkpak, Mode::Files, "c", false, {"PKPAK -ac" + Work + R}},
    {KindPkpak, Mode::Files, "k", false, {"PKPAK -axc" + Work + R}},
    {KindPkpak, Mode::Files, "f", false, {"PKPAK -f" + Work + R}},
    {KindPkpak, Mode::Files, "u", false, {"PKPAK -u" + Work + R}},
    {KindPkpak, Mode::Files, "i", false, {"PKPAK -i" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Mode::Files, "m", true, {"PKPAK -mgpw" + Work + R}},
    {KindPkpak, Mode::Single, "a", false, {"PKPAK -a C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -a C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Mode::Hot, "a", true, {"PKPAK -agpw C:\\RIGHT\\HOT.ARC" + R}},
    {KindPkpak, Mode::Archives, "x", false, {"PKUNPAK -x A.ARC C:\\RIGHT", "PKUNPAK -x B.ARC C:\\RIGHT"}},
    {KindPkpak, Mode::Archives, "r", false, {"PKUNPAK -r A.ARC C:\\RIGHT", "PKUNPAK -r B.ARC C:\\RIGHT"}},
    {KindPkpak, Mode::Archives, "n", false, {"PKUNPAK -n A.ARC C:\\RIGHT", "PKUNPAK -n B.ARC C:\\RIGHT"}},
    {KindPkpak, Mode::Archives, "a", false, {"PKUNPAK -pa A.ARC C:\\RIGHT", "PKUNPAK -pa B.ARC C:\\RIGHT"}},
    {KindPkpak, Mode::Archives, "b", false, {"PKUNPAK -pb A.ARC C:\\RIGHT", "PKUNPAK -pb B.ARC C:\\RIGHT"}},
    {KindPkpak, Mode::Archives, "t", true, {"PKUNPAK -tgpw A.ARC C:\\RIGHT", "PKUNPAK -tgpw B.ARC C:\\RIGHT"}},
    {KindPkpak, Mode::Archives, "e", false, {"PKUNPAK -d A.ARC C:\\RIGHT", "PKUNPAK -d B.ARC C:\\RIGHT"}},
    {KindPkpak, Mode::Archives, "v", true, {"PKPAK -vcgpw C:\\LEFT\\A.ARC", "PKPAK -vcgpw C:\\LEFT\\B.ARC"}},
    {KindPkpak, Mode::Members, "x", false, {"PKUNPAK -x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Mode::Members, "n", true, {"PKUNPAK -ngpw C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}},
    {KindPkpak, Mode::Members, "e", false, {"PKPAK -d C:\\LEFT\\A.ARC M1.TXT M3.TXT"}},
    {KindPkpak, Mode::Members, "v", false, {"PKPAK -vc C:\\LEFT\\A.ARC"}},
    // PAK: a dialog name gets ".PAK"; remarks and the password follow the letter with slashes.
    {KindPak, Mode::Files, "a", false, {"PAK a C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Mode::Files, "f", false, {"PAK f C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Mode::Files, "u", false, {"PAK u C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Mode::Files, "m", false, {"PAK m C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Mode::Files, "ra", true, {"PAK a /R /Gpw C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Mode::Files, "rra", false, {"PAK a C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Mode::Files, "\x19\x19\x19\x19\r\x1b", false, {}},  // Enter toggles; Esc there runs nothing
    {KindPak, Mode::Single, "u", false, {"PAK u C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK u C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Mode::Hot, "a", false, {"PAK a C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Mode::Archives, "e", false, {"PAK E /WP A.PAK C:\\RIGHT", "PAK E /WP B.PAK C:\\RIGHT"}},
    {KindPak, Mode::Archives, "x", false, {"PAK X /WP A.PAK C:\\RIGHT", "PAK X /WP B.PAK C:\\RIGHT"}},
    {KindPak, Mode::Archives, "n", false, {"PAK E /WO A.PAK C:\\RIGHT", "PAK E /WO B.PAK C:\\RIGHT"}},
    {KindPak, Mode::Archives, "o", false, {"PAK E /WA A.PAK C:\\RIGHT", "PAK E /WA B.PAK C:\\RIGHT"}},
    {KindPak, Mode::Archives, "v", false, {"PAK V /R A.PAK C:\\RIGHT", "PAK V /R B.PAK C:\\RIGHT"}},
    {KindPak, Mode::Archives, "t", true, {"PAK T /Gpw A.PAK C:\\RIGHT", "PAK T /Gpw B.PAK C:\\RIGHT"}},
    {KindPak, Mode::Archives, "d", false, {"PAK D A.PAK C:\\RIGHT", "PAK D B.PAK C:\\RIGHT"}},
    {KindPak, Mode::Members, "e", false, {"PAK E /WP C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Mode::Members, "d", true, {"PAK D /Gpw C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
};

std::string ZipWithThreeMembers() {
  using namespace archive_test;
  Bytes body = Joined({ZipLocal({.Name = "M1.TXT", .Data = "1"}), ZipLocal({.Name = "M2.TXT", .Data = "2"}),
                       ZipLocal({.Name = "M3.TXT", .Data = "3"})});
  Bytes bytes = Joined({body, ZipEnd(static_cast<std::uint32_t>(body.size()))});
  return std::string(bytes.begin(), bytes.end());
}

std::string ArcWithThreeMembers() {
  using namespace archive_test;
  Bytes bytes = ArcArchive({{.Name = "M1.TXT", .Size = 1, .Stored = "1"},
                            {.Name = "M2.TXT", .Size = 1, .Stored = "2"},
                            {.Name = "M3.TXT", .Size = 1, .Stored = "3"}});
  return std::string(bytes.begin(), bytes.end());
}

class OtherDriversTest : public DriverFixture {
 protected:
  void Run(const DriverCase& c) {
    const std::string ext = c.System == KindPak ? ".PAK" : c.System == KindPkzip ? ".ZIP" : ".ARC";
    const bool extracting = c.How == Mode::Archives || c.How == Mode::Members;
    if (extracting) {
      AddFile("left", "A" + ext, c.System == KindPkzip ? ZipWithThreeMembers() : ArcWithThreeMembers());
      AddFile("left", "B" + ext, "b");
    } else {
      AddFile("left", "ONE.TXT");
      AddFile("left", "TWO.TXT");
    }
    Start(c.System);
    if (c.Password) {
      Settings.UsePassword = 1;
      Settings.Password = ScrambleText("pw");
    }
    switch (c.How) {
      case Mode::Files:
        TagFirst(2);
        Command(ScanF1, std::string("WORK\r") + c.Keys);
        break;
      case Mode::Single:
        TagFirst(2);
        Command(ScanS, c.Keys, ShiftAlt);
        break;
      case Mode::Hot:
        Settings.HotArchive = "C:\\RIGHT\\HOT" + ext;
        Settings.HotArchiveSet = 1;
        TagFirst(2);
        Command(ScanF1, c.Keys);
        break;
      case Mode::Archives:
        TagFirst(2);
        Command(ScanF2, c.Keys);
        break;
      case Mode::Members:
        ASSERT_EQ(ReadArchiveDirectory("C:\\LEFT\\A" + ext), 3);
        MemberTable.Tags[0] = 1;
        MemberTable.Tags[2] = 1;
        TaggedCount = 2;
        MemberCount = 3;
        CheckedArchive = "C:\\LEFT\\A" + ext;
        Command(ScanF2, c.Keys);
        EXPECT_EQ(TaggedCount, 0);
        break;
    }
  }
};

TEST_F(OtherDriversTest, EveryItemComposesItsCommands) {
  for (const DriverCase& c : Cases) {
    SCOPED_TRACE(std::string("system ") + std::to_string(c.System) + " mode " + std::to_string(static_cast<int>(c.How)) +
                 " keys " + c.Keys + (c.Password ? " password" : ""));
    TearDown();
    SetUp();
    Run(c);
    std::string expected;
    for (const std::string& command : c.Expected) expected += "/C " + command + "\n";
    EXPECT_EQ(Record(), expected);
    if (c.ResponseLines) {
      EXPECT_EQ(Watched(), std::string("--\n") + c.ResponseLines);
    }
    EXPECT_FALSE(ResponseFileLeft());
  }
}

TEST_F(OtherDriversTest, PasswordDialogOpensWhenNoneIsStored) {
  struct Asked {
    const char* Answer;
    const char* Expected;
  };
  const Asked cases[] = {
      {"pw\rY", "ARC -agpw C:\\RIGHT\\WORK"},
      {"\x1b", "ARC -a C:\\RIGHT\\WORK"},  // left empty: the command goes without one
  };
  for (const Asked& c : cases) {
    SCOPED_TRACE(c.Answer);
    TearDown();
    SetUp();
    AddFile("left", "ONE.TXT");
    Start(KindArc);
    Settings.UsePassword = 1;
    TagFirst(1);
    Command(ScanF1, std::string("WORK\ra") + c.Answer);
    EXPECT_EQ(Record(), Calls({c.Expected + R}));
  }
}

TEST_F(OtherDriversTest, PakRemarksItemShowsItsState) {
  AddFile("left", "ONE.TXT");
  Start(KindPak);
  TagFirst(1);
  // The screen while the menu waits after the toggle: the item text shows the new state.
  Key(ScanF1);
  Type("WORK\rr");
  static std::string shown;
  shown.clear();
  SetExhaustedKeysHook([] {
    if (shown.empty())
      for (int row = 1; row <= 25; ++row) shown += ScreenRowText(row) + "\n";
  });
  MainLoopTurn();
  SetExhaustedKeysHook(nullptr);
  EXPECT_NE(shown.find(" r   Add Remarks =  ON"), std::string::npos) << shown;
  EXPECT_EQ(Settings.PakRemarks, 1);
  EXPECT_EQ(Record(), "");
}

}  // namespace
}  // namespace driver_test
