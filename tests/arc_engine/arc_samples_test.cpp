// The real sample archives: every one lists, tests and extracts byte-exactly.
#include <gtest/gtest.h>

#include <sstream>

#include "arc_test_support.h"

namespace {

using namespace arc;
using arctest::Bytes;

// One row per member to check. Expected names another file in the sample folder, and an empty
// password marks a member that is tested without one.
struct SampleCase {
  const char* archive;
  const char* member;
  unsigned method;
  const char* expected;  // file with the member's contents
  const char* password;
  TrailerKind trailer;
};

// cpm.arc stands here twice, once for each of two members, so a row is identified by archive and
// member together.
const SampleCase kSamples[] = {
    {"store.arc", "LICENSE", MethodStored, "LICENSE", "", TrailerKind::None},
    {"cpm.arc", "DDTZ.COM", MethodSqueezed, "DDTZ.COM", "", TrailerKind::None},
    {"cpm.arc", "READ.COM", MethodPacked, "READ.COM", "", TrailerKind::None},
    {"crunch.arc", "LICENSE", MethodCrunched, "LICENSE", "", TrailerKind::None},
    {"crunch2.arc", "LICENSE", MethodCrunched, "LICENSE", "", TrailerKind::None},
    {"squashed.arc", "LICENSE", MethodSquashed, "LICENSE", "", TrailerKind::None},
    {"license_cypted.arc", "LICENSE", MethodCrunched, "LICENSE", "SECRET", TrailerKind::None},
    {"license_crunched.pak", "LICENSE", MethodCrunched, "LICENSE", "", TrailerKind::Pak},
    {"license_squashed.pak", "LICENSE", MethodSquashed, "LICENSE", "", TrailerKind::Pak},
    {"license_crushed.pak", "LICENSE", MethodCrushed, "LICENSE", "", TrailerKind::Pak},
    {"license.pak", "LICENSE", MethodDistilled, "LICENSE", "", TrailerKind::Pak},
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a failure would show the raw bytes of the struct, which are mostly pointers.
void PrintTo(const SampleCase& c, std::ostream* os) {
  *os << c.archive << " member " << c.member << " method " << c.method << (*c.password ? " with a password" : "");
}

class SampleArchive : public testing::TestWithParam<SampleCase> {};

// Each row is opened, looked up by member name, checked against the header fields, then decoded
// twice: once by TestMember and once into a stream.
TEST_P(SampleArchive, ListsTestsAndExtractsByteExactly) {
  const SampleCase& c = GetParam();
  ArcArchive archive;
  ASSERT_EQ(OpenArcArchive(arctest::Sample(c.archive), archive), ArcError::None);
  const ArcDirectory& dir = archive.Directory;
  EXPECT_TRUE(dir.HasEndMarker);
  EXPECT_EQ(dir.Trailer, c.trailer);
  // The member count serves as "not found", since no valid index reaches it; the ASSERT_LT below
  // then stops the test before Members is indexed.
  size_t index = dir.Members.size();
  for (size_t i = 0; i < dir.Members.size(); ++i)
    if (dir.Members[i].Name() == c.member) index = i;
  ASSERT_LT(index, dir.Members.size());
  const ArcMember& m = dir.Members[index];
  EXPECT_EQ(m.Header.Method, c.method);

  Bytes expected = arctest::ReadBytes(arctest::Sample(c.expected));
  EXPECT_EQ(m.Header.OriginalSize, expected.size());
  EXPECT_EQ(TestMember(archive, index, c.password), ArcError::None);
  std::ostringstream out;
  ASSERT_EQ(ExtractMemberToStream(archive, index, out, c.password), ArcError::None);
  std::string got = out.str();
  // Compared as a bool so that a mismatch prints one short message instead of both whole files.
  EXPECT_TRUE(Bytes(got.begin(), got.end()) == expected) << "contents differ";
  CloseArcArchive(archive);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleArchive, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                           // Test names must be unique and made of letters, digits and
                           // underscores. The archive name alone would repeat for cpm.arc; with
                           // the member added, its rows become cpm_arc_DDTZ_COM and
                           // cpm_arc_READ_COM.
                           std::string name = std::string(info.param.archive) + "_" + info.param.member;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(SampleArchive, GarbledMemberFailsWithoutItsPassword) {
  ArcArchive archive;
  ASSERT_EQ(OpenArcArchive(arctest::Sample("license_cypted.arc"), archive), ArcError::None);
  // SECRETS is the right password with one letter more, so a comparison of just the first six
  // letters would be caught here.
  for (const char* wrong : {"", "SECRETS", "PASSWORD"}) {
    ArcError error = TestMember(archive, 0, wrong);
    EXPECT_NE(error, ArcError::None) << "password '" << wrong << "'";
  }
  // ARC upper-cases the password it is given.
  EXPECT_EQ(TestMember(archive, 0, "secret"), ArcError::None);
}

TEST(SampleArchive, DeliberatelyBadCrcIsReportedAsSuch) {
  ArcArchive archive;
  // Opening must still succeed: the bad CRC is expected to show when the member is decoded, not
  // when the directory is read.
  ASSERT_EQ(OpenArcArchive(arctest::Sample("wrongcrc16.arc"), archive), ArcError::None);
  EXPECT_EQ(TestMember(archive, 0), ArcError::BadCrc);
}

TEST(SampleArchive, CrcOfTheCheckString) {
  const char* check = "123456789";
  // 0xBB3D is the published check value of CRC-16/ARC for these nine digits, so the polynomial,
  // bit order and start value are all pinned by it.
  EXPECT_EQ(ArcCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0xBB3D);
  Bytes license = arctest::ReadBytes(arctest::Sample("LICENSE"));
  EXPECT_EQ(ArcCrc16(license.data(), license.size()), 0xB065);
}

}  // namespace
