// The contents viewer on real archive files: paging and movement, tagging, sorting, the
// search jump, the search-hit mode, the mouse, and what it leaves behind when it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "archive/member_line.h"
#include "archive/member_table.h"
#include "platform/heap.h"
#include "viewer/viewer_members.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

constexpr std::uint16_t Up = ScanUp << 8, Down = ScanDown << 8, PgUp = ScanPgUp << 8, PgDn = ScanPgDn << 8,
                        Home = ScanHome << 8, End = ScanEnd << 8, F1 = ScanF1 << 8;
const std::uint16_t Space = Key(ScanSpace, ' '), Plus = Key(0x0D, '='), Minus = Key(0x0C, '-'),
                    GreyPlus = Key(ScanGreyPlus, '+'), GreyMinus = Key(ScanGreyMinus, '-'), Esc = Key(ScanEsc, 27);

class ViewerTest : public ViewerFixture {
 protected:
  // The screen as the viewer shows it once every queued key is taken.
  Cells ViewAndCapture(const std::string& path, std::initializer_list<Press> keys, bool tagging = true,
                       std::uint16_t start = 0) {
    Cells seen;
    Stages().push_back([&seen] { seen = Snapshot(); });
    View(path, keys, tagging, start);
    return seen;
  }
  std::vector<int> TaggedMembers() const {
    std::vector<int> tagged;
    for (int k = 1; k <= ArchiveRun.MemberCount; ++k)
      if (MemberTable.Tags[k - 1]) tagged.push_back(k);
    return tagged;
  }
};

struct PagingCase {
  int Members;
  std::vector<std::uint16_t> Keys;
  int Member, Row;  // the bar afterwards
  int TopMember;    // the member on the window's first row
  int RowsShown;    // rows holding a member line
};

TEST_F(ViewerTest, PagingAndMovementFollowTheListRules) {
  std::vector<std::uint16_t> down15(15, Down), down6(6, Down);
  std::vector<std::uint16_t> scrollBack = down15;
  scrollBack.insert(scrollBack.end(), 15, Up);
  std::vector<std::uint16_t> to7thenPgDn = down6, to7thenBack = down6;
  to7thenPgDn.push_back(PgDn);
  to7thenBack.insert(to7thenBack.end(), {PgDn, PgUp});
  const PagingCase cases[] = {
      {16, {End}, 16, 1, 16, 1},                                 // the last page alone, on a cleared window
      {30, to7thenPgDn, 22, 7, 16, 15},                          // the same row on the next page
      {30, to7thenBack, 7, 7, 1, 15},                            // and back
      {31, {PgDn, Down, Down, Down, Down, PgDn}, 31, 1, 31, 1},  // 35 is past the end
      {30, {End, Down}, 16, 1, 16, 15},                          // Down on the last member: the window's top row
      {31, {Up}, 15, 15, 1, 15},                                 // Up on member 1: the bottom of the first page
      {20, down15, 16, 15, 2, 15},                               // the window scrolls one line
      {20, scrollBack, 1, 1, 1, 15},                             // and back down
      {31, {End, Home}, 1, 1, 1, 15},
      {31, {End, PgUp}, 16, 1, 16, 15},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Members << " members, case ending at " << c.Member);
    std::string path = WriteZip("PAGES.ZIP", Numbered(c.Members));
    Cells seen;
    Stages().push_back([&seen] { seen = Snapshot(); });
    for (std::uint16_t k : c.Keys) QueueKey(k);
    ViewArchive(path, 0, ReadArchiveDirectory(path), true);
    Bar bar = BarOf(seen);
    EXPECT_EQ(bar.Member, c.Member);
    EXPECT_EQ(bar.Row, c.Row);
    EXPECT_EQ(MemberOnRow(seen, 1), c.TopMember);
    int shown = 0;
    for (int row = 1; row <= 15; ++row) shown += MemberOnRow(seen, row) != 0;
    EXPECT_EQ(shown, c.RowsShown);
  }
}

