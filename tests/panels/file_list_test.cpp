#include "core/file_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "../common/scratch_folder.h"
#include "core/sort.h"
#include "platform/dos_errors.h"
#include "platform/heap.h"
#include "platform/host/dos.h"

namespace fs = std::filesystem;

namespace {

// Kept at file level because CaptureBox is a free function and cannot reach a fixture member;
// SetUp empties it for each fixture test.
std::vector<std::string> Boxes;
void CaptureBox(std::string_view message) { Boxes.emplace_back(message); }
int ScreenSideCalls = 0;
void CountScreenSide() { ++ScreenSideCalls; }

class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    root = kstr_test::MakeScratchFolder("kstr-list");
    fs::create_directories(root / "WORK");
    ASSERT_TRUE(
        DosInitHostWith("C=" + root.string() + ";A=" + (root / "nomedium").string() + ":removable", "C:\\WORK", 'C'));
    Settings = DefaultSettings();
    UseLimit(20);
    SetErrorBox(CaptureBox);
    Boxes.clear();
  }
  void TearDown() override {
    SetErrorBox(nullptr);
    SetClearTagsHook(nullptr);
    TakeErrorCode();
    Settings = DefaultSettings();
    HeapInit();
    kstr_test::RemoveScratchFolder(root);
    DosInitHostWith("");
  }
  void UseLimit(std::uint16_t limit) {
    Settings.FileLimitInUse = limit;
    HeapInit();
    ASSERT_TRUE(PlaceListsOnHeap());
    ASSERT_TRUE(AllocateTagFlags());
  }
  void File(const std::string& name, std::size_t size = 0) {
    std::ofstream(root / "WORK" / name) << std::string(size, 'x');
  }
  // Reads C:\WORK\<mask> into the left list unsorted; returns the file names in list order.
  std::vector<std::string> Read(const char* mask = "*.*", bool sort = false, FileEntry* list = nullptr) {
    spec = std::string("C:\\WORK\\") + mask;
    count = ReadPanel(spec, list ? list : LeftPanel.Files, error, sort);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(EntryFileName((list ? list : LeftPanel.Files)[i]));
    return names;
  }
  static std::set<std::string> AsSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

  fs::path root;
  PString<79> spec;
  std::uint16_t count = 0;
  std::uint16_t error = 0;
};

TEST_F(FileList, AttributeRulesWithAndWithoutHiddenFiles) {
  const struct {
    const char* Name;
    std::uint8_t Attr;  // 0: leave as the host gives it
  } files[] = {
      {"PLAIN.TXT", 0},     {"RO.TXT", 0x01},     {"HIDRO.TXT", 0x03},    {"HIDDEN.TXT", 0x02},
      {"SYSTEM.TXT", 0x04}, {"HIDSYS.TXT", 0x06}, {"ALLTHREE.TXT", 0x07},
  };
  for (const auto& f : files) {
    File(f.Name);
    if (f.Attr) {
      ASSERT_EQ(DosSetAttr(std::string("C:\\WORK\\") + f.Name, f.Attr), 0) << f.Name;
    }
  }
  fs::create_directories(root / "WORK" / "PLAINDIR");
  fs::create_directories(root / "WORK" / "ARCHDIR");
  ASSERT_EQ(DosSetAttr("C:\\WORK\\ARCHDIR", 0x20), 0);
  std::uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("C:\\WORK\\ARCHDIR", attr), 0);
  ASSERT_EQ(attr, 0x30);
  ASSERT_EQ(DosGetAttr("C:\\WORK\\PLAINDIR", attr), 0);
  ASSERT_EQ(attr, 0x10);

  EXPECT_EQ(AsSet(Read()), (std::set<std::string>{"PLAIN.TXT", "RO.TXT", "HIDRO.TXT", "ARCHDIR."}));
  EXPECT_EQ(error, 0);
  Settings.IncludeHidden = 1;
  EXPECT_EQ(AsSet(Read()), (std::set<std::string>{"PLAIN.TXT", "RO.TXT", "HIDRO.TXT", "HIDDEN.TXT", "SYSTEM.TXT",
                                                  "HIDSYS.TXT", "ALLTHREE.TXT", "ARCHDIR."}));
}

