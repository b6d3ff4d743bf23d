// The " File Search " dialog and the plain-file search, driven by keys through the main loop.
#include <cstring>

#include "../common/param_name.h"
#include "search/file_search.h"
#include "search_fixture.h"
#include "ui/windows.h"

namespace search_test {
namespace {

// CursorIndex counts from 1 and ActiveList from 0, hence the minus one; CursorIndex must be at
// least 1, or the lookup falls before the list.
std::string CursorName() { return EntryFileName(ActiveList[CursorIndex - 1]); }

struct QuestionCase {
  std::uint8_t System;
  const char* Word;
};
const QuestionCase QuestionNamesTheActiveKindAndEscLeavesTheScreenAsItWasCases[] = {
    {1, "ZIP"}, {2, "PAK"}, {4, "ARC"}, {3, "ARC"}, {0, "ARC"},
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << (c.Word); }

class QuestionNamesTheActiveKindAndEscLeavesTheScreenAsItWasTest : public SearchTest,
                                                                   public ::testing::WithParamInterface<QuestionCase> {
};

TEST_P(QuestionNamesTheActiveKindAndEscLeavesTheScreenAsItWasTest, Case) {
  const auto& c = GetParam();
  Put(c_ / "LEFT" / "ONE.TXT");
  Put(c_ / "LEFT" / "TWO.TXT");
  Start(c.System);
  QueueKey(MakeKeyCode(ScanDown, 0));
  MainLoopTurn();
  std::vector<ScreenCell> before(VideoRam, VideoRam + 80 * 25);
  std::string question;
  Stages().push_back([&] {
    question = DialogRow(2);
    QueueKey(EscKey);
  });
  QueueKey(MakeKeyCode(ScanF11, 0));
  MainLoopTurn();
  EXPECT_EQ(question.substr(0, 36), std::string("Search inside ") + c.Word + " files (Y/n/ESC))? ");
  EXPECT_EQ(std::memcmp(before.data(), VideoRam, before.size() * sizeof(ScreenCell)), 0);
  EXPECT_EQ(CursorIndex, 2);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\LEFT\\*.*");
}

INSTANTIATE_TEST_SUITE_P(SearchTest, QuestionNamesTheActiveKindAndEscLeavesTheScreenAsItWasTest,
                         ::testing::ValuesIn(QuestionNamesTheActiveKindAndEscLeavesTheScreenAsItWasCases),
                         kstr_test::CaseName());

TEST_F(SearchTest, AnEmptyNameClosesWithoutSearching) {
  Put(c_ / "LEFT" / "ONE.TXT");
  Start();
  std::string prompt;
  Stages().push_back([&] {
    prompt = DialogRow(2);
    QueueKey(EnterKey);
  });
  bool sorry = false;
  Stages().push_back([&] { sorry = true; });
  QueueKey(MakeKeyCode(ScanS, 0x13), ShiftCtrl);
  QueueKey(Letter('n'));
  MainLoopTurn();
  EXPECT_TRUE(Holds(prompt, "Target file: ")) << prompt;
  EXPECT_FALSE(sorry);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\LEFT\\*.*");
}

// Names that sort before the hit by their 8.3 bytes but after it as text ("TARGET-1.TXT"
// against "TARGET.TXT"): a halving by text would step past the hit.
TEST_F(SearchTest, HitInANestedFolderOfAnotherDriveBecomesTheCursor) {
  for (const char* name : {"TARGET-1.TXT", "TARGET-2.TXT", "TARGET-3.TXT", "TARGET-4.TXT", "ZZZ.TXT", "AAA.DOC"})
    Put(d_ / "A" / "B" / name);
  Put(d_ / "A" / "B" / "TARGET.TXT", 1234);
  Put(c_ / "LEFT" / "ONE.TXT");
  Start();
  std::vector<std::string> seen;
  AnswerAtHit(seen, Letter('y'));
  Search('n', "D:TARGET.TXT");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Holds(seen[0], "Found TARGET.TXT in D:\\A\\B")) << seen[0];
  EXPECT_TRUE(Holds(seen[0], " TARGET   TXT ")) << seen[0];
  EXPECT_TRUE(Holds(seen[0], "1,234")) << seen[0];
  EXPECT_TRUE(Holds(seen[0], "Stop search and view (Y/n)? ")) << seen[0];
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "D:\\A\\B\\*.*");
  EXPECT_EQ(Settings.LeftDrive.Str(), "D:");
  EXPECT_EQ(Settings.SortType, 0);
  EXPECT_EQ(ActiveCount, 7);
  EXPECT_EQ(CursorName(), "TARGET.TXT");
  EXPECT_FALSE(RightWindowActive);
  EXPECT_TRUE(Holds(ScreenRowText(3), "D:\\A\\B\\*.*"));
  // The bar is drawn on the hit's row.
  EXPECT_TRUE(Holds(ScreenRowText(3 + PanelRow), "TARGET   TXT"));
  EXPECT_EQ(ScreenAttrAt(4, 3 + PanelRow), Settings.ColourAttrs[7]);
  EXPECT_EQ(OpenWindowCount(), 2);
}

