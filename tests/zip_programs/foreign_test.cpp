// Archives from other writers and hostile ones: stubs in front, padding between records, Unix
// permissions, members lying about their size, names that would drive the terminal, links in
// the target folder, names in code page 437 and UTF-8.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>

#include "zip_test_support.h"

namespace {

using Names = std::vector<std::string>;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool HaveInfoZip() { return access("/usr/bin/zip", X_OK) == 0 && access("/usr/bin/unzip", X_OK) == 0; }

class ForeignArchiveTest : public ZipProgramTest {
 protected:
  void SetUp() override {
    ZipProgramTest::SetUp();
    files_ = {{"alpha.txt", TextData(30000, 1)}, {"noise.bin", BinaryData(20000, 2)}, {"empty.dat", ""}};
    for (const auto& [name, data] : files_) WriteFile("SRC/" + name, data);
  }
  std::vector<RawMember> RawMembers() const {
    std::vector<RawMember> members;
    for (const auto& [name, data] : files_) members.push_back({name, data, name != "noise.bin"});
    return members;
  }
  // Tests and extracts the archive; every member comes out byte for byte.
  void ExpectReadsWhole(const std::string& archive, size_t warnings) {
    RunResult r = Unzip("-t C:\\" + archive);
    EXPECT_EQ(r.status, 0) << archive << "\n" << r.out;
    EXPECT_EQ(Count(r.out, " OK"), files_.size()) << archive << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "Warning"), warnings) << archive << "\n" << r.out;
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    r = Unzip("-o C:\\" + archive + " C:\\OUT");
    EXPECT_EQ(r.status, 0) << archive << "\n" << r.out;
    for (const auto& [name, data] : files_) EXPECT_TRUE(ReadFile("OUT/" + name) == data) << archive << " " << name;
  }
  std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(ForeignArchiveTest, StubsAndPaddingAreReadAsInfoZipReadsThem) {
  const std::string plain = RawZip(RawMembers());
  const std::string stub = BinaryData(30000, 9);
  WriteFile("SFX.ZIP", stub + plain);                       // offsets not adjusted
  WriteFile("PADDED.ZIP", RawZip(RawMembers(), 37, true));  // offsets count the padding
  WriteFile("SHORT.ZIP", RawZip(RawMembers(), 37, false));  // offsets miss it: headers searched
  ExpectReadsWhole("SFX.ZIP", 1);
  ExpectReadsWhole("PADDED.ZIP", 0);
  ExpectReadsWhole("SHORT.ZIP", 1);
  if (HaveInfoZip()) {
    WriteFile("ADJ.ZIP", stub + plain);
    RunResult z = Shell({"/usr/bin/zip", "-q", "-A", Host("ADJ.ZIP")});
    ASSERT_EQ(z.status, 0) << z.out;
    ExpectReadsWhole("ADJ.ZIP", 0);
    // Methods our reader leaves to libzip (bzip2) are read shifted the same way.
    RunResult b = Shell({"/usr/bin/zip", "-q", "-Z", "bzip2", Host("BZ.ZIP"), "alpha.txt", "noise.bin", "empty.dat"},
                        Host("SRC"));
    if (b.status == 0) {
      WriteFile("BZSFX.ZIP", stub + ReadFile("BZ.ZIP"));
      ExpectReadsWhole("BZSFX.ZIP", 1);
    }
  }
  // Nothing outside the file: a directory that points past the end is damage, not a crash.
  std::string broken = stub + plain;
  broken.resize(broken.size() - 30);
  WriteFile("CUT.ZIP", broken);
  EXPECT_EQ(Unzip("-t C:\\CUT.ZIP").status, 3);
}

// The warning about bytes the offsets do not count says where they lie.
TEST_F(ForeignArchiveTest, TheWarningForUncountedBytesNamesWhereTheyAre) {
  const std::string plain = RawZip(RawMembers());
  const std::string shortPadded = RawZip(RawMembers(), 37, false);
  // The second member's header stands 37 bytes past where its offset points.
  const size_t second = shortPadded.find("PK\x03\x04", 4) - 37;
  // 37 bytes between the last member and the directory, which the end record does not count.
  const size_t end = plain.rfind("PK\x05\x06");
  const size_t directory = static_cast<unsigned char>(plain[end + 16]) |
                           static_cast<unsigned char>(plain[end + 17]) << 8 |
                           static_cast<unsigned char>(plain[end + 18]) << 16;
  std::string beforeDirectory = plain;
  beforeDirectory.insert(directory, std::string(37, '\x5A'));
  const struct {
    const char* Archive;
    std::string Bytes;
    std::string Warning;
  } cases[] = {
      {"SFX.ZIP", BinaryData(30000, 9) + plain, "has 30000 bytes in front of its first record"},
      {"SHORT.ZIP", shortPadded,
       "has 111 bytes its offsets do not count, the first at offset " + std::to_string(second) +
           " after member alpha.txt"},
      {"TAIL.ZIP", beforeDirectory, "has 37 bytes between its last member and its central directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Archive);
    WriteFile(c.Archive, c.Bytes);
    RunResult r = Unzip(std::string("-t C:\\") + c.Archive);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(r.out, "Warning"), 1u) << r.out;
    EXPECT_NE(r.out.find("Warning: C:\\" + std::string(c.Archive) + " " + c.Warning), std::string::npos) << r.out;
  }
}

