// Attributes (host mode, user.DOSATTRIB and the archive bit) and DOS date-time.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <ctime>

#include "host_fixture.h"
#include "isolated.h"

namespace {

std::string XattrText(const std::string& path, const char* name) {
  char buf[64];
  ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
  return n < 0 ? "(none)" : std::string(buf, size_t(n));
}

// Moves a file's modification time, as a host program writing it would.
void Touch(const std::string& path, time_t t) {
  timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(HostTest, AttributesFromTheHost) {
  Put("c/PLAIN.TXT");
  Dir("c/FOLDER");
  Dir("c/.config");
  Put("c/.secret");
  chmod(Put("c/LOCKED.TXT").c_str(), 0444);
  Dir("c/LOCKDIR");
  chmod((C + "/LOCKDIR").c_str(), 0555);
  ASSERT_EQ(mkfifo((C + "/FIFO").c_str(), 0644), 0);
  struct Case {
    const char* Dos;
    uint8_t Attr;
  } cases[] = {
      {"C:\\PLAIN.TXT", 0x20},  {"C:\\FOLDER", 0x10},  {"C:\\CONFIG~1", 0x12}, {"C:\\SECRET~1", 0x22},
      {"C:\\LOCKED.TXT", 0x21}, {"C:\\LOCKDIR", 0x10},  // folders never read as read-only: DOS folders have no such bit
      {"C:\\FIFO", 0x04},
  };
  for (const Case& c : cases) {
    uint8_t attr = 0;
    ASSERT_EQ(DosGetAttr(c.Dos, attr), DosOk) << c.Dos;
    EXPECT_EQ(attr, c.Attr) << c.Dos;
  }
  uint8_t attr;
  EXPECT_EQ(DosGetAttr("C:\\NOPE", attr), DosErrFileNotFound);
  EXPECT_EQ(DosGetAttr("C:\\NOPE\\X", attr), DosErrPathNotFound);
}

TEST_F(HostTest, ReadOnlyIsTheHostWritePermission) {
  std::string file = Put("c/FILE.TXT");
  ASSERT_EQ(DosSetAttr("C:\\FILE.TXT", DosAttrReadOnly | DosAttrArchive), DosOk);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(DosSetAttr("C:\\FILE.TXT", DosAttrArchive), DosOk);
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  // The directory and volume bits cannot be set.
  EXPECT_EQ(DosSetAttr("C:\\FILE.TXT", DosAttrDirectory), DosErrAccessDenied);
  EXPECT_EQ(DosSetAttr("C:\\FILE.TXT", DosAttrVolume), DosErrAccessDenied);
}

class ExtendedAttrTest : public HostTest {
 protected:
  std::string File;
  void SetUp() override {
    HostTest::SetUp();
    File = Put("c/DATA.BIN", "one");
    // The scratch folder may be on a file system without user extended attributes: try the
    // build folder and the home folder too.
    for (const char* base :
         {static_cast<const char*>(KSTR_HOST_SCRATCH_DIR), static_cast<const char*>(getenv("HOME"))}) {
      if (HostKeepsDosAttr(File) || !base) break;
      RemoveTree();
      MakeTree(base);
      File = Put("c/DATA.BIN", "one");
    }
    if (!HostKeepsDosAttr(File)) GTEST_SKIP() << "no user extended attributes on " << Root;
  }
};

TEST_F(ExtendedAttrTest, DosOnlyBitsAreKeptInDosAttrib) {
  ASSERT_EQ(DosSetAttr("C:\\DATA.BIN", DosAttrHidden | DosAttrSystem | DosAttrArchive), DosOk);
  EXPECT_EQ(XattrText(File, "user.DOSATTRIB"), "0x26");
  uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("C:\\DATA.BIN", attr), DosOk);
  EXPECT_EQ(attr, 0x26);
  // Back to a plain archived file: nothing is left behind.
  ASSERT_EQ(DosSetAttr("C:\\DATA.BIN", DosAttrArchive), DosOk);
  EXPECT_EQ(XattrText(File, "user.DOSATTRIB"), "(none)");
  // A value another program wrote (no note of the time) is taken as it is.
  ASSERT_EQ(setxattr(File.c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
  ASSERT_EQ(DosGetAttr("C:\\DATA.BIN", attr), DosOk);
  EXPECT_EQ(attr, DosAttrHidden);
}

TEST_F(ExtendedAttrTest, ReadOnlyFilesTakeTheOtherBitsToo) {
  // As an ordinary owner (user extended attributes need write permission, which a read-only
  // file does not give): a backup clears the archive bit of a read-only file.
  chmod(Root.c_str(), 0755);
  chmod(C.c_str(), 0755);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(File.c_str(), 65534, 65534), 0);
  }
  std::string text = RunIsolated(BecomeNobody, [] {
    uint16_t first = DosSetAttr("C:\\DATA.BIN", DosAttrReadOnly | DosAttrArchive);
    uint16_t second = DosSetAttr("C:\\DATA.BIN", DosAttrReadOnly | DosAttrHidden);
    uint8_t attr = 0;
    DosGetAttr("C:\\DATA.BIN", attr);
    return std::to_string(first) + " " + std::to_string(second) + " attr=" + std::to_string(attr);
  });
  SKIP_IF_ISOLATION_FAILED(text);
  EXPECT_EQ(text, "0 0 attr=3");
  struct stat st;
  ASSERT_EQ(stat(File.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(ExtendedAttrTest, ClearedArchiveBitUntilTheHostChangesTheFile) {
  Touch(File, 1000000000);
  ASSERT_EQ(DosSetAttr("C:\\DATA.BIN", 0), DosOk);
  uint8_t attr = 0xFF;
  ASSERT_EQ(DosGetAttr("C:\\DATA.BIN", attr), DosOk);
  EXPECT_EQ(attr, 0);
  // DOS setting the date-time is no change of content.
  uint16_t h;
  ASSERT_EQ(DosOpen("C:\\DATA.BIN", DosOpenRead, h), DosOk);
  ASSERT_EQ(DosSetFileTime(h, DosPackDateTime({2001, 2, 3, 4, 5, 6})), DosOk);
  DosClose(h);
  ASSERT_EQ(DosGetAttr("C:\\DATA.BIN", attr), DosOk);
  EXPECT_EQ(attr, 0);
  // A host program writing the file makes it changed again.
  std::ofstream(File, std::ios::app) << "two";
  Touch(File, 1100000000);
  ASSERT_EQ(DosGetAttr("C:\\DATA.BIN", attr), DosOk);
  EXPECT_EQ(attr, DosAttrArchive);
}

TEST_F(HostTest, WithoutExtendedAttributesTheArchiveBitStaysSet) {
  // ramfs keeps no user extended attributes.
  std::string disk = Dir("ramdisk");
  std::string text = RunIsolated([&] { return MountPrivate("ramfs", disk, 0, nullptr); },
                                 [&] {
                                   DosInitHostWith("C=" + disk, "", 'C');
                                   std::ofstream(disk + "/F.TXT") << "x";
                                   uint8_t before = 0xFF, after = 0xFF;
                                   DosGetAttr("C:\\F.TXT", before);
                                   uint16_t set = DosSetAttr("C:\\F.TXT", DosAttrHidden);
                                   DosGetAttr("C:\\F.TXT", after);
                                   return "keeps=" + std::to_string(HostKeepsDosAttr(disk + "/F.TXT")) +
                                          " before=" + std::to_string(before) + " set=" + std::to_string(set) +
                                          " after=" + std::to_string(after);
                                 });
  SKIP_IF_ISOLATION_FAILED(text);
  EXPECT_EQ(text, "keeps=0 before=32 set=0 after=32");
}

TEST(DosDateTime, PackingAndClamping) {
  struct Case {
    DosDateTime In;
    uint32_t Packed;
  } cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},
      {{1979, 12, 31, 23, 59, 59}, 0x00210000},  // before DOS time: its first moment
      {{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7D},
      {{2108, 1, 1, 0, 0, 0}, 0xFF9FBF7D},      // past it: its last moment
      {{1993, 6, 15, 13, 45, 31}, 0x1ACF6DAF},  // odd seconds drop to the two-second step
  };
  for (const Case& c : cases) EXPECT_EQ(DosPackDateTime(c.In), c.Packed) << c.In.Year;
  DosDateTime d = DosUnpackDateTime(0x1ACF6DAF);
  EXPECT_EQ((std::array<int, 6>{d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second}),
            (std::array<int, 6>{1993, 6, 15, 13, 45, 30}));
}

TEST(DosDateTime, HostTimesAreLocalAndClamped) {
  std::string oldTz = getenv("TZ") ? getenv("TZ") : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(DosTimeFromHost(0), 0x00210000u);             // 1970
  EXPECT_EQ(DosTimeFromHost(7258118400LL), 0xFF9FBF7Du);  // 2200
  EXPECT_EQ(DosTimeFromHost(315532800), 0x00210000u);     // 1980-01-01 00:00:00 exactly
  time_t t = 740152011;                                   // 1993-06-15 13:46:51
  EXPECT_EQ(HostTimeFromDos(DosTimeFromHost(t)), t - 1);
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(DosUnpackDateTime(DosTimeFromHost(t)).Hour, 14);  // local time, not UTC
  if (oldTz.empty())
    unsetenv("TZ");
  else
    setenv("TZ", oldTz.c_str(), 1);
  tzset();
}

TEST_F(HostTest, FileDateTimeByPathAndHandle) {
  Put("c/F.TXT");
  uint32_t stamp = DosPackDateTime({2024, 2, 29, 12, 30, 44});
  ASSERT_EQ(DosSetPathTime("C:\\F.TXT", stamp), DosOk);
  uint32_t got = 0;
  ASSERT_EQ(DosGetPathTime("C:\\F.TXT", got), DosOk);
  EXPECT_EQ(got, stamp);
  uint16_t h;
  ASSERT_EQ(DosOpen("C:\\F.TXT", DosOpenRead, h), DosOk);
  ASSERT_EQ(DosGetFileTime(h, got), DosOk);
  EXPECT_EQ(got, stamp);
  DosClose(h);
  EXPECT_EQ(DosGetFileTime(h, got), DosErrInvalidHandle);
  EXPECT_EQ(DosSetPathTime("C:\\NONE.TXT", stamp), DosErrFileNotFound);
}

}  // namespace
