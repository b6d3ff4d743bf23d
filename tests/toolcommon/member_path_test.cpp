/*
 * Checks on plain strings, with no files touched, which member names CheckMemberName accepts and
 * what FlattenMemberName leaves of a path.
 */
#include "common/member_path.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* name;
  bool allowFolders;
  MemberNameCheck expected;
};

TEST(CheckMemberName, RefusesNamesThatLeaveTheTarget) {
  // Both slashes count as separators. Allowing folders lifts only the Separator refusal:
  // "SUB/X.TXT" becomes Ok, while drive letters, absolute paths and ".." are still refused. "A\.."
  // would lead back to the target itself, yet it is a ParentRef: the part is refused wherever it
  // stands, not by counting depth.
  const NameCase cases[] = {
      {"README.TXT", false, MemberNameCheck::Ok},
      {"..X", false, MemberNameCheck::Ok},  // a name beginning with dots is no parent reference
      {"", false, MemberNameCheck::Empty},
      {"/ETC/PASSWD", true, MemberNameCheck::Absolute},
      {"\\AUTOEXEC.BAT", true, MemberNameCheck::Absolute},
      {"C:CONFIG.SYS", true, MemberNameCheck::DriveLetter},
      {"D:\\X.TXT", true, MemberNameCheck::DriveLetter},
      {"..", true, MemberNameCheck::ParentRef},
      {"..\\X.TXT", true, MemberNameCheck::ParentRef},
      {"A/../../X.TXT", true, MemberNameCheck::ParentRef},
      {"A\\..", true, MemberNameCheck::ParentRef},
      {"SUB\\X.TXT", false, MemberNameCheck::Separator},
      {"SUB/X.TXT", false, MemberNameCheck::Separator},
      {"SUB/X.TXT", true, MemberNameCheck::Ok},
      {"SUB/", true, MemberNameCheck::Empty},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(CheckMemberName(c.name, c.allowFolders), c.expected) << c.name << " folders=" << c.allowFolders;
}

TEST(FlattenMemberName, KeepsThePartAfterTheLastSeparator) {
  EXPECT_EQ(FlattenMemberName("A/B\\C.TXT"), "C.TXT");
  EXPECT_EQ(FlattenMemberName("..\\..\\X"), "X");
  EXPECT_EQ(FlattenMemberName("PLAIN.TXT"), "PLAIN.TXT");
  // Nothing follows the last separator, so the result is empty, a name CheckMemberName reports as
  // Empty.
  EXPECT_EQ(FlattenMemberName("DIR/"), "");
}

}  // namespace
