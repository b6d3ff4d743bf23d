// Archives beyond ZIP, ARC and PAK in the contents viewer: known by their content under any
// DOS name, listed with their format as the method, folders as entries, tagging, the printed
// listing, and Enter streaming a member through our extractor into LIST.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "../common/read_all.h"
#include "viewer/listing_printout.h"
#include "archive/member_line.h"
#include "archive/member_table.h"
#include "archive/other_directory.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"
#include "platform/host/dos_drives.h"
#include "platform/host/printer.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

const std::uint16_t Enter = Key(ScanEnter, 13), Down = ScanDown << 8, Space = Key(ScanSpace, ' ');

class OtherFormatsTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    // A small tree, dated so that the lines can be read back: 4 July 1999, 14:05 local.
    fs::create_directories(Root / "proj" / "src");
    std::ofstream(Root / "proj" / "README.md") << "hello\n";
    std::ofstream(Root / "proj" / "src" / "main.c") << "int main(void) { return 0; }\n";
    ASSERT_EQ(RunHere("touch -t 199907041405 proj proj/README.md proj/src proj/src/main.c"), 0);
  }
  // The DOS path of a host file of the root, by the name the windows show for it.
  std::string DosPathOf(const std::string& hostName) const { return HostToDosPath((Root / hostName).string()); }
};

struct FormatCase {
  const char* File;  // made in the scratch folder by Make
  const char* Make;
  const char* DosName;  // what the windows show for it
  const char* Method;
  int Members;
};

// Every line: the name column, the date and time of the tree, and the format.
TEST_F(OtherFormatsTest, ArchivesAreKnownByContentAndListedWithTheirFormat) {
  const FormatCase cases[] = {
      {"backup.tar.gz", "tar czf backup.tar.gz proj", "C:\\BACKUP~1.GZ", "tar.gz", 4},
      {"src.tar.xz", "tar cJf src.tar.xz proj", "C:\\SRCTAR~1.XZ", "tar.xz", 4},
      {"src.tar.bz2", "tar cjf src.tar.bz2 proj", "C:\\SRCTAR~1.BZ2", "tar.bz2", 4},
      {"src.tar.zst", "tar --zstd -cf src.tar.zst proj", "C:\\SRCTAR~1.ZST", "tar.zst", 4},
      {"src.tgz", "bsdtar czf src.tgz proj", "C:\\SRC.TGZ", "tar.gz", 4},
      {"plain.tar", "tar cf plain.tar proj", "C:\\PLAIN.TAR", "tar", 4},
      {"old.tar", "tar --format=v7 -cf old.tar proj", "C:\\OLD.TAR", "tar", 4},
      {"src.7z", "bsdtar --format 7zip -cf src.7z proj", "C:\\SRC.7Z", "7z", 4},
      {"src.cpio", "find proj | cpio -o -H newc --quiet > src.cpio", "C:\\SRC~1.CPI", "cpio", 4},
      // Any name: the content decides.
      {"tarball", "tar czf tarball proj", "C:\\TARBALL", "tar.gz", 4},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_EQ(RunHere(c.Make), 0);
    ASSERT_EQ(DosPathOf(c.File), c.DosName);
    EXPECT_TRUE(IsOtherArchiveFile(c.DosName));
    EXPECT_TRUE(MayBeOtherArchive(c.DosName)) << "the search's first look";
    ASSERT_EQ(ReadArchiveDirectory(c.DosName), c.Members);
    EXPECT_TRUE(MemberTable.IsOther);
    EXPECT_TRUE(MemberTable.IsZip) << "the members are in the ZIP layout";
    std::vector<std::string> names;
    for (int k = 1; k <= c.Members; ++k) names.push_back(MemberName(k));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"proj/", "proj/README.md", "proj/src/", "proj/src/main.c"}));
    for (int k = 1; k <= c.Members; ++k) {
      if (MemberName(k) != "proj/README.md") continue;
      const std::string line = FormatMemberLine(k);
      EXPECT_EQ(line.substr(3, 40), "  README.md     07/04/99  02:05 p.m.    ") << line;
      EXPECT_EQ(line.substr(43, 5), "    6") << line;
      EXPECT_EQ(line.substr(48), std::string("  ") + c.Method) << line;
    }
    fs::remove(Root / c.File);
  }
}

