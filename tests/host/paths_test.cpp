// DOS paths: the drive map, current directories, relative forms, errors, host paths back.
#include <cstring>

#include "host_fixture.h"

namespace {

TEST_F(HostTest, RelativePathsResolveAgainstTheDrivesCurrentDirectory) {
  Dir("c/WORK/SUB");
  ASSERT_EQ(DosChDir("C:\\WORK"), DosOk);
  std::string dir;
  ASSERT_EQ(DosGetCurDir(0, dir), DosOk);
  EXPECT_EQ(dir, "C:\\WORK");
  ASSERT_EQ(DosGetCurDir(4, dir), DosOk);
  EXPECT_EQ(dir, "D:\\");
  struct Case {
    const char* Dos;
    std::string Host;
  } cases[] = {
      {"FILE.TXT", C + "/WORK/FILE.TXT"},
      {"C:FILE", C + "/WORK/FILE"},
      {"\\FILE", C + "/FILE"},
      {"..\\X", C + "/X"},
      {"SUB\\..\\.\\Y", C + "/WORK/Y"},
      {"c:/work/sub/z", C + "/WORK/SUB/z"},
      {"D:FILE", D + "/FILE"},
      {"C:\\WORK\\SUB\\", C + "/WORK/SUB"},
      {"", C + "/WORK"},
      {"C:", C + "/WORK"},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_EQ(DosToHostPath(c.Dos, host), DosOk) << c.Dos;
    EXPECT_EQ(host, c.Host) << c.Dos;
  }
  std::string full;
  ASSERT_EQ(DosFullPath("sub\\..\\a.b", full), DosOk);
  EXPECT_EQ(full, "C:\\WORK\\A.B");
}

TEST_F(HostTest, PathErrorsAreTheOnesDosGives) {
  Put("c/README.TXT");
  Dir("c/WORK");
  std::string longPath = "C:\\" + std::string(72, 'A') + "\\B.TXT";  // 81 characters
  struct Case {
    std::string Dos;
    bool MustExist;
    uint16_t Error;
  } cases[] = {
      {"Q:\\X", false, DosErrInvalidDrive},
      {"1:\\X", false, DosErrInvalidDrive},
      {"C:\\NOPE\\X", false, DosErrPathNotFound},
      {"C:\\NOPE.TXT", true, DosErrFileNotFound},
      {"C:\\NOPE.TXT", false, DosOk},
      {longPath, false, DosErrPathNotFound},
      {"C:\\..", false, DosErrPathNotFound},
      {"C:\\README.TXT\\X", false, DosErrPathNotFound},
      {"C:\\W*\\X", false, DosErrPathNotFound},
      {"C:\\WORK\\..\\..\\X", false, DosErrPathNotFound},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(DosToHostPath(c.Dos, host, c.MustExist), c.Error) << c.Dos;
  }
  // A path within the limit whose expansion from the current directory passes it: the
  // current directory is 56 characters, so 21 more make 78, 22 make 79 and 23 make 80.
  std::string host6 = "c", dos6 = "C:";
  for (int level = 1; level <= 6; ++level) {
    host6 += "/LEVEL00" + std::to_string(level);
    dos6 += "\\LEVEL00" + std::to_string(level);
  }
  Dir(host6);
  ASSERT_EQ(DosChDir(dos6), DosOk);
  const struct {
    int More;
    uint16_t Error;
  } lengths[] = {{21, DosOk}, {22, DosOk}, {23, DosErrPathNotFound}};
  for (const auto& l : lengths) {
    std::string host;
    EXPECT_EQ(DosToHostPath(std::string(static_cast<std::size_t>(l.More), 'X'), host), l.Error) << 56 + 1 + l.More;
  }
}

TEST_F(HostTest, ChangingDirectoriesAndDrives) {
  Dir("c/WORK");
  Dir("d/DATA");
  Put("c/FILE.TXT");
  EXPECT_EQ(DosChDir("C:\\NOPE"), DosErrPathNotFound);
  EXPECT_EQ(DosChDir("C:\\FILE.TXT"), DosErrPathNotFound);
  EXPECT_EQ(DosChDir("Q:\\"), DosErrInvalidDrive);
  // Changing D:'s directory leaves the current drive where it is.
  ASSERT_EQ(DosChDir("D:\\DATA"), DosOk);
  EXPECT_EQ(DosGetCurrentDrive(), 2);
  EXPECT_EQ(DosCurDirOf(4), "D:\\DATA");
  // Selecting an unmapped drive changes nothing, as DOS does.
  DosSelectDrive(16);
  EXPECT_EQ(DosGetCurrentDrive(), 2);
  DosSelectDrive(3);
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  std::string host;
  ASSERT_EQ(DosToHostPath("X.TXT", host), DosOk);
  EXPECT_EQ(host, D + "/DATA/X.TXT");
  EXPECT_EQ(DosGetCurDir(17, host), DosErrInvalidDrive);
  // The host working directory follows the DOS one.
  EXPECT_EQ(std::filesystem::current_path().string(), D + "/DATA");
  // A current directory past 64 characters cannot be entered.
  // (The limit counts DOS names: seven levels of eight characters make 65.)
  std::string host6 = "c", dos6 = "C:";
  for (int level = 1; level <= 6; ++level) {
    host6 += "/LEVEL00" + std::to_string(level);
    dos6 += "\\LEVEL00" + std::to_string(level);
  }
  Dir(host6 + "/LEVEL007");
  EXPECT_EQ(DosChDir(dos6 + "\\LEVEL007"), DosErrPathNotFound);
  EXPECT_EQ(DosChDir(dos6), DosOk);
  EXPECT_EQ(DosCurDirOf(3), dos6);
}

TEST_F(HostTest, HostPathsMapToTheLongestDrivePrefix) {
  std::string file = Put("c/work/sub/file.txt");
  ASSERT_TRUE(DosInitHostWith("C=" + C + ";D=" + C + "/work", "", 'C'));
  EXPECT_EQ(HostToDosPath(file), "D:\\SUB\\FILE.TXT");
  EXPECT_EQ(HostToDosPath(C), "C:\\");
  EXPECT_EQ(HostToDosPath(C + "/work/"), "D:\\");
  EXPECT_EQ(HostToDosPath(Root + "/elsewhere"), "");
  EXPECT_EQ(HostToDosPath(C + "work"), "");  // a name that merely begins like the folder
}

TEST_F(HostTest, HandedOverDirectoriesAndMapErrors) {
  Dir("c/WORK");
  ASSERT_TRUE(DosInitHostWith("C=" + C + ";D=" + D + ":removable", "C:\\WORK;D:\\GONE", 'D'));
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  EXPECT_EQ(DosCurDirOf(3), "C:\\WORK");
  EXPECT_EQ(DosCurDirOf(4), "D:\\");  // a handed directory that is not there falls back to the root
  EXPECT_EQ(DosDriveKindOf(4), DosDriveKind::Removable);
  // Malformed entries are reported; the good ones still count.
  EXPECT_FALSE(DosInitHostWith("C=" + C + ";relative=x;E=not/absolute;F=" + D + ":flavour", "", 0));
  EXPECT_EQ(DosDriveFolder(3), C);
  EXPECT_EQ(DosDriveKindOf(5), DosDriveKind::None);
  EXPECT_EQ(DosDriveKindOf(6), DosDriveKind::None);
}

TEST_F(HostTest, DefaultMapIsHomeAndTheRootAsANetworkDrive) {
  const char* oldHome = getenv("HOME");
  std::string saved = oldHome ? oldHome : "";
  setenv("HOME", C.c_str(), 1);
  unsetenv("KSTRDRIVES");
  unsetenv("KSTRDOSDIRS");
  unsetenv("KSTRDOSDRIVE");
  Dir("c/proj");
  ASSERT_EQ(chdir((C + "/proj").c_str()), 0);
  DosInitHost();
  setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(DosDriveFolder(3), C);
  EXPECT_EQ(DosDriveKindOf(3), DosDriveKind::Fixed);
  EXPECT_EQ(DosDriveFolder(26), "/");
  EXPECT_EQ(DosDriveKindOf(26), DosDriveKind::Network);
  // The program starts in the folder it was run from.
  EXPECT_EQ(DosCurDirOf(0), "C:\\PROJ");
  EXPECT_EQ(HostToDosPath("/usr"), "Z:\\USR");
}

}  // namespace

