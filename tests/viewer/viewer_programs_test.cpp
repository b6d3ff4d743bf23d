// Enter in the viewer with the build's own command processor, archivers and LIST.COM: the member
// each archive system's command prints reaches the pager whole. The pager is a copy of its
// standard input into a file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/host/dos_drives.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

const fs::path DosDir = KSTR_DOS_DIR;
const fs::path Samples = KSTR_ARC_SAMPLES;

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ViewerProgramsTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        if (!fs::exists(DosDir / "COMMAND.COM") || !fs::exists(DosDir / "LIST.COM"))
            GTEST_SKIP() << "the build's DOS programs are not built";
        if (!fs::exists(Samples / "LICENSE")) GTEST_SKIP() << "no ARC and PAK samples at " << Samples;
        paged_ = Root / "paged.txt";
        setenv("COMSPEC", (DosDir / "COMMAND.COM").c_str(), 1);
        setenv("PATH", (DosDir.string() + ":/usr/bin:/bin").c_str(), 1);
        setenv("PAGER", ("cp /dev/stdin " + paged_.string()).c_str(), 1);
        ASSERT_TRUE(DosInitHostWith("C=" + Root.string() + ";D=" + DosDir.string(), "C:\\", 'C'));
    }
    void TearDown() override {
        unsetenv("PAGER");
        ViewerFixture::TearDown();
    }
    fs::path paged_;
};

TEST_F(ViewerProgramsTest, EnterShowsTheMemberThroughEachArchiveSystem) {
    const std::string license = FileText(Samples / "LICENSE");
    ASSERT_EQ(license.size(), 11357u);
    // A ZIP from Info-ZIP, deflated.
    fs::copy_file(Samples / "LICENSE", Root / "LICENSE");
    ASSERT_EQ(RunHere("zip -q -9 LIC.ZIP LICENSE"), 0);
    fs::copy_file(Samples / "crunch.arc", Root / "CRUNCH.ARC");
    fs::copy_file(Samples / "license_crushed.pak", Root / "CRUSHED.PAK");
    const struct {
        std::uint8_t System;  // 0 PKPAK, 1 PKZIP, 2 PAK, 3 ARCA, 4 ARC
        const char* Archive;
    } cases[] = {
        {1, "C:\\LIC.ZIP"}, {4, "C:\\CRUNCH.ARC"}, {0, "C:\\CRUNCH.ARC"},
        {3, "C:\\CRUNCH.ARC"}, {2, "C:\\CRUSHED.PAK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Archive << " with system " << int(c.System));
        Settings.ArchiveSystem = c.System;
        std::error_code ignored;
        fs::remove(paged_, ignored);
        View(c.Archive, {Key(ScanEnter, 13)});
        ASSERT_EQ(MemberCount, 1);
        EXPECT_EQ(FileText(paged_), license);
    }
}

}  // namespace
}  // namespace viewer_test
