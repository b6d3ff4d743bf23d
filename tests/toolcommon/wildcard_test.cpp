#include "common/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchDosPattern, FollowsDosFieldRules) {
  const MatchCase cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"*", "README", true},
      {"*", "A.TXT", false},  // "*" alone leaves the extension blank
      {"*.TXT", "notes.txt", true},
      {"*.TXT", "NOTES.DOC", false},
      {"A*.T*", "ABC.TXT", true},
      {"A*B.TXT", "AXYZ.TXT", true},  // the name field ends at "*": the "B" is never compared
      {"???.TXT", "AB.TXT", true},    // "?" also matches the blank padding
      {"???.TXT", "ABCD.TXT", false},
      {"LICENSE", "LICENSE", true},
      {"LICENSE", "LICENSE.TXT", false},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"*.C", "LONGERNAME.C", true},  // names outside 8.3 fall back to a plain glob
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(MatchDosPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

}  // namespace
