#include "platform/host/safe_write.h"

#include <fcntl.h>
#include <signal.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/dos_names.h"
#include "../common/scratch_folder.h"
#include "../common/read_all.h"

namespace fs = std::filesystem;

namespace {

class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kstr_test::MakeScratchFolder("toolcommon_safe");
    fs::create_directories(dir);
    target = (dir / "ARCHIVE.ARC").string();
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(dir); }
  std::string Read(const std::string& path) { return kstr_test::ReadAll(path); }
  size_t EntryCount() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  fs::path dir;
  std::string target;
};

TEST_F(SafeWriteTest, CommitReplacesTheTargetAndKeepsItsMode) {
  std::ofstream(target) << "old";
  // Not the 0644 that a new file gets under the common umask 022, so a lost mode would be noticed.
  chmod(target.c_str(), 0640);
  SafeWrite w;
  ASSERT_TRUE(BeginSafeWrite(w, target));
  ASSERT_TRUE(SafeWriteBytes(w, "new data", 8));
  EXPECT_EQ(Read(target), "old");  // nothing visible before the commit
  EXPECT_EQ(EntryCount(), 1u);     // not even a name: a kill now leaves nothing behind
  ASSERT_TRUE(CommitSafeWrite(w));
  EXPECT_EQ(Read(target), "new data");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeWriteTest, ModesAndTargetsThatComeOrGoDuringTheWrite) {
  // What the caller says it knows, what is there at the start and at the commit, and the mode
  // the result has: a kept one from a file there at the start, else what any new file gets;
  // the same when the caller holds the folder open and the file is made relative to it.
  const int folderFd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folderFd, 0);
  enum Change { Stays, Comes, Goes };
  struct Case {
    SafeWriteTarget Known;
    bool ThereAtStart;
    Change During;
    mode_t Mode;
  } cases[] = {
      {SafeWriteTarget::Look, false, Stays, 0664}, {SafeWriteTarget::Absent, false, Stays, 0664},
      {SafeWriteTarget::Look, true, Stays, 0600},  {SafeWriteTarget::Look, true, Goes, 0600},
      {SafeWriteTarget::Look, false, Comes, 0664}, {SafeWriteTarget::Absent, false, Comes, 0664},
  };
  mode_t mask = umask(002);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Known) << " " << c.ThereAtStart << " " << int(c.During));
    fs::remove(target);
    if (c.ThereAtStart) {
      std::ofstream(target) << "old";
      chmod(target.c_str(), 0600);
    }
    for (int round = 0; round < 4; ++round) {
      SafeWrite w;
      w.sync = round % 2 ? SafeWriteSync::WhenReplacing : SafeWriteSync::Always;
      w.folderFd = round < 2 ? -1 : folderFd;
      SCOPED_TRACE(round);
      ASSERT_TRUE(BeginSafeWrite(w, target, c.Known));
      ASSERT_TRUE(SafeWriteBytes(w, "new", 3));
      if (c.During == Comes) std::ofstream(target) << "another program's";
      if (c.During == Goes) fs::remove(target);
      ASSERT_TRUE(CommitSafeWrite(w));
      EXPECT_EQ(Read(target), "new");
      struct stat st;
      ASSERT_EQ(stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.Mode);
      EXPECT_EQ(EntryCount(), 1u);
      if (c.During == Comes) fs::remove(target);
      if (c.ThereAtStart) {
        std::ofstream(target) << "old";
        chmod(target.c_str(), 0600);
      }
    }
  }
  umask(mask);
  close(folderFd);
}

TEST_F(SafeWriteTest, SpecialFilesAreNeverReplaced) {
  // A pipe, and a device node like the one NUL stands for (made here, never the machine's
  // own), there at the start or come before the commit, with unnamed and named temporaries.
  struct Node {
    const char* Kind;
    bool Device;
  };
  for (const Node& node : {Node{"a pipe", false}, Node{"a device", true}}) {
    for (bool atStart : {true, false}) {
      for (bool named : {false, true}) {
        SCOPED_TRACE(testing::Message() << node.Kind << (atStart ? " at the start" : " come since")
                                        << (named ? ", named temporary" : ""));
        fs::remove(target);
        auto make = [&] {
          return node.Device ? mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                             : mkfifo(target.c_str(), 0666) == 0;
        };
        if (atStart && !make()) {
          ASSERT_TRUE(node.Device) << "cannot make a pipe";
          GTEST_SKIP() << "device nodes need the privilege to make them";
        }
        SafeWriteNamedTempsOnly(named);
        SafeWrite w;
        bool begun = BeginSafeWrite(w, target);
        int beginError = errno;
        if (begun) {
          SafeWriteBytes(w, "file", 4);
          if (!atStart && !make()) {
            SafeWriteNamedTempsOnly(false);
            GTEST_SKIP() << "device nodes need the privilege to make them";
          }
          EXPECT_FALSE(CommitSafeWrite(w));
          EXPECT_EQ(errno, EPERM);
        } else {
          EXPECT_TRUE(atStart);
          EXPECT_EQ(beginError, EPERM);
        }
        SafeWriteNamedTempsOnly(false);
        EXPECT_EQ(!begun, atStart) << "refused as soon as it is seen";
        EXPECT_STREQ(SpecialFileKind(target), node.Kind);
        struct stat st;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(node.Device ? S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) : S_ISFIFO(st.st_mode));
        EXPECT_EQ(EntryCount(), 1u) << "no temporary file is left";
      }
    }
  }
  fs::remove(target);
  std::ofstream(target) << "a file";
  EXPECT_EQ(SpecialFileKind(target), nullptr);
  EXPECT_EQ(SpecialFileKind(dir.string()), nullptr);
}