// Some writers store a folder as an entry with the MS-DOS directory attribute (10h) and no
// trailing "/": it is extracted as a folder, and the files under it go into it. An entry that
// carries the attribute and data as well stays a file, so that no data are dropped.
TEST_F(ForeignArchiveTest, AnEntryWithTheDirectoryAttributeIsAFolder) {
  for (uint8_t madeBy : {uint8_t(0), uint8_t(3)}) {
    SCOPED_TRACE(int(madeBy));
    const std::vector<RawMember> members = {
        {.name = "DOCS", .data = "", .madeBy = madeBy, .external = 0x10},
        {.name = "DOCS/A.TXT", .data = "inside", .madeBy = madeBy},
        {.name = "ODD", .data = "data", .madeBy = madeBy, .external = 0x10},
    };
    WriteFile("D.ZIP", RawZip(members));
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    RunResult r = Unzip("-d -o C:\\D.ZIP C:\\OUT");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(Host("OUT/DOCS"))) << r.out;
    EXPECT_EQ(ReadFile("OUT/DOCS/A.TXT"), "inside") << r.out;
    EXPECT_EQ(ReadFile("OUT/ODD"), "data") << r.out;
    // Without folders the folder entry makes nothing, and its file lands in the target.
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    r = Unzip("-o C:\\D.ZIP C:\\OUT");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(Host("OUT/DOCS"))) << r.out;
    EXPECT_EQ(ReadFile("OUT/A.TXT"), "inside") << r.out;
  }
}

TEST_F(ForeignArchiveTest, PkzipUpdatesAStubbedArchiveAndKeepsTheStub) {
  const std::string stub = BinaryData(30000, 9);
  WriteFile("SFX.ZIP", stub + RawZip(RawMembers()));
  WriteFile("NEW.TXT", TextData(5000, 7));
  RunResult r = Zip("-a C:\\SFX.ZIP C:\\NEW.TXT");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, "Warning"), 1u) << r.out;
  const std::string written = ReadFile("SFX.ZIP");
  EXPECT_EQ(written.substr(0, stub.size()), stub);
  if (HaveInfoZip()) {
    RunResult t = Shell({"/usr/bin/unzip", "-t", Host("SFX.ZIP")});
    EXPECT_EQ(t.status, 0) << t.out << t.err;  // 1 would be the extra-bytes warning
    EXPECT_EQ(Count(t.out, " OK"), 4u) << t.out;
  }
  // The result is a regular archive now: read without a warning, the old members intact.
  files_.push_back({"NEW.TXT", TextData(5000, 7)});
  ExpectReadsWhole("SFX.ZIP", 0);
  // Deleting keeps the stub too, and no temporary file is left beside the archive.
  r = Zip("-d C:\\SFX.ZIP NEW.TXT");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile("SFX.ZIP").substr(0, stub.size()), stub);
  files_.pop_back();
  ExpectReadsWhole("SFX.ZIP", 0);
  // Members away from their recorded places cannot be copied by offset: refused, untouched.
  const std::string misplaced = RawZip(RawMembers(), 37, false);
  WriteFile("SHORT.ZIP", misplaced);
  r = Zip("-a C:\\SHORT.ZIP C:\\NEW.TXT");
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("not where its directory says"), std::string::npos) << r.out;
  EXPECT_TRUE(ReadFile("SHORT.ZIP") == misplaced);
  Names left = FolderNames("");
  EXPECT_EQ(left, (Names{"NEW.TXT", "OUT", "SFX.ZIP", "SHORT.ZIP", "SRC"}));
}

