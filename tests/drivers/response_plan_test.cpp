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

}  // namespace