// On a screen of 43 rows the viewer holds pages of 33 members, and moves by them.
TEST_F(ViewerTest, OnATallerScreenAPageIsWhatTheTallerWindowHolds) {
  StartHeadlessScreen(true, 132, 43);
  InitWindows();
  SetExhaustedKeysHook(RunNextStage);
  std::vector<std::uint16_t> down33(33, Down);
  const PagingCase cases[] = {
      {40, {PgDn}, 34, 1, 34, 7},
      {40, {Up}, 33, 33, 1, 33},    // the bottom of the first page
      {40, down33, 34, 33, 2, 33},  // the window scrolls one line
      {40, {End, PgUp}, 7, 7, 1, 33},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case ending at " << c.Member);
    std::string path = WriteZip("PAGES.ZIP", Numbered(c.Members));
    Cells seen;
    Stages().push_back([&seen] { seen = Snapshot(); });
    for (std::uint16_t k : c.Keys) QueueKey(k);
    ViewArchive(path, 0, ReadArchiveDirectory(path), true);
    ASSERT_EQ(seen.size(), 132u * 43u);
    Bar bar = BarOf(seen);
    EXPECT_EQ(bar.Member, c.Member);
    EXPECT_EQ(bar.Row, c.Row);
    EXPECT_EQ(MemberOnRow(seen, 1), c.TopMember);
    int shown = 0;
    for (int row = 1; row <= 33; ++row) shown += MemberOnRow(seen, row) != 0;
    EXPECT_EQ(shown, c.RowsShown);
    EXPECT_EQ(seen[(43 - 6 - 1) * 132 + 5].Char, 0xD4) << "the bottom frame on row 37";
  }
}

struct TagCase {
  std::vector<Press> Keys;
  std::vector<int> Tagged;
  int BarMember;
};

TEST_F(ViewerTest, TagKeysAndTagAllAndClear) {
  const TagCase cases[] = {
      {{Space}, {1}, 2},
      {{Space, Up, Space}, {}, 2},  // Space untags a tagged member
      {{Plus, Up, Plus}, {1}, 2},   // "+" leaves a tagged member tagged
      {{Minus}, {}, 2},
      {{Space, Up, Minus}, {}, 2},
      {{GreyPlus, GreyPlus, GreyMinus}, {1, 2}, 4},
      {{Press(ScanF6 << 8)}, {1, 2, 3, 4, 5}, 1},
      {{Press(ScanF8 << 8), Down, Press(ScanF7 << 8)}, {}, 2},
      {{Ctrl(ScanT, 'T'), Down, Down, Press(ScanF9 << 8)}, {}, 3},
      {{Ctrl(ScanT, 'T'), Ctrl(ScanU, 'U')}, {}, 1},
      {{Press(ScanF6 << 8), Down, Down, Alt(ScanT)}, {}, 1},  // cleared, back on member 1
  };
  std::string path = WriteArc("TAGS.ARC", {"A", "B", "C", "D", "E"});
  for (const TagCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case with " << c.Keys.size() << " keys, bar on " << c.BarMember);
    Cells seen;
    Stages().push_back([&seen] { seen = Snapshot(); });
    for (const Press& p : c.Keys) QueueKey(p.Code, p.Shift);
    ViewArchive(path, 0, ReadArchiveDirectory(path), true);
    EXPECT_EQ(TaggedMembers(), c.Tagged);
    EXPECT_EQ(ArchiveRun.TaggedCount, c.Tagged.size());
    EXPECT_EQ(BarOf(seen).Member, c.BarMember);
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(TagMarkOnRow(seen, k), std::find(c.Tagged.begin(), c.Tagged.end(), k) != c.Tagged.end()) << k;
  }
}

TEST_F(ViewerTest, SpaceOnTheLastMemberTagsItAndGoesToTheTopRow) {
  Cells seen = ViewAndCapture(WriteZip("LAST.ZIP", Numbered(30)), {End, Space});
  EXPECT_EQ(TaggedMembers(), std::vector<int>{30});
  EXPECT_EQ(BarOf(seen).Member, 16);
  EXPECT_EQ(BarOf(seen).Row, 1);
  EXPECT_TRUE(TagMarkOnRow(seen, 15));
}

TEST_F(ViewerTest, WithoutTaggingTheTagKeysOnlyMoveDown) {
  std::string path = WriteZip("NOTAG.ZIP", Numbered(5));
  for (bool fromRightWindow : {false, true}) {
    SCOPED_TRACE(fromRightWindow ? "tagging asked for, but from the right window" : "tagging not allowed");
    RightWindowActive = fromRightWindow;
    Cells seen = ViewAndCapture(path, {Space, Press(ScanF6 << 8), Plus, Ctrl(ScanT, 'T')}, fromRightWindow);
    EXPECT_EQ(ArchiveRun.TaggedCount, 0);
    EXPECT_TRUE(TaggedMembers().empty());
    EXPECT_EQ(BarOf(seen).Member, 3);
  }
}

