// Member times in UTC where the archive has them: PKZIP.EXE writes an extended-time field for
// every member it packs (and none of a replaced member's old fields), PKUNZIP.EXE gives the
// extracted file that time and lists it in local time; other readers see the same time.
#include <sys/stat.h>

#include <filesystem>

#include "zip_test_support.h"

namespace {

// 2020-01-02 03:04:05, 2024-06-07 08:09:10 and 2021-03-04 14:15:00 UTC.
constexpr long OldTime = 1577934245, NewTime = 1717747750, MadeAt = 1614867300;

// Per member, from Python's zipfile: the extra field ids of the central and the local header
// and the extended time of each ("-" where there is none).
const char* const FieldsScript = R"(import struct, sys, zipfile
def fields(extra):
    ids, at, when = [], 0, '-'
    while at + 4 <= len(extra):
        i, n = struct.unpack('<HH', extra[at:at + 4])
        ids.append('%04x' % i)
        if i == 0x5455 and n >= 5 and extra[at + 4] & 1:
            when = str(struct.unpack('<i', extra[at + 5:at + 9])[0])
        at += 4 + n
    return ','.join(ids) + ' ' + when
z = zipfile.ZipFile(sys.argv[1])
raw = open(sys.argv[1], 'rb').read()
for i in z.infolist():
    h = i.header_offset
    n, m = struct.unpack('<HH', raw[h + 26:h + 30])
    print(i.filename, fields(i.extra), fields(raw[h + 30 + n:h + 30 + n + m]))
)";

