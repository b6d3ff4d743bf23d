// The line-entry dialogs on a headless screen over real folders: a new directory, the
// password, the name questions and the default paths.
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "core/dir_catalog.h"
#include "panels/dir_view.h"
#include "panels/panel_display.h"
#include "core/archive_run.h"
#include "ui/line_editor.h"
#include "ui/windows.h"

namespace {

// Drives the directory, password, name and default-path dialogs by key script and checks what they
// return, store and draw. Start replaces Settings whole, so a test changes them after it, while
// host files and leftStart_ are prepared before it. Keys queued ahead feed the first entry; when
// they run out, the fixture copies the screen into Shots and plays the next Then batch, so
// Shots[0] shows the first question or refusal. New directories are resolved and listed by the
// left window, while archive names are completed with the directory of the right one.
constexpr std::uint16_t CtrlY = MakeKeyCode(0x15, 25);

class CreateDirectoryTest : public DialogTest {
 protected:
  // Slot numbers count from 1, up to LeftPanel.DirCount.
  std::string Slot(std::uint16_t n) const { return std::string(SlotText(LeftPanel.DirList, n)); }
};

// The name has a leading backslash but no drive, so the dialog must supply one. With the window on
// D: and C: current, the two possible choices give different folders, and the checks on both
// drives tell which was taken.
TEST_F(CreateDirectoryTest, NameFromTheRootIsMadeAndStoredOnTheWindowsDrive) {
  leftStart_ = "D:\\WORK";
  Start();
  ASSERT_FALSE(RightWindowActive);
  // Drives are numbered from A: as 0, so 2 is C:.
  ASSERT_EQ(DosGetCurrentDrive(), 2);  // C: is current, the window is on D:
  Type("\\tools");
  EXPECT_TRUE(CreateDirectoryDialog(3));
  EXPECT_EQ(Slot(3), "D:\\TOOLS");
  EXPECT_TRUE(fs::is_directory(d_ / "TOOLS"));
  EXPECT_FALSE(fs::exists(c_ / "TOOLS"));
  EXPECT_EQ(OpenWindowCount(), 2);  // only the two directory windows remain
}

// A directory the host cannot make leaves the slot alone and gives false, whichever key turns down
// the retry.
TEST_F(CreateDirectoryTest, FailureAsksAgainAndKeepsTheSlot) {
  Start();
  SetSlotText(LeftPanel.DirList, 4, "C:\\KEPT");
  struct Case {
    const char* Name;
    char Answer;
  };
  // A missing parent, then a directory that exists already; N and Esc both give up.
  for (const Case& c : {Case{"C:\\NOPE\\SUB", 'N'}, Case{"C:\\LEFT", '\x1B'}}) {
    SCOPED_TRACE(c.Name);
    // Emptied for each case, so that Shots[0] below belongs to this name and not to the one
    // before.
    Shots.clear();
    const int bells = HeadlessBellCount();
    Type(c.Name);
    // The answer is captured by value because the batch runs later, from inside the dialog.
    Then([answer = c.Answer] {
      if (answer == '\x1B')
        QueueKey(EscKey);
      else
        QueueKeys(std::string(1, answer));
    });
    EXPECT_FALSE(CreateDirectoryDialog(4));
    ASSERT_FALSE(Shots.empty());
    // ShotRowWith counts rows from 1 and gives 0 for a text not found, so the message must stand
    // exactly on row 14 and the question on row 15.
    EXPECT_EQ(ShotRowWith(Shots[0], std::string("ERROR creating ") + c.Name), 8 + 6);
    EXPECT_EQ(ShotRowWith(Shots[0], "Try again (Y/N)?"), 8 + 7);
    EXPECT_EQ(HeadlessBellCount(), bells + 1);
    EXPECT_EQ(Slot(4), "C:\\KEPT");
  }
  // The parent is not made on the way to a failed subdirectory.
  EXPECT_FALSE(fs::exists(c_ / "NOPE"));
}

TEST_F(CreateDirectoryTest, WhatIsNoDosPathIsRefusedWithTheRetryQuestion) {
  Start();
  for (const char* name :
       {"ABCDEFGHIJKLM", "A B", "A.B.C", "C:\\LEFT\\TOOLONGNAME", "C:\\LEFT\\\\X", "C:\\LEFT\\A.LONG"}) {
    SCOPED_TRACE(name);
    Shots.clear();
    Type(name);
    Then([] { QueueKeys("n"); });
    EXPECT_FALSE(CreateDirectoryDialog(2));
    ASSERT_FALSE(Shots.empty());
    EXPECT_EQ(ShotRowWith(Shots[0], std::string("ERROR creating ") + name), 8 + 6);
    EXPECT_EQ(ShotRowWith(Shots[0], "Try again (Y/N)?"), 8 + 7);
  }
  // Nothing was made on the host.
  std::vector<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(c_))
    if (e.is_directory()) made.push_back(fs::relative(e.path(), c_).string());
  // A directory iterator gives entries in no set order, so the names are sorted before they are
  // compared.
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"left", "right"}));

  // A path of 8.3 names, with "..", is made.
  Type("C:\\LEFT\\..\\RIGHT\\NEW.DIR");
  // The ".." is resolved and RIGHT finds the existing lower-case folder, while the new part is
  // made in capitals: right/NEW.DIR on the host.
  EXPECT_TRUE(CreateDirectoryDialog(2));
  EXPECT_TRUE(fs::is_directory(c_ / "right" / "NEW.DIR"));
}