// Byte order, a proper prefix first; each header stays with its name; the tags left behind
// are in the viewer's order.
TEST_F(ViewerTest, ZipMembersAreSortedByStoredNameAndTagsStayInThatOrder) {
  std::string path = WriteZip("SORT.ZIP", {"b/X.TXT", "A.TXT", "AB", "A", "a", "B"});
  View(path, {Down, Down, Space});
  const std::vector<std::string> order = {"A", "A.TXT", "AB", "B", "a", "b/X.TXT"};
  const std::uint32_t sizes[] = {4, 2, 3, 6, 5, 1};
  ASSERT_EQ(ArchiveRun.MemberCount, 6);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(MemberName(k), order[k - 1]) << k;
    EXPECT_EQ(MemberUncompressedSize(k), sizes[k - 1]) << k;
  }
  EXPECT_EQ(TaggedMembers(), std::vector<int>{3});
  EXPECT_EQ(ArchiveRun.TaggedCount, 1);
}

TEST_F(ViewerTest, ShellSortAgreesWithAPlainSortOnManyNames) {
  UseLimit(400);
  std::mt19937 random(7);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string name;
    int length = 1 + int(random() % 10);
    for (int c = 0; c < length; ++c) name += "AB/.z\x80"[random() % 6];
    names.push_back(name);
  }
  std::string path = WriteZip("MANY.ZIP", names);
  ASSERT_EQ(ReadArchiveDirectory(path), 300);
  SortMembers(300);
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  for (int k = 1; k <= 300; ++k) {
    ASSERT_EQ(MemberName(k), expected[k - 1]) << k;
    // The header moved with its name: member i of the file holds i bytes.
    std::uint32_t size = MemberUncompressedSize(k);
    ASSERT_TRUE(size >= 1 && size <= 300) << k;
    ASSERT_EQ(names[size - 1], expected[k - 1]) << k;
  }
}

TEST_F(ViewerTest, ArcMembersAreSortedByTheirNameField) {
  View(WriteArc("SORT.ARC", {"ZED.TXT", "ALPHA.TXT", "MID.TXT"}), {});
  EXPECT_EQ(MemberName(1), "ALPHA.TXT");
  EXPECT_EQ(MemberName(2), "MID.TXT");
  EXPECT_EQ(MemberName(3), "ZED.TXT");
  EXPECT_EQ(MemberUncompressedSize(1), 2u);
  EXPECT_EQ(MemberUncompressedSize(3), 1u);
}

TEST_F(ViewerTest, OnASearchHitTheMembersKeepArchiveOrderAndTheHitIsCurrent) {
  std::vector<std::string> names = Numbered(31);
  std::reverse(names.begin(), names.end());
  std::string path = WriteZip("HIT.ZIP", names);
  SearchViewing = true;
  Cells seen = ViewAndCapture(path, {}, true, 20);
  EXPECT_EQ(BarOf(seen).Member, 20);
  EXPECT_EQ(BarOf(seen).Row, 5);
  EXPECT_EQ(MemberOnRow(seen, 1), 16);
  EXPECT_EQ(MemberName(20), "M12.TXT");
  EXPECT_TRUE(SearchStop);  // the script ends with Esc, which on a hit stops the search
}

TEST_F(ViewerTest, SearchHitKeysF1GoesOnAndEscStops) {
  std::string path = WriteZip("HIT.ZIP", Numbered(3));
  struct Case {
    bool Searching;
    Press Key;
    bool Stops;
    int TaggedAfter;  // Space after the key: tagged only if the viewer was still open
  } cases[] = {
      {true, F1, false, 0},
      {true, Esc, true, 0},
      {false, F1, false, 1},
      {false, Esc, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "searching " << c.Searching << ", key " << std::hex << c.Key.Code);
    SearchViewing = c.Searching;
    SearchStop = false;
    View(path, {c.Key, Space});
    EXPECT_EQ(SearchStop, c.Stops);
    EXPECT_EQ(ArchiveRun.TaggedCount, c.TaggedAfter);
    while (HeadlessQueuedKeys() > 0) ReadKeyCode();  // the Space a closed viewer left
  }
}

struct JumpCase {
  std::vector<std::uint16_t> Keys;
  int Member;
  int TopMember;
};