TEST_F(ForeignArchiveTest, UnixPermissionsTravelBothWays) {
  WriteFile("SRC/run.sh", "#!/bin/sh\necho ran\n");
  ASSERT_EQ(chmod(Host("SRC/run.sh").c_str(), 0750), 0);
  RunResult r = Zip("-a C:\\S.ZIP C:\\SRC\\RUN.SH C:\\SRC\\ALPHA.TXT");
  ASSERT_EQ(r.status, 0) << r.out;
  const mode_t mask = CurrentUmask();
  std::filesystem::create_directories(Host("OUT"));
  ASSERT_EQ(Unzip("-o C:\\S.ZIP C:\\OUT").status, 0);
  EXPECT_EQ(ModeOf(Host("OUT/run.sh")), 0750 & ~mask);
  EXPECT_EQ(ModeOf(Host("OUT/alpha.txt")), ModeOf(Host("SRC/alpha.txt")) & ~mask);
  if (HaveInfoZip()) {
    std::filesystem::create_directories(Host("IZ"));
    RunResult u = Shell({"/usr/bin/unzip", "-q", Host("S.ZIP"), "-d", Host("IZ")});
    ASSERT_EQ(u.status, 0) << u.out;
    EXPECT_EQ(ModeOf(Host("IZ/run.sh")), 0750u);
    RunResult z = Shell({"/usr/bin/zip", "-q", Host("IZ.ZIP"), "run.sh"}, Host("SRC"));
    ASSERT_EQ(z.status, 0) << z.out;
    std::filesystem::create_directories(Host("OUT2"));
    ASSERT_EQ(Unzip("-o C:\\IZ.ZIP C:\\OUT2").status, 0);
    EXPECT_EQ(ModeOf(Host("OUT2/run.sh")), 0750 & ~mask);
  }
  // setuid, setgid and sticky never come from an archive; DOS members get the default mode.
  WriteFile("RAW.ZIP",
            RawZip({{"SUID", "x", false, 0, 3, (0106777u << 16) | 0x20}, {"DOSFILE", "y", false, 0, 0, 0x20}}));
  ASSERT_EQ(Unzip("-o C:\\RAW.ZIP C:\\OUT").status, 0);
  EXPECT_EQ(ModeOf(Host("OUT/SUID")), 0777 & ~mask);
  EXPECT_EQ(ModeOf(Host("OUT/DOSFILE")), 0666 & ~mask);
}

// A member is never larger than it says: the run fails and leaves no file behind.
TEST_F(ForeignArchiveTest, MemberLargerThanDeclaredIsDamagedAndLeavesNothing) {
  const std::string big = TextData(100000, 3);
  for (bool deflate : {true, false}) {
    WriteFile("LIE.ZIP", RawZip({{"LIE.TXT", big, deflate, 0, 0, 0x20, 10}, {"OK.TXT", "fine", false}}));
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    RunResult r = Unzip("-o C:\\LIE.ZIP C:\\OUT");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("larger than its declared size"), std::string::npos) << r.out;
    EXPECT_EQ(FolderNames("OUT"), (Names{"OK.TXT"}));
    r = Unzip("-t C:\\LIE.ZIP");
    EXPECT_EQ(r.status, 3) << r.out;
    r = Unzip("-c C:\\LIE.ZIP LIE.TXT");
    EXPECT_EQ(r.status, 3);
    EXPECT_LE(r.out.size(), 10u);
  }
}

