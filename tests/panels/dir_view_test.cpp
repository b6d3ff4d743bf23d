// The directory view driven through the real start-up and main loop on a headless screen, over
// temporary folders presented as drives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/headless_start.h"
#include "../common/param_name.h"
#include "../common/read_all.h"
#include "app/main_loop.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/dir_catalog.h"
#include "panels/dir_tree.h"
#include "panels/dir_view.h"
#include "core/file_list.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_file.h"
#include "platform/screen/headless.h"
#include "platform/screen/keyboard.h"

namespace fs = std::filesystem;

namespace {

// Drives the program with queued keys over scratch folders mapped as drives, and compares the
// result in three places: the slot list in memory, the catalogue file in the cache folder and the
// text on the headless screen. A test first builds its folders and sets the fixture's start
// options, then calls Start(), which copies those options into the global settings and runs the
// first turn; later keys each run one turn. Settings, panels, cursor and hooks are globals that
// outlast a run, so Start() and TearDown() reset what the next run or test would otherwise
// inherit.
int ErrorBoxes = 0;
// Installed in place of the real box, so a test can assert that no error was reported.
void CountingErrorBox(std::string_view) { ++ErrorBoxes; }

using Texts = std::vector<std::string>;

// The immutable flag keeps even root from replacing the file; false where it cannot be set.
bool SetImmutable(const fs::path& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  // The current flags are read first so that the file's other flags survive the change. If the
  // read fails, the short-circuit below skips the write, so a made-up flag word is never stored.
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

class DirViewTest : public ::testing::Test {
 protected:
  // Builds drive C with the folders both windows open on, and points the program at a scratch
  // cache folder. Nothing is started here: a test still has to add folders and options before it
  // calls Start().
  void SetUp() override {
    base_ = kstr_test::MakeScratchFolder("kstr-dirtree");
    c_ = base_ / "c";
    for (const char* folder : {"left", "right"}) fs::create_directories(c_ / folder);
    // The root's one file, which is why opening ROOT later gives a count of 1.
    std::ofstream(c_ / "KSTR.EXE") << "program";
    cache_ = kstr_test::UseScratchCache();
    ErrorBoxes = 0;
    SetErrorBox(CountingErrorBox);
  }
  void TearDown() override {
    SetErrorBox(nullptr);
    SetCreateDirectoryDialog(nullptr);
    // An immutable file cannot be deleted even by root, so the flag has to go before the removals
    // below. This also covers a test that stopped at a failed assertion with the flag still set.
    if (fs::exists(Catalogue())) SetImmutable(Catalogue(), false);
    // With an error code the removals do not throw. Most tests have no catalogue for D, and one
    // puts a folder where C's should be; remove_all copes with both.
    std::error_code ignored;
    fs::remove_all(Catalogue('C', c_), ignored);
    fs::remove_all(Catalogue('D', base_ / "d"), ignored);
    kstr_test::RemoveScratchFolder(base_);
  }

  // Where the catalogue of the drive mapped to folder lives: the cache folder, a name made of
  // the letter and the folder with its bytes other than letters, digits, ".", "_", "-" as %XX.
  fs::path Catalogue(char letter, const fs::path& folder) const {
    // For drive C mapped to /tmp/x the file name becomes C=%2Ftmp%2Fx.KSTRDIR.CAT. The folder is
    // part of the name, so the same letter mapped elsewhere gets a catalogue of its own.
    std::string name(1, letter);
    name += '=';
    for (unsigned char ch : folder.string()) {
      if (std::isalnum(ch) || ch == '.' || ch == '_' || ch == '-') {
        name += static_cast<char>(ch);
      } else {
        // Room for "%", two hex digits and the terminating zero. The byte is unsigned, so a value
        // above 7F still prints as two digits and not as a sign-extended number.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", ch);
        name += hex;
      }
    }
    return cache_ / "kestrelon" / (name + ".KSTRDIR.CAT");
  }
  fs::path Catalogue() const { return Catalogue('C', c_); }
  // Called before Start(), when no run has made the cache subfolder yet, so it is created here.
  // The tail is written behind the last whole slot.
  void WriteCatalogue(const Texts& slots, const std::string& tail = "") {
    fs::create_directories(Catalogue().parent_path());
    WriteSlots(Catalogue(), slots, tail);
  }

  void Folder(const fs::path& relative) { fs::create_directories(c_ / relative); }
  void File(const fs::path& relative, std::size_t size = 1) {
    std::ofstream(c_ / relative, std::ios::binary) << std::string(size, 'x');
  }

  // Start-up, the first turn, and the directory view's hooks.
  void Start() {
    // The settings are replaced as a whole and then given the fixture's values, so changes to
    // dirLimit_, leftStart_ or extraDrives_ count only when made before this call.
    Settings = kstr_test::HeadlessSettings();
    Settings.DirLimit = dirLimit_;
    Settings.LeftStartPath = leftStart_;
    std::uint16_t count = kstr_test::StartHeadless({.Drives = "C=" + c_.string() + extraDrives_});
    // Each run starts with neither list read.
    MarkDirListNotRead(false);
    // Both lists live in globals, so without these two calls a second Start() in one test would be
    // served from memory and would never reach the catalogue.
    MarkDirListNotRead(true);
    MainLoopStart(0, count);
    MainLoopTurn();
  }

  // One turn of the loop; follow-up keys are queued for the prompts and boxes it opens.
  void Turn(std::uint16_t code, std::uint8_t shift = 0, std::initializer_list<std::uint16_t> then = {}) {
    // All keys are queued before the turn runs, because a prompt opened by the first key takes its
    // answers from the same queue within that turn. The follow-up keys go in without a shift
    // state.
    QueueKey(code, shift);
    for (std::uint16_t k : then) QueueKey(k);
    MainLoopTurn();
  }
  void Key(std::uint8_t scan) { Turn(MakeKeyCode(scan, 0)); }
  // A key dispatched and continued as one turn of the loop does it: the count a restart
  // begins with is the one the command left.
  void Dispatch(std::uint8_t scan) {
    LoopNext next = DispatchKey(LoopKey{scan, 0, 0});
    ContinueAt(next, ActiveCount);
  }
  void F5() { Key(ScanF5); }
  // 0x12 is the control code of R. The queued space answers the box that the rescan opens.
  void CtrlR() { Turn(MakeKeyCode(ScanR, 0x12), ShiftCtrl, {MakeKeyCode(ScanSpace, ' ')}); }
  // The cursor onto the slot holding text.
  void CursorTo(const std::string& text) {
    // Home puts the cursor on slot 1 and each slot before the target costs one Down: the third
    // slot needs two, leaving CursorIndex at 3. A failed assertion here leaves only this helper,
    // not the calling test.
    Texts list = ShownList();
    auto at = std::find(list.begin(), list.end(), text);
    ASSERT_NE(at, list.end()) << text;
    Key(ScanHome);
    for (auto i = list.begin(); i != at; ++i) Key(ScanDown);
    ASSERT_EQ(CursorIndex, at - list.begin() + 1);
  }

  static Panel& Active() { return RightWindowActive ? RightPanel : LeftPanel; }
  // Copies the texts out, so a list taken earlier stays as it was while later keys change the
  // panel. Slots are numbered from 1.
  static Texts ShownList() {
    Texts out;
    for (std::uint16_t n = 1; n <= Active().DirCount; ++n) out.emplace_back(SlotText(Active().DirList, n));
    return out;
  }
  static std::string Bytes(const fs::path& path) { return kstr_test::ReadAll(path); }
  // The catalogue as whole slots; fails when its length is not whole slots or a slot's
  // bytes behind its length are not zero.
  static Texts CatalogSlots(const fs::path& path) {
    // A slot is 65 bytes: one length byte and 64 of text. "ROOT" is a 4, the four letters and 60
    // zero bytes.
    std::string bytes = Bytes(path);
    EXPECT_EQ(bytes.size() % 65, 0u);
    Texts out;
    for (std::size_t at = 0; at + 65 <= bytes.size(); at += 65) {
      std::size_t len = static_cast<std::uint8_t>(bytes[at]);
      EXPECT_LE(len, 64u);
      out.push_back(bytes.substr(at + 1, len));
      EXPECT_EQ(bytes.substr(at + 1 + len, 64 - len), std::string(64 - len, '\0')) << out.back();
    }
    return out;
  }
  static void WriteSlots(const fs::path& path, const Texts& slots, const std::string& tail = "") {
    std::string bytes;
    for (const std::string& s : slots) {
      // Starting from 65 zero bytes leaves zeros behind the text, as CatalogSlots() demands. A
      // text may have at most 64 characters; a longer one would make the slot grow and shift all
      // that follow.
      std::string slot(65, '\0');
      slot[0] = static_cast<char>(s.size());
      slot.replace(1, s.size(), s);
      bytes += slot;
    }
    std::ofstream(path, std::ios::binary) << bytes << tail;
  }

  fs::path base_, c_;
  fs::path cache_;  // the cache folder the program is given
  // Appended directly to C's mapping, so it must begin with ";", as in ";D=folder". The suffix
  // ":removable" marks a removable drive.
  std::string extraDrives_;
  // Becomes DirLimit, the number of slots a list may take, ROOT included.
  std::uint16_t dirLimit_ = 50;
  std::string leftStart_ = "C:\\LEFT";
};

TEST_F(DirViewTest, WholeDriveIsListedSortedAndWrittenToTheCatalogue) {
  Folder("alpha/one/deep");
  Folder("alpha/two");
  Folder("alpha-x");
  Folder(".dot/inner");
  File("alpha/readme.txt");
  Start();
  F5();
  // ROOT stays in front and the rest is in byte order: "-" (2D) comes before "\" (5C), so
  // C:\ALPHA-X stands between C:\ALPHA and its children. The folder whose name starts with a dot
  // is left out along with what it holds, and so is the plain file.
  const Texts expected = {"ROOT",           "C:\\ALPHA", "C:\\ALPHA-X", "C:\\ALPHA\\ONE", "C:\\ALPHA\\ONE\\DEEP",
                          "C:\\ALPHA\\TWO", "C:\\LEFT",  "C:\\RIGHT"};
  EXPECT_TRUE(DirectoryView);
  EXPECT_FALSE(FileView);
  EXPECT_EQ(ActiveCount, expected.size());
  EXPECT_EQ(ShownList(), expected);
  EXPECT_EQ(CatalogSlots(Catalogue()), expected);
  EXPECT_EQ(fs::file_size(Catalogue()), expected.size() * 65);
  EXPECT_FALSE(fs::exists(c_ / "KSTRDIR.CAT"));  // nothing of the program's in the user's folder
  // Slot 1 is drawn on row 4, so slot n is on row n + 3. The text field is compared over 31
  // columns, padding included.
  EXPECT_EQ(ScreenRowText(4).substr(3, 31), "ROOT" + std::string(27, ' ')) << ScreenRowText(4);
  EXPECT_NE(ScreenRowText(5).find("C:\\ALPHA "), std::string::npos) << ScreenRowText(5);
  EXPECT_NE(ScreenRowText(20).find("Total Dirs   =          8"), std::string::npos) << ScreenRowText(20);
  EXPECT_EQ(ErrorBoxes, 0);
}

// Paths deeper than the window is wide keep their end, each line its own: cut in the middle
// with a mark, the frame whole.
TEST_F(DirViewTest, DeepPathsKeepTheirEndCutInTheMiddle) {
  // With the drive and the separators the path down to Q1 has 32 characters and fits. Adding DEEP
  // makes 37, DEEPER 44 and DEEPEST 52, and those three have to be cut.
  Folder("aaaaaaaa/bbbbbbbb/cccccccc/q1/deep/deeper/deepest");
  Start();
  F5();
  const Texts shown = [] {
    Texts rows;
    for (int row = 4; row <= 18; ++row) rows.push_back(ScreenRowText(row).substr(3, 35));
    return rows;
  }();
  // The space at the end of each text matters: it ties the match to the end of a path, so
  // "\Q1\DEEP " cannot be found in the line of a deeper folder.
  const Texts ends = {"\\Q1\\DEEP ", "\\DEEP\\DEEPER ", "\\DEEPER\\DEEPEST "};
  for (const std::string& end : ends) {
    auto line = std::find_if(shown.begin(), shown.end(),
                             [&](const std::string& r) { return r.find(end) != std::string::npos; });
    ASSERT_NE(line, shown.end()) << end;
    EXPECT_EQ(line->substr(0, 6), "C:\\...") << *line;
    // The cast is needed because a plain char may be signed, and B3 would then compare as a
    // negative number.
    EXPECT_EQ(static_cast<std::uint8_t>(line->back()), 0xB3) << *line;  // the frame
  }
  EXPECT_NE(std::find(shown.begin(), shown.end(), "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\Q1  \xB3"), shown.end())
      << "a path that fits stays whole";
}

TEST_F(DirViewTest, WalkIsDepthFirstAndSkipsWhatDosWouldNotList) {
  Folder("alpha/one/deep");
  Folder("alpha-x");
  Folder("beta");
  // 3 + 7 x 9 characters: the seventh level would need a path of 66 characters.
  Folder("aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg");
  Start();
  // The attribute can only be set through the DOS layer once Start() has mapped the drive.
  ASSERT_EQ(DosSetAttr("C:\\BETA", DosAttrHidden), 0);
  // Not every host file system can store DOS attributes. Where it can, the walk must leave out
  // both the hidden folder and the one with the archive bit; where it cannot, BETA is expected to
  // show.
  bool attrsKept = HostKeepsDosAttr(c_.string());
  if (attrsKept) {
    Folder("archived");
    ASSERT_EQ(DosSetAttr("C:\\ARCHIVED", DosAttrArchive), 0);
  }
  // ScanTree() fills whatever list ActiveDirList points at. Calling it directly shows the raw walk
  // before sorting: slot 1 is still "0" and not ROOT, and ALPHA's children come before ALPHA-X.
  ActiveDirList = LeftPanel.DirList;
  ScanTree("C:");
  Texts walked;
  for (std::uint16_t n = 1; n <= ActiveDirCount; ++n) walked.emplace_back(SlotText(ActiveDirList, n));
  Texts expected = {"0",
                    "C:\\AAAAAAAA",
                    "C:\\AAAAAAAA\\BBBBBBBB",
                    "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC",
                    "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD",
                    "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE",
                    "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF",
                    "C:\\ALPHA",
                    "C:\\ALPHA\\ONE",
                    "C:\\ALPHA\\ONE\\DEEP",
                    "C:\\ALPHA-X",
                    "C:\\LEFT",
                    "C:\\RIGHT"};
  // Index 11 is the place behind C:\ALPHA-X and before C:\LEFT.
  if (!attrsKept) expected.insert(expected.begin() + 11, "C:\\BETA");  // hidden bit not kept
  EXPECT_EQ(walked, expected);

  // The limit stops the walk: with four slots the deeper path wins over the later sibling.
  Settings.DirLimitInUse = 4;
  // The limit in use is changed directly, since DirLimit is only taken over at start-up. The four
  // slots are "0" and three levels of the first branch, so C:\ALPHA is never reached.
  ScanTree("C:");
  EXPECT_EQ(ActiveDirCount, 4);
  EXPECT_EQ(SlotText(ActiveDirList, 4), "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC");
}

TEST_F(DirViewTest, ALinkToAFolderIsWalkedOnlyOnce) {
  // As on a Debian root: /usr/bin/X11 -> . and /bin -> usr/bin.
  Folder("usr/bin");
  Folder("usr/lib");
  Folder("home/ann");
  // Both links end up at usr/bin. C:\BIN is met first and walked, which lists X11; X11 leads back
  // to the same folder and is not entered, and C:\USR\BIN later appears without an X11 below it.
  fs::create_directory_symlink(".", c_ / "usr" / "bin" / "X11");
  fs::create_directory_symlink("usr/bin", c_ / "bin");
  dirLimit_ = 250;
  Start();
  F5();
  // Each link is listed where it stands, and what it leads to is walked once.
  const Texts expected = {"ROOT",     "C:\\BIN",   "C:\\BIN\\X11", "C:\\HOME",     "C:\\HOME\\ANN",
                          "C:\\LEFT", "C:\\RIGHT", "C:\\USR",      "C:\\USR\\BIN", "C:\\USR\\LIB"};
  EXPECT_EQ(ShownList(), expected);
  EXPECT_EQ(CatalogSlots(Catalogue()), expected);
}

TEST_F(DirViewTest, CatalogueOf250SlotsReadUnderALimitOf50GivesItsFirst50) {
  Texts slots = {"ROOT"};
  // Written in descending order, so the first 50 slots are ROOT and D249 down to D201. The list
  // must show D201 to D249 ascending: the cut comes before the sort. Sorting first would have left
  // D001 to D049.
  for (int i = 249; i >= 1; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "C:\\D%03d", i);
    slots.push_back(name);
  }
  WriteCatalogue(slots);
  Start();
  ASSERT_EQ(Settings.DirLimitInUse, 50);
  F5();
  Texts expected = {"ROOT"};
  for (int i = 201; i <= 249; ++i) expected.push_back("C:\\D" + std::to_string(i));
  EXPECT_EQ(ShownList(), expected);
  EXPECT_EQ(ActiveCount, 50);
  EXPECT_EQ(fs::file_size(Catalogue()), 250u * 65);  // read, not rewritten
}

struct CatalogueCase {
  const char* what;
  Texts slots;
  std::string tail;
  // Applied to the written bytes before start-up; null leaves the file as written. A plain
  // function pointer is enough because the lambdas capture nothing.
  void (*damage)(std::string& bytes);
  Texts shown;  // empty: the drive is walked and the catalogue made anew
};
// Exactly 64 characters, the most a slot holds. It has to be defined ahead of the table, which
// copies it while both are being initialised in order of definition.
const std::string longName = "C:\\" + std::string(61, 'X');
// The offsets follow from the slot size. Byte 65 is the second slot's length, set to 200 and to be
// read as 64. Byte 135 is the first one behind "C:\B" in the third slot; were the 60 "z" there
// compared, C:\B would sort after C:\B\C, because "z" is above "\".
const CatalogueCase ShortOrDamagedCataloguesCases[] = {
    {"empty file", {}, "", nullptr, {}},
    {"less than one slot", {}, std::string(30, 'j'), nullptr, {}},
    {"partial last slot dropped", {"ROOT", "C:\\GHOST"}, std::string(20, 'j'), nullptr, {"ROOT", "C:\\GHOST"}},
    {"length past the slot cut to 64",
     {"ROOT", longName},
     "",
     [](std::string& b) { b[65] = static_cast<char>(200); },
     {"ROOT", longName}},
    // Junk behind a length must not decide the order: a directory before its children.
    {"junk behind a length",
     {"ROOT", "C:\\B\\C", "C:\\B"},
     "",
     [](std::string& b) { b.replace(2 * 65 + 1 + 4, 60, std::string(60, 'z')); },
     {"ROOT", "C:\\B", "C:\\B\\C"}},
};

// GoogleTest finds this overload by argument type and uses it to print a parameter by its label
// and not as raw bytes.
void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << (c.what); }