// A device name is caught in either case, with an extension, and as a folder in the middle of a
// path: C:\LEFT\PRN\SUB is refused for PRN. The message shows the bare device, so \AUX.DIR is
// reported as AUX.
TEST_F(CreateDirectoryTest, DosDeviceNamesAreRefusedWithTheirOwnMessageAndTheRetryQuestion) {
  Start();
  struct Case {
    const char* Name;
    const char* Device;
  } cases[] = {{"NUL", "NUL"},   {"C:\\LEFT\\con", "CON"},    {"\\AUX.DIR", "AUX"}, {"C:\\LEFT\\PRN\\SUB", "PRN"},
               {"lpt1", "LPT1"}, {"C:\\LEFT\\COM9.X", "COM9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Shots.clear();
    const int bells = HeadlessBellCount();
    Type(c.Name);
    Then([] { QueueKeys("n"); });
    EXPECT_FALSE(CreateDirectoryDialog(2));
    ASSERT_FALSE(Shots.empty());
    EXPECT_EQ(ShotRowWith(Shots[0], std::string(c.Device) + " is a DOS device, not a directory name."), 8 + 6);
    EXPECT_EQ(ShotRowWith(Shots[0], "Try again (Y/N)?"), 8 + 7);
    EXPECT_EQ(HeadlessBellCount(), bells + 1);
  }
  // Nothing was made on the host; names that only look alike are made.
  std::vector<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(c_))
    if (e.is_directory()) made.push_back(fs::relative(e.path(), c_).string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"left", "right"}));
  // Near misses on each side of the rule: COM0 and LPT10 have numbers outside 1 to 9, NULL and
  // CONS only begin like a device.
  for (const char* name : {"C:\\LEFT\\COM0", "C:\\LEFT\\LPT10", "C:\\LEFT\\NULL", "C:\\LEFT\\CONS.X"}) {
    Type(name);
    EXPECT_TRUE(CreateDirectoryDialog(2)) << name;
  }
}

TEST_F(CreateDirectoryTest, TryAgainTakesASecondName) {
  Start();
  Type("C:\\NOPE\\SUB");
  // One batch answers the question and types the second name. No Ctrl-Y comes before it, and the
  // slot ends up with the new name alone, so nothing of the first entry is carried over.
  Then([] {
    QueueKeys("y");
    Type("C:\\LEFT\\NEW");
  });
  EXPECT_TRUE(CreateDirectoryDialog(2));
  EXPECT_EQ(Slot(2), "C:\\LEFT\\NEW");
  EXPECT_TRUE(fs::is_directory(c_ / "left" / "NEW"));
}