// No byte of a name reaches the terminal as a control character, in any form of the program.
TEST_F(ForeignArchiveTest, HostileNamesPrintNoControlBytes) {
  WriteFile("ESC.ZIP", RawZip({{"esc\x1b[31mred\x07.txt", "data", false}, {"t\x1b]0;title\x07", "x", true}}));
  for (const char* locale : {"C", "C.UTF-8"}) {
    RunOptions options;
    options.env = {{"LC_ALL", locale}};
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    for (const char* command :
         {"-t C:\\ESC.ZIP", "-v C:\\ESC.ZIP", "-o C:\\ESC.ZIP C:\\OUT", "-d -o C:\\ESC.ZIP C:\\OUT"}) {
      RunResult r = Unzip(command, options);
      EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
      for (char c : r.out + r.err) {
        auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || c == '\n') << locale << " " << command << ": byte " << int(byte) << "\n" << r.out;
        if (byte < 0x20 && c != '\n') break;
      }
      EXPECT_NE(r.out.find("red"), std::string::npos) << r.out;
    }
    EXPECT_EQ(ReadFile("OUT/esc\x1b[31mred\x07.txt"), "data");
  }
  RunOptions utf8;
  utf8.env = {{"LC_ALL", "C.UTF-8"}};
  EXPECT_NE(Unzip("-t C:\\ESC.ZIP", utf8).out.find("esc\u2190[31mred\u2022.txt"), std::string::npos);
  EXPECT_NE(Unzip("-t C:\\ESC.ZIP").out.find("esc^[[31mred^G.txt"), std::string::npos);
  // A name flagged UTF-8 with a letter beyond ASCII and a C1 control (CSI): glyphs only in a
  // UTF-8 locale, and elsewhere nothing but printable ASCII (an 8-bit terminal reads the bytes
  // of a glyph as C1 controls).
  WriteFile("C1.ZIP", RawZip({{"na\xc3\xafve\xc2\x9b"
                               "2J.txt",
                               "x", false, 0x800}}));
  const std::pair<const char*, const char*> forms[] = {{"C", "na\\u00EFve\\u009B2J.txt"},
                                                       {"POSIX", "na\\u00EFve\\u009B2J.txt"},
                                                       {"C.UTF-8", "na\xc3\xafve\\u009B2J.txt"}};
  for (const auto& [locale, shown] : forms) {
    RunOptions options;
    options.env = {{"LC_ALL", locale}};
    for (const char* command : {"-t C:\\C1.ZIP", "-v C:\\C1.ZIP"}) {
      RunResult r = Unzip(command, options);
      EXPECT_NE(r.out.find(shown), std::string::npos) << locale << " " << command << "\n" << r.out;
      if (std::string(locale) == "C.UTF-8") continue;
      for (char c : r.out + r.err) {
        ASSERT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << locale << " " << command << ": byte " << int(c) << "\n"
                                                          << r.out;
      }
    }
  }
}

TEST_F(ForeignArchiveTest, LinksInTheTargetFolderAreNeverFollowed) {
  std::filesystem::create_directories(Host("ELSEWHERE"));
  std::filesystem::create_directories(Host("OUT"));
  std::filesystem::create_directory_symlink(Host("ELSEWHERE"), Host("OUT/sub"));
  WriteFile("L.ZIP", RawZip({{"sub/x.txt", "through the link", false},
                             {"sub/deeper/y.txt", "y", false},
                             {"plain.txt", "plain", false}}));
  RunResult r = Unzip("-d -o C:\\L.ZIP C:\\OUT");
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, "symbolic link"), 2u) << r.out;
  EXPECT_TRUE(FolderNames("ELSEWHERE").empty());
  EXPECT_EQ(ReadFile("OUT/plain.txt"), "plain");
  // The folder's name in the message is shown like every other name.
  std::filesystem::create_directory_symlink(Host("ELSEWHERE"), Host("OUT/l\x1b]0;t\x07"));
  WriteFile("OUT/f\x1b[31m", "a file");
  WriteFile("E.ZIP", RawZip({{"l\x1b]0;t\x07/x.txt", "x", false}, {"f\x1b[31m/y.txt", "y", false}}));
  r = Unzip("-d -o C:\\E.ZIP C:\\OUT");
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, "symbolic link"), 1u) << r.out;
  EXPECT_EQ(Count(r.out, "Cannot create the folders of"), 1u) << r.out;
  for (char c : r.out + r.err) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << r.out;
  EXPECT_TRUE(FolderNames("ELSEWHERE").empty());
  // A link in place of the file itself is replaced, never written through.
  std::filesystem::remove(Host("OUT/plain.txt"));
  std::filesystem::create_symlink(Host("ELSEWHERE/victim"), Host("OUT/plain.txt"));
  r = Unzip("-o C:\\L.ZIP plain.txt C:\\OUT");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(Exists("ELSEWHERE/victim"));
  EXPECT_FALSE(std::filesystem::is_symlink(Host("OUT/plain.txt")));
}

