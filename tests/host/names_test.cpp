// Short names and lookups: plain 8.3 names, aliases and their numbering, case variants.
#include <algorithm>
#include <map>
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
      {"readme.txt", "README~1.TXT"},      // case variant of the one above
      {"Makefile", "MAKEFILE"},
      {"a long name.html", "ALONGN~1.HTM"},
      {".bashrc", "BASHRC~1"},             // a leading dot is not an extension
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "_~1.TXT"},  // no usable character in the name part
      {"caf\xc3\xa9.doc", "CAF~1.DOC"},
      {"KSTRRESP.$!$", "KSTRRESP.$!$"},
      {"name.", "NAME~1"},                 // a trailing dot is no valid 8.3 name
  };
  std::vector<std::string> hosts;
  for (const Case& c : cases) hosts.push_back(c.Host);
  auto names = NamesOf(hosts);
  for (const Case& c : cases) EXPECT_EQ(names[c.Host], c.Dos) << c.Host;
}

TEST(DosNames, NumberingIsStableAndSkipsTakenNames) {
  // A literal host name that looks like an alias keeps its plain form; the long names are
  // numbered in byte order around it, whatever order they come in.
  std::vector<std::string> hosts = {"longfilename-c.txt", "LONGFI~1.TXT", "longfilename-a.txt",
                                    "longfilename-b.txt"};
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
      {"C:\\README.TXT", "README.TXT"}, {"C:\\readme.TXT", "README.TXT"},
      {"C:\\README~1.TXT", "readme.txt"}, {"C:\\readme~1.txt", "readme.txt"},
      {"C:\\ALONGN~1.HTM", "a long name.html"}, {"C:\\a long name.html", "a long name.html"},
      {"C:\\A LONG NAME.HTML", "a long name.html"}, {"C:\\PROFIL~1", ".profile"},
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
}

}  // namespace
