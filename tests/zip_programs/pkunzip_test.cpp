// PKUNZIP.EXE as the extract driver, the member runner, the viewer and the conversion run it.
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/host/dos_time.h"
#include "zip_test_support.h"

namespace {

using Names = std::vector<std::string>;

// One member for CraftArchive to write. A name ending in '/' becomes a folder entry and its data
// goes unused; the name must not be empty, since its last character is looked at.
struct Member {
  std::string name;
  std::string data;
  // 0 means that CraftArchive sets no time, so a test that compares times must give one.
  time_t mtime = 0;
  // Stored data stand in the archive byte for byte, so a test can find and change them there, and
  // the archive is at least as large as they are.
  bool store = false;
};

// An archive made directly with libzip, names exactly as given (also hostile ones).
void CraftArchive(const std::string& hostPath, const std::vector<Member>& members) {
  int code = 0;
  // ZIP_TRUNCATE drops what an earlier archive of that name held, so a test may craft the same
  // path again for each of its cases.
  zip_t* z = zip_open(hostPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const Member& m : members) {
    // The last argument 0 leaves the buffer with the caller: libzip keeps the pointer and reads
    // the bytes only in zip_close, so the members must live until then.
    zip_source_t* s = zip_source_buffer(z, m.data.data(), m.data.size(), 0);
    // ZIP_FL_ENC_RAW keeps libzip from converting the name's encoding.
    zip_int64_t i = m.name.back() == '/' ? zip_dir_add(z, m.name.c_str(), ZIP_FL_ENC_RAW)
                                         : zip_file_add(z, m.name.c_str(), s, ZIP_FL_ENC_RAW);
    // zip_file_add takes the source over when it succeeds, but a folder entry has no use for it,
    // so it must be freed here.
    if (m.name.back() == '/') zip_source_free(s);
    // ASSERT_GE leaves only this function when it fails; the calling test runs on, with no
    // finished archive.
    ASSERT_GE(i, 0) << m.name;
    if (m.mtime != 0) zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), m.mtime, 0);
    if (m.store) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  // The archive is written only here, so a failure on closing means there is no usable fixture.
  ASSERT_EQ(zip_close(z), 0);
}

// Lists files and folders alike, each as its path below root with the leading slash, such as
// "/dir" and "/dir/inner.txt". The iterator promises no order, so the list is sorted to compare
// with a fixed one.
std::vector<std::string> AllFilesUnder(const std::string& root) {
  std::vector<std::string> files;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    files.push_back(e.path().string().substr(root.size()));
  std::sort(files.begin(), files.end());
  return files;
}

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class PkunzipTest : public ZipProgramTest {};

// Member names are outside input: nothing may land outside the target folder, flat or with -d.
TEST_F(PkunzipTest, RefusesNamesThatLeaveTheTargetFolder) {
  // Were this file there already, the check at the end of each case could not tell whether the
  // program wrote it.
  ASSERT_FALSE(std::filesystem::exists("/etc/x"));
  // Five of the eight names must be refused: the two that climb out with "..", the absolute one,
  // the one with a drive letter, and "dir/.", which names a folder rather than a file. Both
  // escapes from DEST would land in the drive's root folder.
  CraftArchive(Host("EVIL.ZIP"), {{"../evil", "escape"},
                                  {"/etc/x", "absolute"},
                                  {"SUB/../../evil2", "escape"},
                                  {"C:/evil3", "drive"},
                                  {"dir/", ""},
                                  {"dir/.", "dot"},
                                  {"dir/inner.txt", "inner"},
                                  {"ok.txt", "fine"}});
  struct Case {
    const char* command;
    Names files;  // everything below DEST afterwards
  } cases[] = {
      {"-x C:\\EVIL.ZIP C:\\DEST", {"/inner.txt", "/ok.txt"}},
      {"-d -o C:\\EVIL.ZIP C:\\DEST", {"/dir", "/dir/inner.txt", "/ok.txt"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Host("DEST"));
    std::filesystem::create_directories(Host("DEST"));
    RunResult r = Unzip(c.command);
    // Refused members give status 1 although the harmless ones are still extracted.
    EXPECT_EQ(r.status, 1) << c.command << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "Refused"), 5u) << c.command << "\n" << r.out;
    EXPECT_EQ(AllFilesUnder(Host("DEST")), c.files) << c.command;
    EXPECT_EQ(ReadFile("DEST/ok.txt"), "fine");
    // The drive's root must hold the target and the archive alone; "evil" or "evil2" would show up
    // here.
    EXPECT_EQ(FolderNames(""), (Names{"DEST", "EVIL.ZIP"})) << c.command;
    EXPECT_FALSE(std::filesystem::exists(root_ + "/evil")) << c.command;
    EXPECT_FALSE(std::filesystem::exists("/etc/x")) << c.command;
  }
}

