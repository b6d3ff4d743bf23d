// Short names and lookups: plain 8.3 names, aliases and their numbering, case variants.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "host_fixture.h"
#include "platform/host/dos_names.h"

namespace {

std::map<std::string, std::string> NamesOf(const std::vector<std::string>& hostNames) {
  std::map<std::string, std::string> out;
  for (const DosNamedEntry& e : AssignDosNames(hostNames)) out[e.HostName] = e.DosName;
  return out;
}

TEST(DosNames, PlainNamesAndAliases) {
  struct Case {
    const char* Host;
    const char* Dos;
  } cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README~1.TXT"},  // case variant of the one above
      {"Makefile", "MAKEFILE"},
      {"a long name.html", "ALONGN~1.HTM"},
      {".bashrc", "BASHRC~1"},  // a leading dot is not an extension
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "_~1.TXT"},  // no usable character in the name part
      {"caf\xc3\xa9.doc", "CAF~1.DOC"},
      {"KSTRRESP.$!$", "KSTRRESP.$!$"},
      {"name.", "NAME~1"},  // a trailing dot is no valid 8.3 name
  };
  std::vector<std::string> hosts;
  for (const Case& c : cases) hosts.push_back(c.Host);
  auto names = NamesOf(hosts);
  for (const Case& c : cases) EXPECT_EQ(names[c.Host], c.Dos) << c.Host;
}

TEST(DosNames, NumberingIsStableAndSkipsTakenNames) {
  // A literal host name that looks like an alias keeps its plain form; the long names are
  // numbered in byte order around it, whatever order they come in.
  std::vector<std::string> hosts = {"longfilename-c.txt", "LONGFI~1.TXT", "longfilename-a.txt", "longfilename-b.txt"};
  auto first = NamesOf(hosts);
  std::reverse(hosts.begin(), hosts.end());
  EXPECT_EQ(NamesOf(hosts), first);
  EXPECT_EQ(first["LONGFI~1.TXT"], "LONGFI~1.TXT");
  EXPECT_EQ(first["longfilename-a.txt"], "LONGFI~2.TXT");
  EXPECT_EQ(first["longfilename-b.txt"], "LONGFI~3.TXT");
  EXPECT_EQ(first["longfilename-c.txt"], "LONGFI~4.TXT");

  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("longfilename" + std::to_string(100 + i) + ".txt");
  auto numbered = NamesOf(many);
  EXPECT_EQ(numbered["longfilename108.txt"], "LONGFI~9.TXT");
  EXPECT_EQ(numbered["longfilename109.txt"], "LONGF~10.TXT");  // the base gives way to the number
  for (auto& [host, dos] : numbered) EXPECT_TRUE(IsDos83Name(dos)) << dos;
}

TEST_F(HostTest, LookupsAcceptEitherFormInAnyCase) {
  Put("c/README.TXT", "upper");
  Put("c/readme.txt", "lower");
  Put("c/a long name.html", "long");
  Put("c/.profile", "dot");
  struct Case {
    const char* Dos;
    const char* HostName;
  } cases[] = {
      {"C:\\README.TXT", "README.TXT"},
      {"C:\\readme.TXT", "README.TXT"},
      {"C:\\README~1.TXT", "readme.txt"},
      {"C:\\readme~1.txt", "readme.txt"},
      {"C:\\ALONGN~1.HTM", "a long name.html"},
      {"C:\\a long name.html", "a long name.html"},
      {"C:\\A LONG NAME.HTML", "a long name.html"},
      {"C:\\PROFIL~1", ".profile"},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_EQ(DosToHostPath(c.Dos, host, true), DosOk) << c.Dos;
    EXPECT_EQ(host, C + "/" + c.HostName) << c.Dos;
  }
  // A name that does not exist yet is created as given.
  std::string host;
  ASSERT_EQ(DosToHostPath("C:\\NEWFILE.DAT", host), DosOk);
  EXPECT_EQ(host, C + "/NEWFILE.DAT");
}

TEST_F(HostTest, HostPathsShowDosNamesAndTranslateBack) {
  std::string deep = Put("c/Long Folder Name/sub dir/x.txt");
  std::string dos = HostToDosPath(deep);
  EXPECT_EQ(dos, "C:\\LONGFO~1\\SUBDIR~1\\X.TXT");
  std::string back;
  ASSERT_EQ(DosToHostPath(dos, back, true), DosOk);
  EXPECT_EQ(back, deep);
}

