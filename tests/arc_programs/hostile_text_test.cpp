// Names, comments and remarks from an archive carry escape sequences, a bell and C1 controls:
// every program shows them in a visible, inert form and never sends a control byte to the
// terminal, in listings, progress lines and messages alike.
#include "program_fixture.h"

namespace {

// ESC [31m turns a terminal red, BEL rings it; the name fills the 12-byte field.
const std::string HostileName = "esc\x1b[31mred\x07";
const std::string HostileShown = "esc\u2190[31mred\u2022";
const std::string HostileShownAscii = "esc^[[31mred^G";
const std::string HostileComment =
    "c\x1b]0;title\x07\x9b"
    "2J";  // OSC title, raw CSI
const std::string HostileRemark =
    "r\x1b[2J\xc2\x9b"
    "5m\x7f";  // UTF-8 CSI, DEL

// The first control byte in the output (C0 but LF, DEL, or a C1 control in UTF-8), or -1.
long FirstControlByte(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return static_cast<long>(i);
    if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
      return static_cast<long>(i);
  }
  return -1;
}

struct HostileCase {
  const char* Line;  // {A}: the archive
  const char* Archive;
  bool ShowsName;  // the name appears in the output (else only the comment or remark)
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.Line << " on " << c.Archive; }

class HostileTextTest : public ArcProgramTest, public testing::WithParamInterface<HostileCase> {
 protected:
  // A member B.TXT with a comment (PKPAK trailer) or a remark (PAK trailer), then renamed.
  void MakeArchive(const std::string& rel, arc::TrailerKind trailer) {
    arc::ArcWritePlan plan;
    plan.Trailer = trailer;
    arc::ArcWriteEntry entry;
    entry.HostPath = (root / "WORK/B.TXT").string();
    entry.Name = "B.TXT";
    if (trailer == arc::TrailerKind::Pkpak) {
      entry.Comment = HostileComment;
      plan.ArchiveComment = HostileComment;
    } else {
      entry.Remark = HostileRemark;
      plan.ArchiveRemark = HostileRemark;
    }
    ASSERT_GE(arc::PlanAddFile(plan, entry), 0);
    ASSERT_EQ(arc::CommitArcWrite(plan, nullptr, (root / rel).string()), arc::ArcError::None);
    std::string bytes = Read(rel);
    ASSERT_EQ(bytes.substr(2, 5), "B.TXT");
    bytes.replace(2, HostileName.size() + 1, HostileName + '\0');
    Write(rel, bytes);
  }
};

// Glyphs go out only in a UTF-8 locale; in any other every byte is printable ASCII (an 8-bit
// terminal takes the bytes of a UTF-8 glyph for C1 controls), with visible escapes.
TEST_P(HostileTextTest, PrintsNoControlByte) {
  struct LocaleCase {
    const char* Locale;
    const std::string& Shown;
  };
  const LocaleCase locales[] = {{"C.UTF-8", HostileShown}, {"C", HostileShownAscii}, {"POSIX", HostileShownAscii}};
  for (const LocaleCase& locale : locales) {
    SCOPED_TRACE(locale.Locale);
    ResetTree();
    MakeArchive("WORK/C.ARC", arc::TrailerKind::Pkpak);
    MakeArchive("WORK/R.PAK", arc::TrailerKind::Pak);
    std::string line = GetParam().Line;
    line.replace(line.find("{A}"), 3, GetParam().Archive);
    ChildResult r = Run(line, "n\n", {{"LC_ALL", locale.Locale}});
    EXPECT_LT(r.status, 128) << r.err;
    const std::string all = r.out + r.err;
    EXPECT_EQ(FirstControlByte(all), -1) << all;
    if (locale.Shown == HostileShownAscii) {
      for (char c : all) ASSERT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << "byte " << int(c) << "\n" << all;
    }
    if (GetParam().ShowsName) {
      EXPECT_NE(all.find(locale.Shown), std::string::npos) << all;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryProgram, HostileTextTest,
    testing::Values(HostileCase{"ARC l {A}", "C.ARC", true}, HostileCase{"ARC v {A}", "C.ARC", true},
                    HostileCase{"ARC t {A}", "C.ARC", true}, HostileCase{R"(ARC eo {A} C:\OUT\*.*)", "C.ARC", true},
                    HostileCase{"ARC d {A} *.*", "C.ARC", true}, HostileCase{R"(ARCE {A} C:\OUT)", "C.ARC", true},
                    HostileCase{"ARCE {A} /T", "C.ARC", true}, HostileCase{"PKUNPAK -t {A}", "C.ARC", true},
                    HostileCase{"PKUNPAK -vc {A}", "C.ARC", true},
                    HostileCase{R"(PKUNPAK -x {A} C:\OUT)", "C.ARC", true}, HostileCase{"PKPAK -vc {A}", "C.ARC", true},
                    HostileCase{"PKPAK -a {A} A.TXT", "C.ARC", false}, HostileCase{"PAK V /R {A}", "R.PAK", true},
                    HostileCase{"PAK T {A}", "R.PAK", true}, HostileCase{R"(PAK E /WA {A} C:\OUT)", "R.PAK", true},
                    HostileCase{R"(PAK X /WP {A} C:\OUT)", "R.PAK", true}));

}  // namespace