TEST_F(SearchTest, WildcardTakesTheFirstMatchOfEachDirectoryAndBecomesTheMask) {
  Put(d_ / "X" / "A.DOC");
  Put(d_ / "X" / "B.DOC");
  Put(d_ / "Y" / "C.DOC");
  Put(d_ / "Y" / "D.TXT");
  Start();
  std::vector<std::string> seen;
  AnswerAtHit(seen, Letter('n'));
  AnswerAtHit(seen, Letter('Y'));
  Search('n', "D:*.DOC");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(Holds(seen[0], " in D:\\X")) << seen[0];
  EXPECT_TRUE(Holds(seen[1], "Found C.DOC in D:\\Y")) << seen[1];
  EXPECT_EQ(Settings.LeftMask.Str(), "*.DOC");
  EXPECT_EQ(Settings.LeftMaskList[0].Mask.Str(), "*.DOC");
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "D:\\Y\\*.DOC");
  EXPECT_EQ(ActiveCount, 1);
  EXPECT_EQ(CursorIndex, 1);
  EXPECT_EQ(CursorName(), "C.DOC");
}

// "*" walks the drive list in its order; Y or Esc at a hit ends the search there, N and Space
// go on. Hits all passed over leave the window on the path the search set last, showing it.
struct StarCase {
  std::uint16_t Answers[2];
  std::size_t Hits;
  const char* Path;
  const char* DriveList = "DC";
};
// D: comes first in DC, so its root hit is asked about before the one in C:\RIGHT. Accepting the
// second leaves C:\RIGHT in the window; refusing both leaves the root of C:.
const StarCase StarSearchesTheDriveListInOrderCases[] = {
    {{Letter('n'), Letter('y')}, 2, "C:\\RIGHT\\*.*"},
    {{SpaceKey, EscKey}, 2, "C:\\RIGHT\\*.*"},
    {{Letter('Y'), 0}, 1, "D:\\*.*"},
    {{EscKey, 0}, 1, "D:\\*.*"},
    {{Letter('n'), Letter('N')}, 2, "C:\\*.*"},
    // A drive that is not ready is passed over without taking the window.
    {{Letter('n'), 0}, 1, "D:\\*.*", "DA"},
};

void PrintTo(const StarCase& c, std::ostream* os) { *os << (c.Path); }

class StarSearchesTheDriveListInOrderTest : public SearchTest, public ::testing::WithParamInterface<StarCase> {};

TEST_P(StarSearchesTheDriveListInOrderTest, Case) {
  const auto& c = GetParam();
  Put(d_ / "README.TXT");
  Put(c_ / "RIGHT" / "README.TXT");
  Start();
  Settings.DriveList = c.DriveList;
  std::vector<std::string> seen;
  for (std::uint16_t key : c.Answers)
    if (key) AnswerAtHit(seen, key);
  Search('n', "*:README.TXT");
  ASSERT_EQ(seen.size(), c.Hits);
  EXPECT_TRUE(Holds(seen[0], "Found README.TXT in D:\\")) << seen[0];
  if (c.Hits > 1) {
    EXPECT_TRUE(Holds(seen[1], "Found README.TXT in C:\\RIGHT")) << seen[1];
  }
  EXPECT_EQ(Settings.LeftPathSpec.Str(), c.Path);
  // The list is the directory of the path shown.
  EXPECT_TRUE(Holds(ScreenRowText(3), c.Path));
  bool hasReadme = false, hasKstr = false;
  for (std::uint16_t i = 0; i < ActiveCount; ++i) {
    hasReadme |= EntryFileName(ActiveList[i]) == "README.TXT";
    hasKstr |= EntryFileName(ActiveList[i]) == "KSTR.EXE";
  }
  EXPECT_EQ(hasKstr, std::string(c.Path) == "C:\\*.*");
  EXPECT_EQ(hasReadme, std::string(c.Path) != "C:\\*.*");
}

INSTANTIATE_TEST_SUITE_P(SearchTest, StarSearchesTheDriveListInOrderTest,
                         ::testing::ValuesIn(StarSearchesTheDriveListInOrderCases), kstr_test::CaseName());

// Nothing reported: the Sorry text, then the window back on its directory with its cursor and
// its tags.
struct MissCase {
  const char* Typed;
  const char* DriveList;
};
const MissCase MissShowsSorryAndLeavesTheWindowAsItWasCases[] = {
    {"NOSUCH.TXT", "CD"},   {"D:README.TXT", "CD"},  // only on C:
    {"Q:README.TXT", "CD"},                          // a drive that maps nowhere
    {"*:README.TXT", ""},                            // an empty drive list searches no drive
    {"*:README.TXT", "QD"},                          // the unmapped drive is passed, D: has none
    {"A:README.TXT", "CD"},                          // drive not ready: no error box, no search
    {"*:README.TXT", "AD"}, {"D:", "CD"},            // a prefix without a name
    {"D:*.TXT", "CD"},
};

