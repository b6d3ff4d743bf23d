/*
 * Runs pop-up menus on a headless screen and checks the item key RunMenu returns, the code of the
 * key that ended it and the cells drawn. A test builds a menu, queues key presses, lets RunMenu
 * take them from the queue and then reads the screen memory. A box stays shown after a run, so
 * EraseMenu comes before a comparison with the old screen or a restart at the first item, and
 * DisposeMenu comes last. The construction calls take no menu argument: they work on shared state,
 * so their order decides the nesting. The monochrome test does its own start-up in place of the
 * UiTest fixture.
 */
#include <vector>

#include "ui_fixture.h"

namespace {

// The title is drawn in 0x0F, the current item in 0x1F, hot letters in 0x0C and the help line in
// 0x0B. The frame and ordinary item text share 0x0E, so an attribute check can't tell those two
// apart.
constexpr MenuColours Colours{0x0E, 0x0F, 0x0E, 0x1F, 0x0C, 0x0B};

// Hot is the 1-based position of the hot letter in Label: with 1, the F of "Freshen files" is
// coloured. Key is the number RunMenu returns when the item is current at the end of the run.
struct Item {
  const char* Label;
  std::uint8_t Hot;
  std::int32_t Key;
  const char* Help;
};

// One vertical box with items at positions 1, 2, 3 ...
PopupMenu* VerticalMenu(std::uint8_t left, std::uint8_t top, std::uint8_t helpRow, const std::vector<Item>& items,
                        const char* title = " Options ", ItemTextFunc itemText = nullptr,
                        KeySet select = MakeKeySet({KeyAltX})) {
  // The calls below add to the menu started here without naming it, so no other NewMenu may come
  // between this line and EndMenuBox. The caller owns the result and has to erase and dispose it.
  PopupMenu* menu = NewMenu(select, itemText);
  AddMenuBox(left, top, helpRow, MenuVertical, SingleFrameSet, Colours, title);
  std::uint8_t position = 1;
  for (const Item& item : items) AddMenuItem(item.Label, position++, item.Hot, item.Key, item.Help);
  EndMenuBox();
  // Makes the first item current, which the tests count on when they work out where a row of
  // moving keys ends.
  ResetMenu(menu);
  return menu;
}

const std::vector<Item> FourItems = {{"Add", 1, 1, "Add files to the archive"},
                                     {"Freshen files", 1, 2, "Freshen changed files"},
                                     {"Update", 1, 3, "Add new and changed files"},
                                     {"Move", 1, 4, "Move files into the archive"}};

// Keys are added behind whatever is still queued, so a run that leaves keys unread would feed them
// to the next one.
std::int32_t RunWith(PopupMenu* menu, std::initializer_list<std::uint16_t> keys, std::uint8_t& code) {
  Press(keys);
  return RunMenu(menu, code);
}

class MenuTest : public UiTest {};

TEST_F(MenuTest, VerticalBoxGeometryAndItemDrawing) {
  PopupMenu* menu = VerticalMenu(28, 7, 1, FourItems);
  const MenuBox* box = menu->Root;
  // The right edge is the left column plus the longest label plus 3: "Freshen files" has 13
  // letters, so 28 + 13 + 3 = 44. That leaves 15 columns inside, the label with a blank on each
  // side.
  EXPECT_EQ(box->Right, 28 + 3 + 13);
  // Four item rows and the lower frame row below row 7: 7 + 4 + 1 = 12.
  EXPECT_EQ(box->Bottom, 12);
  std::uint8_t code = 0;
  EXPECT_EQ(RunWith(menu, {Esc}, code), 1);
  EXPECT_EQ(code, KeyEsc);
  // The box stays on the screen after RunMenu.
  const std::string h3(3, '\xC4');
  // The box is 17 columns wide and the title 9, so (17 - 9) / 2 = 4 columns stay free on each
  // side: a corner and three line characters.
  EXPECT_EQ(RowAt(7, 28, 17), "\xDA" + h3 + " Options " + h3 + "\xBF");
  EXPECT_EQ(RowAt(8, 28, 17), "\xB3" + PadEnd(" Add", 15) + "\xB3");
  EXPECT_EQ(RowAt(9, 28, 17), "\xB3" + PadEnd(" Freshen files", 15) + "\xB3");
  EXPECT_EQ(RowAt(11, 28, 17), "\xB3" + PadEnd(" Move", 15) + "\xB3");
  EXPECT_EQ(RowAt(12, 28, 17), "\xC0" + std::string(15, '\xC4') + "\xD9");
  // The bar of the current item covers columns 29 to 43, blanks included, and its hot letter loses
  // its own colour. In the other rows just the hot letter differs.
  EXPECT_EQ(ScreenAttrAt(29, 8), 0x1F);  // current item, whole
  EXPECT_EQ(ScreenAttrAt(43, 8), 0x1F);
  EXPECT_EQ(ScreenAttrAt(29, 9), 0x0E);  // the blank before the label
  EXPECT_EQ(ScreenAttrAt(30, 9), 0x0C);  // hot letter F
  EXPECT_EQ(ScreenAttrAt(31, 9), 0x0E);
  EXPECT_EQ(ScreenAttrAt(28, 12), 0x0E);
  // The help line is padded to all 80 columns, so a shorter help text leaves nothing of a longer
  // one behind.
  EXPECT_EQ(ScreenRowText(1), PadEnd("Add files to the archive", 80));
  EXPECT_EQ(ScreenAttrAt(80, 1), 0x0B);
  EraseMenu(menu, true);
  DisposeMenu(menu);
}

// A title starts at the left column plus half the free width, rounded down. With 12 columns, " Hi
// " starts at 10 + 8 / 2 = 14 and "ABCDE" at 10 + 7 / 2 = 13. The 16-character title is cut to 12
// and covers both corners.
TEST_F(MenuTest, TitleIsCentredRoundingLeftOrCutAtTheBoxWidth) {
  struct Case {
    const char* Title;
    int Column;
    const char* Shown;
  };
  // Box from column 10 to 21: 12 columns.
  const Case cases[] = {{" Hi ", 14, " Hi "}, {"ABCDE", 13, "ABCDE"}, {"0123456789ABCDEF", 10, "0123456789AB"}};
  for (const Case& c : cases) {
    FillPattern();
    PopupMenu* menu = VerticalMenu(10, 5, 0, {{"ABCDEFGH", 0, 1, ""}}, c.Title);
    // The eight-letter label fixes the width: 10 + 8 + 3 = 21. The expected columns in the table
    // hold for this width alone.
    ASSERT_EQ(menu->Root->Right, 21);
    std::uint8_t code = 0;
    RunWith(menu, {Esc}, code);
    EXPECT_EQ(RowAt(5, c.Column, static_cast<int>(std::string(c.Shown).size())), c.Shown) << c.Title;
    EXPECT_EQ(ScreenAttrAt(c.Column, 5), 0x0F);
    EraseMenu(menu, true);
    DisposeMenu(menu);
  }
}

TEST_F(MenuTest, SelectionWrapsAroundBothEnds) {
  struct Case {
    std::vector<std::uint16_t> Keys;
    std::int32_t Expected;
  };
  // The fourth case moves 1, 2, 3, back to 1 with Home, and then Up wraps to 4. A new menu for
  // each case makes the count start at item 1.
  const Case cases[] = {{{Up, Enter}, 4},
                        {{Down, Down, Down, Down, Enter}, 1},
                        {{End, Down, Enter}, 1},
                        {{Down, Down, Home, Up, Enter}, 4},
                        {{Down, Down, Enter}, 3}};
  for (const Case& c : cases) {
    PopupMenu* menu = VerticalMenu(28, 7, 0, FourItems);
    for (std::uint16_t key : c.Keys) QueueKey(key);
    std::uint8_t code = 0;
    EXPECT_EQ(RunMenu(menu, code), c.Expected);
    EXPECT_EQ(code, KeyEnter);
    EraseMenu(menu, true);
    DisposeMenu(menu);
  }
}

TEST_F(MenuTest, HotLettersPickInEitherCaseAndNonMatchesAreIgnored) {
  struct Case {
    const char* Typed;
    std::int32_t Expected;
  };
  // In "xm" the x is no item's hot letter and is dropped, then m picks Move. A matching letter
  // chooses at once, without Enter, but is reported as KeyEnter. The empty queue afterwards shows
  // that the ignored key was read, not left waiting.
  const Case cases[] = {{"u", 3}, {"F", 2}, {"xm", 4}, {"9a", 1}};
  for (const Case& c : cases) {
    PopupMenu* menu = VerticalMenu(28, 7, 0, FourItems);
    QueueKeys(c.Typed);
    std::uint8_t code = 0;
    EXPECT_EQ(RunMenu(menu, code), c.Expected) << c.Typed;
    EXPECT_EQ(code, KeyEnter);
    EXPECT_EQ(HeadlessQueuedKeys(), 0u);
    EraseMenu(menu, true);
    DisposeMenu(menu);
  }
}

// The select set names Up and Esc on purpose. If Up counted as a select key, the second run would
// end on item 1 with KeyUp. It wraps to item 4 instead, and Backspace ends the run there.
TEST_F(MenuTest, SelectKeysFinishButCannotTakeOverTheMovingKeys) {
  PopupMenu* menu =
      VerticalMenu(28, 7, 0, FourItems, " Options ", nullptr, MakeKeySet({KeyAltX, KeyBackspace, KeyUp, KeyEsc}));
  std::uint8_t code = 0;
  EXPECT_EQ(RunWith(menu, {Down, AltX}, code), 2);
  EXPECT_EQ(code, KeyAltX);
  // Erasing with true puts the selection back on item 1. Without that, the second run would start
  // at item 2 and Up would lead to 1.
  EraseMenu(menu, true);
  EXPECT_EQ(RunWith(menu, {Up, Backspace}, code), 4);  // Up still moves
  EXPECT_EQ(code, KeyBackspace);
  EraseMenu(menu, true);
  DisposeMenu(menu);
}

// The function gets the label with its leading blank, hence "[ON]" + " Freshen files" = 18
// characters. Matching goes by the stored label: u still finds Update, although its drawn text
// begins with a bracket.
TEST_F(MenuTest, ItemTextFunctionChangesWhatIsDrawnButNotTheHotLetters) {
  ItemTextFunc marks = [](std::string_view text, std::int32_t key) {
    return std::string(key == 2 ? "[ON]" : "[--]") + std::string(text);
  };
  PopupMenu* menu = VerticalMenu(28, 7, 0, FourItems, " Options ", marks);
  std::uint8_t code = 0;
  EXPECT_EQ(RunWith(menu, {Esc}, code), 1);
  EXPECT_EQ(RowAt(9, 29, 18), "[ON] Freshen files");
  EraseMenu(menu, true);
  EXPECT_EQ(RunWith(menu, {'u'}, code), 3);
  EraseMenu(menu, true);
  DisposeMenu(menu);
}

TEST_F(MenuTest, ItemsBelowTheLastRowAreNotDrawnAndLabelsStopAtTheLastColumn) {
  Cells pattern = Snapshot();
  PopupMenu* menu = VerticalMenu(
      60, 22, 0,
      {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 1, ""}, {"Two", 1, 2, ""}, {"Three", 1, 3, ""}, {"Four", 1, 4, ""}});
  // Unclipped, the edges would be 60 + 26 + 3 = 89 and 22 + 4 + 1 = 27. Both are held to the
  // screen, so the items get rows 23 to 25 and no lower frame is drawn.
  EXPECT_EQ(menu->Root->Right, 80);
  EXPECT_EQ(menu->Root->Bottom, 25);
  std::uint8_t code = 0;
  RunWith(menu, {Esc}, code);
  // Columns 61 to 80 hold a blank and the first 19 letters, A to S. Video memory runs on from row
  // to row, so a 20th letter would land in column 1 of row 24.
  EXPECT_EQ(RowAt(23, 61, 20), " ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(RowAt(25, 61, 6), " Three");
  // Nothing spilled onto the start of the next rows.
  Cells now = Snapshot();
  for (int row : {1, 24, 25}) {
    EXPECT_EQ(now[(row - 1) * 80].Char, pattern[(row - 1) * 80].Char) << "row " << row;
  }
  // End selects the fourth item, whose row does not exist: it still chooses.
  EXPECT_EQ(RunWith(menu, {End, Enter}, code), 4);
  EraseMenu(menu, true);
  EXPECT_SCREEN(pattern, Snapshot());
  DisposeMenu(menu);
}

// A bar along the bottom with a pull-down box under each of its first two items.
class BarMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    pattern = Snapshot();
    // Taken before NewMenu, so the comparison in TearDown covers the menu, its three boxes and all
    // their items.
    freeBefore = MemAvail();
    menu = NewMenu(MakeKeySet({KeySpace, KeyAltX}), nullptr);
    AddMenuBox(2, 21, 24, MenuHorizontal, DoubleFrameSet, Colours, " Commands ");
    AddMenuItem("Archive", 2, 1, 100, "Archive commands");
    // A box added straight after an item becomes that item's child. EndMenuBox then returns to the
    // bar, so "Options" joins the bar and not the pull-down. Each AddMenuBox needs its own
    // EndMenuBox, the bar's coming last.
    AddMenuBox(2, 12, 2, MenuVertical, SingleFrameSet, Colours, "");
    AddMenuItem("Add files", 1, 1, 101, "Add");
    AddMenuItem("Extract", 2, 1, 102, "Extract");
    EndMenuBox();
    AddMenuItem("Options", 12, 1, 200, "Option settings");
    AddMenuBox(12, 14, 2, MenuVertical, SingleFrameSet, Colours, "");
    AddMenuItem("Beep", 1, 1, 201, "Sound");
    AddMenuItem("Keep tags", 2, 1, 202, "Tags");
    EndMenuBox();
    AddMenuItem("Quit", 22, 1, 300, "Leave");
    EndMenuBox();
    ResetMenu(menu);
  }
  void TearDown() override {
    // The menu has to leave the screen before the comparison and before its memory goes. This also
    // checks, after every bar test, that all boxes open at the end are taken away again.
    EraseMenu(menu, true);
    EXPECT_SCREEN(pattern, Snapshot());
    DisposeMenu(menu);
    EXPECT_EQ(MemAvail(), freeBefore);
    MenuTest::TearDown();
  }
  MenuBox* ArchiveBox() const { return menu->Root->FirstItem->Child; }
  MenuBox* OptionsBox() const { return menu->Root->FirstItem->Next->Child; }
  PopupMenu* menu = nullptr;
  Cells pattern;
  std::uint32_t freeBefore = 0;
};

