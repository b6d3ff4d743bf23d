// PKZIP.EXE as the drivers, runners and conversion run it.
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_time.h"
#include "zip_test_support.h"

namespace {

using Names = std::vector<std::string>;

// The list comes in by value, so the caller's copy keeps its order. The sort is by byte, which
// puts capitals before small letters: "EMPTY.DAT" comes ahead of "notes.txt" in the expected lists
// below.
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// File times are compared after conversion to DOS form, because a DOS time counts in steps of two
// seconds and a raw host time could differ from the stored one by a second without anything being
// wrong.
uint32_t DosTimeOf(const std::string& hostPath) {
  struct stat st;
  stat(hostPath.c_str(), &st);
  return DosTimeFromHost(st.st_mtime);
}

// An archive that does not open gives a marker text instead of an empty string, so a missing
// archive cannot pass for one without a comment. The raw flag asks libzip for the stored bytes
// without conversion, so the tests can check the exact line ends.
std::string ArchiveComment(const std::string& hostArchive) {
  int code = 0;
  zip_t* z = zip_open(hostArchive.c_str(), ZIP_RDONLY, &code);
  if (z == nullptr) return "<no archive>";
  int length = 0;
  const char* text = zip_get_archive_comment(z, &length, ZIP_FL_ENC_RAW);
  // The text belongs to the open archive, so it is copied out before zip_discard releases it.
  std::string comment = text ? std::string(text, static_cast<size_t>(length)) : "";
  zip_discard(z);
  return comment;
}

class PkzipTest : public ZipProgramTest {
 protected:
  // Every archive PKZIP writes must satisfy Info-ZIP and the main program's local-header walk.
  void ExpectSoundArchive(const std::string& relative) {
    // With -t unzip reads each member through and checks its CRC, so damaged data fail here even
    // where the headers agree with each other.
    RunResult check = Shell({"/usr/bin/unzip", "-tq", Host(relative)});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    if (access("/usr/bin/lsar", X_OK) == 0) {  // The Unarchiver's reader, where installed
      RunResult other = Shell({"/usr/bin/lsar", "-t", Host(relative)});
      EXPECT_EQ(other.status, 0) << other.out << other.err;
    }
    // The local headers are read straight from the file, while libzip reports what the central
    // directory says. The loop below holds the two against each other, member by member.
    std::vector<LocalHeader> headers = ReadLocalHeaders(Host(relative));
    int code = 0;
    zip_t* z = zip_open(Host(relative).c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    // The counts must agree before the loop starts, since one index serves both lists. The same
    // index also demands that the central directory names the members in the order in which their
    // data lie in the file.
    ASSERT_EQ(static_cast<zip_int64_t>(headers.size()), zip_get_num_entries(z, 0));
    for (size_t i = 0; i < headers.size(); ++i) {
      zip_stat_t st;
      ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
      // Flag bit 3 would mean that the CRC and sizes follow the data and are not in the local
      // header. A reader that walks from header to header needs them up front, as do the
      // comparisons below.
      EXPECT_EQ(headers[i].flags & 8, 0) << "data descriptor on " << headers[i].name;
      EXPECT_EQ(headers[i].name, st.name);
      EXPECT_EQ(headers[i].compressedSize, st.comp_size) << headers[i].name;
      EXPECT_EQ(headers[i].size, st.size) << headers[i].name;
      EXPECT_EQ(headers[i].crc, st.crc) << headers[i].name;
      zip_uint8_t system = 0xFF;
      zip_uint32_t attributes = 0;
      ASSERT_EQ(zip_file_get_external_attributes(z, i, 0, &system, &attributes), 0);
      // Made by Unix: the file's mode in the high half, the DOS attribute bits in the low byte.
      EXPECT_EQ(system, ZIP_OPSYS_UNIX) << headers[i].name;
      EXPECT_EQ((attributes >> 16) & S_IFMT, static_cast<zip_uint32_t>(S_IFREG)) << headers[i].name;
      // The mask 0x27 lets through read-only (1), hidden (2), system (4) and archive (0x20).
      // Attributes of 0x81A40020 pass: the high half 0x81A4 is a regular file with mode 0644, and
      // the low half holds the archive bit alone. A folder bit (0x10) would fail.
      EXPECT_EQ(attributes & 0xFFFF & ~0x27u, 0u) << "DOS file attributes in the low byte: " << headers[i].name;
    }
    zip_discard(z);
  }
};

// The add driver's command: DOS names in, the files' own names stored, no folders, DOS
// date-times, the response file, ".ZIP" added, names relative to the current directory; run
// through the private channel as COMMAND.COM passes it. Then back out through PKUNZIP.
TEST_F(PkzipTest, AddsThroughResponseFileAndExtractsTheSameBytes) {
  // Each listed file gets its own date, far from the others, so a member stamped with the current
  // time or with another file's time is caught by the dosTime check.
  WriteFile("SRC/notes.txt", TextData(30000, 1), 600000000);
  WriteFile("SRC/DATA.BIN", BinaryData(20000, 2), 700000000);
  WriteFile("SRC/EMPTY.DAT", "", 800000000);
  WriteFile("SRC/SKIPPED.TXT", "not listed");
  // The list lies in the root while the names in it are files of SRC, so they have to be looked up
  // from the current directory and not from the list's own folder.
  WriteFile("LIST.$$$", "notes.txt\r\nDATA.BIN\r\nEMPTY.DAT\r\n");
  std::filesystem::create_directory(Host("OUT"));

  RunOptions options;
  options.privateChannel = true;
  options.cwdSub = "SRC";
  RunResult r = Zip("-a -EA2 -EB2 C:\\OUT\\WORK @C:\\LIST.$$$", options);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Sorted(ArchiveNames(Host("OUT/WORK.ZIP"))), (Names{"DATA.BIN", "EMPTY.DAT", "notes.txt"}));
  ExpectSoundArchive("OUT/WORK.ZIP");
  for (const LocalHeader& h : ReadLocalHeaders(Host("OUT/WORK.ZIP"))) {
    EXPECT_EQ(h.dosTime, DosTimeOf(Host("SRC/" + h.name))) << h.name;
  }