TEST_F(FileList, EntriesCarryTheSearchRecord) {
  File("README", 5);
  File("PROG.C", 70000);
  std::tm local{};
  local.tm_year = 2020 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 17;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 30;
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  fs::last_write_time(root / "WORK" / "PROG.C",
                      fs::file_time_type::clock::now() + std::chrono::seconds(when - std::time(nullptr)));

  Settings.SortType = SortByName;
  ASSERT_EQ(Read("*.*", true), (std::vector<std::string>{"PROG.C", "README."}));
  const FileEntry& prog = LeftPanel.Files[0];
  EXPECT_EQ(std::string(prog.Name, 8), std::string("PROG\0\0\0\0", 8));
  EXPECT_EQ(std::string(prog.Ext, 3), std::string("C\0\0", 3));
  EXPECT_EQ(prog.Size, 70000u);
  EXPECT_EQ(prog.Date, (40 << 9) | (5 << 5) | 17);
  EXPECT_NEAR(prog.Time, (13 << 11) | (45 << 5) | 15, 1);  // within the host's rounding
  EXPECT_EQ(prog.Mark, 0);
  EXPECT_EQ(prog.Attr, 0x20);
  EXPECT_EQ(LeftPanel.Files[1].Size, 5u);
  EXPECT_EQ(LeftPanel.Files[2].Attr, 0) << "the rest of the list is cleared";
}

TEST_F(FileList, MaskSlotsAppendInOrderAndLeaveTheLastMask) {
  for (const char* name : {"A.PAS", "B.PAS", "C.PAK", "D.TXT", "E.BAT"}) File(name);
  MaskSlot* slots = Settings.LeftMaskList;
  slots[0].Enabled = 0;  // "*.*" but off
  slots[1] = {PString<12>("*.PAS"), 1};
  slots[2] = {PString<12>("*.P*"), 1};
  slots[3] = {PString<12>("*.BAT"), 0};
  slots[4] = {PString<12>("*.TXT"), 0};
  slots[5] = {PString<12>("*.ZZZ"), 0};

  std::vector<std::string> names = Read("OLD.MSK");
  EXPECT_EQ(std::count(names.begin(), names.end(), "A.PAS"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "B.PAS"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "C.PAK"), 1);
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(spec.View(), "C:\\WORK\\*.P*");
  // Matches of slot 2 come first.
  EXPECT_EQ(AsSet({names.begin(), names.begin() + 2}), (std::set<std::string>{"A.PAS", "B.PAS"}));

  // Slot 1 with another mask is read like the others, first.
  slots[0] = {PString<12>("*.TXT"), 1};
  slots[2].Enabled = 0;
  names = Read("*.*");
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(names.front(), "D.TXT");
  EXPECT_EQ(spec.View(), "C:\\WORK\\*.PAS");

  // Slot 1 "*.*" and on: one read of the path spec as given, the other slots unused.
  slots[0] = {PString<12>("*.*"), 1};
  EXPECT_EQ(AsSet(Read("*.BAT")), std::set<std::string>{"E.BAT"});
  EXPECT_EQ(spec.View(), "C:\\WORK\\*.BAT");

  // The right list reads under the right mask list (defaults: "*.*" on).
  EXPECT_EQ(Read("*.*", false, RightPanel.Files).size(), 5u);
}