class MemberTimeTest : public ZipProgramTest {
 protected:
  bool Have(const std::string& program) {
    return Shell({"/bin/sh", "-c", "command -v " + program + " >/dev/null"}).status == 0;
  }
  // One line per member: name, central fields and time, local fields and time.
  std::string Fields(const std::string& archive) {
    RunResult r = Shell({"/usr/bin/env", "python3", "-c", FieldsScript, Host(archive)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
  }
  std::string InUtc(const std::string& command) {
    RunResult r = Shell({"/bin/sh", "-c", "TZ=UTC0 " + command});
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
    return r.out;
  }
  long HostTime(const std::string& relative) {
    struct stat st {};
    stat(Host(relative).c_str(), &st);
    return static_cast<long>(st.st_mtime);
  }
};

RunOptions InZone(const char* zone) {
  RunOptions options;
  options.env = {{"TZ", zone}};
  return options;
}
const RunOptions InTokyo = InZone("JST-9"), InDenver = InZone("MST7");

// Info-ZIP writes a time field (0x5455) and the owner (0x7875); a member replaced by
// freshening or updating tells of the new file only; the member left alone keeps its fields.
TEST_F(MemberTimeTest, AReplacedMemberCarriesTheNewFilesTime) {
  for (const char* program : {"zip", "python3", "unzip"})
    if (!Have(program)) GTEST_SKIP() << program << " is not installed";
  for (const char* action : {"-f", "-u"}) {
    std::filesystem::remove_all(Host("SRC"));
    std::filesystem::remove(Host("X.ZIP"));
    WriteFile("SRC/A.TXT", "the old text\n", OldTime);
    WriteFile("SRC/B.TXT", "left alone\n", OldTime);
    RunResult zipped = Shell({"/bin/sh", "-c", "zip -q ../X.ZIP A.TXT B.TXT"}, Host("SRC"));
    ASSERT_EQ(zipped.status, 0) << zipped.out << zipped.err;
    const std::string before = Fields("X.ZIP");
    ASSERT_NE(before.find("A.TXT 5455,7875 " + std::to_string(OldTime)), std::string::npos) << before;
    WriteFile("SRC/A.TXT", "the new text, a little longer\n", NewTime);

    RunResult r = Zip(std::string(action) + " C:\\X.ZIP C:\\SRC\\*.*", InTokyo);
    ASSERT_EQ(r.status, 0) << action << "\n" << r.out;
    const std::string fields = Fields("X.ZIP");
    const std::string fresh = "5455 " + std::to_string(NewTime);
    EXPECT_NE(fields.find("A.TXT " + fresh + " " + fresh + "\n"), std::string::npos) << action << "\n" << fields;
    // Both headers of B keep the owner and the old time (the local ones in any order).
    const std::string old = std::to_string(OldTime);
    EXPECT_NE(fields.find("B.TXT 5455,7875 " + old + " "), std::string::npos) << action << "\n" << fields;
    EXPECT_TRUE(fields.find("7875,5455 " + old + "\n") != std::string::npos ||
                fields.find("5455,7875 " + old + "\n") != std::string::npos)
        << action << "\n"
        << fields;
    EXPECT_NE(InUtc("unzip -l " + Host("X.ZIP")).find("2024-06-07 08:09   A.TXT"), std::string::npos) << action;
    if (Have("bsdtar")) {
      EXPECT_NE(InUtc("bsdtar -tvf " + Host("X.ZIP")).find("Jun  7  2024 A.TXT"), std::string::npos) << action;
    }
    EXPECT_EQ(ArchiveMemberData(Host("X.ZIP"), "A.TXT"), "the new text, a little longer\n") << action;
  }
}

// Packed in one zone and extracted in another, a file gets back its own time; Python reads the
// time field PKZIP wrote.
TEST_F(MemberTimeTest, TimesSurviveAMoveBetweenZones) {
  if (!Have("python3")) GTEST_SKIP() << "python3 is not installed";
  WriteFile("SRC/A.TXT", "packed in Tokyo\n", NewTime);
  WriteFile("SRC/B.BIN", BinaryData(3000, 1), OldTime);
  ASSERT_EQ(Zip("-a C:\\T.ZIP C:\\SRC\\*.*", InTokyo).status, 0);
  const std::string fields = Fields("T.ZIP");
  for (const auto& [name, when] : {std::pair<std::string, long>{"A.TXT", NewTime}, {"B.BIN", OldTime}}) {
    const std::string field = "5455 " + std::to_string(when);
    EXPECT_NE(fields.find(name + " " + field + " " + field + "\n"), std::string::npos) << fields;
  }
  std::filesystem::create_directory(Host("OUT"));
  RunResult r = Unzip("C:\\T.ZIP C:\\OUT", InDenver);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(HostTime("OUT/A.TXT"), NewTime);
  EXPECT_EQ(HostTime("OUT/B.BIN"), OldTime);
}

// Freshening and updating in another zone than the archive was made in judge by the real
// times: a file changed an hour after packing is newer, an unchanged one is not, whichever way
// the zones lie.
TEST_F(MemberTimeTest, NewerIsJudgedByTheRealTimesAcrossZones) {
  const struct {
    const char* action;
    const RunOptions& packedIn;
    const RunOptions& updatedIn;
  } cases[] = {
      {"-u", InTokyo, InDenver}, {"-f", InTokyo, InDenver}, {"-u", InDenver, InTokyo}, {"-f", InDenver, InTokyo}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(Host("SRC"));
    std::filesystem::remove(Host("Z.ZIP"));
    WriteFile("SRC/CHANGED.TXT", "first\n", OldTime);
    WriteFile("SRC/SAME.TXT", "as packed\n", OldTime);
    ASSERT_EQ(Zip("-a C:\\Z.ZIP C:\\SRC\\*.*", c.packedIn).status, 0);
    WriteFile("SRC/CHANGED.TXT", "second\n", OldTime + 3600);
    RunResult r = Zip(std::string(c.action) + " C:\\Z.ZIP C:\\SRC\\*.*", c.updatedIn);
    EXPECT_EQ(r.status, 0) << c.action << "\n" << r.out;
    EXPECT_EQ(ArchiveMemberData(Host("Z.ZIP"), "CHANGED.TXT"), "second\n") << c.action << "\n" << r.out;
    EXPECT_EQ(r.out.find("SAME.TXT"), std::string::npos) << c.action << "\n" << r.out;
  }
}

// An archive made nine hours east of UTC: its DOS field says 23:15, its time field 14:15 UTC.
// PKUNZIP sets and lists the time field's time (in the zone it runs in), a member without one
// the DOS field's.
TEST_F(MemberTimeTest, PkunzipSetsAndListsTheTimeField) {
  if (!Have("python3")) GTEST_SKIP() << "python3 is not installed";
  RunResult made = Shell({"/usr/bin/env", "python3", "-c",
                          "import struct, sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    a = zipfile.ZipInfo('A.TXT', (2021, 3, 4, 23, 15, 0))\n"
                          "    a.extra = struct.pack('<HHBi', 0x5455, 5, 1, " +
                              std::to_string(MadeAt) +
                              ")\n"
                              "    z.writestr(a, 'made in Tokyo\\n')\n"
                              "    z.writestr(zipfile.ZipInfo('B.TXT', (2021, 3, 4, 10, 0, 0)), 'no time field\\n')\n",
                          Host("E.ZIP")});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  RunResult v = Unzip("-v C:\\E.ZIP", InDenver);
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_NE(v.out.find("03-04-21  07:15"), std::string::npos) << v.out;
  EXPECT_NE(v.out.find("03-04-21  10:00"), std::string::npos) << v.out;
  std::filesystem::create_directory(Host("OUT"));
  ASSERT_EQ(Unzip("C:\\E.ZIP C:\\OUT", InDenver).status, 0);
  EXPECT_EQ(HostTime("OUT/A.TXT"), MadeAt);
  EXPECT_EQ(HostTime("OUT/B.TXT"), 1614877200);  // 10:00 in Denver is 17:00 UTC
  // With -n, a file newer than the member by the time field stays; an older one is replaced.
  WriteFile("OUT/A.TXT", "newer\n", MadeAt + 60);
  WriteFile("OUT/B.TXT", "older\n", 1614877200 - 60);
  ASSERT_EQ(Unzip("-n C:\\E.ZIP C:\\OUT", InDenver).status, 0);
  EXPECT_EQ(ReadFile("OUT/A.TXT"), "newer\n");
  EXPECT_EQ(ReadFile("OUT/B.TXT"), "no time field\n");
}

}  // namespace