TEST_F(SafeWriteTest, ALinkedTargetKeepsItsLinkAndItsFileIsReplacedInItsOwnFolder) {
  // The file in a folder of its own, reached by a relative link, an absolute one, a chain of
  // two, or a link to a file not made yet.
  fs::create_directory(dir / "BACKUPS");
  const fs::path file = dir / "BACKUPS" / "2027-01.ZIP";
  struct Case {
    const char* Name;
    std::vector<std::string> Links;  // from the target on, each to the next; the last to the file
    bool FileThere;
  } cases[] = {
      {"relative", {"BACKUPS/2027-01.ZIP"}, true},
      {"absolute", {file.string()}, true},
      {"chain", {"MIDDLE.LNK", "BACKUPS/2027-01.ZIP"}, true},
      {"to a new file", {"BACKUPS/2027-01.ZIP"}, false},
  };
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    for (bool named : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (named ? ", named temporary" : ""));
      fs::remove(target);
      fs::remove(dir / "MIDDLE.LNK");
      fs::remove(file);
      std::string from = target;
      for (size_t i = 0; i < c.Links.size(); ++i) {
        fs::create_symlink(c.Links[i], from);
        from = (dir / "MIDDLE.LNK").string();
      }
      if (c.FileThere) {
        std::ofstream(file) << "old";
        chmod(file.c_str(), 0640);
        if (root) {
          ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
      }
      SafeWriteNamedTempsOnly(named);
      SafeWrite w;
      w.followLink = true;
      ASSERT_TRUE(BeginSafeWrite(w, target));
      if (named) {
        EXPECT_EQ(fs::path(w.temp).parent_path(), file.parent_path()) << "the temporary file beside the file";
      }
      ASSERT_TRUE(SafeWriteBytes(w, "new", 3));
      ASSERT_TRUE(CommitSafeWrite(w));
      SafeWriteNamedTempsOnly(false);
      EXPECT_TRUE(fs::is_symlink(target));
      EXPECT_EQ(fs::read_symlink(target).string(), c.Links[0]);
      EXPECT_EQ(Read(file.string()), "new");
      struct stat st;
      ASSERT_EQ(lstat(file.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      if (c.FileThere) {
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (root) {
          EXPECT_EQ(st.st_uid, 65534u);
          EXPECT_EQ(st.st_gid, 65534u);
        }
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(dir / "BACKUPS"), {}), 1);
      EXPECT_EQ(EntryCount(), c.Links.size() + 1) << "the links and the folder, nothing more";
    }
  }
  // Without followLink (an extracted file) the link itself is replaced, its file untouched; the
  // new file is made as any new file is, taking neither the mode nor the owner of the file the
  // link led to (someone else's, open to all).
  const mode_t mask = umask(0);
  umask(mask);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "extracted, named temporary" : "extracted");
    fs::remove(file);
    std::ofstream(file) << "old";
    chmod(file.c_str(), 0777);
    if (root) {
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    fs::remove(target);
    fs::create_symlink("BACKUPS/2027-01.ZIP", target);
    SafeWriteNamedTempsOnly(named);
    SafeWrite w;
    ASSERT_TRUE(BeginSafeWrite(w, target));
    ASSERT_TRUE(SafeWriteBytes(w, "new", 3));
    ASSERT_TRUE(CommitSafeWrite(w));
    SafeWriteNamedTempsOnly(false);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Read(file.string()), "old");
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(st.st_uid, geteuid());
  }
}