void PrintTo(const MissCase& c, std::ostream* os) { *os << (c.Typed); }

class MissShowsSorryAndLeavesTheWindowAsItWasTest : public SearchTest,
                                                    public ::testing::WithParamInterface<MissCase> {};

TEST_P(MissShowsSorryAndLeavesTheWindowAsItWasTest, Case) {
  const auto& c = GetParam();
  Put(c_ / "LEFT" / "ONE.TXT");
  Put(c_ / "LEFT" / "TWO.TXT");
  Put(c_ / "LEFT" / "THREE.TXT");
  Put(c_ / "LEFT" / "README.TXT");
  Put(d_ / "SUB" / "OTHER.DAT");
  Start();
  Settings.DriveList = c.DriveList;
  QueueKey(MakeKeyCode(ScanDown, 0));
  MainLoopTurn();
  QueueKey(SpaceKey);  // tags entry 2, moves to 3
  MainLoopTurn();
  ASSERT_EQ(CursorIndex, 3);
  const std::string tagged = EntryFileName(ActiveList[1]);
  std::string sorry;
  Stages().push_back([&] {
    sorry = DialogRow(8);
    QueueKey(EnterKey);
  });
  Search('N', c.Typed);
  EXPECT_EQ(sorry.substr(0, 43), "Sorry, file not found.  Any key continues..");
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\LEFT\\*.*");
  EXPECT_EQ(Settings.LeftDrive.Str(), "C:");
  EXPECT_EQ(ActiveCount, 4);
  EXPECT_EQ(CursorIndex, 3);
  EXPECT_EQ(TaggedFileCount, 1);
  EXPECT_EQ(EntryFileName(ActiveList[1]), tagged);
  EXPECT_EQ(TagFlags[1], 1);
  EXPECT_EQ(OpenWindowCount(), 2);
  EXPECT_TRUE(Holds(ScreenRowText(3), "C:\\LEFT\\*.*"));
}

INSTANTIATE_TEST_SUITE_P(SearchTest, MissShowsSorryAndLeavesTheWindowAsItWasTest,
                         ::testing::ValuesIn(MissShowsSorryAndLeavesTheWindowAsItWasCases), kstr_test::CaseName());

// A search without a hit from a drive's root reads the window again: the tag stays on the file
// the user tagged, whatever came into the folder meanwhile (a new file, the drive's catalogue).
TEST_F(SearchTest, AMissFromARootKeepsTheTagOnItsFile) {
  Put(c_ / "AAA.TXT");
  Put(c_ / "ZZZ.TXT");
  leftStart_ = "C:\\";
  Start();
  const std::uint16_t before = ActiveCount;
  std::uint16_t at = 0;
  for (std::uint16_t i = 1; i <= ActiveCount; ++i)
    if (EntryFileName(ActiveList[i - 1]) == "AAA.TXT") at = i;
  ASSERT_NE(at, 0);
  for (std::uint16_t i = 1; i < at; ++i) {
    QueueKey(MakeKeyCode(ScanDown, 0));
    MainLoopTurn();
  }
  QueueKey(SpaceKey);
  MainLoopTurn();
  ASSERT_EQ(TaggedFileCount, 1);
  Put(c_ / "AAA.BAK");  // a new file that sorts first
  Stages().push_back([] { QueueKey(EnterKey); });
  Search('N', "NOSUCH.TXT");
  ASSERT_EQ(Settings.LeftPathSpec.Str(), "C:\\*.*");
  EXPECT_GT(ActiveCount, before);
  std::vector<std::string> tagged, marked;
  for (std::uint16_t i = 0; i < ActiveCount; ++i) {
    if (TagFlags[i]) tagged.push_back(EntryFileName(ActiveList[i]));
    if (ActiveList[i].Mark == TagMark) marked.push_back(EntryFileName(ActiveList[i]));
  }
  EXPECT_EQ(tagged, std::vector<std::string>{"AAA.TXT"});
  EXPECT_EQ(marked, tagged);
  EXPECT_EQ(TaggedFileCount, 1);
}

TEST(SearchNameTest, DrivePrefixes) {
  Settings.DriveList = "DCA";
  struct Case {
    const char* Typed;
    const char* Drives;
    const char* Name;
    bool Prefixed, Wildcard;
  };
  const Case cases[] = {
      {"README.TXT", "C", "README.TXT", false, false},
      {"d:README.TXT", "D", "README.TXT", true, false},
      {"*:READ?E.*", "DCA", "READ?E.*", true, true},
      {"*.TXT", "C", "*.TXT", false, true},
      {"D:", "D", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    const SearchTarget t = ParseSearchName(c.Typed, 'c');
    EXPECT_EQ(t.Drives, c.Drives);
    EXPECT_EQ(t.Name, c.Name);
    EXPECT_EQ(t.Prefixed, c.Prefixed);
    EXPECT_EQ(t.Wildcard, c.Wildcard);
  }
}

}  // namespace
}  // namespace search_test
