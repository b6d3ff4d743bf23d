// The option menus of the ARC, ARCA/ARCE, PKPAK/PKUNPAK and PAK drivers as the screen shows
// them while they wait for a key: title, frame, place, every label with its hot letter, every
// help line, the colours (and their monochrome forms), and the PAK menu's Backspace.
#include <tuple>
#include <vector>

#include "../common/param_name.h"
#include "driver_fixture.h"
#include "platform/strings.h"

namespace driver_test {
namespace {

struct Item {
  const char* Label;  // as drawn: through the item-text function where the menu has one
  int Hot;            // 1-based position of the hot letter in the label
  const char* Help;
};

struct MenuCase {
  std::uint8_t System;
  bool Adding;  // opened by F1 (after the name dialog), else by F2
  const char* Title;
  std::vector<Item> Items;
};

const MenuCase Menus[] = {
    {KindArc,
     true,
     " ARC Options ",
     {{"-a   Add to archive", 2, "Adds tagged files to archive."},
      {"-f   Freshen archive", 2, "If tagged files in archive, then freshens the archive."},
      {"-u   Update archive", 2, "Update files in archive"},
      {"-m   Move to archive", 2, "Move files to archive, then delete them."}}},
    {KindArc,
     false,
     " ARC Options ",
     {{"-x   Extract", 2, "Extracts files from an ARC archive."},
      {"-o   Overwrite", 2, "Extracts and overwrites existing files from ARC archive."},
      {"-t   Test", 2, "Test integrity of files in an ARC archive"},
      {"-p   Std. Output", 2, "Extract files from an ARC archive to standard output device."},
      {"-d   Delete", 2, "Delete (remove) files from an ARC archive file."}}},
    {KindArca,
     true,
     " ARCA Options ",
     {{"a   Add to archive", 1, "Adds tagged files to archive."},
      {"m   Move to archive", 1, "Move files to archive, then delete them."}}},
    {KindArca,
     false,
     " ARCE Options ",
     {{"x   Extract Files", 1, "Extracts files from ARCA archive."},
      {"r   Reuse Files", 1, "Extracts files from ARCA archive, replacing existing files."},
      {"p   Standard Out", 1, "Extracts files from ARCA archive to standard output device."},
      {"t   Test Integrety", 1, "Tests files in an ARCA archive."}}},
    {KindPkpak,
     true,
     " PKPAK Options ",
     {{"-a   Add to ARChive", 2, "Adds tagged files to PK ARChive."},
      {"-ax  Add with comment", 3, "Adds tagged files to PK ARChive and prompts for ARChive comment"},
      {"-ac  Add with comments", 3, "Adds tagged files to PK ARChive, prompts for file comments."},
      {"-axk Add with comments", 4, "Adds files, prompts for PK ARChive and file comments."},
      {"-f   Freshen ARChive", 2, "If tagged files in ARChive, then freshens the ARChive."},
      {"-u   Update ARChive", 2, "Update files in ARChive"},
      {"-i   Add changed files", 2, "Add changed files to ARChive."},
      {"-m   Move to ARChive", 2, "Move files to ARChive, then delete them."}}},
    {KindPkpak,
     false,
     " PKUNPAK Options ",
     {{"-x   Extract Files", 2, "Extracts files from a PK archive."},
      {"-r   Replace", 2, "Extracts files from a PK ARChive, overwrites existing files."},
      {"-n   Newer", 2, "Extracts only if files in PK ARChive are newer."},
      {"-pa  Printer - ASCII", 3, "Extract files to the printer in the ASCII mode."},
      {"-pb  Printer - BIN", 3, "Extract files to the printer in the BINARY mode."},
      {"-t   Test", 2, "Test PK ARChive for integrity."},
      {"-e   Erase", 2, "Erase (delete) files from a PK ARChive file."},
      {"-v   View Comments", 2, "View individual file comments."}}},
    {KindPak,
     true,
     " PAK Options ",
     {{"a   Add", 1, "Adds files to a PAK archive."},
      {"f   Freshen", 1, "If files exist in PAK archive, then freshens the archive."},
      {"u   Update", 1, "Update files in PAK archive, adds if not in archive."},
      {"m   Move to archive", 1, "Moves files to a PAK archive, then deletes them."},
      {"r   Add Remarks = OFF", 1, "Prompts for remarks during PAK operation"}}},
    {KindPak,
     false,
     " UNPAK Options ",
     {{"e   Extract", 1, "Extracts files from a PAK archive."},
      {"x   Move", 1, "Extracts files from a PAK archive, then removes them."},
      {"n   Newer", 1, "Extracts only if PAK archive is new than one on disk."},
      {"o   Overwrite", 1, "Extracts and overwrites any existing files."},
      {"v   View Remarks", 1, "View PAK file contents, including remarks."},
      {"t   Test", 1, "Test integrity of files in a PAK archive."},
      {"d   Delete", 1, "Revises remarks in a PAK archivem."}}},
};

struct Colours {
  std::uint8_t Frame, Title, Body, Selected, Hot, Help;
};
constexpr Colours ColourSet{0x0E, 0x0F, 0x0E, 0x1F, 0x0C, 0x0E};
constexpr Colours MonoSet{0x07, 0x07, 0x07, 0x70, 0x0F, 0x0F};

// One screen per item, taken each time the menu waits for a key; Down moves on, Esc leaves
// after the last.
struct Shot {
  std::vector<std::string> Rows;  // 1 to 25
  std::vector<std::vector<std::uint8_t>> Attrs;
};
std::vector<Shot> Shots;
std::size_t ShotsWanted = 0;

void TakeShot() {
  Shot shot;
  shot.Rows.push_back("");
  shot.Attrs.emplace_back();
  for (int row = 1; row <= 25; ++row) {
    shot.Rows.push_back(ScreenRowText(row));
    std::vector<std::uint8_t> attrs(81, 0);
    for (int column = 1; column <= 80; ++column) attrs[column] = ScreenAttrAt(column, row);
    shot.Attrs.push_back(attrs);
  }
  Shots.push_back(shot);
  if (Shots.size() < ShotsWanted)
    QueueKey(MakeKeyCode(ScanDown, 0));
  else
    QueueKey(MakeKeyCode(ScanEsc, 27));
}

std::uint8_t Cell(const Shot& shot, int column, int row) {
  return static_cast<std::uint8_t>(shot.Rows[row][column - 1]);
}

class OptionMenusTest : public DriverFixture {
 protected:
  void TearDown() override {
    SetExhaustedKeysHook(nullptr);
    DriverFixture::TearDown();
  }
  // Opens the menu from the main loop and takes one shot per item.
  void Shoot(const MenuCase& menu, bool colour) {
    const std::string ext = menu.System == KindPak ? ".PAK" : ".ARC";
    AddFile("left", menu.Adding ? "ONE.TXT" : "A" + ext);
    Start(menu.System);
    ColourScreen = colour ? 1 : 0;
    Shots.clear();
    ShotsWanted = menu.Items.size();
    SetExhaustedKeysHook(TakeShot);
    Command(menu.Adding ? ScanF1 : ScanF2, menu.Adding ? "WORK\r" : "");
    SetExhaustedKeysHook(nullptr);
  }
};

void PrintTo(const MenuCase& menu, std::ostream* os) { *os << menu.Title << (menu.Adding ? " add" : " extract"); }

// Colour or monochrome, and the menu.
class EveryMenuTest : public OptionMenusTest, public ::testing::WithParamInterface<std::tuple<bool, MenuCase>> {};

TEST_P(EveryMenuTest, ShowsItsTableInItsColours) {
  const int left = 28, top = 7;
  const bool colour = std::get<0>(GetParam());
  const MenuCase& menu = std::get<1>(GetParam());
  const Colours& c = colour ? ColourSet : MonoSet;
  Shoot(menu, colour);
  ASSERT_EQ(Shots.size(), menu.Items.size());
  const int bottom = top + static_cast<int>(menu.Items.size()) + 1;
  const Shot& first = Shots.front();
  // Frame: single lines of code page 437, upper-left corner at column 28, row 7.
  EXPECT_EQ(Cell(first, left, top), 0xDA);
  EXPECT_EQ(Cell(first, left, bottom), 0xC0);
  EXPECT_EQ(Cell(first, left, top + 1), 0xB3);
  EXPECT_EQ(Cell(first, left + 1, bottom), 0xC4);
  const std::size_t right = first.Rows[top].find('\xBF', left);
  ASSERT_NE(right, std::string::npos);
  EXPECT_EQ(Cell(first, static_cast<int>(right) + 1, bottom), 0xD9);
  EXPECT_EQ(first.Attrs[top][left], c.Frame);
  // Title on the top edge, inside the corners.
  const std::size_t title = first.Rows[top].find(menu.Title);
  ASSERT_NE(title, std::string::npos) << first.Rows[top];
  EXPECT_GT(title, static_cast<std::size_t>(left - 1));
  EXPECT_LT(title + std::string(menu.Title).size(), right + 1);
  EXPECT_EQ(first.Attrs[top][title + 2], c.Title);
  for (std::size_t k = 0; k < menu.Items.size(); ++k) {
    const Shot& shot = Shots[k];
    SCOPED_TRACE(menu.Items[k].Label);
    // The item under the bar shows its help on row 1.
    EXPECT_EQ(shot.Rows[1], PadEnd(menu.Items[k].Help, 80));
    EXPECT_EQ(shot.Attrs[1][1], c.Help);
    for (std::size_t j = 0; j < menu.Items.size(); ++j) {
      const Item& item = menu.Items[j];
      const int row = top + 1 + static_cast<int>(j);
      const std::string label = " " + std::string(item.Label);
      EXPECT_EQ(shot.Rows[row].substr(left, label.size()), label) << shot.Rows[row];
      const int hotColumn = left + 1 + item.Hot;  // after the frame and the leading blank
      if (j == k) {
        EXPECT_EQ(shot.Attrs[row][left + 1], c.Selected);
        EXPECT_EQ(shot.Attrs[row][hotColumn], c.Selected);
      } else {
        EXPECT_EQ(shot.Attrs[row][left + 1], c.Body);
        EXPECT_EQ(shot.Attrs[row][hotColumn], c.Hot);
        EXPECT_EQ(shot.Attrs[row][hotColumn + 1], c.Body);
      }
    }
  }
  EXPECT_EQ(Record(), "");  // Esc ran nothing
}

INSTANTIATE_TEST_SUITE_P(OptionMenusTest, EveryMenuTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(Menus)), kstr_test::CaseName());

// Backspace in the PAK add menu shows the command keys and the menu then still chooses.
std::string CommandKeysScreen;
void KeepCommandKeysThenAdd() {
  for (int row = 1; row <= 25; ++row) CommandKeysScreen += ScreenRowText(row) + "\n";
  QueueKeys(" a");
}

TEST_F(OptionMenusTest, BackspaceInThePakAddMenuShowsTheCommandKeys) {
  AddFile("left", "ONE.TXT");
  Start(KindPak);
  CommandKeysScreen.clear();
  SetExhaustedKeysHook(KeepCommandKeysThenAdd);
  Key(ScanF1);
  Type("WORK\r");
  Key(ScanBackspace, 8);
  MainLoopTurn();
  SetExhaustedKeysHook(nullptr);
  EXPECT_NE(CommandKeysScreen.find(" Command Keys "), std::string::npos) << CommandKeysScreen;
  EXPECT_EQ(Record(), Calls({"PAK a C:\\RIGHT\\WORK.PAK ONE.TXT "}));
}

}  // namespace
}  // namespace driver_test
