// Host texts: UTF-8 names in the cells as code page 437, and in their own characters where the
// screen is shown in UTF-8, for as long as the cells hold what was written.
#include <gtest/gtest.h>

#include <string>

#include "platform/heap.h"
#include "platform/screen/headless.h"
#include "platform/screen/host_text.h"
#include "platform/screen/screen.h"

namespace {

class HostTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeapInit();
    StartHeadlessScreen();
  }
};

std::string Cells(int row, int column, int count) { return ScreenRowText(row).substr(column - 1, count); }
// What a UTF-8 terminal shows from the column on, blanks at the end dropped.
std::string Shown(int row, int column) {
  const std::string utf8 = ScreenRowUtf8(row);
  // Columns before the text are plain ASCII blanks in these tests: one byte each.
  std::string out = utf8.substr(static_cast<std::size_t>(column - 1));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST_F(HostTextTest, NamesAreWrittenAsCodePage437AndShownInTheirOwnCharacters) {
  const struct {
    const char* What;
    std::string Name;
    int Width;
    std::string Cells;  // code page 437, as the cells hold them
    std::string Shown;  // as a UTF-8 terminal shows them
    int Used;
  } cases[] = {
      {"ASCII", "Meeting Notes 2026.txt", 30, "Meeting Notes 2026.txt", "Meeting Notes 2026.txt", 22},
      {"in the code page", "r\xC3\xA9sum\xC3\xA9.pdf", 30, "r\x82sum\x82.pdf", "r\xC3\xA9sum\xC3\xA9.pdf", 10},
      {"beyond the code page",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA.txt",
       30,
       "?\xA2"
       "d?.txt",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA.txt",
       8},
      {"a combining mark", "cafe\xCC\x81", 30, "cafe", "cafe\xCC\x81", 4},
      {"wide characters take two cells", "\xE6\x97\xA5\xE6\x9C\xAC.txt", 30, "? ? .txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
       8},
      {"cut with the mark", "affs_hardblocks.h", 10, "affs_hard\xAF", "affs_hard\xC2\xBB", 10},
      {"exactly the width", "affs_hard.", 10, "affs_hard.", "affs_hard.", 10},
      {"a wide character at the cut", "abcdefgh\xE6\x97\xA5xyz", 10, "abcdefgh \xAF", "abcdefgh \xC2\xBB", 10},
      {"controls never reach the terminal", "a\x1b[2Jb\n\x7f", 30, "a?[2Jb??", "a?[2Jb??", 8},
      {"nor what reorders text", "x\xE2\x80\xAEtxt.exe", 30, "x?txt.exe", "x?txt.exe", 9},
      {"bytes that are not UTF-8", "a\xFF\xC3", 30, "a??", "a??", 3},
  };
  for (const auto& c : cases) {
    StartHeadlessScreen();
    EXPECT_EQ(HostTextWidth(c.Name), static_cast<int>(HostTextCp437(c.Name).size())) << c.What;
    EXPECT_EQ(PutHostText(c.Name, 25, 3, c.Width, 0x0F), c.Used) << c.What;
    EXPECT_EQ(Cells(25, 3, c.Used), c.Cells) << c.What;
    EXPECT_EQ(Cells(25, 3 + c.Used, 1), " ") << c.What;  // nothing past what it used
    EXPECT_EQ(Shown(25, 3), c.Shown) << c.What;
    EXPECT_EQ(ScreenAttrAt(3, 25), 0x0F) << c.What;
  }
}

TEST_F(HostTextTest, AWindowOverTheTextHidesItAndItsCloseBringsItBack) {
  const std::string name =
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xE6\x97\xA5.txt";  // Łódź 日.txt
  PutHostText(name, 10, 5, 30, 0x0F);
  ASSERT_EQ(Shown(10, 5), name);
  std::uint8_t* saved = nullptr;
  ASSERT_TRUE(SaveRect(4, 9, 10, 11, true, saved));
  PutText("#######", 10, 4, 0x1E);  // over the first characters and the left half of the wide one
  EXPECT_EQ(Shown(10, 4), "####### .txt");
  RestoreRect(4, 9, 10, 11, true, saved);
  EXPECT_EQ(Shown(10, 5), name);

  // The same code in another attribute is not the text as written.
  PutText("?", 10, 5, 0x70);
  EXPECT_EQ(Shown(10, 5).substr(0, 1), "?");
  // A text written over it replaces it, even where it leaves the very cells the old one had.
  PutHostText("?", 10, 5, 1, 0x0F);
  EXPECT_EQ(Shown(10, 5).substr(0, 1), "?");
}

}  // namespace