class ShortOrDamagedCataloguesTest : public DirViewTest, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(ShortOrDamagedCataloguesTest, Case) {
  const auto& c = GetParam();
  const Texts walked = {"ROOT", "C:\\LEFT", "C:\\RIGHT"};
  WriteCatalogue(c.slots, c.tail);
  // Kept so that the file can be compared after the run. C:\GHOST exists only in the catalogue, so
  // seeing it in the list proves the file was read and the disk not walked.
  std::string before = Bytes(Catalogue());
  if (c.damage) {
    c.damage(before);
    std::ofstream(Catalogue(), std::ios::binary) << before;
  }
  Start();
  F5();
  EXPECT_EQ(ShownList(), c.shown.empty() ? walked : c.shown);
  if (c.shown.empty())
    EXPECT_EQ(CatalogSlots(Catalogue()), walked);
  else
    EXPECT_EQ(Bytes(Catalogue()), before);  // read, left as it was
  EXPECT_EQ(ErrorBoxes, 0);
}

INSTANTIATE_TEST_SUITE_P(DirViewTest, ShortOrDamagedCataloguesTest, ::testing::ValuesIn(ShortOrDamagedCataloguesCases),
                         kstr_test::CaseName());

TEST_F(DirViewTest, CatalogueReadBackOnALaterRunAndRewrittenByCtrlR) {
  Folder("old");
  Start();
  F5();
  const Texts first = {"ROOT", "C:\\LEFT", "C:\\OLD", "C:\\RIGHT"};
  EXPECT_EQ(CatalogSlots(Catalogue()), first);
  // Made behind the program's back: it must stay unseen through a return to the view and a new
  // start, until a rescan.
  Folder("new");
  F5();
  F5();  // the list in memory serves the second visit
  EXPECT_EQ(ShownList(), first);

  Start();  // a later run reads the catalogue, not the disk
  F5();
  EXPECT_EQ(ShownList(), first);
  // Leaves the directory view, so the rescan is asked for from the file view and has to bring the
  // directory view up itself.
  F5();
  CtrlR();
  const Texts second = {"ROOT", "C:\\LEFT", "C:\\NEW", "C:\\OLD", "C:\\RIGHT"};
  EXPECT_TRUE(DirectoryView);
  EXPECT_EQ(ShownList(), second);
  EXPECT_EQ(CatalogSlots(Catalogue()), second);
  EXPECT_FALSE(DirRescanPending);
}

