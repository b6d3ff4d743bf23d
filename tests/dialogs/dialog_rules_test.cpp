// What the dialogs take as a DOS name, path or mask.
#include <gtest/gtest.h>

#include "dialogs/dialog_frame.h"

namespace {

// Runs one table of texts through IsDosBaseName, IsDosDirectoryPath and IsDosMask, each row giving
// the three answers expected.
TEST(DialogRules, NamesPathsAndMasksAsDosTakesThem) {
  struct Case {
    const char* Text;
    bool BaseName, DirectoryPath, Mask;
  };
  const Case cases[] = {
      {"REPORTS", true, true, true},
      {"reports", true, true, true},
      {"X.Y", false, true, true},
      {"A.B.C", false, false, false},
      {"ABCDEFGHIJKLM", false, false, false},
      {"A B", false, false, false},
      {"C:\\TOOLS", false, true, false},
      {"\\TOOLS\\NEW.DIR", false, true, false},
      {"..\\NEW", false, true, false},
      {"C:\\", false, false, false},
      {"C:\\A\\\\B", false, false, false},
      {"C:\\A\\", false, false, false},
      {"1:\\A", false, false, false},
      {"*.*", false, false, true},
      {"*.", false, false, true},
      {"???????.?", false, false, true},
      {"*.DOCXLONGNA", false, false, false},
      {"NINECHARS.*", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsDosBaseName(c.Text), c.BaseName);
    EXPECT_EQ(IsDosDirectoryPath(c.Text), c.DirectoryPath);
    EXPECT_EQ(IsDosMask(c.Text), c.Mask);
  }
}

}  // namespace