// Both ways out return false without touching the slot, even though it already holds a path.
TEST_F(CreateDirectoryTest, EscOrAnEmptyNameMakesNothing) {
  Start();
  SetSlotText(LeftPanel.DirList, 2, "C:\\KEPT");
  QueueKey(EscKey);
  EXPECT_FALSE(CreateDirectoryDialog(2));
  QueueKey(EnterKey);
  EXPECT_FALSE(CreateDirectoryDialog(2));
  EXPECT_EQ(Slot(2), "C:\\KEPT");
}

TEST_F(CreateDirectoryTest, InsInTheDirectoryViewMakesItAndListsIt) {
  Start();
  QueueKey(MakeKeyCode(ScanF5, 0));
  MainLoopTurn();
  ASSERT_TRUE(DirectoryView);
  QueueKey(MakeKeyCode(ScanIns, 0));
  // The name is queued before the turn because the dialog opens and reads its keys within that one
  // MainLoopTurn.
  Type("\\made");
  MainLoopTurn();
  EXPECT_TRUE(fs::is_directory(c_ / "MADE"));
  bool listed = false;
  // The whole list is searched, as the test does not fix the place where the new directory is
  // listed.
  for (std::uint16_t n = 1; n <= LeftPanel.DirCount; ++n) listed = listed || Slot(n) == "C:\\MADE";
  EXPECT_TRUE(listed);
  // TearDown does not take this hook back, so it is removed here and does not outlast the test.
  SetCreateDirectoryDialog(nullptr);
}

class PasswordTest : public DialogTest {};

// Esc at the question keeps the new entry, not the old password: only Esc at the entry itself
// leaves the stored one alone.
TEST_F(PasswordTest, EntryIsStoredScrambledWithItsCaseAndEscAtTheQuestionKeepsIt) {
  Start();
  // The mixed-case entry needs key capitals off while it is typed, so the option is noted here and
  // must be back at this value afterwards.
  const bool upper = EditorOptions.UpperCaseKeys;
  Type("Secret1");
  Then([] { QueueKey(EscKey); });
  PasswordDialog();
  // Were the scrambled text equal to the plain one, the next check could not tell whether the
  // dialog scrambles at all.
  ASSERT_NE(ScrambleText("Secret1"), "Secret1");
  EXPECT_EQ(Settings.Password.View(), ScrambleText("Secret1"));
  ASSERT_FALSE(Shots.empty());
  EXPECT_EQ(ShotRowWith(Shots[0], "Is ******* okay (Y/N)?"), 8 + 6);
  // One asterisk for each of the seven characters; the search for the plain text two lines on must
  // give 0, found nowhere.
  EXPECT_EQ(ShotRowWith(Shots[0], "Password? *******"), 12);
  EXPECT_EQ(ShotRowWith(Shots[0], "Secret1"), 0);
  EXPECT_EQ(EditorOptions.UpperCaseKeys, upper);
  EXPECT_FALSE(EditorOptions.ShowAsterisks);
}

TEST_F(PasswordTest, NoAsksAgainAndYesStores) {
  Start();
  Type("first");
  // The first batch refuses "first" and types its successor; the second batch answers the question
  // that follows that one.
  Then([] {
    QueueKeys("n");
    Type("second");
  });
  Then([] { QueueKeys("y"); });
  PasswordDialog();
  EXPECT_EQ(Settings.Password.View(), ScrambleText("second"));
}

TEST_F(PasswordTest, APasswordWithABlankIsRefusedAndAskedAgain) {
  Start();
  const int bells = HeadlessBellCount();
  Type("two words");
  // This batch types a new entry straight away, with no "n" first: the blank is refused before the
  // okay question is reached.
  Then([] { Type("oneword"); });
  Then([] { QueueKeys("y"); });
  PasswordDialog();
  EXPECT_EQ(Settings.Password.View(), ScrambleText("oneword"));
  EXPECT_GT(HeadlessBellCount(), bells);
}