TEST_F(DirViewTest, CatalogueThatCannotBeWrittenLeavesTheListShownAndIsWalkedAgain) {
  fs::create_directories(Catalogue());  // a folder where the file should go: it cannot be made
  Start();
  F5();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "C:\\LEFT", "C:\\RIGHT"}));
  // A list that could not be saved is not marked as loaded, so the next visit walks the drive and
  // finds C:\LATE.
  EXPECT_FALSE(DirListLoaded(false));
  Folder("late");
  F5();
  F5();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "C:\\LATE", "C:\\LEFT", "C:\\RIGHT"}));
  EXPECT_TRUE(fs::is_directory(Catalogue()));
  EXPECT_EQ(ErrorBoxes, 0);
  // No critical error is left pending for the next error box to report.
  EXPECT_EQ(TakeErrorCode() >> 8, 0);
}

TEST_F(DirViewTest, OldCatalogueThatCannotBeRewrittenIsNotReadBackAfterAWalk) {
  // C:\GONE is not on the disk, so it tells the sources apart: in the list it means the catalogue
  // was read, and its absence means a walk.
  WriteCatalogue({"ROOT", "C:\\GONE", "C:\\LEFT", "C:\\RIGHT"});
  if (!SetImmutable(Catalogue(), true)) GTEST_SKIP() << "no immutable flag on this file system";
  Start();
  F5();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "C:\\GONE", "C:\\LEFT", "C:\\RIGHT"}));
  F5();
  CtrlR();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "C:\\LEFT", "C:\\RIGHT"}));
  Folder("late");
  F5();
  F5();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "C:\\LATE", "C:\\LEFT", "C:\\RIGHT"}));
  SetImmutable(Catalogue(), false);
  // The old content is still there, so the rescan's write did fail and the later lists cannot have
  // come from this file.
  EXPECT_EQ(CatalogSlots(Catalogue()), (Texts{"ROOT", "C:\\GONE", "C:\\LEFT", "C:\\RIGHT"}));
  EXPECT_EQ(ErrorBoxes, 0);
}

