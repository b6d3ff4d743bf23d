// Files and directories with DOS meaning: handles, errors, the run-time I/O result, full
// disks, read-only disks and folders, and the critical-error state.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "isolated.h"
#include "../common/read_all.h"

namespace {

TEST_F(HostTest, CreateWriteSeekReadClose) {
  uint16_t h;
  ASSERT_EQ(DosCreate("C:\\NEW.DAT", 0, h), DosOk);
  size_t done = 0;
  ASSERT_EQ(DosWrite(h, "hello world", 11, done), DosOk);
  EXPECT_EQ(done, 11u);
  EXPECT_FALSE(DosWriteWasShort());
  int64_t pos = -1;
  // The file has 11 bytes, so five back from the end is position 6, where "world" starts.
  ASSERT_EQ(DosSeek(h, -5, DosSeekEnd, pos), DosOk);
  EXPECT_EQ(pos, 6);
  char buf[16] = {};
  // Asking for 16 bytes with only 5 left is no error; the count tells how many came.
  ASSERT_EQ(DosRead(h, buf, sizeof buf, done), DosOk);
  EXPECT_EQ(std::string(buf, done), "world");
  // A write of no bytes ends the file at the current position.
  ASSERT_EQ(DosSeek(h, 5, DosSeekSet, pos), DosOk);
  ASSERT_EQ(DosWrite(h, "", 0, done), DosOk);
  ASSERT_EQ(DosClose(h), DosOk);
  EXPECT_EQ(kstr_test::ReadAll(C + "/NEW.DAT"), "hello");
  // Create truncates an existing file, and opening reads from the start.
  ASSERT_EQ(DosCreate("C:\\new.dat", 0, h), DosOk);
  DosClose(h);
  // Had the lower-case name made a second host file, NEW.DAT would still hold "hello".
  EXPECT_EQ(kstr_test::ReadAll(C + "/NEW.DAT"), "");
  // h still holds the number of the closed handle, and each call must refuse it.
  EXPECT_EQ(DosClose(h), DosErrInvalidHandle);
  EXPECT_EQ(DosRead(h, buf, 1, done), DosErrInvalidHandle);
  EXPECT_EQ(DosWrite(h, buf, 1, done), DosErrInvalidHandle);
}

TEST_F(HostTest, CreateKeepsTheAskedAttributes) {
  uint16_t h;
  ASSERT_EQ(DosCreate("C:\\RO.DAT", DosAttrReadOnly, h), DosOk);
  size_t done = 0;
  EXPECT_EQ(DosWrite(h, "abc", 3, done), DosOk);  // the new handle still writes
  EXPECT_EQ(done, 3u);
  DosClose(h);
  uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("C:\\RO.DAT", attr), DosOk);
  // The archive bit was not asked for, but a newly written file has it all the same.
  EXPECT_EQ(attr, DosAttrReadOnly | DosAttrArchive);
}