TEST_F(BarMenuTest, HorizontalGeometry) {
  // A bar has one item row between its frame rows: 21 + 2 = 23. The right edge follows from the
  // last item, position 22 with four letters. A label starts at the left column plus its position,
  // so "Options" stands at 2 + 12 = 14.
  EXPECT_EQ(menu->Root->Bottom, 23);
  EXPECT_EQ(menu->Root->Right, 2 + 1 + 22 + 4);
  std::uint8_t code = 0;
  RunWith(menu, {Esc}, code);
  EXPECT_EQ(RowAt(22, 4, 7), "Archive");
  EXPECT_EQ(RowAt(22, 14, 7), "Options");
  EXPECT_EQ(ScreenAttrAt(4, 22), 0x1F);
  EXPECT_EQ(ScreenAttrAt(14, 22), 0x0C);
  EXPECT_EQ(RowAt(24, 1, 16), "Archive commands");
}

TEST_F(BarMenuTest, DownOpensTheChildAndRightMovesToTheNextItemsChild) {
  std::uint8_t code = 0;
  // Down opens the Archive box, Right closes it and opens the one under Options, Down goes to
  // "Keep tags" and Enter returns 202. Each box has its own current item, so the root stays on 200
  // while the child is in use.
  EXPECT_EQ(RunWith(menu, {Down, Right, Down, Enter}, code), 202);
  EXPECT_EQ(code, KeyEnter);
  EXPECT_EQ(menu->Current, OptionsBox());
  EXPECT_EQ(menu->Root->CurrentItem->Key, 200);
  // The first pull-down is gone where the second does not cover it.
  Cells now = Snapshot();
  // The Archive box covered columns 2 to 14 and rows 12 to 15. The Options box starts at column 12
  // and row 14, so rows 12 and 13 must show the pattern again over the full width.
  for (int row = 12; row <= 13; ++row) {
    for (int column = 2; column <= 14; ++column) {
      int i = (row - 1) * 80 + column - 1;
      EXPECT_EQ(now[i].Char, pattern[i].Char) << column << "," << row;
    }
  }
  EXPECT_EQ(RowAt(15, 13, 6), " Beep ");
  EXPECT_EQ(RowAt(2, 1, 4), "Tags");  // the child's help line
}