TEST_F(HostTest, KeptListingsFollowChangesToTheFolder) {
  // A folder left alone for a while: its listing is kept between lookups.
  Put("c/OLD/first long name.txt");
  timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (C + "/OLD").c_str(), past, 0), 0);
  usleep(150000);
  std::string host;
  ASSERT_EQ(DosToHostPath("C:\\OLD\\FIRSTL~1.TXT", host, true), DosOk);
  ASSERT_EQ(DosToHostPath("C:\\OLD\\FIRSTL~1.TXT", host, true), DosOk);
  // A host program adds one name, removes the other and puts the folder's date back, as an
  // extractor restoring folder dates does: lookups still see both changes.
  Put("c/OLD/first a name.txt");
  std::filesystem::remove(C + "/OLD/first long name.txt");
  ASSERT_EQ(utimensat(AT_FDCWD, (C + "/OLD").c_str(), past, 0), 0);
  ASSERT_EQ(DosToHostPath("C:\\OLD\\FIRSTA~1.TXT", host, true), DosOk);
  EXPECT_EQ(host, C + "/OLD/first a name.txt");
  EXPECT_EQ(DosToHostPath("C:\\OLD\\FIRSTL~1.TXT", host, true), DosErrFileNotFound);
  // Plain names, which the kept listing answers too, follow such changes as well.
  Put("c/OLD/PLAIN.TXT");
  ASSERT_EQ(utimensat(AT_FDCWD, (C + "/OLD").c_str(), past, 0), 0);
  EXPECT_EQ(DosToHostPath("C:\\OLD\\plain.txt", host, true), DosOk);
  std::filesystem::remove(C + "/OLD/PLAIN.TXT");
  ASSERT_EQ(utimensat(AT_FDCWD, (C + "/OLD").c_str(), past, 0), 0);
  EXPECT_EQ(DosToHostPath("C:\\OLD\\PLAIN.TXT", host, true), DosErrFileNotFound);
}

// A plain upper-case 8.3 name made by someone else while this process edits the folder (so
// the folder's change time cannot tell it apart from our own change) is found as itself.
TEST_F(HostTest, APlainNameMadeByAnotherDuringOurEditIsFoundAsItself) {
  Put("c/EDIT/other.txt");
  const std::string dir = C + "/EDIT";
  usleep(150000);  // long enough ago for the listing to be trusted
  DosNamedEntry found;
  ASSERT_TRUE(FindDosEntry(dir, "OTHER.TXT", found));
  EXPECT_EQ(found.HostName, "other.txt");
  {
    DosNamesEdit edit;
    BeginDosNamesEdit(edit, dir);
    Put("c/EDIT/OWN.TXT");    // this process's own file
    Put("c/EDIT/OTHER.TXT");  // another program's, made meanwhile
    EndDosNamesEdit(edit, {}, "OWN.TXT");
  }
  ASSERT_TRUE(FindDosEntry(dir, "OTHER.TXT", found));
  EXPECT_EQ(found.HostName, "OTHER.TXT");
  EXPECT_EQ(found.DosName, "OTHER.TXT");
}

// Our own edits are taken into the kept listing without a look at the folder of their own: a
// name another program adds right after one is seen once the folder has settled, and a name
// it removes is gone by then.
TEST_F(HostTest, NamesAnotherMakesRightAfterOurEditsAreSeenOnceTheFolderSettles) {
  Put("c/AFTER/their old long name.txt");
  const std::string dir = C + "/AFTER";
  usleep(150000);
  DosNamedEntry found;
  ASSERT_TRUE(FindDosEntry(dir, "THEIRO~1.TXT", found));
  for (int i = 0; i < 3; ++i) {
    DosNamesEdit edit;
    BeginDosNamesEdit(edit, dir);
    std::string own = "own long name " + std::to_string(i) + ".txt";
    Put("c/AFTER/" + own);
    EndDosNamesEdit(edit, {}, own);
  }
  Put("c/AFTER/their new long name.txt");
  std::filesystem::remove(dir + "/their old long name.txt");
  usleep(150000);
  ASSERT_TRUE(FindDosEntry(dir, "THEIRN~1.TXT", found));
  EXPECT_EQ(found.HostName, "their new long name.txt");
  EXPECT_FALSE(FindDosEntry(dir, "THEIRO~1.TXT", found));
  ASSERT_TRUE(FindDosEntry(dir, "OWNLON~3.TXT", found));
  EXPECT_EQ(found.HostName, "own long name 2.txt");
}

// What a fresh reading of the folder gives: the reference every kept listing must match.
std::vector<DosNamedEntry> FreshNames(const std::string& hostDir) {
  std::vector<std::string> names;
  DIR* dir = opendir(hostDir.c_str());
  while (dirent* d = dir ? readdir(dir) : nullptr)
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.emplace_back(d->d_name);
  if (dir) closedir(dir);
  return AssignDosNames(names);
}

bool SameNames(const std::vector<DosNamedEntry>& a, const std::vector<DosNamedEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DosNamedEntry& x, const DosNamedEntry& y) {
    return x.HostName == y.HostName && x.DosName == y.DosName;
  });
}