  // PKUNZIP must refuse a target folder that does not exist. The same command succeeds once DEST
  // has been made, which shows that the folder was what stood in the way.
  RunResult x = Unzip("-x C:\\OUT\\WORK.ZIP C:\\DEST", {});
  EXPECT_NE(x.status, 0) << "no DEST folder yet";
  std::filesystem::create_directory(Host("DEST"));
  x = Unzip("-x C:\\OUT\\WORK.ZIP C:\\DEST");
  ASSERT_EQ(x.status, 0) << x.out;
  EXPECT_EQ(ReadFile("DEST/notes.txt"), ReadFile("SRC/notes.txt"));
  EXPECT_EQ(ReadFile("DEST/DATA.BIN"), ReadFile("SRC/DATA.BIN"));
  EXPECT_EQ(ReadFile("DEST/EMPTY.DAT"), "");
  EXPECT_EQ(DosTimeOf(Host("DEST/DATA.BIN")), DosTimeOf(Host("SRC/DATA.BIN")));
  EXPECT_EQ(DosTimeOf(Host("DEST/notes.txt")), DosTimeOf(Host("SRC/notes.txt")));
}

TEST_F(PkzipTest, TakesThreeHundredNamesFromAResponseFile) {
  std::string list;
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    // The length grows with the number (101 bytes for F001.TXT, 400 for F300.TXT) and the seed
    // changes too, so data stored under the wrong name would show.
    WriteFile(std::string("SRC/") + name, TextData(100 + static_cast<size_t>(i), static_cast<unsigned>(i)));
    // Line ends alternate: odd numbers end in CR LF and even ones in LF alone. Both must end a
    // name, with no CR left stuck to it.
    list += std::string(name) + (i % 2 ? "\r\n" : "\n");
  }
  WriteFile("KSTRRESP.$!$", list);
  RunOptions options;
  options.cwdSub = "SRC";
  RunResult r = Zip("-a C:\\MANY @C:\\KSTRRESP.$!$", options);
  ASSERT_EQ(r.status, 0) << r.out;
  Names names = ArchiveNames(Host("MANY.ZIP"));
  ASSERT_EQ(names.size(), 300u);
  // The names are not sorted here on purpose: the first and last members must be the first and
  // last names of the list.
  EXPECT_EQ(names.front(), "F001.TXT");
  EXPECT_EQ(names.back(), "F300.TXT");
  EXPECT_EQ(ArchiveMemberData(Host("MANY.ZIP"), "F150.TXT"), ReadFile("SRC/F150.TXT"));
  ExpectSoundArchive("MANY.ZIP");
}