TEST_F(BarMenuTest, LeftFromTheFirstChildWrapsToTheLastRootItem) {
  std::uint8_t code = 0;
  // Quit has no child: the menu stays in the root box on Quit.
  EXPECT_EQ(RunWith(menu, {Down, Left, Enter}, code), 300);
}

TEST_F(BarMenuTest, EscClosesOnlyTheChildAndThenEndsInTheRoot) {
  std::uint8_t code = 0;
  // The second Down moves to Extract and Esc closes the box. Right then moves along the bar
  // without opening a child, since none was open, and the last Esc ends on Options.
  Press({Down, Down, Esc, Right, Esc});
  EXPECT_EQ(RunMenu(menu, code), 200);
  EXPECT_EQ(code, KeyEsc);
  EXPECT_EQ(menu->Current, menu->Root);
  EXPECT_EQ(ArchiveBox()->CurrentItem->Key, 102);  // the child kept its place
  Cells now = Snapshot();
  Cells expected = now;
  // The expected image is the present screen with the pattern put into the child's rectangle, so
  // the two agree only if that rectangle was restored. The bar, still shown, drops out of the
  // comparison.
  PasteRect(expected, pattern, 2, 12, 14, 15);  // the child box is gone
  EXPECT_SCREEN(expected, now);
}

