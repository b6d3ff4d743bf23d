/*
 * Checks that NameLocalZone fills in TZ only when it is unset, and that local times read the same
 * before and after.
 */
#include "common/local_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Hours and minutes of a summer and a winter moment in the zone TZ now gives.
std::string LocalClock() {
  std::string out;
  // The moments lie 16,000,000 seconds, about 185 days, apart, so a zone with the wrong summer
  // rule would show.
  for (time_t t : {time_t(1782000000), time_t(1766000000)}) {
    // localtime_r need not look at TZ again by itself.
    tzset();
    std::tm tm{};
    localtime_r(&t, &tm);
    out += std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min) + " ";
  }
  return out;
}

TEST(LocalZone, NamesTheSystemZoneOnlyWhenNoneIsSet) {
  const char* saved = std::getenv("TZ");
  // Copied, because changing TZ may invalidate the pointer getenv gave.
  std::string before = saved ? saved : "";
  struct Case {
    const char* Set;  // nullptr: unset
    const char* After;
  } cases[] = {{nullptr, ":/etc/localtime"}, {"EST5EDT", "EST5EDT"}};
  for (const Case& c : cases) {
    if (c.Set)
      setenv("TZ", c.Set, 1);
    else
      unsetenv("TZ");
    std::string clock = LocalClock();
    NameLocalZone();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), c.After);
    EXPECT_EQ(LocalClock(), clock) << "the same zone, named";
  }
  if (saved)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