TEST_F(PkzipTest, WildcardsSelectByDosNameAndNeverTakeTheArchiveItself) {
  for (const char* name : {"A.TXT", "B.TXT", "AB.DAT", "C.DAT", "X.C", "LONG-NAME.TXT"})
    WriteFile(std::string("W/") + name, name);
  struct Case {
    const char* command;
    const char* archive;
    Names expected;
  } cases[] = {
      {"-a PICK *.TXT ?.DAT", "W/PICK.ZIP", {"A.TXT", "B.TXT", "C.DAT", "LONG-NAME.TXT"}},
      {"-a C:\\W\\ALL *.*", "W/ALL.ZIP", {"A.TXT", "AB.DAT", "B.TXT", "C.DAT", "LONG-NAME.TXT", "PICK.ZIP", "X.C"}},
      {"-a C:\\QM C:\\W\\A?.*", "QM.ZIP", {"A.TXT", "AB.DAT"}},
  };
  RunOptions options;
  options.cwdSub = "W";
  // The cases build on each other in one folder. The first leaves PICK.ZIP in W, so the second
  // must take that archive as an ordinary file and still leave out ALL.ZIP, which it is writing.
  // In the patterns "?" before the dot also matches nothing: "A?.*" takes both A.TXT and AB.DAT,
  // whereas "?.DAT" takes C.DAT but not AB.DAT. LONG-NAME.TXT, too long for an 8.3 name, is still
  // found by "*.TXT" and stored under its own name.
  for (const Case& c : cases) {
    RunResult r = Zip(c.command, options);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.out;
    EXPECT_EQ(Sorted(ArchiveNames(Host(c.archive))), c.expected) << c.command;
  }
}

// A file whose DOS name would name a device (NUL.TXT, CON.DAT) is still a file of the folder
// when a wildcard finds it: its own bytes go in under its own name, never the device's.
TEST_F(PkzipTest, AFileFoundByAWildcardIsTheFileTheSearchFound) {
  // The content tells the two outcomes apart: reading the null device would give an empty member,
  // not this text.
  WriteFile("DEV/NUL.TXT", "not the null device");
  WriteFile("DEV/PLAIN.TXT", "plain");
  RunOptions options;
  options.cwdSub = "DEV";
  RunResult r = Zip("-a C:\\DEVS *.*", options);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Sorted(ArchiveNames(Host("DEVS.ZIP"))), (Names{"NUL.TXT", "PLAIN.TXT"})) << r.out;
  RunResult back = Shell({"/usr/bin/unzip", "-p", Host("DEVS.ZIP"), "NUL.TXT"});
  // Status 127 is the usual sign that a command could not be found, and then the byte check is
  // left out.
  if (back.status != 127) {
    EXPECT_EQ(back.out, "not the null device");
  }
}

// -f replaces only members already there, -u also adds, -a takes everything; "newer" is by
// DOS date-time.
TEST_F(PkzipTest, FreshenUpdateAndAddDecideByMembersAndDates) {
  // The expected data show which rule was applied. SAME.TXT gets new bytes under an unchanged
  // date, so -f and -u must leave "same v1" in the archive, while -a, which does not look at
  // dates, must store "same v2".
  struct Case {
    const char* action;
    Names names;
    std::string oldData;   // OLD.TXT afterwards
    std::string sameData;  // SAME.TXT afterwards
  } cases[] = {
      {"-f", {"OLD.TXT", "SAME.TXT"}, "old v2", "same v1"},
      {"-u", {"NEW.TXT", "OLD.TXT", "SAME.TXT"}, "old v2", "same v1"},
      {"-a", {"NEW.TXT", "OLD.TXT", "SAME.TXT"}, "old v2", "same v2"},
  };
  const long t0 = 900000000;
  RunOptions options;
  options.cwdSub = "U";
  for (const Case& c : cases) {
    // The folder is emptied for each action, because NEW.TXT from the round before would otherwise
    // be there when the starting archive is made.
    std::filesystem::remove_all(Host("U"));
    WriteFile("U/OLD.TXT", "old v1", t0);
    WriteFile("U/SAME.TXT", "same v1", t0);
    ASSERT_EQ(Zip("-a C:\\ARC OLD.TXT SAME.TXT", options).status, 0);
    // An hour is far more than the two-second step of DOS times, so OLD.TXT is newer than its
    // member beyond doubt. SAME.TXT keeps t0, and NEW.TXT has no member to be compared with.
    WriteFile("U/OLD.TXT", "old v2", t0 + 3600);
    WriteFile("U/SAME.TXT", "same v2", t0);
    WriteFile("U/NEW.TXT", "new", t0 + 7200);
    RunResult r = Zip(std::string(c.action) + " C:\\ARC *.TXT", options);
    EXPECT_EQ(r.status, 0) << c.action << "\n" << r.out;
    EXPECT_EQ(Sorted(ArchiveNames(Host("ARC.ZIP"))), c.names) << c.action;
    EXPECT_EQ(ArchiveMemberData(Host("ARC.ZIP"), "OLD.TXT"), c.oldData) << c.action;
    EXPECT_EQ(ArchiveMemberData(Host("ARC.ZIP"), "SAME.TXT"), c.sameData) << c.action;
    ExpectSoundArchive("ARC.ZIP");
    std::filesystem::remove(Host("ARC.ZIP"));
  }
  // Freshening an archive that does not exist creates nothing.
  RunResult r = Zip("-f C:\\NONE *.TXT", options);
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(Exists("NONE.ZIP"));
}

