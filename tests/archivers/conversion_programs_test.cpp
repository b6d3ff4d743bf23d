// Conversions with the build's own command processor and archiver programs on real archives:
// the new archive's place, name, contents and date, several archives in one run, the
// temporary directories, and the runs that end early without losing anything.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "archive/archive_directory.h"
#include "archive/member_table.h"
#include "conversion_fixture.h"
#include "panels/panel_commands.h"
#include "platform/host/dos_time.h"

namespace conversion_test {
namespace {

const fs::path Samples = KSTR_SAMPLES_DIR;
const std::uint32_t OldStamp = DosPackDateTime({1991, 3, 2, 10, 20, 30});

bool HaveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

// A member's bytes as Info-ZIP unzip extracts them; "<failed>" when it cannot.
std::string Unzipped(const fs::path& zip, const std::string& member) {
  std::string out;
  if (std::FILE* p = popen(("unzip -p '" + zip.string() + "' '" + member + "' 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    if (pclose(p) != 0) return "<failed>";
  }
  return out;
}

class ConversionProgramsTest : public ConversionFixture {
 protected:
  void SetUp() override {
    ConversionFixture::SetUp();
    dos_ = KSTR_DOS_DIR;
    for (const char* program : {"COMMAND.COM", "PKZIP.EXE", "PKUNZIP.EXE", "PKPAK.EXE", "PKUNPAK.EXE", "PAK.EXE"})
      ASSERT_TRUE(fs::exists(dos_ / program)) << dos_ / program << " is not built";
    if (!HaveUnzip()) GTEST_SKIP() << "unzip not installed";
    ASSERT_TRUE(fs::exists(Samples / "cpm.arc")) << "no sample archives at " << Samples;
  }
  void StartPrograms(bool onPath = true) {
    Start(dos_ / "COMMAND.COM", onPath);
    Settings.KeepDateOnConvert = 1;
  }
  // A sample archive in the left folder under a name of ours, dated 2 March 1991.
  void AddSample(const std::string& sample, const std::string& name) {
    fs::copy_file(Samples / sample, root_ / "left" / name);
    const time_t t = HostTimeFromDos(OldStamp);
    utimbuf times{t, t};
    ASSERT_EQ(utime((root_ / "left" / name).c_str(), &times), 0);
  }
  std::uint32_t StampOf(const std::string& dosPath) {
    std::uint32_t stamp = 0;
    EXPECT_EQ(DosGetPathTime(dosPath, stamp), 0) << dosPath;
    return stamp;
  }
  std::string Sample(const std::string& name) const { return ReadAll(Samples / name); }
  bool Empty(const fs::path& folder) const { return fs::is_directory(folder) && fs::is_empty(folder); }

  fs::path dos_;
};

TEST_F(ConversionProgramsTest, AnArcArchiveBecomesAZipOfTheSameNameInTheRightWindow) {
  struct DateCase {
    bool KeepDate;
  };
  for (const DateCase c : {DateCase{true}, DateCase{false}}) {
    SCOPED_TRACE(c.KeepDate ? "date kept" : "date of creation");
    fs::remove_all(root_ / "right");
    fs::create_directory(root_ / "right");
    fs::remove(root_ / "left" / "A.ARC");
    AddSample("cpm.arc", "A.ARC");
    StartPrograms();
    Settings.KeepDateOnConvert = c.KeepDate;
    Tag({"A.ARC"});
    const std::uint32_t before = DosTimeFromHost(std::time(nullptr) - 5);
    Convert(10);
    const fs::path zip = root_ / "right" / "A.ZIP";
    ASSERT_TRUE(fs::exists(zip)) << Console();
    EXPECT_EQ(Unzipped(zip, "DDTZ.COM"), Sample("DDTZ.COM"));
    EXPECT_EQ(Unzipped(zip, "READ.COM"), Sample("READ.COM"));
    if (c.KeepDate) {
      EXPECT_EQ(StampOf("C:\\RIGHT\\A.ZIP"), OldStamp);
      EXPECT_NE(Console().find("Resetting C:\\RIGHT\\A.ZIP date/time stamp.\r\n\r\n"), std::string::npos);
    } else {
      EXPECT_GE(StampOf("C:\\RIGHT\\A.ZIP"), before);
      EXPECT_EQ(Console().find("Resetting"), std::string::npos);
    }
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
    EXPECT_TRUE(Listed(RightPanel, "A.ZIP"));
    EXPECT_EQ(ReadAll(root_ / "left" / "A.ARC"), Sample("cpm.arc"));
    EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
  }
}

// Every direction once, each taking the last one's result: ARC to ZIP, ZIP to ARC and to PAK,
// then PAK to ZIP from both; the members come through unchanged.
TEST_F(ConversionProgramsTest, EveryDirectionCarriesTheMembersThrough) {
  AddSample("cpm.arc", "A.ARC");
  StartPrograms();
  auto step = [&](int key, const std::string& from, std::vector<std::pair<std::string, std::string>> moves) {
    for (const auto& [made, next] : moves) fs::rename(root_ / "right" / made, root_ / "left" / next);
    RefreshWindows(0);
    Tag({from});
    Convert(key);
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
    ClearHeadlessConsoleCapture();
  };
  step(10, "A.ARC", {});
  step(9, "B.ZIP", {{"A.ZIP", "B.ZIP"}});
  step(7, "B.ZIP", {});
  step(8, "C.ARC", {{"B.ARC", "C.ARC"}});
  step(8, "D.PAK", {{"B.PAK", "D.PAK"}});
  for (const char* zip : {"C.ZIP", "D.ZIP"}) {
    SCOPED_TRACE(zip);
    EXPECT_EQ(Unzipped(root_ / "right" / zip, "DDTZ.COM"), Sample("DDTZ.COM"));
    EXPECT_EQ(Unzipped(root_ / "right" / zip, "READ.COM"), Sample("READ.COM"));
    EXPECT_EQ(StampOf(std::string("C:\\RIGHT\\") + zip), OldStamp);
  }
}

TEST_F(ConversionProgramsTest, PakToZipTakesPakAndArcArchivesInOneRun) {
  AddSample("license.pak", "L.PAK");
  AddSample("crunch.arc", "M.ARC");
  AddSample("squashed.arc", "N.ARC");
  StartPrograms();
  Tag({"L.PAK", "M.ARC", "N.ARC"});
  Convert(8);
  EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
  for (const char* zip : {"L.ZIP", "M.ZIP", "N.ZIP"}) {
    SCOPED_TRACE(zip);
    EXPECT_EQ(Unzipped(root_ / "right" / zip, "LICENSE"), Sample("LICENSE"));
    EXPECT_TRUE(Listed(RightPanel, zip));
  }
  EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
}

TEST_F(ConversionProgramsTest, TheSettingsTemporaryDirectoryIsEmptiedAndKept) {
  fs::create_directory(root_ / "tmp");
  AddSample("cpm.arc", "A.ARC");
  AddSample("crunch.arc", "B.ARC");
  StartPrograms();
  Settings.TempDir = "C:\\TMP";
  Settings.PauseAfterOps = 1;
  Tag({"A.ARC", "B.ARC"});
  Convert(10, 1);
  EXPECT_NE(Console().find("Updated 2 archive files.\r\nTime used was "), std::string::npos) << Console();
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
  EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
  EXPECT_NE(Console().find("Temporary directory is C:\\TMP\\$!$\r\n"), std::string::npos);
  // Each archive was packed from an emptied directory: B.ZIP holds only B's member.
  EXPECT_EQ(Unzipped(root_ / "right" / "A.ZIP", "READ.COM"), Sample("READ.COM"));
  EXPECT_EQ(Unzipped(root_ / "right" / "B.ZIP", "LICENSE"), Sample("LICENSE"));
  EXPECT_EQ(Unzipped(root_ / "right" / "B.ZIP", "READ.COM"), "<failed>");
  EXPECT_TRUE(Empty(root_ / "tmp"));
  EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
}

TEST_F(ConversionProgramsTest, ThePasswordOpensAGarbledArchive) {
  AddSample("license_cypted.arc", "S.ARC");
  StartPrograms();
  Settings.UsePassword = 1;
  Settings.Password = ScrambleText("SECRET");
  Tag({"S.ARC"});
  Convert(10);
  EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
  EXPECT_EQ(Unzipped(root_ / "right" / "S.ZIP", "LICENSE"), Sample("LICENSE"));
}

// The archiver leaves nothing to pack: no new archive, so its date cannot be set, and nothing
// to delete. The run ends after that archive; the source stays as it was.
TEST_F(ConversionProgramsTest, AnArchiveThatYieldsNothingEndsTheRunAndLosesNothing) {
  struct FailCase {
    const char* Label;
    const char* Sample;  // null: not an archive
    bool OnPath;
  };
  const FailCase cases[] = {
      {"garbled, no password", "license_cypted.arc", true},
      {"not an archive", nullptr, true},
      {"archivers not on the PATH", "cpm.arc", false},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.Label);
    fs::remove_all(root_ / "left");
    fs::remove_all(root_ / "right");
    fs::create_directory(root_ / "left");
    fs::create_directory(root_ / "right");
    if (c.Sample)
      AddSample(c.Sample, "A.ARC");
    else
      AddFile("left", "A.ARC", "no archive here");
    AddSample("crunch.arc", "B.ARC");
    const std::string original = ReadAll(root_ / "left" / "A.ARC");
    StartPrograms(c.OnPath);
    Settings.PauseAfterOps = 1;
    Tag({"A.ARC", "B.ARC"});
    Convert(10);
    const std::string console = Console();
    EXPECT_EQ(console.find("Time used was"), std::string::npos) << "an ended run shows no summary";
    EXPECT_NE(console.find("ERROR in resetting date/time stamp for C:\\RIGHT\\A.ZIP\a\r\n"), std::string::npos)
        << console;
    EXPECT_NE(console.find("ERROR in deleting temporary files - aborting!\a\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "right" / "A.ZIP"));
    EXPECT_FALSE(fs::exists(root_ / "right" / "B.ZIP")) << "the run goes on after a failure";
    EXPECT_EQ(ReadAll(root_ / "left" / "A.ARC"), original);
    EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
    EXPECT_EQ(TaggedFileCount, 0);
  }
}

// An extraction that fails half way (a garbled member behind a good one) leaves a
// smaller archive: the summary counts the failed call instead of calling the run a success.
TEST_F(ConversionProgramsTest, FailedArchiverCallsAreCountedInTheSummary) {
  std::string good = ReadAll(Samples / "crunch.arc");
  ASSERT_EQ(good.substr(good.size() - 2), std::string("\x1a\x00", 2));
  good.resize(good.size() - 2);  // its end marker: the damaged member follows
  std::string garbled = ReadAll(Samples / "license_cypted.arc");
  garbled.replace(2, 8, std::string("LICENS2\0", 8));  // a name of its own, so none is asked over
  AddFile("left", "A.ARC", good + garbled);
  AddSample("crunch.arc", "B.ARC");
  StartPrograms();
  Settings.PauseAfterOps = 1;
  Settings.KeepDateOnConvert = 0;
  Tag({"A.ARC", "B.ARC"});
  Convert(10);
  const std::string console = Console();
  EXPECT_EQ(console.find("Updated"), std::string::npos) << console;
  EXPECT_NE(console.find("1 of 4 archiver calls failed, 1 of them in part."), std::string::npos) << console;
  EXPECT_TRUE(fs::exists(root_ / "right" / "B.ZIP"));
}

TEST_F(ConversionProgramsTest, ANonArchiveAfterAValidFirstIsHandedOnAndEndsTheRun) {
  AddSample("cpm.arc", "A.ARC");
  AddFile("left", "NOTES.TXT", "plain text");
  AddSample("crunch.arc", "Z.ARC");
  StartPrograms();
  Settings.KeepDateOnConvert = 0;
  Tag({"A.ARC", "NOTES.TXT", "Z.ARC"});
  Convert(10);
  EXPECT_NE(Console().find("ERROR in deleting temporary files - aborting!"), std::string::npos) << Console();
  EXPECT_EQ(Unzipped(root_ / "right" / "A.ZIP", "READ.COM"), Sample("READ.COM"));
  EXPECT_FALSE(fs::exists(root_ / "right" / "NOTES.ZIP"));
  EXPECT_FALSE(fs::exists(root_ / "right" / "Z.ZIP"));
  EXPECT_EQ(ReadAll(root_ / "left" / "NOTES.TXT"), "plain text");
  EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
}

// The temporary directory may be one the user keeps files in, and a "$!$" may be theirs: the
// run works in a folder it makes new there, and what was there before stays as it was.
TEST_F(ConversionProgramsTest, WhatTheTemporaryDirectoryHeldBeforeTheRunIsLeftAlone) {
  struct HeldCase {
    const char* Label;
    const char* TempDir;  // empty: the current directory's "$!$"
    fs::path Held;        // a folder of the user's, holding a file and a folder
  };
  const HeldCase cases[] = {
      {"the settings' directory", "C:\\TMP", root_ / "tmp"},
      {"a \"$!$\" of the user's", "", root_ / "work" / "$!$"},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.Label);
    for (const char* folder : {"left", "right", "tmp"}) {
      fs::remove_all(root_ / folder);
      fs::create_directory(root_ / folder);
    }
    fs::create_directories(c.Held / "KEEP");
    std::ofstream(c.Held / "OLD.TMP") << "mine";
    std::ofstream(c.Held / "KEEP" / "NOTES.TXT") << "notes";
    AddSample("cpm.arc", "A.ARC");
    AddSample("crunch.arc", "B.ARC");
    StartPrograms();
    Settings.TempDir = c.TempDir;
    Tag({"A.ARC", "B.ARC"});
    Convert(10);
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
    EXPECT_EQ(Unzipped(root_ / "right" / "A.ZIP", "READ.COM"), Sample("READ.COM"));
    EXPECT_EQ(Unzipped(root_ / "right" / "A.ZIP", "OLD.TMP"), "<failed>");
    EXPECT_EQ(Unzipped(root_ / "right" / "B.ZIP", "LICENSE"), Sample("LICENSE"));
    EXPECT_EQ(ReadAll(c.Held / "OLD.TMP"), "mine");
    EXPECT_EQ(ReadAll(c.Held / "KEEP" / "NOTES.TXT"), "notes");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(c.Held.parent_path()))
      if (e.path().filename().string().rfind("$!$", 0) == 0) left.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(c.Held)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected =
        c.TempDir[0] ? std::vector<std::string>{"KEEP", "OLD.TMP"} : std::vector<std::string>{"$!$", "KEEP", "OLD.TMP"};
    EXPECT_EQ(left, expected) << "the run's own folder is gone";
    fs::remove_all(root_ / "work" / "$!$");
  }
}

// A ZIP of a Linux user's names into ARC or PAK: the headers hold 12-character names, so the
// run says how many went in as their short form and waits for a key to have it read; a
// dot-file goes in as well. Back to ZIP, the new archive holds what the ARC or PAK held.
TEST_F(ConversionProgramsTest, ZipNamesGoIntoArcAndPakAsShortFormsAndTheRunSaysSo) {
  const std::vector<std::pair<std::string, std::string>> names{
      {"Meeting Notes 2026.txt", "MEETIN~1.TXT"},
      {"affs_hardblocks.h", "AFFS_H~1.H"},
      {".bashrc", "BASHRC~1"},
      {"Makefile", "MAKEFILE"},
      {"README.TXT", "README.TXT"},
  };
  struct TargetCase {
    int Key;
    const char* Made;
    const char* Format;
    int BackKey;
  };
  for (const TargetCase c : {TargetCase{9, "H.ARC", "ARC", 10}, TargetCase{7, "H.PAK", "PAK", 8}}) {
    SCOPED_TRACE(c.Made);
    for (const char* folder : {"left", "right"}) {
      fs::remove_all(root_ / folder);
      fs::create_directory(root_ / folder);
    }
    std::string script = "import zipfile\nwith zipfile.ZipFile('H.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:\n";
    for (const auto& [host, dos] : names) script += "  z.writestr('" + host + "', 'data of " + host + "')\n";
    std::ofstream(root_ / "left" / "make.py") << script;
    ASSERT_EQ(std::system(("cd '" + (root_ / "left").string() + "' && python3 make.py && rm make.py").c_str()), 0);
    StartPrograms();
    Settings.KeepDateOnConvert = 0;
    Tag({"H.ZIP"});
    Convert(c.Key, 1);
    std::string console = Console();
    EXPECT_NE(console.find("4 ZIP names were stored in their short form (" + std::string(c.Format) +
                           " names hold 12 characters).\r\nPress any key to return to Kestrelon...."),
              std::string::npos)
        << console;
    EXPECT_EQ(HeadlessQueuedKeys(), 0u) << "the run waits for a key";
    EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;

    fs::rename(root_ / "right" / c.Made, root_ / "left" / c.Made);
    RefreshWindows(0);
    ClearHeadlessConsoleCapture();
    Tag({c.Made});
    Convert(c.BackKey);
    EXPECT_EQ(Console().find("short form"), std::string::npos) << "a ZIP holds the names it is given";
    const fs::path zip = root_ / "right" / "H.ZIP";
    for (const auto& [host, dos] : names) EXPECT_EQ(Unzipped(zip, dos), "data of " + host) << dos;
  }
}

// A tarball (known by content: its DOS name ends in GZ) becomes an archive of the active system,
// whichever conversion key: a ZIP archive keeps its folders, an ARC or PAK archive holds the
// file names alone; the members keep their bytes and their dates, the temporary tree goes.
TEST_F(ConversionProgramsTest, ATarballBecomesAnArchiveOfTheActiveSystemWithNamesAndDates) {
  ASSERT_TRUE(fs::exists(dos_ / "XTRACT.EXE"));
  struct SystemCase {
    std::uint8_t System;
    int Key;
    const char* NewName;
    std::vector<std::string> Members;  // as the new archive stores them
  };
  const SystemCase cases[] = {
      {KindPkzip, 7, "BACKUP.ZIP", {"proj/README.md", "proj/src/main.c"}},
      {KindPak, 9, "BACKUP.PAK", {"MAIN.C", "README.MD"}},
      {KindArc, 10, "BACKUP.ARC", {"MAIN.C", "README.MD"}},
  };
  const std::uint32_t memberStamp = DosPackDateTime({1999, 7, 4, 14, 5, 0});
  for (const SystemCase& c : cases) {
    SCOPED_TRACE(c.NewName);
    fs::remove_all(root_ / "right");
    fs::create_directory(root_ / "right");
    fs::remove_all(root_ / "tree");
    fs::create_directories(root_ / "tree" / "proj" / "src");
    std::ofstream(root_ / "tree" / "proj" / "README.md") << "hello\n";
    std::ofstream(root_ / "tree" / "proj" / "src" / "main.c") << "int main(void) { return 0; }\n";
    const std::string tree = (root_ / "tree").string();
    ASSERT_EQ(std::system(("cd '" + tree + "' && touch -t 199907041405 proj/README.md proj/src/main.c && tar czf '" +
                           (root_ / "left" / "backup.tar.gz").string() + "' proj")
                              .c_str()),
              0);
    StartPrograms();
    Settings.ArchiveSystem = c.System;
    Tag({"BACKUP~1.GZ"});
    Convert(c.Key);
    const std::string target = std::string("C:\\RIGHT\\") + c.NewName;
    ASSERT_TRUE(fs::exists(root_ / "right" / c.NewName)) << Console();
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
    ASSERT_EQ(ReadArchiveDirectory(target), std::int16_t(c.Members.size()));
    std::vector<std::string> names;
    for (int k = 1; k <= int(c.Members.size()); ++k) {
      names.push_back(MemberName(k));
      EXPECT_EQ(MemberDateTime(k), memberStamp) << MemberName(k);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.Members);
    if (c.System == KindPkzip) {
      EXPECT_EQ(Unzipped(root_ / "right" / c.NewName, "proj/src/main.c"), "int main(void) { return 0; }\n");
    }
    EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
    EXPECT_TRUE(fs::exists(root_ / "left" / "backup.tar.gz"));
  }
}

// Members of one name in different folders cannot all go into an ARC or PAK archive, which
// holds names without folders: that tarball is not converted and said to be, nothing is
// made for it and the source stays; the next tagged tarball is converted as usual.
TEST_F(ConversionProgramsTest, ATarballWhoseMembersShareANameIsNotConvertedToAFlatArchive) {
  ASSERT_TRUE(fs::exists(dos_ / "XTRACT.EXE"));
  struct SystemCase {
    std::uint8_t System;
    const char* Extension;
  };
  for (const SystemCase& c : {SystemCase{KindArc, ".ARC"}, SystemCase{KindPak, ".PAK"}}) {
    SCOPED_TRACE(c.Extension);
    for (const char* folder : {"left", "right", "tree"}) {
      fs::remove_all(root_ / folder);
      fs::create_directory(root_ / folder);
    }
    fs::create_directories(root_ / "tree" / "a");
    fs::create_directories(root_ / "tree" / "b");
    std::ofstream(root_ / "tree" / "a" / "readme") << "first\n";
    std::ofstream(root_ / "tree" / "b" / "readme") << "second\n";
    std::ofstream(root_ / "tree" / "b" / "other") << "other\n";
    const std::string tree = (root_ / "tree").string();
    ASSERT_EQ(std::system(("cd '" + tree + "' && tar cf '" + (root_ / "left" / "CLASH.TAR").string() +
                           "' a b && tar cf '" + (root_ / "left" / "FINE.TAR").string() + "' b")
                              .c_str()),
              0);
    const std::string original = ReadAll(root_ / "left" / "CLASH.TAR");
    StartPrograms();
    Settings.ArchiveSystem = c.System;
    Tag({"CLASH.TAR", "FINE.TAR"});
    Convert(10);
    const std::string console = Console();
    EXPECT_NE(console.find("ERROR: CLASH.TAR has members of one name in two folders - not converted\a"),
              std::string::npos)
        << console;
    EXPECT_FALSE(fs::exists(root_ / "right" / (std::string("CLASH") + c.Extension))) << console;
    EXPECT_EQ(ReadAll(root_ / "left" / "CLASH.TAR"), original);
    const std::string fine = std::string("C:\\RIGHT\\FINE") + c.Extension;
    ASSERT_EQ(ReadArchiveDirectory(fine), 2) << console;
    EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
  }
}

// The ZIP extractor writes every member flat into one folder for an ARC or PAK target: members
// of one name in different folders would meet there and all but one be lost. That ZIP is not
// converted, its clashing members are named, and the next tagged ZIP is converted as usual.
TEST_F(ConversionProgramsTest, AZipWhoseMembersShareANameIsNotConvertedToAFlatArchive) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
  struct TargetCase {
    int Key;
    const char* Extension;
  };
  for (const TargetCase& c : {TargetCase{9, ".ARC"}, TargetCase{7, ".PAK"}}) {
    SCOPED_TRACE(c.Extension);
    for (const char* folder : {"left", "right", "tree"}) {
      fs::remove_all(root_ / folder);
      fs::create_directory(root_ / folder);
    }
    fs::create_directories(root_ / "tree" / "a");
    fs::create_directories(root_ / "tree" / "b");
    std::ofstream(root_ / "tree" / "x.txt") << "top\n";
    std::ofstream(root_ / "tree" / "a" / "x.txt") << "first\n";
    std::ofstream(root_ / "tree" / "b" / "X.TXT") << "second\n";
    std::ofstream(root_ / "tree" / "b" / "other") << "other\n";
    const std::string tree = (root_ / "tree").string();
    ASSERT_EQ(std::system(("cd '" + tree + "' && zip -qr '" + (root_ / "left" / "CLASH.ZIP").string() +
                           "' x.txt a b && zip -qr '" + (root_ / "left" / "FINE.ZIP").string() + "' b")
                              .c_str()),
              0);
    const std::string original = ReadAll(root_ / "left" / "CLASH.ZIP");
    StartPrograms();
    Tag({"CLASH.ZIP", "FINE.ZIP"});
    Convert(c.Key);
    const std::string console = Console();
    EXPECT_NE(console.find("ERROR: CLASH.ZIP has members of one name in two folders - not converted\a\r\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("a/x.txt and x.txt are both x.txt\r\n"), std::string::npos) << console;
    EXPECT_NE(console.find("b/X.TXT and x.txt are both X.TXT\r\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Overwrite"), std::string::npos) << "nothing was extracted";
    EXPECT_FALSE(fs::exists(root_ / "right" / (std::string("CLASH") + c.Extension))) << console;
    EXPECT_EQ(ReadAll(root_ / "left" / "CLASH.ZIP"), original);
    ASSERT_EQ(ReadArchiveDirectory(std::string("C:\\RIGHT\\FINE") + c.Extension), 2) << console;
    EXPECT_FALSE(fs::exists(root_ / "work" / "$!$"));
  }
}

}  // namespace
}  // namespace conversion_test
