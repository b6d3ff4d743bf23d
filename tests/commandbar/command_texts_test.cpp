// The bar's item texts: live values that must fill their boxes exactly.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/settings.h"
#include "commandbar/command_bar.h"
#include "commandbar/command_bar_items.h"

namespace {

// Checks the texts the command bar shows for its items, and the table of items behind them. The
// fixture's tests write values into the global Settings, call CommandBarItemText with an item's
// key and compare the whole string, blanks included. As Settings is shared, SetUp puts the
// defaults back before each test, so one test's values don't reach the next. The last test leaves
// Settings alone and walks the item table instead.
class ItemTextTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings = DefaultSettings(); }
};

TEST_F(ItemTextTest, ArchiveSystemNamesFillTheConfigurationBox) {
  // Indexed by the ArchiveSystem value, so the order matters. Each name is padded to six
  // characters: 18 for the label, 6 for the name and 1 closing blank make 25.
  const char* names[] = {" PKPAK", " PKZIP", "   PAK", "ARCA/E", "   ARC", " UnSET"};
  for (std::uint8_t system = 0; system <= 5; ++system) {
    Settings.ArchiveSystem = system;
    // The label passed in differs from the expected one in its capital S, so the result can't be a
    // plain copy of it.
    std::string text = CommandBarItemText("Archive system        ", BarArchiveSystem);
    EXPECT_EQ(text, std::string(" Archive System   ") + names[system] + " ");
    EXPECT_EQ(text.size(), 25u);
  }
}

struct LimitCase {
  std::uint8_t Ems;
  // Plain is expected when Ems is 0, InEms when it is 1. The two differ in each row, so reading
  // the wrong field shows up.
  std::uint16_t Plain, InEms;
  std::int32_t Key;
  const char* Expected;
};

TEST_F(ItemTextTest, LimitsShowTheFieldInUseRightAligned) {
  const LimitCase cases[] = {
      {0, 500, 300, BarFileLimit, " File Limit          500 "},
      {1, 500, 300, BarFileLimit, " File Limit          300 "},
      {0, 9, 300, BarFileLimit, " File Limit            9 "},
      // A larger number takes the blanks before it: the item keeps the box's width.
      {0, 1500, 300, BarFileLimit, " File Limit        1,500 "},
      {0, 32767, 300, BarFileLimit, " File Limit       32,767 "},
      {0, 100, 120, BarDirLimit, " Directory Limit     100 "},
      {1, 100, 120, BarDirLimit, " Directory Limit     120 "},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    Settings.EmsInUse = c.Ems;
    if (c.Key == BarFileLimit) {
      Settings.FileLimit = c.Plain;
      Settings.FileLimitEms = c.InEms;
    } else {
      // Any key but BarFileLimit lands here; a case for a third limit needs its own branch.
      Settings.DirLimit = c.Plain;
      Settings.DirLimitEms = c.InEms;
    }
    EXPECT_EQ(CommandBarItemText("", c.Key), c.Expected);
  }
  // The archive limit has no expanded-memory twin.
  Settings.EmsInUse = 1;
  Settings.MemberLimit = 42;
  EXPECT_EQ(CommandBarItemText("", BarMemberLimit), " Archive file limit   42 ");
  // Its longer name leaves the largest limits no room for a separator, then none for the blank.
  Settings.MemberLimit = 5000;
  EXPECT_EQ(CommandBarItemText("", BarMemberLimit), " Archive file limit 5000 ");
  Settings.MemberLimit = 32767;
  EXPECT_EQ(CommandBarItemText("", BarMemberLimit), " Archive file limit 32767");
}

TEST_F(ItemTextTest, NamesArePaddedOnTheLeft) {
  Settings.EditorName = "QEDIT";
  Settings.ProgramName = "KSTR.EXE";
  Settings.DriveList = "CDE";
  EXPECT_EQ(CommandBarItemText("", BarEditorName), " Editor name       QEDIT ");
  EXPECT_EQ(CommandBarItemText("", BarProgramName), " eXec file name KSTR.EXE ");
  // This text ends without a blank: 12 characters of label, 19 blanks and 3 letters give 34.
  EXPECT_EQ(CommandBarItemText("", BarDriveList), " Drive list " + std::string(19, ' ') + "CDE");
  EXPECT_EQ(CommandBarItemText("", BarDriveList).size(), 34u);
}

TEST_F(ItemTextTest, EveryOptionStateFillsTheOptionBox) {
  struct Flag {
    std::int32_t Key;
    // A pointer to member lets one loop set a different Settings field for each row.
    std::uint8_t SettingsBlock::*Field;
    const char* On;
  };
  const Flag flags[] = {
      {BarPauseAfterOps, &SettingsBlock::PauseAfterOps, " Pause after archive ops        ON"},
      {BarIncludeHidden, &SettingsBlock::IncludeHidden, " Include Hidden Files           ON"},
      {BarKeepDate, &SettingsBlock::KeepDateOnConvert, " Maintain time/date for conv.   ON"},
      {BarUsePassword, &SettingsBlock::UsePassword, " Use Password                   ON"},
      {BarKeepTags, &SettingsBlock::KeepTags, " Keep file tags                 ON"},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.On);
    Settings.*f.Field = 1;
    EXPECT_EQ(CommandBarItemText("", f.Key), f.On);
    Settings.*f.Field = 0;
    // OFF is one letter longer than ON, so one padding blank goes too: 31 characters kept plus 3
    // are again 34.
    std::string off = std::string(f.On).substr(0, 31) + "OFF";
    EXPECT_EQ(CommandBarItemText("", f.Key), off);
  }
  Settings.SnowCheck = 1;
  EXPECT_EQ(CommandBarItemText("", BarSnowCheck), " CGA snow check       ON ");
  Settings.SnowCheck = 0;
  EXPECT_EQ(CommandBarItemText("", BarSnowCheck), " CGA snow check      OFF ");
  Settings.SortAscending = 1;
  EXPECT_EQ(CommandBarItemText("", BarOrder), " Order = UP    ");
  Settings.SortAscending = 0;
  EXPECT_EQ(CommandBarItemText("", BarOrder), " Order = DOWN ");
}

TEST_F(ItemTextTest, OtherItemsKeepTheirText) {
  EXPECT_EQ(CommandBarItemText(" PathName defaults       ", BarPathDefaults), " PathName defaults       ");
  EXPECT_EQ(CommandBarItemText(" Archive ", BarArchive), " Archive ");
}

// Each row of the bar and its boxes is found by its own key, and runs something unless it only
// opens its box.
TEST(CommandBarItems, EachItemIsFoundByItsKeyAndHasAnAction) {
  std::set<std::int32_t> keys;
  auto check = [&](const BarItemRow& item, bool opensBox) {
    EXPECT_TRUE(keys.insert(item.Key).second) << item.Label << ": a key taken twice";
    // Compares addresses, so the lookup must return the table's own row, not an equal copy.
    EXPECT_EQ(FindBarItem(item.Key), &item) << item.Label;
    EXPECT_EQ(item.Run == nullptr, opensBox) << item.Label;
  };
  for (const BarItem& bar : CommandBarItems()) {
    // A bar item with a non-empty box must have no action; one without a box must have one.
    check(bar.Item, !bar.Box.Items.empty());
    for (const BarItemRow& item : bar.Box.Items) check(item, false);
  }
  // The set holds distinct keys, 33 in all. Adding or removing an item means changing this sum.
  EXPECT_EQ(keys.size(), 8u + 8u + 7u + 10u);
}

}  // namespace