TEST_F(OtherFormatsTest, ASingleCompressedFileIsOneMemberWithItsPackedSize) {
  ASSERT_EQ(RunHere("cp proj/src/main.c main.c && gzip -9 main.c"), 0);
  const std::uint64_t packed = fs::file_size(Root / "main.c.gz");
  ASSERT_EQ(ReadArchiveDirectory(DosPathOf("main.c.gz")), 1);
  EXPECT_EQ(MemberName(1), "main.c");
  EXPECT_EQ(MemberUncompressedSize64(1), 29u);
  const std::string line = FormatMemberLine(1);
  EXPECT_NE(line.find("<" + PadStart(std::to_string(packed), 7) + "> gz"), std::string::npos) << line;
}

// What is no archive stays a file: the readers of our own keep theirs, and a text, an empty file,
// noise or a pipe give no members.
TEST_F(OtherFormatsTest, FilesThatAreNoOtherArchiveAreNotTakenForOne) {
  std::ofstream(Root / "notes.txt") << "just text\n";
  std::ofstream(Root / "empty.dat");
  ASSERT_EQ(RunHere("head -c 300 /dev/urandom > noise.bin"), 0);
  WriteZip("PACK.ZIP", {"A.TXT"});
  WriteArc("OLD.ARC", {"B.TXT"});
  // A pipe is never opened: the reader would wait for a writer for ever.
  ASSERT_EQ(RunHere("mkfifo pipe.gz"), 0);
  for (const char* name : {"notes.txt", "empty.dat", "noise.bin", "PACK.ZIP", "OLD.ARC", "pipe.gz"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsOtherArchiveFile(DosPathOf(name)));
    EXPECT_FALSE(MayBeOtherArchive(DosPathOf(name)));
  }
  EXPECT_EQ(ReadArchiveDirectory(DosPathOf("pipe.gz")), -1);
  EXPECT_EQ(ReadArchiveDirectory(DosPathOf("notes.txt")), -1);
  EXPECT_EQ(ReadArchiveDirectory("C:\\PACK.ZIP"), 1);
  EXPECT_FALSE(MemberTable.IsOther);
  EXPECT_EQ(ReadArchiveDirectory("C:\\OLD.ARC"), 1);
  EXPECT_FALSE(MemberTable.IsOther);
  EXPECT_FALSE(MemberTable.IsZip);
}

// The answer for a file is kept while it is the same file: a file written over under its name,
// even to the same size, is looked at anew, and so is one put in its place.
TEST_F(OtherFormatsTest, AFileChangedUnderItsNameIsRecognisedAnew) {
  ASSERT_EQ(RunHere("tar czf pack.tgz proj && cp pack.tgz keep.tgz"), 0);
  const std::string dos = DosPathOf("pack.tgz");
  ASSERT_TRUE(IsOtherArchiveFile(dos));
  const auto size = fs::file_size(Root / "pack.tgz");
  ASSERT_EQ(RunHere("head -c " + std::to_string(size) + " /dev/zero > pack.tgz"), 0);
  EXPECT_FALSE(IsOtherArchiveFile(dos)) << "written over in place";
  ASSERT_EQ(RunHere("cp keep.tgz new.tgz && mv new.tgz pack.tgz"), 0);
  EXPECT_TRUE(IsOtherArchiveFile(dos)) << "another file put in its place";
}

