// The command texts the drivers, runners and conversion compose, passed as COMMAND.COM passes
// them (privately, blanks exactly as joined).
#include <algorithm>
#include <filesystem>

#include "zip_test_support.h"

namespace {

using Names = std::vector<std::string>;

// Takes a copy and orders it, so the checks don't depend on the order of members in an archive;
// the expected lists must be written in sorted order.
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

class ComposedCommandTest : public ZipProgramTest {};

// The cases share one RIGHT folder and build on each other, so their order matters: -f needs the
// UPD.ZIP that -u made, and WORK.ZIP starts with two members and has three once README is added.
TEST_F(ComposedCommandTest, PkzipTakesEveryComposedForm) {
  WriteFile("LEFT/NOTES.TXT", TextData(5000, 1));
  WriteFile("LEFT/PIC.BIN", BinaryData(3000, 2));
  WriteFile("LEFT/README", "no extension");
  WriteFile("$!$/X1.TXT", "extracted one");
  WriteFile("$!$/X2.DAT", "extracted two");
  // The listed names carry no folder; they are found because the commands run with LEFT as the
  // current folder.
  WriteFile("KSTRRESP.$!$", "NOTES.TXT\r\nPIC.BIN\r\n");
  std::filesystem::create_directory(Host("RIGHT"));
  struct Case {
    const char* command;
    const char* archive;
    Names members;
  } cases[] = {
      {"-a -EA2 -EB2 C:\\RIGHT\\WORK @C:\\KSTRRESP.$!$", "RIGHT/WORK.ZIP", {"NOTES.TXT", "PIC.BIN"}},
      {"-u  -EB2 C:\\RIGHT\\UPD @C:\\KSTRRESP.$!$", "RIGHT/UPD.ZIP", {"NOTES.TXT", "PIC.BIN"}},
      {"-f  C:\\RIGHT\\UPD @C:\\KSTRRESP.$!$", "RIGHT/UPD.ZIP", {"NOTES.TXT", "PIC.BIN"}},
      {"-a -EA2 -EB2 C:\\RIGHT\\README C:\\LEFT\\README", "RIGHT/README.ZIP", {"README"}},
      {"-u C:\\RIGHT\\WORK.ZIP C:\\LEFT\\README", "RIGHT/WORK.ZIP", {"NOTES.TXT", "PIC.BIN", "README"}},
      {"-a -EA2 -EB2 C:\\RIGHT\\CONV.ZIP C:\\$!$\\*.*", "RIGHT/CONV.ZIP", {"X1.TXT", "X2.DAT"}},
      {"-a   C:\\RIGHT\\BARE.ZIP C:\\$!$\\*.*", "RIGHT/BARE.ZIP", {"X1.TXT", "X2.DAT"}},
  };
  RunOptions options;
  options.privateChannel = true;
  options.cwdSub = "LEFT";
  for (const Case& c : cases) {
    RunResult r = Zip(c.command, options);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.out;
    EXPECT_EQ(Sorted(ArchiveNames(Host(c.archive))), c.members) << c.command;
  }
  // The conversion with the comment switch asks on the console.
  options.input = "converted\n\n";
  // Status and members are checked here, not the stored comment.
  RunResult r = Zip("-a  -z -EA2 -EB2 C:\\RIGHT\\NOTE.ZIP C:\\$!$\\*.*", options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Sorted(ArchiveNames(Host("RIGHT/NOTE.ZIP"))), (Names{"X1.TXT", "X2.DAT"}));
}

TEST_F(ComposedCommandTest, PkunzipTakesEveryComposedForm) {
  WriteFile("LEFT/NOTES.TXT", "notes");
  WriteFile("LEFT/PIC.BIN", "picture");
  RunOptions make;
  make.cwdSub = "LEFT";
  // An ASSERT, since every case below reads this archive. It is named without an extension here
  // and lands in LEFT as ARCH.ZIP.
  ASSERT_EQ(Zip("-a ARCH NOTES.TXT PIC.BIN", make).status, 0);
  std::filesystem::create_directory(Host("RIGHT"));
  std::filesystem::create_directory(Host("$!$"));
  WriteFile("KSTRRESP.$!$", "PIC.BIN\r\n");
  // The order counts here too: -t and -v expect in RIGHT just what the first -x left there. The
  // last case lists the root, folders included; NOTES.TXT is absent from it because the list file
  // names only PIC.BIN.
  struct Case {
    const char* command;
    const char* folder;
    Names files;
  } cases[] = {
      {"-x ARCH.ZIP C:\\RIGHT", "RIGHT", {"NOTES.TXT", "PIC.BIN"}},
      {"-x C:\\LEFT\\ARCH.ZIP C:\\$!$", "$!$", {"NOTES.TXT", "PIC.BIN"}},
      {"-t ARCH.ZIP C:\\RIGHT", "RIGHT", {"NOTES.TXT", "PIC.BIN"}},
      {"-v ARCH.ZIP C:\\RIGHT", "RIGHT", {"NOTES.TXT", "PIC.BIN"}},
      {"-o C:\\LEFT\\ARCH.ZIP @C:\\KSTRRESP.$!$ C:\\", "", {"$!$", "KSTRRESP.$!$", "LEFT", "PIC.BIN", "RIGHT"}},
  };
  RunOptions options;
  options.privateChannel = true;
  options.cwdSub = "LEFT";
  for (const Case& c : cases) {
    RunResult r = Unzip(c.command, options);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.out;
    EXPECT_EQ(FolderNames(c.folder), c.files) << c.command;
  }
  // The listing above proves only the name, so the content is compared as well.
  EXPECT_EQ(ReadFile("PIC.BIN"), "picture");
}

}  // namespace
