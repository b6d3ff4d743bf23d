// Real archives: the sample set lists, tests and extracts byte-exactly with ARC.COM, PKUNPAK.EXE
// and PAK.EXE; archives of Debian's arc extract with ours; ours pass arc, nomarch and lsar.
#include <cstdlib>
#include <set>

#include "program_fixture.h"

namespace {

// One row of the sample table. Password and BadCrc choose which checks SampleTest makes: a bad CRC
// turns success into an expected failure, and a non-empty password adds runs without it and with a
// wrong one.
struct Sample {
  const char* File;
  std::vector<std::string> Members;  // expected contents are the files of the same name
  const char* Password;              // "" when none
  bool BadCrc;
};

const Sample Samples[] = {
    {"store.arc", {"LICENSE"}, "", false},
    {"cpm.arc", {"DDTZ.COM", "READ.COM"}, "", false},
    {"crunch.arc", {"LICENSE"}, "", false},
    {"crunch2.arc", {"LICENSE"}, "", false},
    {"squashed.arc", {"LICENSE"}, "", false},
    {"license_cypted.arc", {"LICENSE"}, "SECRET", false},
    {"wrongcrc16.arc", {"LICENSE"}, "", true},
    {"license_crunched.pak", {"LICENSE"}, "", false},
    {"license_squashed.pak", {"LICENSE"}, "", false},
    {"license_crushed.pak", {"LICENSE"}, "", false},
    {"license.pak", {"LICENSE"}, "", false},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Sample; a failing parameter is then reported by its file name.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.File; }

// One program's command lines; {A} is the archive, {g} "g" and the password, {G} " /G" and it.
struct Forms {
  const char* List;
  const char* Test;
  const char* Extract;
};
// The List forms have no password slot, so a garbled sample has to list its member names without
// the password.
const Forms ProgramForms[] = {
    {"ARC l {A}", "ARC t{g} {A}", R"(ARC e{g} {A} C:\OUT\*.*)"},
    {"PKUNPAK -v {A}", "PKUNPAK -t{g} {A}", R"(PKUNPAK -x{g} {A} C:\OUT)"},
    {"PAK V {A}", "PAK T{G} {A}", R"(PAK E /WA{G} {A} C:\OUT)"},
};

// Fills a form for Run. "ARC t{g} {A}" with S.ARC and SECRET becomes "ARC tgSECRET S.ARC", and
// "PAK T{G} {A}" becomes "PAK T /GSECRET S.ARC". With an empty password the slot vanishes together
// with its switch letter, giving "ARC t S.ARC".
std::string Fill(std::string form, const std::string& archive, const std::string& password) {
  auto put = [&form](const std::string& key, const std::string& value) {
    size_t at = form.find(key);
    // A form need not hold every key, so a missing one is passed over. Only the first occurrence
    // is replaced; a form that named the archive twice would keep the second {A}.
    if (at != std::string::npos) form.replace(at, key.size(), value);
  };
  put("{A}", archive);
  put("{g}", password.empty() ? "" : "g" + password);
  put("{G}", password.empty() ? "" : " /G" + password);
  return form;
}

fs::path SamplePath(const std::string& name) { return fs::path(KSTR_ARC_SAMPLES) / name; }

class SampleTest : public ArcProgramTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(SampleTest, ListsTestsAndExtractsWithEveryReader) {
  const Sample& s = GetParam();
  ASSERT_TRUE(fs::exists(SamplePath(s.File))) << SamplePath(s.File) << " is missing";
  // The copy gets a short name because sample names such as license_crunched.pak do not fit the
  // DOS 8.3 form. The extension stays PAK or ARC as in the sample.
  std::string archive = fs::path(s.File).extension() == ".pak" ? "S.PAK" : "S.ARC";
  for (const Forms& forms : ProgramForms) {
    // Each program starts with an empty OUT, so a member extracted by the program before it cannot
    // satisfy the checks. It also clears the earlier copy of the archive, over which copy_file
    // would throw.
    ResetTree();
    fs::copy_file(SamplePath(s.File), root / "WORK" / archive);
    SCOPED_TRACE(forms.List);
    ChildResult list = Run(Fill(forms.List, archive, ""));
    EXPECT_EQ(list.status, 0) << list.err;
    for (const std::string& m : s.Members) EXPECT_NE(list.out.find(m), std::string::npos) << list.out;

    ChildResult test = Run(Fill(forms.Test, archive, s.Password));
    ChildResult extract = Run(Fill(forms.Extract, archive, s.Password));
    if (s.BadCrc) {
      EXPECT_NE(test.status, 0);
      EXPECT_NE(test.err.find("CRC"), std::string::npos) << test.out << test.err;
      EXPECT_NE(extract.status, 0);
      EXPECT_FALSE(Exists("OUT/LICENSE")) << "a member with a bad CRC must not be left on disk";
      // The checks below expect status 0 and exact contents, which a sample with a bad CRC cannot
      // give.
      continue;
    }
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    EXPECT_EQ(extract.status, 0) << extract.out << extract.err;
    for (const std::string& m : s.Members) EXPECT_EQ(Read("OUT/" + m), ReadHost(SamplePath(m))) << m;
    if (*s.Password) {
      // The successful extraction left LICENSE here. Unless it is removed, the Exists checks below
      // would find that file and not one written by the failing runs. The name is fixed, so a new
      // sample with a password needs LICENSE as its member.
      fs::remove(root / "OUT" / "LICENSE");
      ChildResult without = Run(Fill(forms.Extract, archive, ""));
      EXPECT_NE(without.status, 0);
      EXPECT_FALSE(Exists("OUT/LICENSE"));
      ChildResult wrong = Run(Fill(forms.Extract, archive, "WRONG"));
      EXPECT_NE(wrong.status, 0);
      EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;
      EXPECT_FALSE(Exists("OUT/LICENSE"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTest, ::testing::ValuesIn(Samples),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so license.pak becomes license_pak. The results must also stay
                           // unique: a.b and a_b would collide.
                           std::string name = info.param.File;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A host tool run in the WORK folder; status 127 when it is not installed.
int HostTool(const ArcProgramTest& t, const std::vector<std::string>& args, std::string* output = nullptr) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    std::string path = dir + args[0];
    if (!fs::exists(path)) continue;
    // The tool's name, args[0], only selects the path; the child gets the words after it. Output
    // joins stdout and stderr, and keeps its old value when no tool is found.
    ChildResult r = RunChild(path, {args.begin() + 1, args.end()}, {}, "", (t.root / "WORK").string());
    if (output) *output = r.out + r.err;
    return r.status;
  }
  return 127;
}

// Looks only in /usr/bin, the first folder HostTool tries, so a true result means that HostTool
// runs this same copy.
bool Installed(const char* tool) { return fs::exists(std::string("/usr/bin/") + tool); }

class PeerTest : public ArcProgramTest {};

TEST_F(PeerTest, ArchivesOfDebianArcExtractWithOurs) {
  if (!Installed("arc")) GTEST_SKIP() << "arc not installed";
  // Default (crunched where it helps), squashed, stored, and garbled.
  const std::vector<std::pair<std::string, std::string>> made = {
      {"a", ""}, {"aq", ""}, {"as", ""}, {"agSECRET", "SECRET"}};
  const std::vector<std::string> files = {"A.TXT", "B.TXT", "C.DAT", "README"};
  for (auto& [command, password] : made) {
    for (const char* reader : {"ARC", "PKUNPAK"}) {
      // Removes the H.ARC of the previous round, so arc creates a new archive each time and does
      // not update one made with another method or password.
      ResetTree();
      SCOPED_TRACE(command + " read by " + reader);
      std::vector<std::string> args = {"arc", command, "H.ARC"};
      args.insert(args.end(), files.begin(), files.end());
      ASSERT_EQ(HostTool(*this, args), 0);
      std::string g = password.empty() ? "" : "g" + password;
      // The password joins the command letter: "ARC egSECRET H.ARC ..." or "PKUNPAK -xgSECRET
      // H.ARC ...".
      ChildResult r = std::string(reader) == "ARC" ? Run("ARC e" + g + R"( H.ARC C:\OUT\*.*)")
                                                   : Run("PKUNPAK -x" + g + R"( H.ARC C:\OUT)");
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      for (const std::string& f : files) EXPECT_EQ(Read("OUT/" + f), Read("WORK/" + f)) << f;
    }
  }
}

TEST_F(PeerTest, OurArchivesPassTheHostTools) {
  struct Made {
    const char* Line;
    const char* Archive;
    const char* Password;
  } made[] = {
      {R"(ARC a C:\WORK\O1.ARC A.TXT B.TXT C.DAT README)", "O1.ARC", ""},
      {R"(PKPAK -a C:\WORK\O2.ARC A.TXT B.TXT C.DAT README)", "O2.ARC", ""},
      {R"(PAK a C:\WORK\O3.PAK A.TXT B.TXT C.DAT README)", "O3.PAK", ""},
      {R"(ARCA C:\WORK\O4.ARC A.TXT B.TXT C.DAT README)", "O4.ARC", ""},
      {R"(ARC agSECRET C:\WORK\O5.ARC A.TXT C.DAT)", "O5.ARC", "SECRET"},
  };
  std::string big;  // long enough for squashing and crunching to reach their wider codes
  // Gives about 314,000 bytes: 997 different words in a repeating cycle, with a line break after
  // every thirteenth.
  for (int i = 0; i < 40000; ++i) big += "word" + std::to_string(i % 997) + (i % 13 ? " " : "\n");
  Write("WORK/A.TXT", big);
  int toolsRun = 0;
  std::set<int> methods;
  for (const Made& m : made) {
    SCOPED_TRACE(m.Line);
    ChildResult r = Run(m.Line);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Methods are gathered over all the archives and checked after the loop, since no single
    // archive has to contain all three.
    for (const arc::ArcMember& member : Directory(std::string("WORK/") + m.Archive).Members)
      methods.insert(member.Header.Method);
    std::string output;
    if (Installed("arc")) {
      EXPECT_EQ(HostTool(*this, {"arc", std::string("t") + (*m.Password ? "g" : "") + m.Password, m.Archive}, &output),
                0)
          << output;
      ++toolsRun;
    }
    if (*m.Password) continue;  // nomarch and lsar do not take ARC passwords
    if (Installed("nomarch")) {
      EXPECT_EQ(HostTool(*this, {"nomarch", "-t", m.Archive}, &output), 0) << output;
      ++toolsRun;
    }
    if (Installed("lsar")) {
      EXPECT_EQ(HostTool(*this, {"lsar", "-t", m.Archive}, &output), 0) << output;
      // The count is the four files named on each line without a password; adding or dropping a
      // file there changes it.
      EXPECT_NE(output.find("4 passed, 0 failed"), std::string::npos) << output;
      ++toolsRun;
    }
  }
  // The tools saw stored, crunched and squashed members.
  for (int method : {2, 8, 9}) EXPECT_TRUE(methods.count(method)) << "no member of method " << method;
  // Comes last so that the status, directory and method checks on our own archives count even on a
  // machine with none of the tools.
  if (toolsRun == 0) GTEST_SKIP() << "none of arc, nomarch, lsar installed";
}

}  // namespace