TEST_F(FileList, TheFileLimitCutsSilentlyInDirectoryOrder) {
  for (int i = 0; i < 6; ++i) File("F" + std::to_string(i) + ".DAT", std::size_t(i));
  UseLimit(10);
  std::vector<std::string> all = Read();
  ASSERT_EQ(all.size(), 6u);

  UseLimit(6);  // exactly at the limit: all
  EXPECT_EQ(Read(), all);
  EXPECT_FALSE(LeftPanel.Cut);
  UseLimit(5);  // one past: the first five in directory order, no error, the list cut
  EXPECT_EQ(Read(), std::vector<std::string>(all.begin(), all.begin() + 5));
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(LeftPanel.Cut);
  // A file past the limit that would not be listed cuts nothing.
  UseLimit(6);
  File("HIDDEN.DAT");
  ASSERT_EQ(DosSetAttr("C:\\WORK\\HIDDEN.DAT", 0x02), 0);
  EXPECT_EQ(Read().size(), 6u);
  EXPECT_FALSE(LeftPanel.Cut);
  ASSERT_EQ(DosDelete("C:\\WORK\\HIDDEN.DAT"), 0);

  // Under several masks the limit holds across the patterns.
  Settings.LeftMaskList[0].Enabled = 0;
  Settings.LeftMaskList[1] = {PString<12>("*.DAT"), 1};
  Settings.LeftMaskList[2] = {PString<12>("F1.*"), 1};
  UseLimit(7);
  std::vector<std::string> twice = Read();
  EXPECT_EQ(twice.size(), 7u);
  EXPECT_EQ(twice.back(), "F1.DAT");
  EXPECT_FALSE(LeftPanel.Cut);
  UseLimit(6);  // the second mask's match is left out
  EXPECT_EQ(Read().size(), 6u);
  EXPECT_TRUE(LeftPanel.Cut);
}

// A file limit past the DOS machine's: the largest one a user can set holds a folder of more
// files than DOS ever listed, and its lists leave the emulated heap to the toolkit.
TEST_F(FileList, TheLargestFileLimitListsEveryFileOutsideTheDosHeap) {
  for (int i = 0; i < 900; ++i) File("F" + std::to_string(i) + ".DAT");
  UseLimit(LimitMaximum);
  const std::uint32_t dirLists = 2 * ((std::uint32_t(Settings.DirLimitInUse) * DirSlotSize + ListGap + 7) / 8 * 8);
  EXPECT_EQ(HeapSize() - MemAvail(), dirLists) << "only the directory lists are in the heap";
  EXPECT_EQ(Read().size(), 900u);
  EXPECT_FALSE(LeftPanel.Cut);
  TagFlags[899] = 1;  // the last position is there to tag
}