TEST_F(ForeignArchiveTest, NamesBecomeUtf8HostNames) {
  WriteFile("N.ZIP", RawZip({{"caf\x82.txt", "cp437", false}, {"na\xc3\xafve.txt", "utf8", false, 0x800}}));
  std::filesystem::create_directory(Host("OUT"));
  RunResult r = Unzip("-o C:\\N.ZIP C:\\OUT");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(FolderNames("OUT"), (Names{"caf\xc3\xa9.txt", "na\xc3\xafve.txt"}));
  RunOptions utf8;
  utf8.env = {{"LC_ALL", "C.UTF-8"}};
  r = Unzip("-t C:\\N.ZIP", utf8);
  EXPECT_NE(r.out.find("caf\xc3\xa9.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("na\xc3\xafve.txt"), std::string::npos) << r.out;
}

// Run by hand: a Unix path is a path, a folder is a target without its backslash, and a
// usage error ends with a failure status.
TEST_F(ForeignArchiveTest, ShellCommandLines) {
  WriteFile("A.ZIP", RawZip(RawMembers()));
  std::filesystem::create_directory(Host("OUT"));
  RunResult r = Unzip("-o " + Host("A.ZIP") + " " + Host("OUT"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(ReadFile("OUT/alpha.txt") == files_[0].second);
  std::filesystem::remove_all(Host("OUT"));
  std::filesystem::create_directory(Host("OUT"));
  r = Unzip("-o C:\\A.ZIP C:\\OUT");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(ReadFile("OUT/noise.bin") == files_[1].second);
  r = Zip("-a " + Host("B.ZIP") + " " + Host("SRC/alpha.txt"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ArchiveNames(Host("B.ZIP")), (Names{"alpha.txt"}));
  for (const char* bad : {"", "-q C:\\A.ZIP", "-t -v C:\\A.ZIP"}) EXPECT_NE(Unzip(bad).status, 0) << bad;
  for (const char* bad : {"", "-q C:\\A.ZIP", "-a -d C:\\A.ZIP"}) EXPECT_NE(Zip(bad).status, 0) << bad;
}

}  // namespace

namespace {

// A NUL would cut the host name short: "..\0x" must not open "..".
TEST_F(ForeignArchiveTest, NamesWithNulAreRefused) {
  WriteFile("ZERO.ZIP", RawZip({{std::string("..\0x/evil.txt", 14), "out", false},
                                {std::string("ok\0.txt", 7), "x", false},
                                {"fine.txt", "fine", false}}));
  std::filesystem::create_directory(Host("OUT"));
  for (const char* command : {"-d -o C:\\ZERO.ZIP C:\\OUT", "-o C:\\ZERO.ZIP C:\\OUT"}) {
    RunResult r = Unzip(command);
    EXPECT_EQ(r.status, 1) << command << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "NUL byte"), 2u) << command << "\n" << r.out;
    EXPECT_FALSE(Exists("evil.txt"));
    EXPECT_FALSE(Exists("x"));
    EXPECT_EQ(FolderNames("OUT"), (Names{"fine.txt"}));
  }
}

}  // namespace

// Members of methods our reader leaves to the helper (bzip2): a member that is damaged, or
// longer than it declares, fails alone, and the members after it are read as before.
TEST_F(ForeignArchiveTest, AFailedMemberOfAnotherMethodLeavesTheNextOnesReadable) {
  if (!HaveInfoZip()) GTEST_SKIP() << "Info-ZIP zip is not installed";
  WriteFile("SRC/beta.txt", TextData(30000, 4));
  RunResult z = Shell({"/usr/bin/zip", "-q", "-Z", "bzip2", Host("BZ.ZIP"), "alpha.txt", "beta.txt"}, Host("SRC"));
  if (z.status != 0) GTEST_SKIP() << "this zip has no bzip2: " << z.out;
  const std::string whole = ReadFile("BZ.ZIP");
  ASSERT_EQ(whole[8], 12) << "alpha.txt is not bzip2";
  std::string damaged = whole;
  damaged[30 + 9 + 2000] ^= 0x55;  // inside alpha.txt's data
  std::string longer = whole;
  const size_t central = longer.find("PK\x01\x02");
  longer.replace(central + 24, 4, std::string("\x64\0\0\0", 4));  // alpha.txt declares 100 bytes
  for (const auto& [archive, bytes, problem] :
       {std::tuple{"DAMAGED.ZIP", damaged, ""}, std::tuple{"LONGER.ZIP", longer, "larger than its declared size"}}) {
    WriteFile(archive, bytes);
    RunResult r = Unzip(std::string("-t C:\\") + archive);
    EXPECT_EQ(r.status, 3) << archive << "\n" << r.out;
    EXPECT_EQ(r.out.find("alpha.txt                OK"), std::string::npos) << archive << "\n" << r.out;
    EXPECT_NE(r.out.find(problem), std::string::npos) << archive << "\n" << r.out;
    EXPECT_NE(r.out.find("beta.txt                 OK"), std::string::npos) << archive << "\n" << r.out;
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    r = Unzip(std::string("-o C:\\") + archive + " C:\\OUT");
    EXPECT_EQ(r.status, 3) << archive << "\n" << r.out;
    EXPECT_EQ(FolderNames("OUT"), (Names{"beta.txt"})) << archive;
    EXPECT_EQ(ReadFile("OUT/beta.txt"), TextData(30000, 4)) << archive;
  }
}