TEST_F(PasswordTest, EscOrAnEmptyEntryKeepsTheOldPassword) {
  Start();
  Settings.Password = ScrambleText("old");
  QueueKey(EscKey);
  PasswordDialog();
  EXPECT_EQ(Settings.Password.View(), ScrambleText("old"));
  QueueKey(EnterKey);
  PasswordDialog();
  EXPECT_EQ(Settings.Password.View(), ScrambleText("old"));
}

class NameDialogTest : public DialogTest {
 protected:
  // A start value that no dialog gives, so a result left unset would show up in the comparison.
  std::string result_ = "untouched";
  bool ok_ = false;
};

TEST_F(NameDialogTest, TemporaryDirectoryStartsWholeAndTakesFortyEight) {
  Start();
  Settings.TempDir = "C:\\TEMPORARY\\CONVERSIONS";
  const int bells = HeadlessBellCount();
  QueueKey(EnterKey);
  NameDialog(3, result_, ok_);
  EXPECT_TRUE(ok_);
  EXPECT_EQ(result_, "C:\\TEMPORARY\\CONVERSIONS");
  EXPECT_EQ(HeadlessBellCount(), bells + 1);  // the caution rings

  // Fifty letters go in and 48 come back. The offered directory is replaced by the typing without
  // Ctrl-Y, otherwise its text would lead the result.
  Type(std::string(50, 'A'));
  NameDialog(3, result_, ok_);
  EXPECT_TRUE(ok_);
  EXPECT_EQ(result_, std::string(48, 'A'));
}

TEST_F(NameDialogTest, EscGivesTheCurrentValueAndAnEmptiedTempDirGivesNothing) {
  Start();
  Settings.TempDir = "C:\\TMP";
  struct Case {
    int Mode;
    bool Empty;  // emptied with Ctrl-Y, else Esc
    std::string Expected;
  };
  // Emptying means different things by mode: in mode 4 the current name comes back, in mode 3 the
  // result is empty. ok_ is false in all five cases, so a filled result alone does not mean that
  // the entry was accepted.
  for (const Case& c : {Case{1, false, "QEDIT"}, Case{4, false, "KSTR"}, Case{4, true, "KSTR"},
                        Case{3, false, "C:\\TMP"}, Case{3, true, ""}}) {
    SCOPED_TRACE(c.Mode);
    if (c.Empty) {
      QueueKey(CtrlY);
      QueueKey(EnterKey);
    } else {
      // The stray letters make sure Esc gives back the current value and not the edited text.
      QueueKeys("ZZ");
      QueueKey(EscKey);
    }
    NameDialog(c.Mode, result_, ok_);
    EXPECT_FALSE(ok_);
    EXPECT_EQ(result_, c.Expected);
  }
}

TEST_F(NameDialogTest, AnExistingArchiveOffersUpdateReEntryOrCancel) {
  File("right/OLD.ZIP");
  Start();
  struct Case {
    const char* Answer;
    bool Ok;
    std::string Expected;
  };
  // Answers are taken in either case, hence the small o and the capital R. Cancelling empties the
  // result instead of giving the typed name.
  for (const Case& c :
       {Case{"o", true, "C:\\RIGHT\\OLD"}, Case{"R", true, "C:\\RIGHT\\NEW"}, Case{"\x1B", false, ""}}) {
    SCOPED_TRACE(c.Answer);
    Shots.clear();
    Type("old");
    Then([answer = std::string(c.Answer)] {
      if (answer == "\x1B") {
        QueueKey(EscKey);
        return;
      }
      QueueKeys(answer);
      if (answer == "R") {
        // Re-entry comes back with the old name in the field, so it is emptied first. NEW.ZIP does
        // not exist, so no second question follows.
        QueueKey(CtrlY);
        Type("new");
      }
    });
    NameDialog(0, result_, ok_);
    EXPECT_EQ(ok_, c.Ok);
    EXPECT_EQ(result_, c.Expected);
    ASSERT_FALSE(Shots.empty());
    EXPECT_EQ(ShotRowWith(Shots[0], "OLD exists in C:\\RIGHT"), 16 + 6);
    EXPECT_EQ(ShotRowWith(Shots[0], "ESC aborts, <R>e-enter name, <O>k to update/refresh"), 16 + 7);
  }
}