TEST_F(HostTest, OwnChangesKeepEveryNameAsAFreshReadingGivesIt) {
  // Names that lean on each other: case variants, literal names that look like aliases, a
  // group past nine aliases (where a shorter head starts to share them) and plain names.
  std::vector<std::string> pool = {"README.TXT",   "readme.txt",   "ReadMe.txt",   "LONGNA~1.TXT",
                                   "LONGNA~3.TXT", "longna~2.txt", "LONGN~10.TXT", "longn.txt",
                                   "a.b.c",        "Makefile",     "MAKEFILE"};
  for (int i = 0; i < 14; ++i) pool.push_back("longname-" + std::string(1, char('a' + i)) + ".txt");
  for (int i = 0; i < 12; ++i) pool.push_back("longn" + std::to_string(i) + "xyz.txt");
  for (int i = 0; i < 6; ++i) pool.push_back("F" + std::to_string(i) + ".DAT");
  Dir("c/W");
  std::string hostDir = C + "/W";
  std::mt19937 random(1234);
  for (int i = 0; i < 10; ++i) Put("c/W/" + pool[random() % pool.size()]);
  std::vector<DosNamedEntry> listed;
  ASSERT_EQ(ListDosFolder(hostDir, listed), 0);
  for (int step = 0; step < 1500; ++step) {
    const std::string& name = pool[random() % pool.size()];
    const std::string& other = pool[random() % pool.size()];
    std::string path = "C:\\W\\" + name;
    bool there = Exists(hostDir + "/" + name);
    uint16_t handle = 0;
    switch (random() % 4) {
      case 0:
      case 1:
        if (!there && DosCreate(path, 0, handle) == DosOk) DosClose(handle);
        break;
      case 2:
        if (there) DosDelete(path);
        break;
      case 3:
        if (there && !Exists(hostDir + "/" + other)) DosRename(path, "C:\\W\\" + other);
        break;
    }
    // The names just touched are found exactly when a fresh reading has them, by either form.
    std::vector<DosNamedEntry> fresh = FreshNames(hostDir);
    for (const std::string* touched : {&name, &other}) {
      std::string upper = DosUpper(*touched), host;
      bool expected = std::any_of(fresh.begin(), fresh.end(), [&](const DosNamedEntry& e) {
        return e.DosName == upper || DosUpper(e.HostName) == upper;
      });
      uint16_t found = DosToHostPath("C:\\W\\" + *touched, host, true);
      ASSERT_EQ(found == DosOk, expected) << *touched << " after step " << step;
      if (expected) {
        ASSERT_TRUE(Exists(host)) << host;
      }
    }
    // Look something up now and then, so that later changes meet aliases already worked out.
    if (step % 3 == 0) {
      std::string host;
      DosToHostPath("C:\\W\\LONGNA~2.TXT", host, true);
      DosToHostPath("C:\\W\\LONGN~11.TXT", host, true);
    }
    if (step % 2 == 0) {
      ASSERT_EQ(ListDosFolder(hostDir, listed), 0);
      ASSERT_TRUE(SameNames(listed, FreshNames(hostDir))) << "after step " << step;
    }
  }
  ASSERT_EQ(ListDosFolder(hostDir, listed), 0);
  EXPECT_TRUE(SameNames(listed, FreshNames(hostDir)));
}

TEST_F(HostTest, SearchesKeepTheFolderAsItWasAtTheirStart) {
  Dir("c/S");
  for (int i = 0; i < 30; ++i) Put("c/S/report number" + std::to_string(100 + i) + ".txt");
  Put("c/S/AAA.TXT");
  DosSearchRec rec;
  ASSERT_EQ(DosFindFirst("C:\\S\\*.*", 0x06, rec), DosOk);
  EXPECT_STREQ(rec.Name, "AAA.TXT");
  // Changes by this process while the search runs: the search keeps its snapshot, except for
  // what is gone (DOS reads entries as it goes).
  uint16_t handle = 0;
  ASSERT_EQ(DosCreate("C:\\S\\report number099.txt", 0, handle), DosOk);
  DosClose(handle);
  ASSERT_EQ(DosDelete("C:\\S\\report number101.txt"), DosOk);
  std::vector<std::string> seen;
  while (DosFindNext(rec) == DosOk) seen.push_back(rec.Name);
  ASSERT_EQ(seen.size(), 29u);
  EXPECT_EQ(seen.front(), "REPORT~1.TXT");
  EXPECT_EQ(seen[1], "REPORT~3.TXT");  // the numbers of the folder as the search began
  // A new search sees the change, numbered afresh.
  ASSERT_EQ(DosFindFirst("C:\\S\\REPORT~1.TXT", 0x16, rec), DosOk);
  std::string host;
  ASSERT_EQ(DosToHostPath("C:\\S\\REPORT~1.TXT", host, true), DosOk);
  EXPECT_EQ(host, C + "/S/report number099.txt");
  std::vector<DosNamedEntry> listed;
  ASSERT_EQ(ListDosFolder(C + "/S", listed), 0);
  EXPECT_TRUE(SameNames(listed, FreshNames(C + "/S")));
}

}  // namespace