TEST_F(PkzipTest, MoveDeletesOnlyWhatWasArchived) {
  WriteFile("M/K1.TXT", "one");
  WriteFile("M/K2.TXT", "two");
  WriteFile("M/KEEP.DAT", "stays");
  RunOptions options;
  options.cwdSub = "M";
  // MISSING.TXT matches no file. That lowers the status to a warning but must not stop the two
  // matching files from being archived and then deleted.
  RunResult r = Zip("-m C:\\MOVED *.TXT MISSING.TXT", options);
  EXPECT_EQ(r.status, 1) << "a missing name is a warning\n" << r.out;
  EXPECT_EQ(FolderNames("M"), (Names{"KEEP.DAT"}));
  EXPECT_EQ(Sorted(ArchiveNames(Host("MOVED.ZIP"))), (Names{"K1.TXT", "K2.TXT"}));
  EXPECT_EQ(ArchiveMemberData(Host("MOVED.ZIP"), "K2.TXT"), "two");
  ExpectSoundArchive("MOVED.ZIP");

  // An archive that cannot be written moves nothing: the disk fills while writing it.
  WriteFile("M/BIG.BIN", BinaryData(200000, 3));
  std::string before = ReadFile("MOVED.ZIP");
  // The 200000 bytes of noise do not compress, so the new archive must run into a limit of 50000
  // bytes while it is being written.
  options.fileSizeLimit = 50000;
  r = Zip("-m C:\\MOVED BIG.BIN KEEP.DAT", options);
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_EQ(ReadFile("MOVED.ZIP"), before);
  // The root is listed as well as M, because a half-written file would be left beside the archive.
  EXPECT_EQ(FolderNames(""), (Names{"M", "MOVED.ZIP"})) << "no temporary file is left";
  EXPECT_EQ(FolderNames("M"), (Names{"BIG.BIN", "KEEP.DAT"}));

  // Moving "*.*" into an archive in the same folder never takes, nor deletes, the archive.
  options.fileSizeLimit = -1;
  // The limit is lifted again, and SELF.ZIP is made first so that it already lies in the folder
  // when "*.*" is searched. KEEP.DAT is then both a member and a file to move: it is stored anew,
  // still once, and its source is deleted.
  ASSERT_EQ(Zip("-a SELF KEEP.DAT", options).status, 0);
  r = Zip("-m SELF *.*", options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(FolderNames("M"), (Names{"SELF.ZIP"}));
  EXPECT_EQ(Sorted(ArchiveNames(Host("M/SELF.ZIP"))), (Names{"BIG.BIN", "KEEP.DAT"}));
  ExpectSoundArchive("M/SELF.ZIP");
}

// An archive name that stands for a special file (NUL, a pipe): nothing is written there or
// renamed over it, nothing is read from it, and a move deletes no source.
TEST_F(PkzipTest, AnArchiveThatIsASpecialFileIsRefusedAndMovesDeleteNothing) {
  WriteFile("M/K1.TXT", "one");
  RunOptions options;
  options.cwdSub = "M";
  for (const SpecialNode& node : SpecialNodes) {
    std::filesystem::remove(Host("M/S.ZIP"));
    // Making a device node can need rights that the test run lacks, so failure is accepted for a
    // device and the node is passed over. A pipe needs no such rights, so failing to make one is
    // an error.
    if (!MakeNode(Host("M/S.ZIP"), node)) {
      EXPECT_TRUE(node.Device) << "cannot make a pipe";
      continue;
    }
    // The lines cover move, add, update and delete, and give the archive both with and without
    // ".ZIP", so the check has to come after the extension is added.
    for (const char* line : {"-m S K1.TXT", "-a S.ZIP K1.TXT", "-u S K1.TXT", "-d S K1.TXT"}) {
      SCOPED_TRACE(std::string(node.Kind) + ": " + line);
      RunResult r = Zip(line, options);
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.out.find(std::string("S.ZIP is ") + node.Kind + ", not an archive file: nothing was done."),
                std::string::npos)
          << r.out;
      EXPECT_TRUE(StillTheNode(Host("M/S.ZIP"), node));
      EXPECT_EQ(FolderNames("M"), (Names{"K1.TXT", "S.ZIP"})) << "no source deleted, no temporary file left";
    }
  }
}