TEST_F(NameDialogTest, AnArchiveNameWithAnExtensionOrAPathIsAskedAgain) {
  Start();
  // Each text breaks the plain-name rule in its own way: an extension, a blank, a parent path, a
  // bare drive, a full path and a wildcard.
  for (const char* typed : {"x.y", "A B", "..\\X", "C:X", "D:\\Q", "A*"}) {
    SCOPED_TRACE(typed);
    const int bells = HeadlessBellCount();
    Type(typed);
    // Asked again with the entry kept: emptied, then a plain name.
    Then([] {
      QueueKey(CtrlY);
      Type("good");
    });
    NameDialog(0, result_, ok_);
    EXPECT_TRUE(ok_);
    EXPECT_EQ(result_, "C:\\RIGHT\\GOOD");
    EXPECT_GT(HeadlessBellCount(), bells);
  }
  // Esc at the second asking cancels as ever.
  Type("x.y");
  Then([] { QueueKey(EscKey); });
  NameDialog(0, result_, ok_);
  EXPECT_FALSE(ok_);
  EXPECT_EQ(result_, "");
}

// Every name field checks what it takes and says why it refuses, then asks again.
TEST_F(NameDialogTest, RefusedEntriesSayWhyAndAreAskedAgain) {
  Start();
  const std::string baseName = "A name of up to 8 letters or digits, no path or extension.";
  const std::string letters = "Drive letters A to Z only, blanks between them allowed.";
  struct Case {
    int Mode;
    const char* Typed;
    std::string Refusal, Good, Expected;
  } cases[] = {
      {0, "x.y", baseName, "good", "C:\\RIGHT\\GOOD"},
      {0, "A*", baseName, "good", "C:\\RIGHT\\GOOD"},
      {4, "FOO*?", baseName, "kstr", "KSTR"},
      {4, "KSTR.EXE", baseName, "kstr2", "KSTR2"},
      {4, "C:\\KSTR", baseName, "kstr", "KSTR"},
      {2, "C D 1?", letters, "c d e", "C D E"},
      {2, "C:D", letters, "CDE", "CDE"},
      {2, "C,D", letters, "CD", "CD"},
  };
  // Indexed by mode: the refusal is expected six rows further down, on row 22 for modes 0 and 4
  // and on row 14 for the others.
  const int top[] = {16, 8, 8, 8, 16};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    Shots.clear();
    const int bells = HeadlessBellCount();
    // The field opens with a proposed value, so it is emptied before the bad entry and again
    // before the good one.
    QueueKey(CtrlY);
    Type(c.Typed);
    Then([good = c.Good] {
      QueueKey(CtrlY);
      Type(good);
    });
    NameDialog(c.Mode, result_, ok_);
    EXPECT_TRUE(ok_);
    EXPECT_EQ(result_, c.Expected);
    EXPECT_GT(HeadlessBellCount(), bells);
    ASSERT_FALSE(Shots.empty());
    EXPECT_EQ(ShotRowWith(Shots[0], c.Refusal), top[c.Mode] + 6) << Shots[0][top[c.Mode] + 5];
    // Column 72 of the refusal's row must still hold the frame character, so a long message may
    // not run over it. The cast matters where char is signed: 0xB3 would otherwise compare as a
    // negative number.
    EXPECT_EQ(static_cast<std::uint8_t>(Shots[0][top[c.Mode] + 5][72 - 1]), 0xB3) << "the frame stays whole";
  }
}

