// The printed member listing, sent to a temporary file as the printer (KSTRLPT1): page layout,
// the line layout chosen by the path, a printer that is not ready, and F5 from the viewer.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "viewer/listing_printout.h"
#include "archive/member_line.h"
#include "platform/host/printer.h"
#include "viewer_fixture.h"
#include "../common/read_all.h"

namespace viewer_test {
namespace {

using Page = std::vector<std::string>;  // the lines before the form feed, without CR LF

class PrintoutTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    UseLimit(101);  // the ZIP reader delivers up to one less than the limit
    printer_ = Root / "lpt1.txt";
    setenv("KSTRLPT1", printer_.c_str(), 1);
    OpenPrinterChannel();
  }
  void TearDown() override {
    ClosePrinterChannel();
    unsetenv("KSTRLPT1");
    ViewerFixture::TearDown();
  }
  // The printout split into pages at each form feed; every line must end in CR LF.
  std::vector<Page> Pages() {
    ClosePrinterChannel();
    std::string text = kstr_test::ReadAll(printer_);
    std::vector<Page> pages(1);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "a line without CR LF at the end";
        break;
      }
      std::string line = text.substr(at, end - at);
      at = end + 2;
      bool pageEnd = !line.empty() && line.back() == '\f';
      if (pageEnd) line.pop_back();
      pages.back().push_back(line);
      if (pageEnd) pages.emplace_back();
    }
    EXPECT_TRUE(pages.back().empty()) << "lines after the last form feed";
    pages.pop_back();
    return pages;
  }
  fs::path printer_;
};

struct PageShape {
  int FirstMember, Members, Blanks;
};

// Heading of 4 lines, the member lines, blank lines up to line 56, "Page #n" as line 57.
void ExpectPage(const Page& page, int number, const std::string& path, const PageShape& shape, bool zipLayout) {
  SCOPED_TRACE(testing::Message() << "page " << number);
  ASSERT_EQ(page.size(), 57u);
  EXPECT_EQ(page[0], "");
  EXPECT_EQ(page[1], "Kestrelon directory listing for " + path);
  EXPECT_TRUE(std::regex_match(page[2], std::regex(R"(Listed \d\d/\d\d/\d{4}  \d\d:\d\d:\d\d)"))) << page[2];
  EXPECT_EQ(page[3], "");
  for (int i = 0; i < shape.Members; ++i) {
    int k = shape.FirstMember + i;
    EXPECT_EQ(page[4 + i], zipLayout ? FormatZipMemberLine(k) : FormatArcMemberLine(k)) << k;
  }
  for (int i = 0; i < shape.Blanks; ++i) EXPECT_EQ(page[4 + shape.Members + i], "") << i;
  EXPECT_EQ(page[56], "Page #" + std::to_string(number));
}

TEST_F(PrintoutTest, PagesOfFiftyMembersWithHeadingFillerAndNumber) {
  const struct {
    int Members;
    std::vector<PageShape> Pages;
  } cases[] = {
      {3, {{1, 3, 49}}},
      {50, {{1, 50, 2}}},
      {51, {{1, 50, 2}, {51, 1, 51}}},
      {100, {{1, 50, 2}, {51, 50, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Members << " members");
    std::string path = WriteZip("LIST.ZIP", Numbered(c.Members));
    ASSERT_EQ(ReadArchiveDirectory(path), c.Members);
    OpenPrinterChannel();
    std::error_code ignored;
    fs::remove(printer_, ignored);
    PrintArchiveListing(path, static_cast<std::uint16_t>(c.Members));
    std::vector<Page> pages = Pages();
    ASSERT_EQ(pages.size(), c.Pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) ExpectPage(pages[p], int(p + 1), path, c.Pages[p], true);
  }
}

// The test for the ZIP layout looks for ".ZIP" in capitals only.
TEST_F(PrintoutTest, ALowerCaseZipPathPrintsTheArcLayout) {
  std::string upper = WriteZip("CASE.ZIP", Numbered(2));
  ASSERT_EQ(ReadArchiveDirectory(upper), 2);
  ASSERT_NE(FormatZipMemberLine(1), FormatArcMemberLine(1));
  std::string lower = "C:\\case.zip";
  PrintArchiveListing(lower, 2);
  std::vector<Page> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  ExpectPage(pages[0], 1, lower, {1, 2, 50}, false);
}

TEST_F(PrintoutTest, APrinterThatIsNotReadyPrintsNothing) {
  std::string path = WriteZip("NOPE.ZIP", Numbered(2));
  ASSERT_EQ(ReadArchiveDirectory(path), 2);
  std::ofstream(Root / "afile") << "x";
  fs::path unreachable = Root / "afile" / "lpt1.txt";
  setenv("KSTRLPT1", unreachable.c_str(), 1);
  OpenPrinterChannel();
  ASSERT_NE(PrinterStatus(), PrinterReady);
  PrintArchiveListing(path, 2);
  EXPECT_FALSE(fs::exists(unreachable));
  EXPECT_FALSE(fs::exists(printer_));
}

TEST_F(PrintoutTest, F5AndCtrlPInTheViewerPrintInTheViewersOrder) {
  std::string path = WriteZip("VIEW.ZIP", {"ZULU", "ALPHA", "MIKE"});
  View(path, {Press(ScanF5 << 8), Press(MakeKeyCode(ScanP, 0x10), ShiftCtrl)});
  std::vector<Page> pages = Pages();
  ASSERT_EQ(pages.size(), 2u);
  for (const Page& page : pages) {
    ASSERT_EQ(page.size(), 57u);
    EXPECT_NE(page[4].find("ALPHA"), std::string::npos) << page[4];
    EXPECT_NE(page[5].find("MIKE"), std::string::npos) << page[5];
    EXPECT_NE(page[6].find("ZULU"), std::string::npos) << page[6];
    EXPECT_EQ(page[56], "Page #1");
  }
}

TEST(ListingDateTime, FieldsAreZeroFilledToTheirWidths) {
  const struct {
    DosDateTime Now;
    const char* Text;
  } cases[] = {
      {{1989, 7, 4, 14, 5, 9}, "07/04/1989  14:05:09"},
      {{2026, 12, 31, 0, 0, 0}, "12/31/2026  00:00:00"},
      {{2001, 1, 9, 9, 30, 59}, "01/09/2001  09:30:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListingDateTimeText(c.Now), c.Text);
}

}  // namespace
}  // namespace viewer_test