// Sorted: 7UP, 8BALL, APPLE, BANANA, DIR/CHERRY, Q01..Q10, ZEBRA, cherry.
TEST_F(ViewerTest, LettersAndDigitsJumpToTheFirstMemberWithThatInitial) {
  std::vector<std::string> names = {"cherry.txt", "ZEBRA", "DIR/CHERRY.TXT", "BANANA", "APPLE", "8BALL", "7UP"};
  for (std::string& n : Numbered(10, "Q")) names.push_back(n);
  std::string path = WriteZip("JUMP.ZIP", names);
  const JumpCase cases[] = {
      {{Key(0x30, 'b')}, 4, 1},
      {{Key(0x20, 'd')}, 5, 1},                  // the stored name with its path
      {{Key(0x2E, 'c')}, 17, 16},                // either case: "cherry.txt"
      {{Key(0x30, 'b'), Key(0x1F, 's')}, 4, 1},  // no member begins with "S": stays
      {{Down, Down, Key(0x08, '7')}, 1, 1},
      {{Down, Down, Key(0x09, '8')}, 3, 1},  // 8 and 9 do not search
      {{Key(0x2C, 'Z')}, 16, 16},            // on the last page
      {{End, Key(0x1E, 'A')}, 3, 1},
  };
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "jump to " << c.Member);
    Cells seen;
    Stages().push_back([&seen] { seen = Snapshot(); });
    for (std::uint16_t k : c.Keys) QueueKey(k);
    ViewArchive(path, 0, ReadArchiveDirectory(path), true);
    EXPECT_EQ(BarOf(seen).Member, c.Member);
    EXPECT_EQ(MemberOnRow(seen, 1), c.TopMember);
  }
}

TEST_F(ViewerTest, EscRestoresTheScreenAndAnEmptyArchiveSaysSo) {
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      VideoRam[(row - 1) * 80 + column - 1] = {static_cast<std::uint8_t>('a' + (row + column) % 26),
                                               static_cast<std::uint8_t>(1 + row % 7)};
  Cells before = Snapshot();
  std::string full = WriteZip("FULL.ZIP", Numbered(20));
  Cells during = ViewAndCapture(full, {Down, Space, PgDn});
  EXPECT_EQ(BarOf(during).Member, 18);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Snapshot().begin(),
                         [](ScreenCell a, ScreenCell b) { return a.Char == b.Char && a.Attr == b.Attr; }));
  EXPECT_EQ(ArchiveRun.TaggedCount, 1);
  EXPECT_EQ(ArchiveRun.MemberCount, 20);
  EXPECT_EQ(OpenWindowCount(), 0);

  // No members, and not an archive of its extension: the viewer says which, waits for a key
  // and closes; stale tag counts go.
  const struct {
    std::string Path;
    const char* Text;
  } nothing[] = {
      {Write("EMPTY.ZIP", ZipEnd()), "The archive holds no members."},
      {Write("NOTZIP.ZIP", Bytes{'x', 'y', 'z'}), "This file is not a ZIP archive."},
      {Write("NOTARC.ARC", Bytes{'x', 'y', 'z'}), "This file is not an ARC archive."},
      {Write("EMPTY.PAK", ArcArchive({})), "The archive holds no members."},
  };
  for (const auto& c : nothing) {
    SCOPED_TRACE(c.Path);
    ArchiveRun.TaggedCount = 5;
    Cells seen;
    Stages().push_back([&seen] {
      seen = Snapshot();
      QueueKey(Space);
    });
    ViewArchive(c.Path, 0, ReadArchiveDirectory(c.Path), true);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(InsideText(seen, 2, 2, int(std::strlen(c.Text))), c.Text);
    EXPECT_EQ(HeadlessQueuedKeys(), 0u) << "the key that closed it";
    EXPECT_EQ(ArchiveRun.TaggedCount, 0);
    EXPECT_EQ(ArchiveRun.MemberCount, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Snapshot().begin(),
                           [](ScreenCell a, ScreenCell b) { return a.Char == b.Char && a.Attr == b.Attr; }));
  }
}