// The device check comes ahead of the plain-name rule: NUL.ZIP has an extension, yet gets the
// device message. LPT0 and C:\TMP\NULL then pass as good entries, being no devices.
TEST_F(NameDialogTest, DosDeviceNamesAreRefusedWithTheirOwnMessageAndAskedAgain) {
  Start();
  Settings.TempDir = "C:\\TMP";
  struct Case {
    int Mode;
    const char* Typed;
    const char* Device;
    std::string Good, Expected;
  } cases[] = {
      {0, "nul", "NUL", "good", "C:\\RIGHT\\GOOD"},
      {0, "NUL.ZIP", "NUL", "good", "C:\\RIGHT\\GOOD"},
      {0, "Com1", "COM1", "good", "C:\\RIGHT\\GOOD"},
      {0, "lpt9", "LPT9", "LPT0", "C:\\RIGHT\\LPT0"},
      {0, "prn", "PRN", "good", "C:\\RIGHT\\GOOD"},
      {0, "AUX", "AUX", "good", "C:\\RIGHT\\GOOD"},
      {1, "CON", "CON", "QEDIT", "QEDIT"},
      {4, "NUL", "NUL", "KSTR", "KSTR"},
      {3, "C:\\TMP\\NUL", "NUL", "C:\\TMP\\NULL", "C:\\TMP\\NULL"},
  };
  const int top[] = {16, 8, 8, 8, 16};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    Shots.clear();
    const int bells = HeadlessBellCount();
    QueueKey(CtrlY);
    Type(c.Typed);
    Then([good = c.Good] {
      QueueKey(CtrlY);
      Type(good);
    });
    NameDialog(c.Mode, result_, ok_);
    EXPECT_TRUE(ok_);
    EXPECT_EQ(result_, c.Expected);
    EXPECT_GT(HeadlessBellCount(), bells);
    ASSERT_FALSE(Shots.empty());
    EXPECT_EQ(ShotRowWith(Shots[0], std::string(c.Device) + " is a DOS device, not a file name."), top[c.Mode] + 6);
  }
  // Esc at the second asking cancels as ever.
  Type("NUL");
  Then([] { QueueKey(EscKey); });
  NameDialog(0, result_, ok_);
  EXPECT_FALSE(ok_);
  EXPECT_EQ(result_, "");
}

TEST_F(NameDialogTest, ArchiveOfAnotherSystemOrANewNameIsNoQuestion) {
  File("right/OLD.ARC");
  Start();
  Type("old");  // PKZIP looks for OLD.ZIP only
  NameDialog(0, result_, ok_);
  EXPECT_TRUE(ok_);
  EXPECT_EQ(result_, "C:\\RIGHT\\OLD");
  // A shot is taken only when the queued keys run out, so an empty list proves that the dialog
  // ended on the typed name without asking anything.
  EXPECT_TRUE(Shots.empty());
  // With the archive system changed, the same OLD.ARC now counts as existing, and the question
  // needs the O queued below.
  Settings.ArchiveSystem = 4;  // ARC
  Type("old");
  Then([] { QueueKeys("O"); });
  NameDialog(0, result_, ok_);
  EXPECT_TRUE(ok_);
  EXPECT_FALSE(Shots.empty());
}

TEST_F(NameDialogTest, ArchiveInTheRootHasOneBackslash) {
  Start();
  // This directory already ends in a backslash, so adding another before the name would give
  // C:\\NEW.
  Settings.RightPathSpec = "C:\\*.*";
  Type("new");
  NameDialog(0, result_, ok_);
  EXPECT_TRUE(ok_);
  EXPECT_EQ(result_, "C:\\NEW");
}