// An archive reached through a symbolic link: the link stays and the file it leads to is
// replaced, in that file's folder, with its mode and (where the run may give it) its owner.
TEST_F(PkzipTest, AnArchiveReachedThroughALinkIsUpdatedWhereTheLinkLeads) {
  WriteFile("M/NOTES.TXT", "notes");
  WriteFile("M/MORE.TXT", "more");
  RunOptions options;
  options.cwdSub = "M";
  struct Case {
    const char* Change;
    Names Members;
  } cases[] = {
      {"-a CURRENT.ZIP NOTES.TXT", {"MORE.TXT", "NOTES.TXT"}},
      {"-u CURRENT NOTES.TXT", {"MORE.TXT", "NOTES.TXT"}},
      {"-d CURRENT MORE.TXT", {}},
  };
  const bool privileged = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Change);
    // Each case starts from a fresh archive with MORE.TXT as its one member. The previous case has
    // changed the file behind the link, and its last state would decide the next result.
    std::filesystem::remove_all(Host("M/BACKUPS"));
    std::filesystem::remove(Host("M/CURRENT.ZIP"));
    std::filesystem::create_directory(Host("M/BACKUPS"));
    ASSERT_EQ(Zip("-a BACKUPS\\2027-01 MORE.TXT", options).status, 0);
    const std::string file = Host("M/BACKUPS/2027-01.ZIP");
    ASSERT_TRUE(Exists("M/BACKUPS/2027-01.ZIP"));
    // The link's target is relative, so it has to be resolved from the folder that holds the link,
    // M, and not from the root of the drive.
    std::filesystem::create_symlink("BACKUPS/2027-01.ZIP", Host("M/CURRENT.ZIP"));
    // Mode 0640 is set by hand because a newly created file would seldom have it. If the
    // replacement did not take over the old mode, the check below would show it.
    chmod(file.c_str(), 0640);
    // Giving a file to another owner takes root rights, so ownership is set and checked only in a
    // run that has them.
    if (privileged) {
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    RunResult r = Zip(c.Change, options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::is_symlink(Host("M/CURRENT.ZIP")));
    EXPECT_EQ(std::filesystem::read_symlink(Host("M/CURRENT.ZIP")), "BACKUPS/2027-01.ZIP");
    EXPECT_EQ(Sorted(ArchiveNames(file)), c.Members);
    struct stat st;
    // lstat does not follow links, so this also fails if the real archive has itself been replaced
    // by a link.
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (privileged) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(FolderNames("M/BACKUPS"), (Names{"2027-01.ZIP"})) << "no temporary file is left";
    // Both folders are listed, since a leftover temporary file could lie beside the link as well
    // as beside the archive it leads to.
    EXPECT_EQ(FolderNames("M"), (Names{"BACKUPS", "CURRENT.ZIP", "MORE.TXT", "NOTES.TXT"}));
  }
}