// -x asks before replacing, -o replaces, -n replaces only with a newer member.
TEST_F(PkunzipTest, OverwriteAndNewerDecideOverExistingFiles) {
  const time_t t = 1000000000;
  CraftArchive(Host("N.ZIP"), {{"N.TXT", "from archive", t}});
  // Each row is one existing file an hour older or newer than the member, or none. With "-n" and t
  // + 3600 the file on disk is the newer one, so it stays.
  struct Case {
    const char* command;
    time_t existing;  // 0: no file there
    const char* answer;
    const char* expected;
  } cases[] = {
      {"-n", t - 3600, "", "from archive"}, {"-n", t + 3600, "", "on disk"},    {"-n", 0, "", "from archive"},
      {"-o", t + 3600, "", "from archive"}, {"-x", t - 3600, "n\n", "on disk"}, {"-x", t - 3600, "y\n", "from archive"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    // Filled only when the case has an existing file, so the inode comparison below stands under
    // the same condition.
    struct stat old {};
    if (c.existing != 0) {
      WriteFile("OUT/N.TXT", "on disk", c.existing);
      stat(Host("OUT/N.TXT").c_str(), &old);
    }
    RunOptions options;
    options.input = c.answer;
    RunResult r = Unzip(std::string(c.command) + " C:\\N.ZIP C:\\OUT", options);
    // Keeping the old file, by a "no" or because it is newer, is no error.
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.out;
    EXPECT_EQ(ReadFile("OUT/N.TXT"), c.expected) << c.command << " over " << c.existing;
    if (std::string(c.expected) == "from archive") {
      struct stat st;
      stat(Host("OUT/N.TXT").c_str(), &st);
      // A ZIP entry's DOS time counts in steps of two seconds, so both sides are brought to DOS
      // time before they are compared.
      EXPECT_EQ(DosTimeFromHost(st.st_mtime), DosTimeFromHost(t)) << "keeps the member's date-time";
      if (c.existing != 0) {
        // Writing into the old file would keep its inode. A new file that exists beside the old
        // one until the rename must have another.
        EXPECT_NE(st.st_ino, old.st_ino) << "written beside the old file and renamed over it";
      }
    }
    EXPECT_EQ(FolderNames("OUT"), (Names{"N.TXT"})) << "no temporary file is left";
  }
}

// A special file where a member would go (a pipe, a device node) is never replaced, whatever
// the overwrite switch says; the other members are extracted.
TEST_F(PkunzipTest, ASpecialFileInTheWayIsSkippedAndKept) {
  CraftArchive(Host("N.ZIP"), {{"N.TXT", "from archive"}, {"OTHER.TXT", "other"}});
  for (const SpecialNode& node : SpecialNodes) {
    for (const char* command : {"-o", "-x", "-n"}) {
      SCOPED_TRACE(std::string(node.Kind) + " with " + command);
      std::filesystem::remove_all(Host("OUT"));
      std::filesystem::create_directory(Host("OUT"));
      // Where this kind of node cannot be made, its remaining switches are passed over and the
      // next kind is tried.
      if (!MakeNode(Host("OUT/N.TXT"), node)) break;
      RunOptions options;
      // Says yes to any question, so that even agreement to replace does not touch the node.
      options.input = "y\n";
      RunResult r = Unzip(std::string(command) + " C:\\N.ZIP C:\\OUT", options);
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.out.find(std::string("Skipped: N.TXT (") + node.Kind + " of that name exists)"), std::string::npos)
          << r.out;
      EXPECT_TRUE(StillTheNode(Host("OUT/N.TXT"), node));
      EXPECT_EQ(ReadFile("OUT/OTHER.TXT"), "other");
      EXPECT_EQ(FolderNames("OUT"), (Names{"N.TXT", "OTHER.TXT"})) << "no temporary file is left";
    }
  }
}

