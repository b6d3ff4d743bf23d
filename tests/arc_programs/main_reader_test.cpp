// The archives the programs write walk under the main program's own directory reader, which
// knows only headers and the end marker: comments and remarks after it must not disturb it.
#include "core/settings.h"
#include "archive/arc_directory.h"
#include "archive/member_table.h"
#include "platform/heap.h"
#include "platform/host/dos_drives.h"
#include "program_fixture.h"

namespace {

// The archives are written by child programs but read inside the test process. Run gives the child
// its drive C: through the environment, and DosInitHostWith maps the same folder here, so both
// sides see C:\WORK.
class MainReaderTest : public ArcProgramTest {
 public:
  void SetUp() override {
    ArcProgramTest::SetUp();
    Settings = DefaultSettings();
    // Far above the three members of the largest archive, so the limit never cuts a count.
    Settings.MemberLimitInUse = 50;
    HeapInit();
    MemberTable = MemberStore{};
    ASSERT_TRUE(AllocateMemberTable());
    // Needs root, so the base SetUp must have run first.
    ASSERT_TRUE(DosInitHostWith("C=" + root.string(), "C:\\WORK", 'C'));
  }
  void TearDown() override {
    Settings = DefaultSettings();
    HeapInit();
    MemberTable = MemberStore{};
    DosInitHostWith("");
    ArcProgramTest::TearDown();
  }
};

TEST_F(MainReaderTest, WalksEveryArchiveTheProgramsWrite) {
  struct Made {
    const char* Line;
    const char* Input;
    const char* Archive;
    // Names stand in archive order: ARC is given C.DAT first but stores A.TXT first, while ARCA
    // keeps the order of its command line.
    std::vector<std::string> Names;
  } made[] = {
      {R"(ARC a C:\WORK\P1.ARC C.DAT A.TXT README)", "", "P1.ARC", {"A.TXT", "C.DAT", "README"}},
      {R"(PKPAK -axc C:\WORK\P2.ARC B.TXT A.TXT)", "on A\non B\nwhole\n", "P2.ARC", {"A.TXT", "B.TXT"}},
      {R"(PAK a /R C:\WORK\P3.PAK B.TXT A.TXT)", "on A\non B\n", "P3.PAK", {"A.TXT", "B.TXT"}},
      {R"(ARCA C:\WORK\P4.ARC C.DAT B.TXT)", "", "P4.ARC", {"C.DAT", "B.TXT"}},
      {R"(ARC agSECRET C:\WORK\P5.ARC B.TXT)", "", "P5.ARC", {"B.TXT"}},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.Line);
    ChildResult r = Run(m.Line, m.Input);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::int16_t count = ReadArcDirectory(std::string("C:\\WORK\\") + m.Archive);
    // A wrong count stops the test here, before the loop could index past the end of Names.
    ASSERT_EQ(count, static_cast<std::int16_t>(m.Names.size()));
    for (int k = 1; k <= count; ++k) {
      EXPECT_EQ(MemberName(k), m.Names[static_cast<size_t>(k - 1)]);
      EXPECT_EQ(ArcMember(k).UncompressedSize, fs::file_size(root / "WORK" / MemberName(k)));
    }
  }
}

}  // namespace