TEST_F(FileList, ACriticalErrorIsShownAndEndsTheRead) {
  spec = "A:\\*.*";
  count = ReadPanel(spec, LeftPanel.Files, error, true);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(error, 152);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Drive not ready."});
  EXPECT_EQ(TakeErrorCode(), 0) << "the box took the pending error";

  // No match and a missing folder are not critical: an empty list, no box.
  Boxes.clear();
  EXPECT_TRUE(Read("*.NON").empty());
  spec = "C:\\NOWHERE\\*.*";
  EXPECT_EQ(ReadPanel(spec, LeftPanel.Files, error, true), 0);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(FileList, TagsCountClustersAndSurviveAReRead) {
  File("ONE.DAT", 1);
  File("KILO.DAT", 1024);
  File("EMPTY.DAT", 0);
  File("MORE.DAT", 1025);
  Settings.SortType = SortByName;
  ASSERT_EQ(Read("*.*", true), (std::vector<std::string>{"EMPTY.DAT", "KILO.DAT", "MORE.DAT", "ONE.DAT"}));
  ActiveList = LeftPanel.Files;
  ActiveCount = count;
  ClusterSize = 512;

  for (std::uint16_t i = 1; i <= 4; ++i) {
    CursorIndex = i;
    TagCurrent();
  }
  CursorIndex = 4;
  TagCurrent();  // already tagged: counted once
  EXPECT_EQ(TaggedFileCount, 4);
  EXPECT_EQ(TaggedBytes, 0u + 1024 + 1536 + 512);
  EXPECT_EQ(LeftPanel.Files[2].Mark, TagMark);

  CursorIndex = 3;
  UntagCurrent();
  UntagCurrent();
  EXPECT_EQ(TaggedFileCount, 3);
  EXPECT_EQ(TaggedBytes, 1024u + 512);
  EXPECT_EQ(LeftPanel.Files[2].Mark, 0);
  EXPECT_EQ(TagFlags[2], 0);

  // A re-read of the directory keeps the tags and their marks; ReapplyTags counts them
  // again from the flags.
  Read("*.*", true);
  EXPECT_EQ(LeftPanel.Files[1].Mark, TagMark);
  LeftPanel.Files[1].Mark = 0;
  TaggedFileCount = 0;
  TaggedBytes = 0;
  ReapplyTags(count);
  EXPECT_EQ(TaggedFileCount, 3);
  EXPECT_EQ(TaggedBytes, 1024u + 512);
  EXPECT_EQ(LeftPanel.Files[1].Mark, TagMark);
  EXPECT_EQ(LeftPanel.Files[2].Mark, 0);

  SetClearTagsHook(CountScreenSide);
  ScreenSideCalls = 0;
  PendingCursor = 2;
  ClearTags();
  EXPECT_EQ(TaggedFileCount, 0);
  EXPECT_EQ(TaggedBytes, 0u);
  EXPECT_EQ(CursorIndex, 2);
  EXPECT_EQ(PendingCursor, 0);
  EXPECT_EQ(ScreenSideCalls, 1);
  for (int i = 0; i < count; ++i) EXPECT_EQ(LeftPanel.Files[i].Mark, 0);
  EXPECT_TRUE(std::all_of(TagFlags, TagFlags + Settings.FileLimitInUse, [](std::uint8_t f) { return f == 0; }));
}

// Files come and go between two reads of the same directory: each tag stays on its file.
TEST_F(FileList, ReReadKeepsEachTagOnItsFile) {
  File("BBB.TXT", 1);
  File("CCC.TXT", 600);
  File("DDD.TXT", 3);
  File("EEE.TXT", 4);
  Settings.SortType = SortByName;
  ASSERT_EQ(Read("*.*", true), (std::vector<std::string>{"BBB.TXT", "CCC.TXT", "DDD.TXT", "EEE.TXT"}));
  ActiveList = LeftPanel.Files;
  ActiveCount = count;
  ClusterSize = 512;
  for (std::uint16_t i : {2, 3}) {
    CursorIndex = i;
    TagCurrent();
  }
  ASSERT_EQ(TaggedFileCount, 2);

  File("AAA.TXT", 5);                     // new, and first: every position moves
  fs::remove(root / "WORK" / "DDD.TXT");  // tagged, and gone
  const std::vector<std::string> names = Read("*.*", true);
  ASSERT_EQ(names, (std::vector<std::string>{"AAA.TXT", "BBB.TXT", "CCC.TXT", "EEE.TXT"}));
  std::vector<std::string> tagged, marked;
  for (int i = 0; i < count; ++i) {
    if (TagFlags[i]) tagged.push_back(names[i]);
    if (LeftPanel.Files[i].Mark == TagMark) marked.push_back(names[i]);
  }
  EXPECT_EQ(tagged, std::vector<std::string>{"CCC.TXT"});
  EXPECT_EQ(marked, tagged);
  EXPECT_EQ(TaggedFileCount, 1);
  EXPECT_EQ(TaggedBytes, 1024u);
  EXPECT_TRUE(std::none_of(TagFlags + count, TagFlags + Settings.FileLimitInUse, [](std::uint8_t f) { return f; }));

  // Another directory has other files, whatever their names: the tags go.
  fs::create_directories(root / "OTHER");
  std::ofstream(root / "OTHER" / "CCC.TXT") << "x";
  spec = "C:\\OTHER\\*.*";
  count = ReadPanel(spec, LeftPanel.Files, error, true);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(TagFlags[0], 0);
  EXPECT_EQ(LeftPanel.Files[0].Mark, 0);
  EXPECT_EQ(TaggedFileCount, 0);
  EXPECT_EQ(TaggedBytes, 0u);
}

// Sparse files past 4 GiB: the record's size stops at FFFFFFFFh, the real one is kept beside
// it for the sorts, the tags and the line on screen.
TEST_F(FileList, SizesPastFourGiBKeepTheirRealValue) {
  constexpr std::uint64_t GiB = 1ull << 30;
  const struct {
    const char* Name;
    std::uint64_t Size;
  } files[] = {
      {"TWELVE.DAT", 12 * GiB}, {"EDGE.DAT", 0xFFFFFFFFull}, {"FIVE.DAT", 5 * GiB},
      {"FOUR.DAT", 4 * GiB},    {"SMALL.DAT", 100},          {"HUGE.DAT", 3000 * GiB},
  };
  for (const auto& f : files) {
    File(f.Name);
    std::error_code failed;
    fs::resize_file(root / "WORK" / f.Name, f.Size, failed);
    if (failed) GTEST_SKIP() << "no sparse file of " << f.Size << " bytes here: " << failed.message();
  }
  Settings.SortType = SortBySize;
  Settings.SortAscending = 1;
  ASSERT_EQ(Read("*.*", true),
            (std::vector<std::string>{"SMALL.DAT", "EDGE.DAT", "FOUR.DAT", "FIVE.DAT", "TWELVE.DAT", "HUGE.DAT"}));
  for (const auto& f : files)
    for (int i = 0; i < count; ++i)
      if (EntryFileName(LeftPanel.Files[i]) == f.Name) {
        EXPECT_EQ(EntrySize(LeftPanel.Files[i]), f.Size) << f.Name;
        EXPECT_EQ(LeftPanel.Files[i].Size, std::min<std::uint64_t>(f.Size, 0xFFFFFFFFu)) << f.Name;
      }
  Settings.SortAscending = 0;
  SortFileList(LeftPanel.Files, count);
  EXPECT_EQ(EntryFileName(LeftPanel.Files[0]), "HUGE.DAT");
  EXPECT_EQ(EntryFileName(LeftPanel.Files[1]), "TWELVE.DAT");
  EXPECT_EQ(EntryFileName(LeftPanel.Files[2]), "FIVE.DAT");

  // The same names in the other list are other files: each list keeps its own sizes.
  File("FIVE.DAT", 7);
  count = ReadPanel(spec, RightPanel.Files, error, true);
  EXPECT_EQ(EntrySize(LeftPanel.Files[2]), 5 * GiB);

  ActiveList = LeftPanel.Files;
  ActiveCount = 6;
  ClusterSize = 4096;
  for (std::uint16_t i : {1, 2, 3}) {
    CursorIndex = i;
    TagCurrent();
  }
  EXPECT_EQ(TaggedBytes, 3017 * GiB);
  CursorIndex = 2;
  UntagCurrent();
  EXPECT_EQ(TaggedBytes, 3005 * GiB);
}

TEST(FileListStorage, FrameLayoutAndItsLimit) {
  Settings = DefaultSettings();
  std::vector<std::uint8_t> frame(65536);
  ASSERT_TRUE(PlaceListsInFrame(frame.data()));
  auto offset = [&](const void* p) { return static_cast<const std::uint8_t*>(p) - frame.data(); };
  EXPECT_EQ(offset(LeftPanel.Files), 0);
  EXPECT_EQ(offset(RightPanel.Files), 500 * 22 + 4);
  EXPECT_EQ(offset(LeftPanel.DirList), 2 * (500 * 22 + 4));
  EXPECT_EQ(offset(RightPanel.DirList), 2 * (500 * 22 + 4) + 250 * 65 + 4);
  // Limits that do not fit the 64 KB frame are refused rather than run past it.
  Settings.FileLimitEms = 1000;
  EXPECT_FALSE(PlaceListsInFrame(frame.data()));
  EXPECT_FALSE(PlaceListsInFrame(nullptr));

  // On the heap: a heap too small for the lists gives false and keeps its memory.
  Settings = DefaultSettings();
  HeapInit(250 * 22 * 2);
  EXPECT_FALSE(PlaceListsOnHeap());
  EXPECT_EQ(MemAvail(), 250u * 22 * 2);
  HeapInit();
}

TEST(EntryFileName, DropsZeroBytes) {
  FileEntry e{};
  std::memcpy(e.Name, "README", 6);
  EXPECT_EQ(EntryFileName(e), "README.");
  std::memcpy(e.Name, "ABCDEFGH", 8);
  std::memcpy(e.Ext, "ZIP", 3);
  EXPECT_EQ(EntryFileName(e), "ABCDEFGH.ZIP");
}

}  // namespace