// A flat extraction of "A/X.TXT" and "B/X.TXT" writes one file: the second member is judged
// against the first as against an existing file.
TEST_F(PkunzipTest, MembersFlatteningToOneNameAreJudgedLikeExistingFiles) {
  const time_t t = 1000000000;
  struct Case {
    time_t firstTime, secondTime;
    const char* command;
    const char* answer;
    const char* expected;
  } cases[] = {
      {t, t + 3600, "-o", "", "second"}, {t, t + 3600, "-n", "", "second"}, {t + 3600, t, "-n", "", "first"},
      {t, t, "-x", "n\n", "first"},      {t, t, "-x", "y\n", "second"},
  };
  for (const Case& c : cases) {
    CraftArchive(Host("TWO.ZIP"), {{"A/X.TXT", "first", c.firstTime}, {"B/X.TXT", "second", c.secondTime}});
    std::filesystem::remove_all(Host("OUT"));
    // OUT starts empty, so the first member meets no file and the single answer of the "-x" rows
    // goes to the question about the second.
    std::filesystem::create_directory(Host("OUT"));
    RunOptions options;
    options.input = c.answer;
    RunResult r = Unzip(std::string(c.command) + " C:\\TWO.ZIP C:\\OUT", options);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.out;
    EXPECT_EQ(FolderNames("OUT"), (Names{"X.TXT"})) << c.command;
    EXPECT_EQ(ReadFile("OUT/X.TXT"), c.expected) << c.command << " " << c.answer;
  }
}

// The viewer's command: full archive path, the whole stored name, output piped on.
TEST_F(PkunzipTest, ConsoleFormWritesTheMemberBytesExactly) {
  // 300 rounds of 256 bytes make 76,800 bytes. Each round starts one value later, so each byte
  // value occurs in changing places, among them NUL, CR, LF and 0x1A, which a text-mode output
  // could alter.
  std::string bytes;
  for (int round = 0; round < 300; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b + round) & 0xFF);
  }
  // 0x1A is the DOS end-of-file mark: here it is plain data and must come out, as must the lone
  // LF.
  CraftArchive(Host("V.ZIP"), {{"DIR/SUB/FILE.BIN", bytes}, {"TEXT.TXT", "line one\nline two\r\n\x1a", 0, true}});
  RunOptions options;
  options.privateChannel = true;
  RunResult r = Unzip("-C C:\\V.ZIP DIR/SUB/FILE.BIN", options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == bytes) << "got " << r.out.size() << " bytes of " << bytes.size();
  // Standard output that cannot take the bytes is a write failure.
  RunOptions full = options;
  // 1000 bytes is far less than the member's 76,800, so the output fails partway.
  full.fileSizeLimit = 1000;
  r = Unzip("-C C:\\V.ZIP DIR/SUB/FILE.BIN", full);
  EXPECT_EQ(r.status, 4) << r.err;
  r = Unzip("-c C:\\V.ZIP TEXT.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "line one\nline two\r\n\x1a");
  // A member whose name is also a folder on disk is still a member here.
  std::filesystem::create_directory(Host("TEXT.TXT"));
  r = Unzip("-c C:\\V.ZIP TEXT.TXT");
  EXPECT_EQ(r.out, "line one\nline two\r\n\x1a");
  r = Unzip("-c C:\\V.ZIP NOSUCH.TXT");
  EXPECT_EQ(r.status, 1);
  // The complaint goes to standard error alone, so a reader of the piped output never takes it for
  // member data.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("NOSUCH.TXT"), std::string::npos);
}

