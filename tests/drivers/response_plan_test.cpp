#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "archivers/archiver_profiles.h"
#include "archivers/response_file.h"

namespace {

// The mode comes from the operation switch alone; the lines are built from the settings'
// folders. No names are tagged (count 0), so nothing is read from the lists.
class ResponsePlan : public ::testing::Test {
protected:
  void SetUp() override {
    kept_ = Settings;
    Settings.LeftPathSpec = "C:\\WORK\\*.*";
    Settings.RightPathSpec = "D:\\OUT\\*.*";
  }
  void TearDown() override { Settings = kept_; }

private:
  SettingsBlock kept_{};
};

TEST_F(ResponsePlan, ModesAndLinesFollowTheSwitch) {
  struct Case {
    std::uint8_t System;
    const char* Command;
    bool Members;
    ResponseMode Mode;
    const char* Line;
  };
  const Case cases[] = {
      {KindPkzip, "PKZIP -i C:\\A.ZIP", false, ResponseMode::Alone, "PKZIP -i C:\\A.ZIP"},
      // "-i" inside a folder name is not the switch.
      {KindPkzip, "PKZIP -a C:\\X-I\\A.ZIP", false, ResponseMode::List, "PKZIP -a C:\\X-I\\A.ZIP @R.$"},
      {KindArc, "ARC -i A.ARC", false, ResponseMode::List, "ARC -i A.ARC @R.$"},
      {KindPkzip, "PKZIP -vc C:\\A.ZIP ", false, ResponseMode::PerFile, ""},
      {KindPkzip, "PKUNZIP -e A.ZIP", true, ResponseMode::List, "PKUNZIP -e A.ZIP @R.$ D:\\OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    Settings.ArchiveSystem = c.System;
    ResponseRun run = PlanResponseRun(c.Command, 0, c.Members, false, "R.$");
    EXPECT_EQ(run.Mode, c.Mode);
    EXPECT_EQ(run.Line, c.Line);
    EXPECT_TRUE(run.Names.empty());
  }
  Settings.ArchiveSystem = KindPkzip;
  EXPECT_EQ(PlanResponseRun("PKZIP -vc C:\\A.ZIP ", 0, false, false, "R.$").PerFilePrefix,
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