TEST_F(NameDialogTest, ProposedNamesComeFirst) {
  File("right/OLD.ZIP");
  Start();
  // The newer-file check's archive is taken as it stands: no question about updating it.
  CheckedArchive = "OLD";
  // The flag decides whether CheckedArchive is offered; it is cleared further down, while the name
  // stays set, to let the hint through.
  CheckedArchiveProposed = true;
  QueueKey(EnterKey);
  NameDialog(0, result_, ok_);
  EXPECT_TRUE(ok_);
  EXPECT_EQ(result_, "C:\\RIGHT\\OLD");
  // OLD.ZIP does exist in the right directory, so a name typed by hand would have raised the
  // update question here.
  EXPECT_TRUE(Shots.empty());

  // Otherwise the name hint; Esc drops it.
  CheckedArchiveProposed = false;
  ArchiveNameHint = "HINT";
  QueueKey(EnterKey);
  NameDialog(0, result_, ok_);
  EXPECT_EQ(result_, "C:\\RIGHT\\HINT");
  QueueKey(EscKey);
  NameDialog(0, result_, ok_);
  EXPECT_FALSE(ok_);
  EXPECT_EQ(result_, "");
  EXPECT_TRUE(ArchiveNameHint.Empty());
}

class PathDefaultsTest : public DialogTest {};

TEST_F(PathDefaultsTest, TrailingBackslashGoesExceptFromARoot) {
  Start();
  Settings.LeftStartPath = "";
  Settings.RightStartPath = "";
  // The first text fills the left path, the second the right one. C:\WORK is not among the
  // fixture's folders, yet it is stored: the dialog does not ask for an existing directory.
  Type("c:\\work\\");
  Type("c:\\");
  Then([] { QueueKey(EnterKey); });  // the default answer, Y
  PathDefaultsDialog();
  EXPECT_EQ(Settings.LeftStartPath.View(), "C:\\WORK");
  EXPECT_EQ(Settings.RightStartPath.View(), "C:\\");
  ASSERT_FALSE(Shots.empty());
  EXPECT_EQ(ShotRowWith(Shots[0], "Left  = C:\\WORK"), 14);
  // The blank after the backslash is part of the search, showing that the path ends there.
  EXPECT_EQ(ShotRowWith(Shots[0], "Right = C:\\ "), 15);
}

TEST_F(PathDefaultsTest, NoAsksAgainEscStoresNothing) {
  Start();
  Settings.LeftStartPath = "C:\\LEFT";
  Settings.RightStartPath = "C:\\RIGHT";
  // An emptied field shows the run-time default; N starts over from the stored paths.
  QueueKey(CtrlY);
  // The first Enter closes the emptied left field, the second takes the right path as it stands.
  QueueKey(EnterKey);
  QueueKey(EnterKey);
  // After N the left field offers C:\LEFT again, so Enter keeps it, and only the right path is
  // typed anew.
  Then([] {
    QueueKeys("N");
    QueueKey(EnterKey);
    Type("D:\\WORK");
  });
  Then([] { QueueKeys("Y"); });
  PathDefaultsDialog();
  // One shot for each of the two questions; a further wait would add a third.
  ASSERT_EQ(Shots.size(), 2u);
  EXPECT_EQ(ShotRowWith(Shots[0], "Left  = CURRENT DIR AT RUNTIME"), 14);
  EXPECT_EQ(ShotRowWith(Shots[1], "Left  = C:\\LEFT"), 14);
  EXPECT_EQ(Settings.LeftStartPath.View(), "C:\\LEFT");
  EXPECT_EQ(Settings.RightStartPath.View(), "D:\\WORK");

  Type("C:\\ELSEWHERE");
  Type("C:\\ELSEWHERE");
  // Both fields were already entered, yet Esc at the question drops the two together, leaving the
  // paths saved by the first run.
  Then([] { QueueKey(EscKey); });
  PathDefaultsDialog();
  EXPECT_EQ(Settings.LeftStartPath.View(), "C:\\LEFT");
  EXPECT_EQ(Settings.RightStartPath.View(), "D:\\WORK");
}

}  // namespace