namespace {

// XDG_CACHE_HOME as a test sets it, put back afterwards.
class CacheHome {
 public:
  explicit CacheHome(const char* value) {
    const char* was = getenv("XDG_CACHE_HOME");
    had_ = was != nullptr;
    if (had_) was_ = was;
    if (value)
      setenv("XDG_CACHE_HOME", value, 1);
    else
      unsetenv("XDG_CACHE_HOME");
  }
  ~CacheHome() {
    if (had_)
      setenv("XDG_CACHE_HOME", was_.c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
  }

 private:
  bool had_ = false;
  std::string was_;
};

TEST(DriveCatalogFile, EachDriveAndFolderHasANameOfItsOwnInTheCacheFolder) {
  CacheHome cache("/cache/of/ann");
  const std::string longA = "/" + std::string(300, 'a'), longB = longA + "b";
  struct Case {
    const char* Map;
    int Drive;
    std::string File;  // the name in /cache/of/ann/kestrelon; empty: none
  } cases[] = {
      {"C=/home/ann", 3, "C=%2Fhome%2Fann.KSTRDIR.CAT"},
      {"D=/home/ann/", 4, "D=%2Fhome%2Fann.KSTRDIR.CAT"},  // the folder as normalised
      {"C=/home/ann_x", 3, "C=%2Fhome%2Fann_x.KSTRDIR.CAT"},
      {"C=/home/ann%2Fx", 3, "C=%2Fhome%2Fann%252Fx.KSTRDIR.CAT"},  // not /home/ann/x
      {"C=/home/ann/x", 3, "C=%2Fhome%2Fann%2Fx.KSTRDIR.CAT"},
      {"C=/home/Ann Lee/caf\xC3\xA9", 3, "C=%2Fhome%2FAnn%20Lee%2Fcaf%C3%A9.KSTRDIR.CAT"},
      {"Z=/:network", 26, "Z=%2F.KSTRDIR.CAT"},
      {"C=/home/ann", 4, ""},  // D: maps nowhere
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(DosInitHostWith(c.Map, "", 'C')) << c.Map;
    EXPECT_EQ(DosDriveCatalogFile(c.Drive), c.File.empty() ? "" : "/cache/of/ann/kestrelon/" + c.File) << c.Map;
  }
  // Folders too long for a plain name still get names of their own, within the host's limit.
  ASSERT_TRUE(DosInitHostWith("C=" + longA + ";D=" + longB, "", 'C'));
  const std::string a = DosDriveCatalogFile(3).substr(std::strlen("/cache/of/ann/kestrelon/"));
  const std::string b = DosDriveCatalogFile(4).substr(std::strlen("/cache/of/ann/kestrelon/"));
  EXPECT_LE(a.size(), 255u);
  EXPECT_LE(b.size(), 255u);
  EXPECT_NE(a.substr(1), b.substr(1)) << a;
  EXPECT_TRUE(a.ends_with(".KSTRDIR.CAT")) << a;
}

TEST(DriveCatalogFile, CacheFolderIsTheDefaultWithoutAnAbsoluteXdgCacheHome) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/cache"}) {
    CacheHome cache(value);
    ASSERT_TRUE(DosInitHostWith("C=/srv/data", "", 'C'));
    EXPECT_EQ(DosDriveCatalogFile(3), std::string(getenv("HOME")) + "/.cache/kestrelon/C=%2Fsrv%2Fdata.KSTRDIR.CAT")
        << (value ? value : "unset");
  }
}

}  // namespace