// The member runner's command: archive, response file of stored names, target folder.
TEST_F(PkunzipTest, ExtractsMembersListedInAResponseFile) {
  CraftArchive(Host("R.ZIP"), {{"A.TXT", "a"}, {"deep/B.TXT", "b"}, {"C.TXT", "c"}});
  // C.TXT is left out of the list and must not be extracted. The folder in "deep/B.TXT" serves to
  // find the member, but without -d the file lands directly in T.
  WriteFile("KSTRRESP.$!$", "A.TXT\r\ndeep/B.TXT\r\n");
  std::filesystem::create_directory(Host("T"));
  RunResult r = Unzip("-x C:\\R.ZIP @C:\\KSTRRESP.$!$ C:\\T");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(FolderNames("T"), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(ReadFile("T/B.TXT"), "b");
}

// Tests an intact archive first, then the same one with a single byte of one member changed, so
// that the difference in the results comes from that byte.
TEST_F(PkunzipTest, TestReportsEveryMemberAndFindsCorruption) {
  std::string payload = BinaryData(5000, 11);
  CraftArchive(Host("C.ZIP"), {{"GOOD.TXT", TextData(3000, 1)}, {"HURT.BIN", payload, 0, true}});
  RunResult r = Unzip("-t C:\\C.ZIP C:\\");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, "OK"), 2u) << r.out;

  std::string data = ReadFile("C.ZIP");
  // HURT.BIN is stored, so its first 64 bytes can be searched for in the archive to find where its
  // data begin.
  size_t at = data.find(payload.substr(0, 64));
  ASSERT_NE(at, std::string::npos);
  // Changes one byte in the middle of the 5000. XOR with a nonzero value always alters it, while
  // headers and sizes stay right, so that only the CRC can tell.
  data[at + 2500] = static_cast<char>(data[at + 2500] ^ 0x55);
  WriteFile("C.ZIP", data);
  r = Unzip("-t C:\\C.ZIP C:\\");
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("HURT.BIN"), std::string::npos);
  EXPECT_NE(r.out.find("CRC error"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, "OK"), 1u) << r.out;
  // A damaged member is never left as a file.
  std::filesystem::create_directory(Host("OUT"));
  r = Unzip("-o C:\\C.ZIP C:\\OUT");
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_EQ(FolderNames("OUT"), (Names{"GOOD.TXT"}));
}

// Output that reaches a multiple of the inflate step just as the last input is read: zlib
// still holds the rest of the member, which must come out. Sizes around the first and a later
// step, and past the size from which the writing goes to a thread of its own.
TEST_F(PkunzipTest, MembersEndingAtAnInflateStepTestAndExtractWhole) {
  // 262,144 bytes; the sizes below are multiples of this plus a small offset.
  constexpr size_t Step = 1 << 18;
  struct Sizes {
    std::vector<DataEnding> endings;
    std::vector<size_t> steps;
    std::vector<int> offsets;
  } table[] = {
      {{DataEnding::Run, DataEnding::RandomBytes, DataEnding::Text},
       {1, 3},
       {-1, 0, 1, 2, 5, 40, 100, 120, 156, 258, 259, 444, 600}},
      {{DataEnding::Run}, {256}, {0, 156, 258}},
  };
  std::vector<RawMember> members;
  std::vector<std::string> kinds;
  for (const Sizes& sizes : table) {
    for (DataEnding ending : sizes.endings) {
      for (size_t steps : sizes.steps) {
        for (int offset : sizes.offsets) {
          // An offset of -1 wraps in the unsigned sum and still comes out right: 262,144 - 1 =
          // 262,143.
          size_t size = steps * Step + offset;
          char name[16];
          // One letter and seven digits make an 8.3 name: 67,108,864 bytes of a run become
          // R7108864.DAT. The names must differ, as all members go to one folder. The enum's
          // values must be 0 to 2 to index the letters.
          std::snprintf(name, sizeof name, "%c%07zu.DAT", "RBT"[static_cast<int>(ending)], size % 10000000);
          members.push_back(
              {.name = name, .data = DataEndingIn(ending, size, static_cast<unsigned>(size)), .deflate = true});
          // Runs parallel to members: the same index describes the same member in the failure
          // message.
          kinds.push_back(std::string(DataEndingName(ending)) + ", " + std::to_string(size) + " bytes");
        }
      }
    }
  }
  WriteFile("STEPS.ZIP", RawZip(members));
  RunResult r = Unzip("-t C:\\STEPS.ZIP");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, " OK"), members.size()) << r.out;
  std::filesystem::create_directory(Host("OUT"));
  r = Unzip("C:\\STEPS.ZIP C:\\OUT");
  EXPECT_EQ(r.status, 0) << r.out;
  for (size_t i = 0; i < members.size(); ++i) {
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
    EXPECT_TRUE(ReadFile("OUT/" + members[i].name) == members[i].data) << "ending in " << kinds[i];
  }
}