TEST_F(BarMenuTest, HotLetterOpensAChildAndAnotherChoosesInIt) {
  std::uint8_t code = 0;
  EXPECT_EQ(RunWith(menu, {'o', 'K'}, code), 202);
  EXPECT_EQ(code, KeyEnter);
}

TEST_F(BarMenuTest, ADisplayedMenuContinuesWhereItStoppedAcrossHideAndShow) {
  std::uint8_t code = 0;
  EXPECT_EQ(RunWith(menu, {Down, Down, Space}, code), 102);
  EXPECT_EQ(code, KeySpace);
  EXPECT_TRUE(menu->Displayed);
  Cells shown = Snapshot();
  MenuBoxCell* hidden = nullptr;
  // Hiding hands the displayed boxes over as a list with the root at its head. ShowMenuBoxes uses
  // the list up and sets the pointer to null. The selection survives: Up from Extract reaches "Add
  // files", 101.
  HideMenuBoxes(menu, hidden);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->Box, menu->Root);
  EXPECT_SCREEN(pattern, Snapshot());
  ShowMenuBoxes(menu, hidden);
  EXPECT_EQ(hidden, nullptr);
  EXPECT_SCREEN(shown, Snapshot());
  EXPECT_EQ(RunWith(menu, {Up, Enter}, code), 101);
}