TEST_F(DirViewTest, RemovableDiskIsWalkedAndGetsNoCatalogue) {
  fs::path floppy = base_ / "floppy";
  fs::create_directories(floppy / "disk1");
  extraDrives_ = ";A=" + floppy.string() + ":removable";
  leftStart_ = "A:\\";
  Start();
  ASSERT_EQ(Settings.LeftPathSpec.Str(), "A:\\*.*");
  F5();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "A:\\DISK1"}));
  // Not seen on the next visit, because the list in memory still serves drive A; only the rescan
  // walks it again.
  fs::create_directories(floppy / "disk2");
  F5();
  F5();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "A:\\DISK1"}));
  F5();
  CtrlR();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "A:\\DISK1", "A:\\DISK2"}));
  EXPECT_FALSE(fs::exists(floppy / "KSTRDIR.CAT"));
  EXPECT_FALSE(fs::exists(Catalogue('A', floppy)));
  // Drive C was never opened in the directory view, so it has no catalogue either.
  EXPECT_FALSE(fs::exists(Catalogue()));
}

TEST_F(DirViewTest, ListFollowsTheDriveAndTheExchangedWindows) {
  fs::path d = base_ / "d";
  fs::create_directories(d / "ddir");
  extraDrives_ = ";D=" + d.string();
  Start();
  F5();
  const Texts cList = {"ROOT", "C:\\LEFT", "C:\\RIGHT"};
  EXPECT_EQ(ShownList(), cList);
  F5();
  // F3 opens the drive prompt, which takes the queued letter in the same turn.
  Turn(MakeKeyCode(ScanF3, 0), 0, {MakeKeyCode(ScanD, 'd')});
  ASSERT_EQ(Settings.LeftPathSpec.View().substr(0, 2), "D:");
  // The list in memory belongs to C and must not be reused; D is walked and saved under its own
  // name.
  F5();
  EXPECT_EQ(ShownList(), (Texts{"ROOT", "D:\\DDIR"}));
  EXPECT_EQ(CatalogSlots(Catalogue('D', d)), (Texts{"ROOT", "D:\\DDIR"}));
  EXPECT_FALSE(fs::exists(d / "KSTRDIR.CAT"));
  F5();
  Key(ScanF4);     // the exchange
  MainLoopTurn();  // and the switch it asks for
  ASSERT_FALSE(RightWindowActive);
  ASSERT_EQ(Settings.LeftPathSpec.View().substr(0, 2), "C:");
  F5();
  EXPECT_EQ(ShownList(), cList);
}