// A stream cut short lists the members before the damage.
TEST_F(OtherFormatsTest, ATruncatedStreamListsTheMembersBeforeTheDamage) {
  ASSERT_EQ(RunHere("head -c 1000000 /dev/urandom > big.bin && tar cf - proj big.bin | gzip -1 > cut.tgz"), 0);
  const auto size = fs::file_size(Root / "cut.tgz");
  fs::resize_file(Root / "cut.tgz", size / 2);
  const std::int16_t count = ReadArchiveDirectory(DosPathOf("cut.tgz"));
  EXPECT_GE(count, 4);
  EXPECT_LE(count, 5);
  EXPECT_TRUE(MemberTable.IsOther);
  EXPECT_FALSE(MemberTable.OtherDamage.empty());
  // The viewer says so on its bottom frame; a whole archive keeps a plain frame.
  auto bottomFrame = [](const Cells& cells) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += static_cast<char>(cells[18 * 80 + c - 1].Char);
    return row;
  };
  Cells cut, whole;
  Stages().push_back([&] { cut = Snapshot(); });
  View(DosPathOf("cut.tgz"), {});
  EXPECT_NE(bottomFrame(cut).find(" Damaged after member " + std::to_string(count) + ": "), std::string::npos)
      << bottomFrame(cut);
  ASSERT_EQ(RunHere("tar czf whole.tgz proj"), 0);
  Stages().push_back([&] { whole = Snapshot(); });
  View(DosPathOf("whole.tgz"), {});
  EXPECT_EQ(bottomFrame(whole).find("Damaged"), std::string::npos) << bottomFrame(whole);
}

// A stream damaged before its first whole member is named damaged, not empty.
TEST_F(OtherFormatsTest, AStreamDamagedBeforeItsFirstMemberIsNotCalledEmpty) {
  ASSERT_EQ(RunHere("head -c 1000000 /dev/urandom > big.bin && tar cf - big.bin | gzip -1 > cut.tgz"), 0);
  fs::resize_file(Root / "cut.tgz", 100);
  auto screenText = [](const Cells& cells) {
    std::string text;
    for (const ScreenCell& cell : cells) text += static_cast<char>(cell.Char);
    return text;
  };
  Cells shown;
  Stages().push_back([&] { shown = Snapshot(); });
  View(DosPathOf("cut.tgz"), {});
  EXPECT_NE(screenText(shown).find("The archive is damaged: "), std::string::npos);
  EXPECT_EQ(screenText(shown).find("holds no members"), std::string::npos);
}

// The member limit holds as for the other readers, and says so.
TEST_F(OtherFormatsTest, TheMemberLimitCutsTheListAndSaysSo) {
  UseLimit(3);
  ASSERT_EQ(RunHere("tar czf four.tgz proj"), 0);
  EXPECT_EQ(ReadArchiveDirectory(DosPathOf("four.tgz")), 3);
  EXPECT_TRUE(MemberTable.Cut);
  UseLimit(4);
  EXPECT_EQ(ReadArchiveDirectory(DosPathOf("four.tgz")), 4);
  EXPECT_FALSE(MemberTable.Cut);
}

// The printed listing takes the viewer's lines, not the layout a ".ZIP" in the path picks.
TEST_F(OtherFormatsTest, TheListingPrintsTheViewersLines) {
  const fs::path printer = Root / "lpt1.txt";
  setenv("KSTRLPT1", printer.c_str(), 1);
  OpenPrinterChannel();
  ASSERT_EQ(RunHere("tar czf backup.tar.gz proj"), 0);
  const std::string path = DosPathOf("backup.tar.gz");
  ASSERT_EQ(ReadArchiveDirectory(path), 4);
  PrintArchiveListing(path, 4);
  ClosePrinterChannel();
  unsetenv("KSTRLPT1");
  const std::string text = kstr_test::ReadAll(printer);
  for (int k = 1; k <= 4; ++k) EXPECT_NE(text.find(FormatMemberLine(k) + "\r\n"), std::string::npos) << k;
  EXPECT_NE(text.find("README.md     07/04/99  02:05 p.m.        6  tar.gz\r\n"), std::string::npos) << text;
}