// "-i" runs without names: it takes the files of the current directory whose archive bit is
// set and clears the bit of each after the archive is written.
TEST_F(PkzipTest, ChangedFilesTakesArchiveBitAndClearsIt) {
  if (!HostKeepsDosAttr(drive_)) GTEST_SKIP() << "no user extended attributes on " << drive_;
  // DosGetAttr below runs in the test's own process, which therefore needs its own mapping of
  // drive C: to the scratch folder.
  ASSERT_TRUE(DosInitHostWith("C=" + drive_));
  const long t0 = 950000000;
  WriteFile("I/P.TXT", "p", t0);
  WriteFile("I/Q.TXT", "q", t0);
  WriteFile("I/R.TXT", "r", t0);
  RunOptions options;
  options.cwdSub = "I";
  RunResult r = Zip("-i -EA2 -EB2 C:\\CHANGED", options);
  ASSERT_EQ(r.status, 0) << r.out;
  // None of the three files was given an attribute by the test, so a newly written file must count
  // as having its archive bit set.
  EXPECT_EQ(Sorted(ArchiveNames(Host("CHANGED.ZIP"))), (Names{"P.TXT", "Q.TXT", "R.TXT"}));
  for (const char* name : {"C:\\I\\P.TXT", "C:\\I\\Q.TXT", "C:\\I\\R.TXT"}) {
    // Starting from 0xFF keeps the archive bit set unless the call really fills in the value, so
    // an untouched variable cannot pass.
    uint8_t attr = 0xFF;
    ASSERT_EQ(DosGetAttr(name, attr), 0);
    EXPECT_EQ(attr & DosAttrArchive, 0) << name;
  }

  // Q.TXT had its bit cleared by the first run, and writing it again must make it count as
  // changed. S.TXT is new. P.TXT and R.TXT are left alone, so the second run must not mention
  // them, yet they stay as members.
  WriteFile("I/Q.TXT", "q changed", t0 + 60);
  WriteFile("I/S.TXT", "s", t0 + 60);
  r = Zip("-i C:\\CHANGED", options);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Q.TXT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("S.TXT"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("P.TXT"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("R.TXT"), std::string::npos) << r.out;
  EXPECT_EQ(ArchiveMemberData(Host("CHANGED.ZIP"), "Q.TXT"), "q changed");
  EXPECT_EQ(Sorted(ArchiveNames(Host("CHANGED.ZIP"))), (Names{"P.TXT", "Q.TXT", "R.TXT", "S.TXT"}));
  uint8_t attr = 0xFF;
  ASSERT_EQ(DosGetAttr("C:\\I\\S.TXT", attr), 0);
  EXPECT_EQ(attr & DosAttrArchive, 0);
  ExpectSoundArchive("CHANGED.ZIP");
}

// The member-delete command: archive path, then the response file of stored names.
TEST_F(PkzipTest, DeletesListedMembersAndKeepsAnEmptyArchive) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) WriteFile(std::string("D/") + name, name);
  RunOptions options;
  options.cwdSub = "D";
  ASSERT_EQ(Zip("-a C:\\DEL *.TXT", options).status, 0);
  WriteFile("KSTRRESP.$!$", "B.TXT\r\nD.TXT\r\n");
  struct stat before;
  ASSERT_EQ(stat(Host("DEL.ZIP").c_str(), &before), 0);
  // The options with D as current directory are not passed here: the listed names are matched
  // against the archive's members, not against files on disk.
  RunResult r = Zip("-d C:\\DEL.ZIP @C:\\KSTRRESP.$!$");
  ASSERT_EQ(r.status, 0) << r.out;
  struct stat after;
  ASSERT_EQ(stat(Host("DEL.ZIP").c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed into place, not rewritten in place";
  // The order is checked unsorted, so the members that stay must keep their places.
  EXPECT_EQ(ArchiveNames(Host("DEL.ZIP")), (Names{"A.TXT", "C.TXT"}));
  EXPECT_EQ(ArchiveMemberData(Host("DEL.ZIP"), "C.TXT"), "C.TXT");
  ExpectSoundArchive("DEL.ZIP");

  r = Zip("-d C:\\DEL.ZIP NOSUCH.TXT");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(ArchiveNames(Host("DEL.ZIP")).size(), 2u);

  r = Zip("-d C:\\DEL.ZIP *.*");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(Exists("DEL.ZIP"));
  // A ZIP end record without a comment is 22 bytes long, so this size leaves no room for a member
  // or a directory entry.
  EXPECT_EQ(ReadFile("DEL.ZIP").size(), 22u) << "the end record alone";
  EXPECT_TRUE(ReadLocalHeaders(Host("DEL.ZIP")).empty());
}

// Text is told from binary by content; each kind takes its own factor.
TEST_F(PkzipTest, CompressionFactorsApplyToTextAndBinarySeparately) {
  WriteFile("E/PROSE.DOC", TextData(400000, 7));
  WriteFile("E/TABLE.DAT", StructuredBinary(400000, 8));
  WriteFile("E/NOISE.BIN", BinaryData(50000, 9));
  RunOptions options;
  options.cwdSub = "E";
  // The factors are crossed between the two archives: text 1 with binary 4, then text 4 with
  // binary 1. If one factor were used for both kinds, one of the two size comparisons below would
  // come out the wrong way round.
  ASSERT_EQ(Zip("-a -EA1 -EB4 C:\\FAST1 *.*", options).status, 0);
  ASSERT_EQ(Zip("-a -EA4 -EB1 C:\\BEST1 *.*", options).status, 0);
  auto sizes = [&](const std::string& archive) {
    std::map<std::string, LocalHeader> byName;
    for (const LocalHeader& h : ReadLocalHeaders(Host(archive))) byName[h.name] = h;
    return byName;
  };
  auto a = sizes("FAST1.ZIP"), b = sizes("BEST1.ZIP");
  EXPECT_GT(a["PROSE.DOC"].compressedSize, b["PROSE.DOC"].compressedSize) << "text: factor 1 vs 4";
  EXPECT_LT(a["TABLE.DAT"].compressedSize, b["TABLE.DAT"].compressedSize) << "binary: factor 4 vs 1";
  EXPECT_EQ(a["NOISE.BIN"].method, 0) << "incompressible data are stored";
  EXPECT_EQ(a["PROSE.DOC"].method, 8);
  ExpectSoundArchive("FAST1.ZIP");
  ExpectSoundArchive("BEST1.ZIP");
}

// A file too large to hold in memory (above 64 MB) is deflated in pieces on every processor
// while libzip writes it: the joined stream must inflate to the very bytes, and the same
// local-header, date-time and attribute rules hold. The size leaves a short last piece.
TEST_F(PkzipTest, LargeFilesAreStreamedInPiecesAndExtractTheSameBytes) {
  // This makes 67 * 1048576 + 12345 = 70266937 bytes, above the 64 MB mark of 67108864 and not a
  // round multiple of a megabyte.
  const std::string text = TextData((67u << 20) + 12345, 11);
  WriteFile("L/HUGE.TXT", text, 1100000000);
  RunOptions options;
  options.cwdSub = "L";
  RunResult r = Zip("-a -EA2 C:\\LARGE HUGE.TXT", options);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<LocalHeader> headers = ReadLocalHeaders(Host("LARGE.ZIP"));
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].method, 8);
  EXPECT_EQ(headers[0].size, text.size());
  EXPECT_LT(headers[0].compressedSize, text.size() / 2);
  EXPECT_EQ(headers[0].dosTime, DosTimeOf(Host("L/HUGE.TXT")));
  ExpectSoundArchive("LARGE.ZIP");
  // The comparison is made inside EXPECT_TRUE so that a failure prints the short message and not
  // two texts of 67 MB.
  EXPECT_TRUE(ArchiveMemberData(Host("LARGE.ZIP"), "HUGE.TXT") == text) << "inflated bytes differ";
  std::filesystem::create_directory(Host("X"));
  RunResult x = Unzip("-x C:\\LARGE.ZIP C:\\X");
  ASSERT_EQ(x.status, 0) << x.out;
  EXPECT_TRUE(ReadFile("X/HUGE.TXT") == text) << "PKUNZIP's bytes differ";
}