TEST_F(DirViewTest, LeavingRestoresTheFileViewAndEachViewKeepsItsCursor) {
  for (int i = 1; i <= 20; ++i) File("left/f" + std::to_string(i) + ".dat", static_cast<std::size_t>(i));
  Folder("a");
  Folder("b");
  Start();
  // Four steps down from slot 1 give 5. The two steps in the directory view below give 3, which is
  // C:\B on row 6, and neither count may leak into the other view.
  for (int i = 0; i < 4; ++i) Key(ScanDown);
  ASSERT_EQ(CursorIndex, 5);
  F5();
  EXPECT_EQ(CursorIndex, 1);
  Key(ScanDown);
  Key(ScanDown);
  F5();
  EXPECT_FALSE(DirectoryView);
  EXPECT_TRUE(FileView);
  EXPECT_EQ(ActiveCount, 20);
  EXPECT_EQ(CursorIndex, 5);
  EXPECT_NE(ScreenRowText(20).find("Total Files  =         20"), std::string::npos) << ScreenRowText(20);
  F5();
  EXPECT_EQ(CursorIndex, 3);
  EXPECT_EQ(ScreenRowText(6).substr(3, 10), "C:\\B      ") << ScreenRowText(6);
}

struct EnterCase {
  const char* slot;
  const char* pathSpec;
  std::uint16_t count;
  // False for the directory without files; the test then looks for the notice in the window's
  // first row.
  bool restart;
};
const EnterCase EnterMovesTheWindowToTheChosenDirectoryCases[] = {
    {"ROOT", "C:\\*.*", 1, true},  // KSTR.EXE: the catalogue is not the user's file
    {"C:\\FULL", "C:\\FULL\\*.*", 2, true},
    {"C:\\EMPTY", "C:\\EMPTY\\*.*", 0, false},
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << (c.slot); }