class OtherFormatsCommandTest : public OtherFormatsTest {
 protected:
  void SetUp() override {
    OtherFormatsTest::SetUp();
    record_ = Root / "record.txt";
    fs::path comspec(RECORDING_COMSPEC);
    setenv("KSTR_RECORD", record_.c_str(), 1);
    setenv("COMSPEC", comspec.c_str(), 1);
    ASSERT_TRUE(DosInitHostWith("C=" + Root.string() + ";D=" + comspec.parent_path().string(), "C:\\", 'C'));
    ResponseFile = "C:\\KSTRRESP.$!$";
  }
  void TearDown() override {
    ResponseFile = "";
    unsetenv("KSTR_RECORD");
    OtherFormatsTest::TearDown();
  }
  std::string Record() const { return kstr_test::ReadAll(record_); }
  fs::path record_;
};

// Sorted by name, folders as entries; tags stay for the extract drivers, whatever system is
// active; Enter pipes the member from our extractor into LIST, with no file between them.
TEST_F(OtherFormatsCommandTest, TheViewerSortsTagsAndStreamsAMemberIntoList) {
  ASSERT_EQ(RunHere("tar czf backup.tar.gz proj"), 0);
  const std::string path = DosPathOf("backup.tar.gz");
  Settings.ArchiveSystem = 4;  // ARC: no system of ours reads a .tar.gz
  Cells seen;
  // Enter on the folder entry shows nothing; on the file below it, the file.
  Stages().push_back([&] {
    seen = Snapshot();
    QueueKey(Enter);
    QueueKey(Down);
    QueueKey(Enter);
  });
  Stages().push_back([&] {
    QueueKey(Space);
    QueueKey(Space);
    QueueKey(Key(ScanEsc, 27));
  });
  EXPECT_EQ(View(path, {}), 4);
  const char* sorted[] = {"proj/", "README.md", "src/", "main.c"};
  for (int row = 1; row <= 4; ++row)
    EXPECT_EQ(InsideText(seen, row, 7, int(std::strlen(sorted[row - 1]))), sorted[row - 1]) << row;
  EXPECT_EQ(InsideText(seen, 5, 2, 10), std::string(10, ' '));
  EXPECT_EQ(Record(), "1|/C XTRACT -e -c C:\\BACKUP~1.GZ proj/README.md | LIST.COM /S\n") << "one call";
  EXPECT_EQ(ArchiveRun.TaggedCount, 2);
  EXPECT_EQ(MemberName(2), "proj/README.md");
  EXPECT_TRUE(MemberTable.Tags[1] && MemberTable.Tags[2]);
}

// A member name is the archive's text: one that holds a pipe sign, a redirection, a quote or a
// blank, or begins with "-" or "@", reaches our extractor in the response file, never on the
// line the command processor reads; a plain name stands on it.
TEST_F(OtherFormatsCommandTest, ANameTheCommandLineCannotCarryGoesInTheResponseFile) {
  fs::create_directory(Root / "odd");
  for (const char* name : {"a|b >c; d", "-r \"q\"", "@list", "plain.txt"}) std::ofstream(Root / "odd" / name) << "x\n";
  ASSERT_EQ(RunHere("cd odd && tar cf ../ODD.TAR -- *"), 0);
  Settings.ArchiveSystem = 1;
  EXPECT_EQ(View(DosPathOf("ODD.TAR"), {Enter, Down, Enter, Down, Enter, Down, Enter}), 4);
  const std::string viaList = "1|/C XTRACT -e -c C:\\ODD.TAR @C:\\KSTRRESP.$!$ | LIST.COM /S\n";
  EXPECT_EQ(Record(), viaList + viaList + viaList + "1|/C XTRACT -e -c C:\\ODD.TAR plain.txt | LIST.COM /S\n");
  EXPECT_FALSE(fs::exists(Root / "KSTRRESP.$!$"));
}

}  // namespace
}  // namespace viewer_test