TEST_F(SafeWriteTest, AbandonedOrDestroyedWritesLeaveTheOldFileAndNoLeftover) {
  std::ofstream(target) << "old";
  {
    SafeWrite w;
    ASSERT_TRUE(BeginSafeWrite(w, target));
    SafeWriteBytes(w, "partial", 7);
    AbandonSafeWrite(w);
  }
  {
    SafeWrite w;
    ASSERT_TRUE(BeginSafeWrite(w, target));
    SafeWriteBytes(w, "partial", 7);
  }  // leaves scope without commit
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeWriteTest, FailedRenameRemovesTheTemporaryFile) {
  fs::create_directories(dir / "SUB" / "INNER");  // a non-empty folder cannot be renamed over
  SafeWrite w;
  // Beginning succeeds although the target is a folder; the clash shows only at the commit.
  ASSERT_TRUE(BeginSafeWrite(w, (dir / "SUB").string()));
  SafeWriteBytes(w, "x", 1);
  EXPECT_FALSE(CommitSafeWrite(w));
  EXPECT_TRUE(fs::is_directory(dir / "SUB" / "INNER"));
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeWriteTest, NamedTemporariesSayWhoseTheyAreAndGoWithTheirProcess) {
  // A folder this process has not written into yet: the first write there sweeps it.
  fs::path folder = dir / "SWEEP";
  fs::create_directory(folder);
  std::string file = (folder / "ARCHIVE.ARC").string();
  // A process that is gone left two temporary files; a live one (our parent) left one.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string dead = ".kstr-" + std::to_string(gone) + "-";
  std::ofstream(folder / (dead + "abcDEF")) << "left by a kill";
  std::ofstream(folder / (dead + "123456")) << "left by a kill";
  std::string alive = ".kstr-" + std::to_string(getppid()) + "-abcdef";
  std::ofstream(folder / alive) << "still being written";
  std::ofstream(folder / ".kstr-notmine") << "no process id";
  std::ofstream(file) << "old";
  SafeWriteNamedTempsOnly(true);
  for (bool commit : {false, true}) {
    SafeWrite w;
    ASSERT_TRUE(BeginSafeWrite(w, file));
    // The folder refuses unnamed files (as told): the temporary name carries our process id.
    EXPECT_EQ(fs::path(w.temp).filename().string().rfind(".kstr-" + std::to_string(getpid()) + "-", 0), 0u) << w.temp;
    SafeWriteBytes(w, "new", 3);
    if (commit) {
      EXPECT_TRUE(CommitSafeWrite(w));
    }
  }
  SafeWriteNamedTempsOnly(false);
  EXPECT_EQ(Read(file), "new");
  EXPECT_FALSE(fs::exists(folder / (dead + "abcDEF")));
  EXPECT_FALSE(fs::exists(folder / (dead + "123456")));
  EXPECT_TRUE(fs::exists(folder / alive));
  EXPECT_TRUE(fs::exists(folder / ".kstr-notmine"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 3);
}

TEST_F(SafeWriteTest, AFolderSharedByTwoHostsLosesOnlyThisHostsLeftovers) {
  // The same process id on two hosts of an NFS folder: only the host a temporary file names
  // may tell whether its process is gone.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  auto tagOf = [&](const char* host) {
    SafeWriteHostName(host);
    SafeWriteNamedTempsOnly(true);
    SafeWrite w;
    EXPECT_TRUE(BeginSafeWrite(w, target));
    std::string name = fs::path(w.temp).filename().string();
    AbandonSafeWrite(w);
    SafeWriteNamedTempsOnly(false);
    // ".kstr-<pid>-<host>-XXXXXX": the host part between the second and last dashes.
    size_t from = name.find('-', 6) + 1;
    return name.substr(from, name.rfind('-') - from);
  };
  const std::string alpha = tagOf("alpha.example"), beta = tagOf("beta.example");
  ASSERT_EQ(alpha.size(), 8u);
  ASSERT_NE(alpha, beta);
  const std::string dead = ".kstr-" + std::to_string(gone) + "-";
  const std::string alive = ".kstr-" + std::to_string(getppid()) + "-";
  struct Case {
    std::string Name;
    bool LeftoverOnAlpha, LeftoverOnBeta;
  } cases[] = {
      {dead + alpha + "-abcDEF", true, false},
      {dead + beta + "-abcDEF", false, true},
      {dead + "abcDEF", true, true},  // the older form, no host part: this host's
      {alive + alpha + "-abcDEF", false, false},
      {alive + "abcDEF", false, false},
      {dead + "ABCDEF12-abcDEF", false, false},  // no host part of ours: not a temporary name
  };
  for (const char* host : {"alpha.example", "beta.example"}) {
    SafeWriteHostName(host);
    for (const Case& c : cases)
      EXPECT_EQ(IsLeftoverTemp(c.Name.c_str()), host[0] == 'a' ? c.LeftoverOnAlpha : c.LeftoverOnBeta)
          << c.Name << " on " << host;
  }
  // A DOS listing on alpha removes alpha's leftover and keeps beta's file.
  SafeWriteHostName("alpha.example");
  for (const Case& c : cases) std::ofstream(dir / c.Name) << "x";
  std::vector<DosNamedEntry> entries;
  ASSERT_EQ(ListDosFolder(dir.string(), entries), 0);
  SafeWriteHostName(nullptr);
  EXPECT_FALSE(fs::exists(dir / cases[0].Name));
  EXPECT_TRUE(fs::exists(dir / cases[1].Name));
  EXPECT_FALSE(fs::exists(dir / cases[2].Name));
  EXPECT_TRUE(fs::exists(dir / cases[3].Name));
}

