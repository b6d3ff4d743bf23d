#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "archivers/response_file.h"
#include "core/archive_run.h"

namespace {

// The mode is the caller's; the lines are built from the settings' folders and the viewer's
// archive. No names are tagged (count 0), so nothing is read from the lists.
class ResponsePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_ = Settings;
    keptArchive_ = CheckedArchive;
    Settings.LeftPathSpec = "C:\\WORK\\*.*";
    Settings.RightPathSpec = "D:\\OUT\\*.*";
    CheckedArchive = "C:\\IN\\A.ARC";
  }
  void TearDown() override {
    Settings = kept_;
    CheckedArchive = keptArchive_;
  }

 private:
  SettingsBlock kept_{};
  PString<79> keptArchive_;
};

TEST_F(ResponsePlan, ModesAndLinesFollowTheCaller) {
  struct Case {
    const char* Command;
    ResponseMode Mode;
    bool Members;
    bool Deleting;
    const char* Line;
  };
  const Case cases[] = {
      {"PKZIP -i C:\\A.ZIP", ResponseMode::Alone, false, false, "PKZIP -i C:\\A.ZIP"},
      // Whatever the command holds, the mode given is the mode run.
      {"PKZIP -i C:\\A.ZIP", ResponseMode::List, false, false, "PKZIP -i C:\\A.ZIP @R.$"},
      {"PKZIP -a C:\\X-I\\A.ZIP", ResponseMode::List, false, false, "PKZIP -a C:\\X-I\\A.ZIP @R.$"},
      {"PKZIP -vc C:\\A.ZIP ", ResponseMode::PerFile, false, false, ""},
      {"PKUNZIP -e A.ZIP", ResponseMode::List, true, false, "PKUNZIP -e A.ZIP @R.$ D:\\OUT"},
      // A deletion names the viewer's archive after the command, and no target.
      {"ARC d ", ResponseMode::List, true, true, "ARC d C:\\IN\\A.ARC @R.$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    ResponseRun run = PlanResponseRun(c.Command, 0, c.Members, c.Deleting, "R.$", c.Mode);
    EXPECT_EQ(run.Mode, c.Mode);
    EXPECT_EQ(run.Line, c.Line);
    EXPECT_TRUE(run.Names.empty());
  }
  EXPECT_EQ(PlanResponseRun("PKZIP -vc C:\\A.ZIP ", 0, false, false, "R.$", ResponseMode::PerFile).PerFilePrefix,
            "PKZIP -vc C:\\A.ZIP C:\\WORK\\");
}

// A list in a deep folder would make every line too long; in the current folder its bare name
// finds the same file. Anywhere else, or when the line fits, it keeps its whole path.
TEST(ResponseListNameTest, TheBareNameOnlyWhenTheWholePathDoesNotFitAndTheListIsHere) {
  const std::string deep = "C:\\DOCUME~1\\PROJECTS\\A-VERY~1\\ANOTHE~1\\DEEPER";
  const std::string list = deep + "\\KSTRRESP.$!$";
  struct Case {
    const char* Why;
    std::size_t LineLength;
    std::string CurrentDir;
    std::string Expected;
  };
  const Case cases[] = {
      {"fits", 124, deep, list},
      {"too long, list here", 125, deep, "KSTRRESP.$!$"},
      {"too long, other case", 125, "c:\\docume~1\\projects\\a-very~1\\anothe~1\\deeper", "KSTRRESP.$!$"},
      {"too long, list in a subfolder of here", 125, "C:\\DOCUME~1\\PROJECTS", list},
      {"too long, list elsewhere", 125, "D:\\OUT", list},
      {"too long, a folder that only starts the same", 125, deep.substr(0, deep.size() - 1), list},
      {"too long, no current folder", 125, "", list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(ResponseListName(list, c.LineLength, c.CurrentDir), c.Expected);
  }
  EXPECT_EQ(ResponseListName("C:\\KSTRRESP.$!$", 200, "C:\\"), "KSTRRESP.$!$");
}

}  // namespace