// More members than the member limit: the bottom frame says so once, on every page.
TEST_F(ViewerTest, AListCutAtTheMemberLimitSaysSoOnTheFrame) {
  UseLimit(800);
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("M" + std::to_string(1000 + i) + ".TXT");
  const std::string path = WriteZip("MANY.ZIP", names);
  auto bottomFrame = [](const Cells& cells) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += static_cast<char>(cells[18 * 80 + c - 1].Char);
    return row;
  };
  Cells first, last;
  Stages().push_back([&] {
    first = Snapshot();
    QueueKey(End);
  });
  Stages().push_back([&] { last = Snapshot(); });
  EXPECT_EQ(View(path, {}), 799);
  const std::string notice = " List cut at 799 members: raise the Archive file limit (800) ";
  EXPECT_NE(bottomFrame(first).find(notice), std::string::npos) << bottomFrame(first);
  EXPECT_NE(bottomFrame(last).find(notice), std::string::npos) << bottomFrame(last);
  // An archive within the limit keeps a plain frame.
  Cells plain;
  Stages().push_back([&] { plain = Snapshot(); });
  View(WriteZip("FEW.ZIP", Numbered(20)), {});
  EXPECT_EQ(bottomFrame(plain).find("List cut"), std::string::npos);

  // A limit raised past the DOS machine's shows every member, and the table it takes costs
  // the emulated machine's memory nothing.
  UseLimit(2000);
  EXPECT_EQ(MemAvail(), HeapSize());
  Cells whole;
  Stages().push_back([&] {
    whole = Snapshot();
    QueueKey(End);
  });
  Stages().push_back([&] { last = Snapshot(); });
  EXPECT_EQ(View(path, {}), 1000);
  EXPECT_EQ(bottomFrame(whole).find("List cut"), std::string::npos) << bottomFrame(whole);
  EXPECT_EQ(MemberOnRow(last, 10), 1000);
}

TEST_F(ViewerTest, AMemberOf2026ShowsTheYearAsTwoDigits) {
  const std::string path = Write(
      "NEW.ZIP",
      ZipArchive({{.Name = "NEW.TXT", .Data = "x", .Date = PackedDate(2026, 12, 20), .Time = PackedTime(9, 41)}}));
  Cells seen = ViewAndCapture(path, {});
  EXPECT_EQ(InsideText(seen, 1, 2, 64), "  1  NEW.TXT       12/20/26  09:41 a.m.        1  <      1> - ST");
}

TEST_F(ViewerTest, TheWindowShowsTitleLinesAndBar) {
  std::string path = WriteZip("LOOK.ZIP", {"DOCS/READ.ME"});
  Cells seen = ViewAndCapture(path, {});
  std::string title;
  for (int c = 1; c <= 80; ++c) title += static_cast<char>(seen[2 * 80 + c - 1].Char);
  EXPECT_NE(title.find(" C:\\LOOK.ZIP "), std::string::npos) << title;
  EXPECT_EQ(InsideText(seen, 1, 2, 66), FormatMemberLine(1) + "  ");
  EXPECT_EQ(InsideAttr(seen, 1, 67), Settings.ColourAttrs[12]);  // the bar's two blanks
  EXPECT_EQ(InsideAttr(seen, 1, 1), Settings.ColourAttrs[25]);
  EXPECT_EQ(seen[2 * 80 + 5].Attr, Settings.ColourAttrs[26]);  // frame corner, column 6 row 3
}

// The pointer parked at (40, 12) and free inside columns 35 to 45, rows 9 to 15: a push below
// row 15 is Down; right and middle buttons are End, left and middle Home (a held button
// repeats its key, so these two are safe to hold); a push down and to the left is End (the
// later rule wins); the right button is Esc.
TEST_F(ViewerTest, TheMouseMovesAndCloses) {
  SetHeadlessMouse(true);
  InitMouse();
  ASSERT_TRUE(MouseAvailable && ThreeButtons);
  Settings.MousePresent = 1;
  std::string path = WriteZip("MOUSE.ZIP", Numbered(20));
  std::vector<Cells> seen;
  QueueMouse(40, 12, 0);
  QueueMouse(40, 15, 0);  // still inside: nothing
  Stages().push_back([&] {
    seen.push_back(Snapshot());
    QueueMouse(40, 16, 0);
  });
  Stages().push_back([&] {
    seen.push_back(Snapshot());
    QueueMouse(40, 16, MouseRight | MouseMiddle);
  });
  Stages().push_back([&] {
    seen.push_back(Snapshot());
    QueueMouse(40, 16, 0);
    QueueMouse(40, 16, MouseLeft | MouseMiddle);
  });
  Stages().push_back([&] {
    seen.push_back(Snapshot());
    QueueMouse(40, 16, 0);
    QueueMouse(20, 20, 0);
  });
  Stages().push_back([&] {
    seen.push_back(Snapshot());
    QueueMouse(20, 20, MouseRight);
  });
  ViewArchive(path, 0, ReadArchiveDirectory(path), true);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(BarOf(seen[0]).Member, 1);
  EXPECT_EQ(BarOf(seen[1]).Member, 2);
  EXPECT_EQ(BarOf(seen[2]).Member, 20);
  EXPECT_EQ(BarOf(seen[3]).Member, 1);
  EXPECT_EQ(BarOf(seen[4]).Member, 20);
  EXPECT_EQ(OpenWindowCount(), 0);
  EXPECT_EQ(ArchiveRun.TaggedCount, 0);
  Settings.MousePresent = 0;
  RestoreMouseDriverState();
  MouseAvailable = false;
  SetHeadlessMouse(false);
}