TEST_F(SafeWriteTest, AKillBetweenTheTwoNamesLeavesNothingPastTheNextLookAtTheFolder) {
  // Each way the program looks at a folder: a whole listing, a search's snapshot, a name
  // looked up there (one that is not there, so that the folder is read).
  struct Look {
    const char* Name;
    void (*Run)(const std::string& folder);
  } looks[] = {
      {"listing",
       [](const std::string& folder) {
         std::vector<DosNamedEntry> entries;
         EXPECT_EQ(ListDosFolder(folder, entries), 0);
         for (const DosNamedEntry& e : entries) EXPECT_EQ(e.HostName.rfind(".kstr-", 0), std::string::npos);
       }},
      {"search",
       [](const std::string& folder) {
         int err = 0;
         auto snapshot = SnapshotDosFolder(folder, err);
         ASSERT_NE(snapshot, nullptr);
         DosNamedEntry e;
         for (size_t i = 0; DosFolderEntryAt(*snapshot, i, e); ++i)
           EXPECT_EQ(e.HostName.rfind(".kstr-", 0), std::string::npos);
       }},
      {"lookup",
       [](const std::string& folder) {
         DosNamedEntry e;
         EXPECT_FALSE(FindDosEntry(folder, "missing-name.txt", e));
       }},
  };
  std::ofstream(target) << "old";
  for (const Look& look : looks) {
    SCOPED_TRACE(look.Name);
    pid_t child = fork();
    if (child == 0) {
      // Killed where a replace has named its temporary file and not yet renamed it.
      SafeWriteBetweenNames([] { raise(SIGKILL); });
      SafeWrite w;
      if (BeginSafeWrite(w, target) && SafeWriteBytes(w, "new", 3)) CommitSafeWrite(w);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed at that point";
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 2u) << "the kill left no temporary file: nothing to look at";
    EXPECT_EQ(Read(target), "old");
    look.Run(dir.string());
    EXPECT_EQ(EntryCount(), 1u) << "the temporary file outlived the look";
    EXPECT_EQ(Read(target), "old");
  }
  // A live writer's temporary file stays, and is listed as any file.
  std::string alive = ".kstr-" + std::to_string(getppid()) + "-abcdef";
  std::ofstream(dir / alive) << "still being written";
  std::vector<DosNamedEntry> entries;
  ASSERT_EQ(ListDosFolder(dir.string(), entries), 0);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(fs::exists(dir / alive));
}

TEST_F(SafeWriteTest, MovedWritesCarryTheirFile) {
  SafeWrite moved;
  {
    SafeWrite w;
    w.sync = SafeWriteSync::WhenReplacing;
    ASSERT_TRUE(BeginSafeWrite(w, target));
    SafeWriteBytes(w, "made", 4);
    moved = std::move(w);
    // With no descriptor left, the destructor of w has nothing to close or remove, and the file
    // belongs to moved alone.
    EXPECT_EQ(w.fd, -1);
  }  // the moved-from write abandons nothing
  ASSERT_TRUE(CommitSafeWrite(moved));
  EXPECT_EQ(Read(target), "made");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeWriteTest, ScratchFilesAreNeverListed) {
  // TMPDIR names the fixture's folder for this call only; the run's own comes back after.
  const char* outer = std::getenv("TMPDIR");
  const std::string saved = outer ? outer : "";
  setenv("TMPDIR", dir.c_str(), 1);
  int fd = OpenScratchFile();
  if (outer)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "spill", 5), 5);
  EXPECT_EQ(EntryCount(), 0u);
  close(fd);
}

TEST_F(SafeWriteTest, MissingFolderFailsToBegin) {
  SafeWrite w;
  EXPECT_FALSE(BeginSafeWrite(w, (dir / "NOFOLDER" / "X.ARC").string()));
  // Committing after a failed begin is allowed and reports failure.
  EXPECT_FALSE(CommitSafeWrite(w));
}

}  // namespace