TEST_F(HostTest, FileAndDirectoryErrors) {
  Put("c/FILE.TXT", "data");
  chmod(Put("c/RO.TXT").c_str(), 0444);
  Put("c/FULL/INSIDE.TXT");
  Dir("c/EMPTY");
  Put("d/OTHER.TXT");
  uint16_t h = 0;
  // The calls run in order while the table is being built, before the first comparison. Each is
  // expected to fail and so to leave the files as they were; a row that changes something would
  // disturb the rows after it. For open, delete and rename, a missing last name gives "file not
  // found" and a missing folder on the way "path not found". Removing a directory gives "path not
  // found" both for a missing name and for a plain file.
  struct Case {
    const char* What;
    uint16_t Got;
    uint16_t Expected;
  } cases[] = {
      {"open missing", DosOpen("C:\\NOPE.TXT", DosOpenRead, h), DosErrFileNotFound},
      {"open in missing folder", DosOpen("C:\\NOPE\\X.TXT", DosOpenRead, h), DosErrPathNotFound},
      {"open a folder", DosOpen("C:\\EMPTY", DosOpenRead, h), DosErrAccessDenied},
      {"open read-only for write", DosOpen("C:\\RO.TXT", DosOpenReadWrite, h), DosErrAccessDenied},
      {"open bad mode", DosOpen("C:\\FILE.TXT", 3, h), DosErrInvalidAccess},
      {"open with wildcard", DosOpen("C:\\*.TXT", DosOpenRead, h), DosErrFileNotFound},
      {"open bad drive", DosOpen("Q:\\FILE.TXT", DosOpenRead, h), DosErrInvalidDrive},
      {"create over read-only", DosCreate("C:\\RO.TXT", 0, h), DosErrAccessDenied},
      {"create over folder", DosCreate("C:\\EMPTY", 0, h), DosErrAccessDenied},
      {"create in missing folder", DosCreate("C:\\NOPE\\X.TXT", 0, h), DosErrPathNotFound},
      {"delete missing", DosDelete("C:\\NOPE.TXT"), DosErrFileNotFound},
      {"delete read-only", DosDelete("C:\\RO.TXT"), DosErrAccessDenied},
      {"delete folder", DosDelete("C:\\EMPTY"), DosErrAccessDenied},
      {"rename missing", DosRename("C:\\NOPE.TXT", "C:\\X.TXT"), DosErrFileNotFound},
      {"rename onto existing", DosRename("C:\\FILE.TXT", "C:\\ro.txt"), DosErrAccessDenied},
      {"rename across drives", DosRename("C:\\FILE.TXT", "D:\\FILE.TXT"), DosErrNotSameDevice},
      {"rename into missing folder", DosRename("C:\\FILE.TXT", "C:\\NOPE\\F.TXT"), DosErrPathNotFound},
      {"mkdir existing", DosMkDir("C:\\EMPTY"), DosErrAccessDenied},
      {"mkdir over file", DosMkDir("C:\\FILE.TXT"), DosErrAccessDenied},
      {"mkdir in missing folder", DosMkDir("C:\\NOPE\\NEW"), DosErrPathNotFound},
      {"rmdir not empty", DosRmDir("C:\\FULL"), DosErrAccessDenied},
      {"rmdir missing", DosRmDir("C:\\NOPE"), DosErrPathNotFound},
      {"rmdir a file", DosRmDir("C:\\FILE.TXT"), DosErrPathNotFound},
      {"rmdir root", DosRmDir("C:\\"), DosErrAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.What;
  // Nothing was lost on the way.
  EXPECT_EQ(kstr_test::ReadAll(C + "/FILE.TXT"), "data");
  EXPECT_TRUE(Exists(C + "/RO.TXT"));
  EXPECT_TRUE(Exists(C + "/FULL/INSIDE.TXT"));
  EXPECT_TRUE(Exists(D + "/OTHER.TXT"));
  // The current directory of a drive cannot be removed.
  ASSERT_EQ(DosChDir("C:\\EMPTY"), DosOk);
  // The folder is empty, so being the current directory is the only ground for refusal: the same
  // call succeeds once the drive is back at its root.
  EXPECT_EQ(DosRmDir("C:\\EMPTY"), DosErrCurrentDirectory);
  ASSERT_EQ(DosChDir("C:\\"), DosOk);
  EXPECT_EQ(DosRmDir("C:\\EMPTY"), DosOk);
  EXPECT_FALSE(Exists(C + "/EMPTY"));
}

TEST_F(HostTest, RenameMkDirDeleteSucceed) {
  // The DOS name used below drops the blanks and keeps six characters: "a long name.txt" becomes
  // ALONGN~1.TXT.
  Put("c/a long name.txt", "x");
  ASSERT_EQ(DosMkDir("C:\\NEWDIR"), DosOk);
  ASSERT_EQ(DosRename("C:\\ALONGN~1.TXT", "C:\\NEWDIR\\SHORT.TXT"), DosOk);
  EXPECT_TRUE(Exists(C + "/NEWDIR/SHORT.TXT"));
  EXPECT_FALSE(Exists(C + "/a long name.txt"));
  ASSERT_EQ(DosDelete("C:\\newdir\\short.txt"), DosOk);
  EXPECT_FALSE(Exists(C + "/NEWDIR/SHORT.TXT"));
  // Only an empty directory can be removed, so this also shows that the rename and the delete left
  // nothing in it.
  ASSERT_EQ(DosRmDir("C:\\NEWDIR"), DosOk);
}

TEST_F(HostTest, OpeningAFifoDoesNotWait) {
  // On the host, a plain blocking open of a FIFO for reading waits until a writer comes. There is
  // none here, so such an open would hang the test.
  ASSERT_EQ(mkfifo((C + "/PIPE").c_str(), 0644), 0);
  uint16_t h;
  ASSERT_EQ(DosOpen("C:\\PIPE", DosOpenRead, h), DosOk);
  char c;
  // Starts at 1 so that the 0 checked below must have been stored by DosRead.
  size_t done = 1;
  EXPECT_EQ(DosRead(h, &c, 1, done), DosOk);  // no writer: the end of the data
  EXPECT_EQ(done, 0u);
  DosClose(h);
}

TEST_F(HostTest, DeviceNamesAreDevicesInEveryFolder) {
  Dir("c/DIR");
  uint16_t h;
  // Neither the folder nor the extension matters: NUL.TXT in DIR is still the device, and no file
  // of that name appears there.
  ASSERT_EQ(DosCreate("C:\\DIR\\NUL.TXT", 0, h), DosOk);
  size_t done = 0;
  EXPECT_EQ(DosWrite(h, "gone", 4, done), DosOk);
  EXPECT_EQ(done, 4u);
  // Setting the time through the handle reports success on a device, while the calls by name
  // further down are refused.
  EXPECT_EQ(DosSetFileTime(h, DosPackDateTime({1990, 1, 1, 0, 0, 0})), DosOk);
  DosClose(h);
  std::string host;
  ASSERT_EQ(DosToHostPath("nul", host), DosOk);
  EXPECT_EQ(host, "/dev/null");
  // The device is never changed as if it were a file.
  EXPECT_EQ(DosDelete("C:\\NUL"), DosErrAccessDenied);
  EXPECT_EQ(DosSetAttr("NUL", DosAttrReadOnly), DosErrAccessDenied);
  EXPECT_EQ(DosRename("NUL", "C:\\X"), DosErrAccessDenied);
  EXPECT_TRUE(Exists("/dev/null"));
  EXPECT_FALSE(Exists(C + "/DIR/NUL.TXT"));
  EXPECT_FALSE(Exists(C + "/X"));
}

TEST_F(HostTest, IoResultIsTheLastFileOperationsAndClearsOnRead) {
  uint16_t h;
  // The returned code is ignored on purpose: the test looks at the copy kept for DosTakeIoResult,
  // which the first reading resets to 0.
  DosOpen("C:\\NOPE.TXT", DosOpenRead, h);
  EXPECT_EQ(DosTakeIoResult(), DosErrFileNotFound);
  EXPECT_EQ(DosTakeIoResult(), 0);
  // This error is left untaken, so that the last check can tell whether the following success
  // overwrote it.
  DosMkDir("C:\\NOPE\\X");
  ASSERT_EQ(DosCreate("C:\\OK.TXT", 0, h), DosOk);  // a later success replaces it
  DosClose(h);
  EXPECT_EQ(DosTakeIoResult(), 0);
}

TEST(DosErrors, HostErrnoTable) {
  struct Case {
    int Errno;
    uint16_t Error;
    // -1 means no critical error. In the other rows the DOS error is 150 plus the critical number:
    // EIO has 12 and gives 162.
    int Critical;
  } cases[] = {
      {ENOENT, 2, -1}, {ENOTDIR, 3, -1}, {EMFILE, 4, -1}, {EACCES, 5, -1}, {EPERM, 5, -1},      {EBADF, 6, -1},
      {EXDEV, 17, -1}, {EEXIST, 80, -1}, {EBUSY, 16, -1}, {EROFS, 150, 0}, {ENOMEDIUM, 152, 2}, {EIO, 162, 12},
  };
  for (const Case& c : cases) {
    DosErrnoMeaning m = DosErrnoToDos(c.Errno);
    EXPECT_EQ(m.Error, c.Error) << std::strerror(c.Errno);
    EXPECT_EQ(m.Critical, c.Critical) << std::strerror(c.Errno);
  }
  uint8_t n = 0xFF;
  DosTakeCritError(n);
  EXPECT_FALSE(DosCritErrorPending());  // the pure lookup recorded nothing
  // Unlike DosErrnoToDos, this call also records the critical error. Taking it clears it, so the
  // second attempt finds none.
  EXPECT_EQ(DosErrorFromErrno(EIO), 162);
  ASSERT_TRUE(DosTakeCritError(n));
  EXPECT_EQ(n, DosCritGeneralFailure);
  EXPECT_FALSE(DosTakeCritError(n));
}

TEST_F(HostTest, ReadOnlyFolderRefusesNewFiles) {
  Dir("c/LOCKED");
  // The other user must be able to pass through the scratch root; otherwise the refusal could come
  // from there and not from LOCKED.
  chmod(Root.c_str(), 0755);
  chmod((C + "/LOCKED").c_str(), 0555);
  // Runs as an ordinary user because permission bits do not stop root from creating files.
  std::string text = RunIsolated(BecomeNobody, [] {
    uint16_t h;
    return "create=" + std::to_string(DosCreate("C:\\LOCKED\\NEW.TXT", 0, h)) +
           " mkdir=" + std::to_string(DosMkDir("C:\\LOCKED\\SUB"));
  });
  SKIP_IF_ISOLATION_FAILED(text);
  EXPECT_EQ(text, "create=5 mkdir=5");
  EXPECT_FALSE(Exists(C + "/LOCKED/NEW.TXT"));
}

TEST_F(HostTest, ReadOnlyFileSystemIsAWriteProtectedDisk) {
  std::string disk = Dir("rodisk");
  // The file has to be written before the disk turns read-only. The unnamed stream closes at the
  // end of its statement, which matters because Linux refuses a read-only remount while a file is
  // open for writing.
  auto setup = [&] {
    if (!MountPrivateTmpfs(disk, 0, "size=64k")) return false;
    std::ofstream(disk + "/OLD.TXT") << "kept";
    return mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  };
  std::string text = RunIsolated(setup, [&] {
    DosInitHostWith("A=" + disk + ":removable", "", 'A');
    std::string out;
    // Writes one "name=error/critical" item, with "-" when no critical error is pending. Taking
    // the critical error each time keeps it from showing up in the next item.
    auto note = [&](const char* what, uint16_t err) {
      uint8_t n = 0xFF;
      bool crit = DosTakeCritError(n);
      out += std::string(what) + "=" + std::to_string(err) + "/" + (crit ? std::to_string(n) : "-") + " ";
    };
    uint16_t h;
    note("create", DosCreate("A:\\NEW.TXT", 0, h));
    // The critical error was already taken inside note, yet the I/O result is still 150: the two
    // are kept apart and cleared separately.
    out += "io=" + std::to_string(DosTakeIoResult()) + " ";
    note("mkdir", DosMkDir("A:\\SUB"));
    note("write", DosOpen("A:\\OLD.TXT", DosOpenWrite, h));
    note("delete", DosDelete("A:\\OLD.TXT"));
    uint8_t attr = 0;
    // Reading attributes changes nothing, so it succeeds without a critical error. The value 32 is
    // the archive bit alone, without the read-only bit.
    note("attr", DosGetAttr("A:\\OLD.TXT", attr));
    note("read", DosOpen("A:\\OLD.TXT", DosOpenRead, h));
    return out + "attr=" + std::to_string(attr);
  });
  SKIP_IF_ISOLATION_FAILED(text);
  // Every change is refused as by a write-protected disk (critical error 0); the file itself
  // is no read-only file and still reads.
  EXPECT_EQ(text, "create=150/0 io=150 mkdir=150/0 write=150/0 delete=150/0 attr=0/- read=0/- attr=32");
}

TEST_F(HostTest, FullDiskGivesTheShortWrite) {
  std::string disk = Dir("small");
  std::string text = RunIsolated(
      [&] { return MountPrivateTmpfs(disk, 0, "size=64k"); },
      [&] {
        DosInitHostWith("C=" + disk, "", 'C');
        uint16_t h;
        if (DosCreate("C:\\BIG.DAT", 0, h) != DosOk) return std::string("create failed");
        // One megabyte against a disk of 64 KB, so the space runs out in the middle of a single
        // write: some bytes get in, but not all.
        std::string block(1 << 20, 'x');
        size_t done = 0;
        uint16_t err = DosWrite(h, block.data(), block.size(), done);
        // The I/O result is taken before the handle is closed, since a later success may replace
        // it.
        std::string out = "write=" + std::to_string(err) + " short=" + std::to_string(done < block.size() && done > 0) +
                          " flag=" + std::to_string(DosWriteWasShort()) + " io=" + std::to_string(DosTakeIoResult());
        DosClose(h);
        return out;
      });
  SKIP_IF_ISOLATION_FAILED(text);
  // The write itself returns 0, as DOS reports a full disk only through the smaller count. The
  // short-write flag and I/O result 101 are what tell the caller.
  EXPECT_EQ(text, "write=0 short=1 flag=1 io=101");
}

}  // namespace