// Every factor: every member comes back byte for byte (text, compressible binary, noise, one
// byte, empty), noise is stored, and a higher factor never packs the compressible files larger.
TEST_F(PkzipTest, EveryFactorRoundTripsAndHigherFactorsPackSmaller) {
  const std::map<std::string, std::string> files = {{"PROSE.DOC", TextData(300000, 21)},
                                                    {"TABLE.DAT", StructuredBinary(200000, 22)},
                                                    {"NOISE.BIN", BinaryData(40000, 23)},
                                                    {"ONE.TXT", "x"},
                                                    {"EMPTY.TXT", ""}};
  for (const auto& [name, data] : files) WriteFile("F/" + name, data);
  // Holds each deflated member's size from the factor before. It is empty for factor 1, so
  // comparing begins with factor 2. Equal sizes are allowed.
  std::map<std::string, uint32_t> previous;
  for (int factor = 1; factor <= 4; ++factor) {
    SCOPED_TRACE("factor " + std::to_string(factor));
    const std::string f = std::to_string(factor), archive = "PK" + f + ".ZIP";
    RunOptions options;
    options.cwdSub = "F";
    ASSERT_EQ(Zip("-a -EA" + f + " -EB" + f + " C:\\PK" + f + " *.*", options).status, 0);
    ExpectSoundArchive(archive);
    std::vector<LocalHeader> headers = ReadLocalHeaders(Host(archive));
    ASSERT_EQ(headers.size(), files.size());
    for (const LocalHeader& h : headers) {
      EXPECT_TRUE(ArchiveMemberData(Host(archive), h.name) == files.at(h.name)) << h.name;
      // Deflating these would not make them smaller. The single byte "x" alone needs 3 + 8 + 7 =
      // 18 bits in a fixed-code block, which fills three bytes.
      if (h.name == "NOISE.BIN" || h.name == "ONE.TXT" || h.name == "EMPTY.TXT") {
        EXPECT_EQ(h.method, 0) << h.name << " gains nothing from deflating";
      } else {
        EXPECT_EQ(h.method, 8) << h.name;
        if (previous.count(h.name) != 0) {
          EXPECT_LE(h.compressedSize, previous[h.name]) << h.name;
        }
        previous[h.name] = h.compressedSize;
      }
    }
  }
}