TEST_F(PkunzipTest, ViewListsMembersAndComment) {
  CraftArchive(Host("L.ZIP"), {{"ONE.TXT", TextData(2000, 2)}, {"folder/TWO.DAT", "2"}});
  int code = 0;
  zip_t* z = zip_open(Host("L.ZIP").c_str(), 0, &code);
  ASSERT_NE(z, nullptr);
  // 17 is the length of the comment in bytes, without the closing NUL.
  zip_set_archive_comment(z, "Made for the view", 17);
  ASSERT_EQ(zip_close(z), 0);
  // The archive is named without its extension, and the program must still find L.ZIP.
  RunResult r = Unzip("-v C:\\L C:\\");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("ONE.TXT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("folder/TWO.DAT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Made for the view"), std::string::npos) << r.out;
  r = Unzip("-v C:\\L NOSUCH");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("No member matching NOSUCH"), std::string::npos) << r.out;
}

// The printer forms: text gets CR LF line ends, binary goes unchanged.
TEST_F(PkunzipTest, PrintsToThePrinterChannel) {
  // Mixes lone LF with one CR LF: the text form must complete the former and not double the CR of
  // the latter.
  CraftArchive(Host("P.ZIP"), {{"T.TXT", "alpha\nbeta\r\ngamma\n"}});
  const std::string lpt = root_ + "/lpt1.out";
  RunOptions options;
  options.env = {{"KSTRLPT1", lpt}};
  RunResult r = Unzip("-pa C:\\P.ZIP C:\\", options);
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream in(lpt, std::ios::binary);
  std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(printed, "alpha\r\nbeta\r\ngamma\r\n");
  // Removed so that what is read after the second run can come only from that run.
  std::filesystem::remove(lpt);
  r = Unzip("-pb C:\\P.ZIP C:\\", options);
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream in2(lpt, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  EXPECT_EQ(raw, "alpha\nbeta\r\ngamma\n");
}

// Many folders under a low descriptor limit: the folders held open stay within it.
TEST_F(PkunzipTest, ManyFoldersExtractUnderALowDescriptorLimit) {
  std::vector<Member> many;
  // Every folder holds one file with its own number, so a file written to the wrong folder would
  // show by its content.
  for (int i = 0; i < 1200; ++i) many.push_back({"d" + std::to_string(i) + "/f.txt", std::to_string(i), 0, true});
  CraftArchive(Host("MANY.ZIP"), many);
  RunOptions options;
  // Far fewer descriptors than the 1200 folders: keeping each one open would run out long before
  // the last.
  options.openFileLimit = 128;
  RunResult r = Unzip("-d C:\\MANY.ZIP C:\\", options);
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_EQ(Count(r.out, "failed"), 0u) << r.out.substr(0, 2000);
  EXPECT_EQ(ReadFile("d0/f.txt"), "0");
  EXPECT_EQ(ReadFile("d1199/f.txt"), "1199");
}

TEST_F(PkunzipTest, BadInputIsReportedAndLosesNothing) {
  // BIG.BIN is stored, so the archive exceeds 200,000 bytes and the cut at 150,000 falls within
  // its data, losing the central directory at the end.
  CraftArchive(Host("G.ZIP"), {{"BIG.BIN", BinaryData(200000, 5), 0, true}, {"S.TXT", "small"}});
  WriteFile("JUNK.ZIP", "PK\5\6 broken end record and nothing else");
  std::string truncated = ReadFile("G.ZIP").substr(0, 150000);
  WriteFile("HALF.ZIP", truncated);
  WriteFile("OUT/BIG.BIN", "the old file");
  struct Case {
    const char* command;
    long limit;
    int status;
    const char* message;
  } cases[] = {
      {"-q C:\\G.ZIP C:\\OUT", -1, 2, "Unknown switch"}, {"-x C:\\NONE.ZIP C:\\OUT", -1, 3, "NONE.ZIP"},
      {"-x C:\\JUNK.ZIP C:\\OUT", -1, 3, "JUNK.ZIP"},    {"-x C:\\HALF.ZIP C:\\OUT", -1, 3, "HALF.ZIP"},
      {"-x C:\\G.ZIP C:\\NOPE\\", -1, 2, "not found"},   {"-o C:\\G.ZIP BIG.BIN C:\\OUT", 100000, 4, "disk full"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.fileSizeLimit = c.limit;
    RunResult r = Unzip(c.command, options);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.command << "\n" << r.out;
    // Neither a partial file nor S.TXT may appear, and the old BIG.BIN must survive each failure,
    // as the cases share one OUT folder that is not set up again.
    EXPECT_EQ(FolderNames("OUT"), (Names{"BIG.BIN"})) << c.command;
    EXPECT_EQ(ReadFile("OUT/BIG.BIN"), "the old file") << c.command;
  }
}

}  // namespace