TEST_F(MenuTest, EraseRestoresTheScreenAndDisposeGivesBackEveryByte) {
  Cells pattern = Snapshot();
  std::uint32_t free = MemAvail();
  PopupMenu* menu = VerticalMenu(28, 7, 1, FourItems);
  std::uint8_t code = 0;
  RunWith(menu, {Down, Esc}, code);
  // With false, the selection stays on item 2. The later call with true resets it even though the
  // menu is no longer shown.
  EraseMenu(menu, false);
  EXPECT_SCREEN(pattern, Snapshot());
  EXPECT_FALSE(menu->Displayed);
  EXPECT_EQ(menu->Root->CurrentItem->Key, 2);  // kept without reset
  EraseMenu(menu, true);
  EXPECT_EQ(menu->Root->CurrentItem->Key, 1);
  DisposeMenu(menu);
  EXPECT_EQ(MemAvail(), free);
}

// Once a menu call has run out of memory, MenuFailed stays true and later menu calls do nothing. A
// failed run returns 0 and sets the code to 0, so the code starts at 99 to show that it was
// written.
TEST_F(MenuTest, AShortHeapSetsTheStickyFailureFlagForTheRestOfTheRun) {
  PopupMenu* menu = VerticalMenu(28, 7, 1, FourItems);
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(MenuFailed());
  Cells pattern = Snapshot();
  // Too little for the saved screen under the box.
  std::uint32_t hogSize = MaxAvail() - HeapGranule;
  void* hog = GetMem(hogSize);
  ASSERT_NE(hog, nullptr);
  std::uint8_t code = 99;
  QueueKey(Enter);
  EXPECT_EQ(RunMenu(menu, code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(MenuFailed());
  EXPECT_SCREEN(pattern, Snapshot());
  FreeMem(hog, hogSize);

  // Room again, but the flag stays: nothing is built, run or freed.
  std::uint32_t free = MemAvail();
  EXPECT_EQ(NewMenu(MakeKeySet({}), nullptr), nullptr);
  AddMenuBox(1, 1, 0, MenuVertical, SingleFrameSet, Colours, "x");
  AddMenuItem("x", 1, 1, 1, "");
  EXPECT_EQ(MemAvail(), free);
  EraseMenu(menu, true);
  std::size_t queued = HeadlessQueuedKeys();
  EXPECT_EQ(RunMenu(menu, code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(HeadlessQueuedKeys(), queued);
  // Does nothing while the flag is set, as the unchanged MemAvail shows. The menu's memory goes
  // when the next SetUp calls HeapInit.
  DisposeMenu(menu);
  EXPECT_EQ(MemAvail(), free);
}

TEST_F(MenuTest, AFailedConstructionCallLeavesNothingBehind) {
  // Room for the menu, one box and a little more, so both are made but the 200-letter label can't
  // be. What AddMenuItem had taken by then must be given back, and the box must not point to a
  // half-made item.
  HeapInit(sizeof(PopupMenu) + sizeof(MenuBox) + 64);
  PopupMenu* menu = NewMenu(MakeKeySet({}), nullptr);
  ASSERT_NE(menu, nullptr);
  AddMenuBox(10, 5, 0, MenuVertical, SingleFrameSet, Colours, "");
  ASSERT_FALSE(MenuFailed());
  std::uint32_t free = MemAvail();
  AddMenuItem(std::string(200, 'L'), 1, 1, 1, "help");
  EXPECT_TRUE(MenuFailed());
  EXPECT_EQ(MemAvail(), free);
  EXPECT_EQ(menu->Root->FirstItem, nullptr);
}

}  // namespace

namespace {

// The mouse is parked at (40, 12) before each key: pushed out of columns 38-42 and rows 7-17
// it gives an arrow, its buttons give Enter and Esc.
TEST_F(MenuTest, TheMouseMovesLikeAJoystickAndItsButtonsChoose) {
  // The headless mouse has to be present before InitMouse looks for one.
  SetHeadlessMouse(true);
  InitMouse();
  ASSERT_TRUE(MouseAvailable);
  PopupMenu* menu = VerticalMenu(28, 7, 0, FourItems);
  std::uint8_t code = 0;
  // Each stage runs when the menu has taken everything before it.
  Stages::Start({
      [] { QueueMouse(40, 20, MouseLeft); },
      [] { QueueMouse(40, 3, 0); },  // above row 7: Up, wrapping to the last item
      [] { QueueMouse(40, 3, MouseRight); },
  });
  QueueMouse(40, 12, 0);
  QueueMouse(40, 20, 0);  // below row 17: Down
  EXPECT_EQ(RunMenu(menu, code), 2);
  EXPECT_EQ(code, KeyEnter);
  EraseMenu(menu, true);
  // Without this the second run would begin with the left button still held.
  QueueMouse(40, 20, 0);  // the button comes up

  EXPECT_EQ(RunMenu(menu, code), 4);
  EXPECT_EQ(code, KeyEsc);
  EraseMenu(menu, true);
  DisposeMenu(menu);
  // UiTest's TearDown doesn't touch the mouse, so it is switched off here for the tests that
  // follow.
  RestoreMouseDriverState();
  MouseAvailable = false;
}

}  // namespace

namespace {

// Stands outside UiTest because that fixture starts a colour screen. The heap must be ready before
// the menu is built.
TEST(MonochromeMenuTest, ColoursAreMappedForTheMonochromeScreen) {
  StartHeadlessScreen(false);
  HeapInit();
  InitMenus();
  PopupMenu* menu = VerticalMenu(28, 7, 0, FourItems);
  QueueKey(Esc);
  std::uint8_t code = 0;
  RunMenu(menu, code);
  EXPECT_EQ(ScreenAttrAt(29, 8), MapAttr(0x1F));
  // The fixed value stands beside the MapAttr comparison because that one alone would also pass if
  // MapAttr were wrong.
  EXPECT_EQ(ScreenAttrAt(29, 8), 0x0F);
  EXPECT_EQ(ScreenAttrAt(30, 9), 0x07);  // hot letter 0Ch
  EXPECT_EQ(ScreenAttrAt(31, 9), 0x0F);  // body 0Eh
  EraseMenu(menu, true);
  DisposeMenu(menu);
}

}  // namespace

namespace {

// A menu draws with its own frame set and gives the current one back: the viewer and the search
// window, made after any menu, copy the set in force and keep their double horizontal lines.
TEST_F(MenuTest, AWindowMadeAfterAMenuKeepsTheCurrentFrameSet) {
  PopupMenu* menu = VerticalMenu(28, 7, 0, FourItems);
  std::uint8_t code = 0;
  EXPECT_EQ(RunWith(menu, {Esc}, code), 1);
  EXPECT_EQ(RowAt(7, 28, 1), "\xDA");  // the menu's own single frame
  EraseMenu(menu, true);
  DisposeMenu(menu);
  // CreateWindow copies the set in force, so a menu that left its single set behind would change
  // the corners read below: 0xD5 and 0xD4 belong to double horizontal and single vertical lines.
  EXPECT_EQ(CurrentFrameSet.UpperLeft, DefaultFrameSet.UpperLeft);
  TextWindow* window = nullptr;
  ASSERT_TRUE(CreateWindow(window, 6, 3, 75, 19, true, true, false, 0x1E, 0x1F, 0x1E, " A.ZIP "));
  ASSERT_TRUE(OpenWindow(window));
  EXPECT_EQ(RowAt(3, 6, 2), "\xD5\xCD");
  EXPECT_EQ(RowAt(19, 6, 2), "\xD4\xCD");
  EXPECT_EQ(RowAt(10, 75, 1), "\xB3");
  CloseWindow();
  FreeWindow(window);
}

}  // namespace