TEST_F(PkzipTest, AsksForTheArchiveComment) {
  WriteFile("Z/A.TXT", "a");
  RunOptions options;
  options.cwdSub = "Z";
  // The empty line ends the comment. The two lines before it are joined with CR LF, and none
  // follows the last.
  options.input = "First line\nSecond line\n\n";
  RunResult r = Zip("-a -EA2 -EB2 -z C:\\NOTE A.TXT", options);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ArchiveComment(Host("NOTE.ZIP")), "First line\r\nSecond line");
  RunResult v = Unzip("-v C:\\NOTE.ZIP C:\\");
  EXPECT_NE(v.out.find("Second line"), std::string::npos) << v.out;
  // No comment typed keeps the old one.
  options.input = "\n";
  // A.TXT has not changed, so -u has no member to replace, and the run must still succeed.
  ASSERT_EQ(Zip("-u -z C:\\NOTE A.TXT", options).status, 0);
  EXPECT_EQ(ArchiveComment(Host("NOTE.ZIP")), "First line\r\nSecond line");
  ExpectSoundArchive("NOTE.ZIP");
}

TEST_F(PkzipTest, BadInputIsReportedAndLosesNothing) {
  WriteFile("B/A.TXT", "a");
  // The text begins with the signature of a real local header, so a look at the first four bytes
  // is not enough to turn it down.
  WriteFile("B/BAD.ZIP", "PK\3\4 this is not really an archive at all, just bytes");
  WriteFile("B/BIG.BIN", BinaryData(300000, 4));
  RunOptions options;
  options.cwdSub = "B";
  ASSERT_EQ(Zip("-a GOOD A.TXT", options).status, 0);
  const std::string bad = ReadFile("B/BAD.ZIP"), good = ReadFile("B/GOOD.ZIP");

  // The statuses fall into groups: 2 for a command that cannot be carried out as written, 3 for an
  // archive that cannot be used, and 4 for a failed write. A limit of -1 sets none.
  struct Case {
    const char* command;
    long limit;
    int status;
    const char* message;
  } cases[] = {
      {"-q GOOD A.TXT", -1, 2, "Unknown switch"},
      {"-a -d GOOD A.TXT", -1, 2, "Conflicting"},
      {"-a", -1, 2, "No archive"},
      {"-a BAD A.TXT", -1, 3, "BAD.ZIP"},
      {"-d MISSING A.TXT", -1, 3, "not found"},
      {"-a GOOD @NOLIST.LST", -1, 2, "NOLIST.LST"},
      {"-a GOOD BIG.BIN", 100000, 4, "unchanged"},
  };
  // All cases share one folder, so the checks after each one also make sure that the next starts
  // from the same four files. The listing shows too that "-d MISSING" creates no archive.
  for (const Case& c : cases) {
    options.fileSizeLimit = c.limit;
    RunResult r = Zip(c.command, options);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.command << "\n" << r.out;
    EXPECT_EQ(ReadFile("B/BAD.ZIP"), bad) << c.command;
    EXPECT_EQ(ReadFile("B/GOOD.ZIP"), good) << c.command;
    EXPECT_EQ(FolderNames("B"), (Names{"A.TXT", "BAD.ZIP", "BIG.BIN", "GOOD.ZIP"})) << c.command;
  }
}

}  // namespace