TEST_F(ViewerTest, AltXEndsTheProgram) {
  std::string path = WriteZip("EXIT.ZIP", Numbered(3));
  EXPECT_EXIT(View(path, {Alt(ScanX)}), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace viewer_test

namespace viewer_test {
namespace {

// A name the 12-column name field cannot show whole is cut there with a mark, and the bottom
// frame shows the whole name (path included, in its own characters) for the member under the
// bar; a name the column shows whole leaves the frame as it was.
TEST_F(ViewerTest, ALongNameIsCutInItsColumnAndShownWholeOnTheFrameForTheBar) {
  const std::string longPath = "zz/" + std::string(70, 'x') + ".txt";
  const struct {
    std::string Stored;
    std::uint16_t Flags;
    std::string Column;  // code page 437, 12 columns
    std::string Frame;   // what the bottom frame shows between " " and " "; empty: a plain frame
  } cases[] = {
      // in the viewer's (sorted) order
      {"Meeting Notes 2026.txt", 0, "Meeting Not\xAF", "Meeting Notes 2026.txt"},
      {"PLAIN.TXT", 0, "PLAIN.TXT   ", ""},
      {"r\xC3\xA9sum\xC3\xA9.pdf", ZipUtf8Flag, "r\x82sum\x82.pdf  ", ""},
      {"sub/A very long member name indeed.txt", 0, "A very long\xAF", "sub/A very long member name indeed.txt"},
      {longPath, 0, "xxxxxxxxxxx\xAF", longPath.substr(0, 63) + "\xC2\xBB"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", ZipUtf8Flag, "???.txt     ",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
  };
  std::vector<ZipPart> parts;
  for (const auto& c : cases) parts.push_back({.Name = c.Stored, .Data = "x", .Flags = c.Flags});
  const std::string path = Write("NAMES.ZIP", ZipArchive(parts));
  const std::string plainFrame = "\xE2\x95\x98" + [] {  // the frame as the window drew it: corners and lines
    std::string line;
    for (int i = 0; i < 68; ++i) line += "\xE2\x95\x90";
    return line;
  }() + "\xE2\x95\x9B";
  struct Seen {
    int Member;
    std::string Column, Frame;
  };
  std::vector<Seen> seen;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Stages().push_back([&seen] {
      Cells cells = Snapshot();
      const Bar bar = BarOf(cells);
      const std::string frame = ScreenRowUtf8(19);
      std::size_t from = frame.find("\xE2\x95\x98");  // the viewer's lower-left corner
      seen.push_back({bar.Member, InsideText(cells, bar.Row, 7, 12),
                      frame.substr(from, frame.find("\xE2\x95\x9B", from) + 3 - from)});
      QueueKey(Down);
    });
  }
  View(path, {});
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(seen[i].Member, static_cast<int>(i + 1)) << c.Stored;
    EXPECT_EQ(seen[i].Column, c.Column) << c.Stored;
    if (c.Frame.empty()) {
      EXPECT_EQ(seen[i].Frame, plainFrame) << c.Stored;
    } else {
      EXPECT_EQ(seen[i].Frame.substr(0, 6 + 1), "\xE2\x95\x98\xE2\x95\x90 ") << c.Stored;
      EXPECT_NE(seen[i].Frame.find(" " + c.Frame + " \xE2\x95\x90"), std::string::npos) << seen[i].Frame;
    }
  }
}

}  // namespace
}  // namespace viewer_test