class EnterMovesTheWindowToTheChosenDirectoryTest : public DirViewTest,
                                                    public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterMovesTheWindowToTheChosenDirectoryTest, Case) {
  const auto& c = GetParam();
  File("left/tagme.txt");
  Folder("empty");
  Folder("full/sub");
  File("full/one.txt");
  File("full/two.txt");
  Start();
  // Tags the one file, to show that moving to another directory drops the tags.
  Turn(MakeKeyCode(ScanSpace, ' '));
  ASSERT_EQ(TaggedFileCount, 1);
  F5();
  CursorTo(c.slot);
  Dispatch(ScanEnter);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), c.pathSpec);
  EXPECT_FALSE(DirectoryView);
  EXPECT_TRUE(FileView);
  EXPECT_EQ(ActiveCount, c.count);
  EXPECT_EQ(LeftPanel.Count, c.count);
  EXPECT_EQ(TaggedFileCount, 0);
  EXPECT_EQ(CursorIndex, 1);
  if (!c.restart) {
    EXPECT_NE(ScreenRowText(4).find("No files in this directory."), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(DirViewTest, EnterMovesTheWindowToTheChosenDirectoryTest,
                         ::testing::ValuesIn(EnterMovesTheWindowToTheChosenDirectoryCases), kstr_test::CaseName());

TEST_F(DirViewTest, SlotOnADriveThatMapsNowhereOpensAnEmptyWindowAndRootLeadsBack) {
  WriteCatalogue({"ROOT", "C:\\LEFT", "Q:\\NOWHERE"});
  Start();
  F5();
  CursorTo("Q:\\NOWHERE");
  Dispatch(ScanEnter);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "Q:\\NOWHERE\\*.*");
  EXPECT_EQ(ActiveCount, 0);
  F5();  // a drive without a drive parameter block: walked, nothing there but the root
  EXPECT_EQ(ShownList(), (Texts{"ROOT"}));
  Dispatch(ScanEnter);
  EXPECT_EQ(Settings.LeftPathSpec.Str(), "C:\\*.*");
  EXPECT_EQ(ActiveCount, 1);
  EXPECT_EQ(ErrorBoxes, 0);
}

struct DelCase {
  const char* slot;
  bool removed;
  // Null for the case that is removed, where it is not read.
  const char* pathSpecAfter;  // the window opened instead, when not removed
  std::uint16_t filesAfter;
};
const DelCase DelRemovesAnEmptyDirectoryAndOpensOneThatCannotBeRemovedCases[] = {
    {"C:\\EMPTY", true, nullptr, 0},
    {"C:\\FULL", false, "C:\\FULL\\*.*", 1},
    {"ROOT", false, "C:\\*.*", 1},
};

void PrintTo(const DelCase& c, std::ostream* os) { *os << (c.slot); }

class DelRemovesAnEmptyDirectoryAndOpensOneThatCannotBeRemovedTest : public DirViewTest,
                                                                     public ::testing::WithParamInterface<DelCase> {};

TEST_P(DelRemovesAnEmptyDirectoryAndOpensOneThatCannotBeRemovedTest, Case) {
  const auto& c = GetParam();
  Folder("empty");
  Folder("full");
  File("full/keep.txt");
  File("left/mine.txt");
  Start();
  F5();
  CursorTo(c.slot);
  // The bell count runs on across tests, so only the difference is checked: none for a removal,
  // one for a refusal.
  int bells = HeadlessBellCount();
  Dispatch(ScanDel);
  EXPECT_TRUE(fs::is_directory(c_ / "full"));
  EXPECT_TRUE(fs::exists(c_ / "full/keep.txt"));
  if (c.removed) {
    EXPECT_FALSE(fs::exists(c_ / "empty"));
    // The list shrinks from five slots to four. C:\RIGHT was on row 8 and moves up to row 7, so
    // row 8, which is 4 plus the new size, has to be blank.
    const Texts after = {"ROOT", "C:\\FULL", "C:\\LEFT", "C:\\RIGHT"};
    EXPECT_TRUE(DirectoryView);
    EXPECT_EQ(ShownList(), after);
    EXPECT_EQ(ActiveCount, after.size());
    EXPECT_EQ(CatalogSlots(Catalogue()), after);
    EXPECT_EQ(HeadlessBellCount(), bells);
    // The text area shows the shorter list only.
    EXPECT_EQ(ScreenRowText(4 + static_cast<int>(after.size())).substr(3, 31), std::string(31, ' '));
    F5();  // the file view it left is still there to come back to
    EXPECT_EQ(ActiveCount, 1);
    EXPECT_EQ(CursorIndex, 1);
  } else {
    EXPECT_TRUE(fs::is_directory(c_ / "empty"));
    // A refused removal rings once and then opens the chosen directory as Enter would, with the
    // folder and its file untouched.
    EXPECT_EQ(HeadlessBellCount(), bells + 1);
    EXPECT_FALSE(DirectoryView);
    EXPECT_EQ(Settings.LeftPathSpec.Str(), c.pathSpecAfter);
    EXPECT_EQ(ActiveCount, c.filesAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(DirViewTest, DelRemovesAnEmptyDirectoryAndOpensOneThatCannotBeRemovedTest,
                         ::testing::ValuesIn(DelRemovesAnEmptyDirectoryAndOpensOneThatCannotBeRemovedCases),
                         kstr_test::CaseName());

bool MakeDirectoryDialog(std::uint16_t slot) {
  // A failed call returns false before the slot is written, so the list gets no entry for a folder
  // that was not made.
  if (DosMkDir("C:\\MADE") != 0) return false;
  SetSlotText(LeftPanel.DirList, slot, "C:\\MADE");
  return true;
}

// No dialog is installed at first, and the key must then change nothing. With one, the new path
// goes into the slot handed over, and the view itself has to sort it in between LEFT and RIGHT and
// save the catalogue, without a rescan.
TEST_F(DirViewTest, InsDoesNothingWithoutTheDialogAndListsWhatTheDialogMade) {
  Start();
  F5();
  const Texts before = {"ROOT", "C:\\LEFT", "C:\\RIGHT"};
  Key(ScanIns);
  EXPECT_EQ(ShownList(), before);
  EXPECT_TRUE(DirectoryView);

  SetCreateDirectoryDialog(MakeDirectoryDialog);
  Key(ScanIns);
  const Texts after = {"ROOT", "C:\\LEFT", "C:\\MADE", "C:\\RIGHT"};
  EXPECT_TRUE(fs::is_directory(c_ / "MADE"));
  EXPECT_EQ(ShownList(), after);
  EXPECT_EQ(ActiveCount, after.size());
  EXPECT_EQ(CatalogSlots(Catalogue()), after);
}

}  // namespace
