// Every command line form the drivers, runners, conversion and viewer compose for the ARC
// family, run on real files: each row names the menu item and checks its effect.
#include <functional>

#include "program_fixture.h"

namespace {

using Check = std::function<void(ArcProgramTest&, const ChildResult&)>;
using Prepare = std::function<void(ArcProgramTest&)>;

// An earlier command line, which must succeed, with its console answers.
struct Step {
  // Both constructors are implicit so that a Setup list can mix raw literals with std::string
  // constants such as ArcAdd. With the std::string form alone, a bare literal would need two
  // user-defined conversions, which the language does not chain.
  Step(const char* line, std::string input = "") : Line(line), Input(std::move(input)) {}
  Step(std::string line, std::string input = "") : Line(std::move(line)), Input(std::move(input)) {}
  std::string Line;
  std::string Input;
};

// One row of the table. The test runs Setup, then Before, then Line with Input as its console
// answers, and hands the result to Expect. Cases fills the fields by position, so a change in
// their order must be made in every row too.
struct CommandCase {
  const char* Title;
  std::vector<Step> Setup;
  // An empty function is allowed here, as the test looks before it calls.
  Prepare Before;  // file changes after the setup
  std::string Line;
  std::string Input;  // console answers
  // The status of Line only; a Setup step must end with 0. A row for a refused command sets 2 and
  // uses Expect to show that the archive stayed as it was.
  int Status;
  // Called without a test for emptiness, so each row must supply one: an empty std::function would
  // throw when called.
  Check Expect;
};

// The word that passes the response file to a program. The test also searches Setup lines for this
// text to decide whether the file has to be written first, so a step should build its line from
// this constant.
const std::string Resp = R"(@C:\WORK\KSTRRESP.$!$)";

// Writes the file that Resp names, here as a path relative to the drive's host folder. The two
// spellings must stay in step, or the programs would look for a list that was never written.
void WriteResp(ArcProgramTest& t, const std::string& names) { t.Write("WORK/KSTRRESP.$!$", names); }

// A.TXT and B.TXT in OUT\X.ARC, the files dated at hour 0.
Prepare Dated() {
  return [](ArcProgramTest& t) {
    // One common date for all four files gives the later SetHours calls a fixed base: hour 1 or 5
    // is newer than what the setup packed, and hour -5 is older.
    for (const char* f : {"WORK/A.TXT", "WORK/B.TXT", "WORK/C.DAT", "WORK/README"}) t.SetHours(f, 0);
  };
}

// A.TXT changed and one hour newer, NEW.TXT created.
void ChangeFiles(ArcProgramTest& t) {
  t.Write("WORK/A.TXT", "changed A\r\n");
  // Set after the write, because writing a file renews its modification time. Freshen and update
  // rows rely on A.TXT being newer than its packed member.
  t.SetHours("WORK/A.TXT", 1);
  t.Write("WORK/NEW.TXT", "new file\r\n");
}

// Kept in name order: it is compared element by element with the member order of an archive and
// with a sorted folder listing.
const std::vector<std::string> AB{"A.TXT", "B.TXT"};

// Order and number of the names count, since whole vectors are compared. Contents are compared
// with the files in WORK as they are after the run, so a freshen row passes only if the changed
// A.TXT was packed again. The lambda copies its arguments because it outlives this call.
Check HoldsExactly(std::string archive, std::vector<std::string> names) {
  return [archive, names](ArcProgramTest& t, const ChildResult&) {
    EXPECT_EQ(t.Names(archive), names);
    for (const std::string& n : names) {
      std::string file = "WORK/" + n;
      // A name that has no file in WORK is checked by name alone; rows that move files away
      // therefore need a content check of their own.
      if (t.Exists(file)) {
        EXPECT_EQ(t.Member(archive, n), t.Read(file)) << n;
      }
    }
  };
}

// The folder must hold just these names, each with the same contents as its file in WORK, so an
// old copy left in place fails. Give the names in sorted order; an empty list states that nothing
// was extracted. Subfolders are not entered, but their own names would count.
Check ExtractedInto(std::string folder, std::vector<std::string> names) {
  return [folder, names](ArcProgramTest& t, const ChildResult&) {
    std::vector<std::string> found;
    for (auto& e : fs::directory_iterator(t.root / folder))
      if (e.path().extension() != ".ARC" && e.path().extension() != ".PAK")
        found.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no specified order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
    for (const std::string& n : names) EXPECT_EQ(t.Read(folder + "/" + n), t.Read("WORK/" + n)) << n;
  };
}

// The argument is a comma-separated list of files in WORK, not the text itself. Standard output
// must equal their contents joined without anything between, so a banner or a member title there
// fails the row.
Check OutputIs(std::string expected) {
  return [expected](ArcProgramTest& t, const ChildResult& r) {
    std::string want;
    // For "A.TXT,B.TXT" the first comma is at 5, so A.TXT is read and the search goes on at 6. No
    // further comma is found, the end becomes 11, B.TXT is read, and 12 ends the loop.
    for (size_t at = 0; at < expected.size();) {
      size_t comma = expected.find(',', at);
      // Without this the last name would never end the loop: npos + 1 wraps to 0 and the list
      // would start again.
      if (comma == std::string::npos) comma = expected.size();
      want += t.Read("WORK/" + expected.substr(at, comma - at));
      at = comma + 1;
    }
    EXPECT_EQ(r.out, want);
  };
}

// Runs the checks in the given order. A failed check does not keep the later ones from running, as
// even an ASSERT inside one returns from that lambda only.
Check Combine(std::vector<Check> checks) {
  return [checks](ArcProgramTest& t, const ChildResult& r) {
    for (const Check& c : checks) c(t, r);
  };
}

// Searches standard output and standard error joined together, so a row does not fix which of the
// two carries the message.
Check Says(std::string text) {
  return [text](ArcProgramTest&, const ChildResult& r) {
    EXPECT_NE((r.out + r.err).find(text), std::string::npos) << "missing \"" << text << "\" in\n" << r.out << r.err;
  };
}

Check Gone(std::vector<std::string> files) {
  return [files](ArcProgramTest& t, const ChildResult&) {
    for (const std::string& f : files) EXPECT_FALSE(t.Exists(f)) << f;
  };
}

// Compares with a literal text, for files that should differ from the one in WORK, such as an old
// copy that must survive.
Check FileIs(std::string file, std::string text) {
  return [file, text](ArcProgramTest& t, const ChildResult&) { EXPECT_EQ(t.Read(file), text) << file; };
}

// An upper bound only: no member may use a method outside the list, but the listed methods need
// not all occur.
Check Methods(std::string archive, std::vector<int> allowed) {
  return [archive, allowed](ArcProgramTest& t, const ChildResult&) {
    for (const arc::ArcMember& m : t.Directory(archive).Members)
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), m.Header.Method), allowed.end())
          << m.Name() << " method " << int(m.Header.Method);
  };
}

// Built at program start from Resp. Within one source file such constants are initialized in the
// order of their definitions, so Resp has to stay above these.
const std::string ArcAdd = R"(ARC -a C:\OUT\X.ARC )" + Resp;
const std::string PkpakAdd = R"(PKPAK -a C:\OUT\X.ARC )" + Resp;
// Names its files directly and does not contain Resp, so the test writes no response file for this
// step.
const std::string PakAdd = R"(PAK a C:\OUT\W.PAK A.TXT B.TXT )";
// Archives in WORK for the extract forms, which name the archive from the left window.
const std::string ArcInWork = R"(ARC -a C:\WORK\X.ARC )" + Resp;
const std::string PakInWork = R"(PAK a C:\WORK\W.PAK A.TXT B.TXT )";
// The members can be read only with the password, so rows that start from this archive must pass
// it on their own command line.
const std::string PasswordArc = R"(ARC -agSECRET C:\WORK\X.ARC )" + Resp;

Prepare RespAB() {
  return [](ArcProgramTest& t) { WriteResp(t, "A.TXT\r\nB.TXT\r\n"); };
}

// Builds the whole table. The titles become test names, so they must be unique and made of
// letters, digits and underscores. A command line that contains Resp needs a Before that writes
// the list.
std::vector<CommandCase> Cases() {
  Prepare none = [](ArcProgramTest&) {};
  // Writes the usual two names first and runs p afterwards, so p may replace the list: the row
  // that deletes tagged members leaves only A.TXT in it.
  auto respThen = [](Prepare p) {
    return [p](ArcProgramTest& t) {
      WriteResp(t, "A.TXT\r\nB.TXT\r\n");
      p(t);
    };
  };
  // The list also names NEW.TXT, which the archive does not hold yet. That tells the two commands
  // apart: freshen must leave it out, update must add it.
  Prepare changedWithNewInResp = [](ArcProgramTest& t) {
    ChangeFiles(t);
    WriteResp(t, "A.TXT\r\nB.TXT\r\nNEW.TXT\r\n");
  };
  // A text of its own lets a check see whether A.TXT was overwritten or kept.
  Prepare outHasOldA = [](ArcProgramTest& t) { t.Write("OUT/A.TXT", "old copy"); };
  // clang-format off
  return {
      // ARC add menu: add, freshen, update, move; with a password; single archives; update runner.
      {"ArcAdd", {}, RespAB(), ArcAdd, "", 0,
       Combine({HoldsExactly("OUT/X.ARC", AB), Methods("OUT/X.ARC", {2, 3, 4, 8})})},
      {"ArcFreshen", {ArcAdd}, changedWithNewInResp, R"(ARC -f C:\OUT\X.ARC )" + Resp, "", 0,
       HoldsExactly("OUT/X.ARC", AB)},
      {"ArcUpdate", {ArcAdd}, changedWithNewInResp, R"(ARC -u C:\OUT\X.ARC )" + Resp, "", 0,
       HoldsExactly("OUT/X.ARC", {"A.TXT", "B.TXT", "NEW.TXT"})},
      {"ArcMove", {}, RespAB(), R"(ARC -m C:\OUT\X.ARC )" + Resp, "", 0,
       Combine({Gone({"WORK/A.TXT", "WORK/B.TXT"}), [](ArcProgramTest& t, const ChildResult&) {
                  EXPECT_EQ(t.Names("OUT/X.ARC"), AB);
                  // The move has removed B.TXT from WORK, so its contents are compared with the
                  // literal text.
                  EXPECT_EQ(t.Member("OUT/X.ARC", "B.TXT"), "Short text\r\n");
                }})},
      {"ArcAddWithPassword", {}, RespAB(), R"(ARC -agSECRET C:\OUT\X.ARC )" + Resp, "", 0,
       [](ArcProgramTest& t, const ChildResult&) {
         EXPECT_EQ(t.Member("OUT/X.ARC", "A.TXT", "SECRET"), t.Read("WORK/A.TXT"));
         // Reading without the password has to fail; otherwise the line above would also pass for
         // a member stored without encryption.
         EXPECT_EQ(t.Member("OUT/X.ARC", "A.TXT"), "<error>");
       }},
      {"ArcSingleArchive", {}, none, R"(ARC -a C:\OUT\README C:\WORK\README)", "", 0,
       HoldsExactly("OUT/README.ARC", {"README"})},
      {"ArcUpdateRunner", {ArcAdd}, respThen(ChangeFiles), R"(ARC u C:\OUT\X.ARC C:\WORK\A.TXT)", "", 0,
       HoldsExactly("OUT/X.ARC", AB)},
      // ARC extract menu, per archive (target folder with *.*) and for tagged members.
      {"ArcExtract", {ArcInWork}, RespAB(), R"(ARC e X.ARC C:\OUT\*.*)", "", 0,
       ExtractedInto("OUT", AB)},
      {"ArcExtractKeepsExistingWhenAnsweredNo", {ArcInWork}, respThen(outHasOldA),
       R"(ARC e X.ARC C:\OUT\*.*)", "n\n", 0, Combine({FileIs("OUT/A.TXT", "old copy"), Says("Overwrite")})},
      {"ArcOverwrite", {ArcInWork}, respThen(outHasOldA), R"(ARC eo X.ARC C:\OUT\*.*)", "", 0,
       ExtractedInto("OUT", AB)},
      {"ArcTest", {ArcInWork}, RespAB(), R"(ARC t X.ARC C:\OUT\*.*)", "", 0,
       Combine({Says("2 members tested, 0 errors"), ExtractedInto("OUT", {})})},
      {"ArcStdOutput", {ArcInWork}, RespAB(), R"(ARC p X.ARC C:\OUT\*.*)", "", 0, OutputIs("A.TXT,B.TXT")},
      {"ArcDeleteTaggedMembers", {ArcInWork}, respThen([](ArcProgramTest& t) { WriteResp(t, "A.TXT\r\n"); }),
       R"(ARC d C:\WORK\X.ARC )" + Resp, "", 0, HoldsExactly("WORK/X.ARC", {"B.TXT"})},
      {"ArcExtractTaggedMembers", {ArcInWork}, RespAB(), R"(ARC e C:\WORK\X.ARC C:\OUT\B.TXT)", "", 0,
       ExtractedInto("OUT", {"B.TXT"})},
      {"ArcExtractWithPassword", {PasswordArc}, RespAB(), R"(ARC egSECRET X.ARC C:\OUT\*.*)", "", 0,
       ExtractedInto("OUT", AB)},
      {"ArcViewerMember", {ArcInWork}, RespAB(), R"(ARC P C:\WORK\X.ARC A.TXT)", "", 0, OutputIs("A.TXT")},
      // ARCA add menu: add and move (" /D"), file batches, single archives, update runner.
      {"ArcaAdd", {}, none, R"(ARCA C:\OUT\X.ARC A.TXT B.TXT C.DAT )", "", 0,
       Combine({HoldsExactly("OUT/X.ARC", {"A.TXT", "B.TXT", "C.DAT"}), Methods("OUT/X.ARC", {2, 3, 8})})},
      {"ArcaMove", {}, none, R"(ARCA C:\OUT\X.ARC A.TXT B.TXT  /D)", "", 0,
       Combine({Gone({"WORK/A.TXT", "WORK/B.TXT"}),
                [](ArcProgramTest& t, const ChildResult&) { EXPECT_EQ(t.Names("OUT/X.ARC"), AB); }})},
      {"ArcaSingleArchiveMove", {}, none, R"(ARCA C:\OUT\B C:\WORK\B.TXT /D)", "", 0,
       Combine({Gone({"WORK/B.TXT"}),
                [](ArcProgramTest& t, const ChildResult&) { EXPECT_EQ(t.Names("OUT/B.ARC"), (std::vector<std::string>{"B.TXT"})); }})},
      {"ArcaAppendsAlways", {R"(ARCA C:\OUT\X.ARC B.TXT A.TXT )"}, none, R"(ARCA C:\OUT\X.ARC C:\WORK\A.TXT)", "", 0,
       [](ArcProgramTest& t, const ChildResult&) {
         // A.TXT comes twice and B.TXT stays in front: ARCA neither replaces a member of the same
         // name nor sorts. The extra parentheses keep the preprocessor from splitting the braced
         // list at its commas.
         EXPECT_EQ(t.Names("OUT/X.ARC"), (std::vector<std::string>{"B.TXT", "A.TXT", "A.TXT"}));
       }},
      // ARCE extract menu: extract, reuse, standard output, test; tagged members; viewer.
      {"ArceExtract", {ArcInWork}, RespAB(), R"(ARCE X.ARC C:\OUT)", "", 0, ExtractedInto("OUT", AB)},
      {"ArceReuse", {ArcInWork}, respThen(outHasOldA), R"(ARCE X.ARC C:\OUT /R)", "", 0, ExtractedInto("OUT", AB)},
      {"ArceStandardOut", {ArcInWork}, RespAB(), R"(ARCE X.ARC C:\OUT /P)", "", 0, OutputIs("A.TXT,B.TXT")},
      {"ArceTest", {ArcInWork}, RespAB(), R"(ARCE X.ARC C:\OUT /T)", "", 0,
       Combine({Says("2 members tested, 0 errors"), ExtractedInto("OUT", {})})},
      {"ArceTaggedMembers", {ArcInWork}, respThen(outHasOldA), R"(ARCE C:\WORK\X.ARC A.TXT C:\OUT /R)", "", 0,
       ExtractedInto("OUT", {"A.TXT"})},
      {"ArceViewerMember", {ArcInWork}, RespAB(), R"(ARCE C:\WORK\X.ARC B.TXT /P )", "", 0, OutputIs("B.TXT")},
      // PKPAK add menu.
      {"PkpakAdd", {}, RespAB(), PkpakAdd, "", 0,
       Combine({HoldsExactly("OUT/X.ARC", AB), Methods("OUT/X.ARC", {2, 3, 4, 8, 9})})},
      {"PkpakAddWithArchiveComment", {}, RespAB(), R"(PKPAK -ax C:\OUT\X.ARC )" + Resp, "The archive note\n", 0,
       [](ArcProgramTest& t, const ChildResult&) {
         arc::ArcDirectory d = t.Directory("OUT/X.ARC");
         EXPECT_EQ(d.ArchiveComment, "The archive note");
         // The contents must still be readable with a comment in the archive.
         EXPECT_EQ(t.Member("OUT/X.ARC", "A.TXT"), t.Read("WORK/A.TXT"));
       }},
      {"PkpakAddWithFileComments", {}, RespAB(), R"(PKPAK -ac C:\OUT\X.ARC )" + Resp, "about A\nabout B\n", 0,
       [](ArcProgramTest& t, const ChildResult&) {
         arc::ArcDirectory d = t.Directory("OUT/X.ARC");
         // Stops this check before the indexing below if a member is missing.
         ASSERT_EQ(d.Members.size(), 2u);
         EXPECT_EQ(d.Members[0].Comment(), "about A");
         EXPECT_EQ(d.Members[1].Comment(), "about B");
         // The command asked for file comments only, so neither answer may end up as the archive's
         // comment.
         EXPECT_EQ(d.ArchiveComment, "");
       }},
      {"PkpakAddWithBothComments", {}, RespAB(), R"(PKPAK -axcgSECRET C:\OUT\X.ARC )" + Resp,
       "about A\nabout B\nwhole archive\n", 0,
       [](ArcProgramTest& t, const ChildResult&) {
         arc::ArcDirectory d = t.Directory("OUT/X.ARC");
         ASSERT_EQ(d.Members.size(), 2u);
         EXPECT_EQ(d.Members[1].Comment(), "about B");
         // The third answer. The comments of the files are read first and the archive's last,
         // although x stands before c in the command word.
         EXPECT_EQ(d.ArchiveComment, "whole archive");
         EXPECT_EQ(t.Member("OUT/X.ARC", "B.TXT", "SECRET"), "Short text\r\n");
       }},
      {"PkpakFreshen", {PkpakAdd}, changedWithNewInResp, R"(PKPAK -f C:\OUT\X.ARC )" + Resp, "", 0,
       HoldsExactly("OUT/X.ARC", AB)},
      {"PkpakUpdate", {PkpakAdd}, changedWithNewInResp, R"(PKPAK -u C:\OUT\X.ARC )" + Resp, "", 0,
       HoldsExactly("OUT/X.ARC", {"A.TXT", "B.TXT", "NEW.TXT"})},
      {"PkpakMove", {}, RespAB(), R"(PKPAK -m C:\OUT\X.ARC )" + Resp, "", 0,
       Combine({Gone({"WORK/A.TXT", "WORK/B.TXT"}),
                [](ArcProgramTest& t, const ChildResult&) { EXPECT_EQ(t.Names("OUT/X.ARC"), AB); }})},
      {"PkpakEraseTaggedMembers", {PkpakAdd}, RespAB(), R"(PKPAK -d C:\OUT\X.ARC A.TXT)", "", 0,
       HoldsExactly("OUT/X.ARC", {"B.TXT"})},
      {"PkpakViewComments", {{R"(PKPAK -ac C:\WORK\X.ARC A.TXT)", "about A\n"}}, none, R"(PKPAK -vcgSECRET C:\WORK\X.ARC)", "", 0,
       Says("Comment: about A")},
      {"PkpakAddKeepsEarlierComments", {{R"(PKPAK -axc C:\WORK\X.ARC A.TXT)", "about A\nwhole\n"}}, none,
       R"(PKPAK -u C:\WORK\X.ARC B.TXT)", "", 0,
       [](ArcProgramTest& t, const ChildResult&) {
         // The second run adds B.TXT without asking for comments; those given in the setup must be
         // carried over to the updated archive.
         arc::ArcDirectory d = t.Directory("WORK/X.ARC");
         ASSERT_EQ(d.Members.size(), 2u);
         EXPECT_EQ(d.Members[0].Comment(), "about A");
         EXPECT_EQ(d.ArchiveComment, "whole");
       }},
      {"PkpakUpdateRunner", {PkpakAdd}, respThen(ChangeFiles), R"(PKPAK -u C:\OUT\X.ARC C:\WORK\A.TXT)", "", 0,
       HoldsExactly("OUT/X.ARC", AB)},
      // PKUNPAK extract menu, per archive and for tagged members through the response file.
      {"PkunpakExtract", {ArcInWork}, RespAB(), R"(PKUNPAK -x X.ARC C:\OUT)", "", 0, ExtractedInto("OUT", AB)},
      {"PkunpakReplace", {ArcInWork}, respThen(outHasOldA), R"(PKUNPAK -r X.ARC C:\OUT)", "", 0,
       ExtractedInto("OUT", AB)},
      {"PkunpakNewerSkipsNewerFiles", {ArcInWork}, respThen([](ArcProgramTest& t) {
         // The packed members are dated at hour 0. A.TXT at hour 5 is newer and must be kept,
         // while B.TXT at hour -5 is older and must be replaced. Each date is set after its write.
         t.Write("OUT/A.TXT", "newer copy");
         t.SetHours("OUT/A.TXT", 5);
         t.Write("OUT/B.TXT", "older copy");
         t.SetHours("OUT/B.TXT", -5);
       }), R"(PKUNPAK -n X.ARC C:\OUT)", "", 0,
       Combine({FileIs("OUT/A.TXT", "newer copy"), FileIs("OUT/B.TXT", "Short text\r\n")})},
      {"PkunpakTest", {ArcInWork}, RespAB(), R"(PKUNPAK -t X.ARC C:\OUT)", "", 0,
       Combine({Says("2 members tested, 0 errors"), ExtractedInto("OUT", {})})},
      {"PkunpakTaggedMembersFromResponseFile", {ArcInWork}, respThen([](ArcProgramTest& t) { WriteResp(t, "B.TXT\r\n"); }),
       R"(PKUNPAK -x C:\WORK\X.ARC )" + Resp + R"( C:\OUT)", "", 0, ExtractedInto("OUT", {"B.TXT"})},
      {"PkunpakViewerMember", {ArcInWork}, RespAB(), R"(PKUNPAK -C C:\WORK\X.ARC A.TXT)", "", 0, OutputIs("A.TXT")},
      {"PkunpakConversionWithPassword", {PasswordArc}, [](ArcProgramTest& t) {
         WriteResp(t, "A.TXT\r\nB.TXT\r\n");
         // The target folder is made beforehand, so this row does not test whether the program
         // would create it.
         fs::create_directories(t.root / "WORK" / "$!$");
       }, R"(PKUNPAK -xgSECRET C:\WORK\X.ARC C:\WORK\$!$)", "", 0, ExtractedInto("WORK/$!$", AB)},
      {"PkunpakEraseNeedsNames", {ArcInWork}, RespAB(), R"(PKUNPAK -d X.ARC C:\OUT)", "", 2,
       HoldsExactly("WORK/X.ARC", AB)},
      // PAK add menu (letters, remarks, password), update runner; UNPAK menu.
      {"PakAdd", {}, none, PakAdd, "", 0,
       Combine({HoldsExactly("OUT/W.PAK", AB), [](ArcProgramTest& t, const ChildResult&) {
                  std::string bytes = t.Read("OUT/W.PAK");  // end marker, then the end of the records
                  // The length 4 is given because the text contains zero bytes; without it the
                  // string would end after the first byte.
                  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x1a\0\xfe\0", 4));
                }})},
      {"PakFreshen", {PakAdd}, ChangeFiles, R"(PAK f C:\OUT\W.PAK A.TXT B.TXT NEW.TXT )", "", 0,
       HoldsExactly("OUT/W.PAK", AB)},
      {"PakUpdate", {PakAdd}, ChangeFiles, R"(PAK u C:\OUT\W.PAK A.TXT B.TXT NEW.TXT )", "", 0,
       HoldsExactly("OUT/W.PAK", {"A.TXT", "B.TXT", "NEW.TXT"})},
      {"PakMove", {}, none, R"(PAK m C:\OUT\W.PAK A.TXT B.TXT )", "", 0,
       Combine({Gone({"WORK/A.TXT", "WORK/B.TXT"}),
                [](ArcProgramTest& t, const ChildResult&) { EXPECT_EQ(t.Names("OUT/W.PAK"), AB); }})},
      {"PakRemarksAndPassword", {}, none, R"(PAK a /R /GSECRET C:\OUT\W.PAK A.TXT B.TXT )", "first\nsecond\n", 0,
       [](ArcProgramTest& t, const ChildResult&) {
         arc::ArcDirectory d = t.Directory("OUT/W.PAK");
         ASSERT_EQ(d.Members.size(), 2u);
         // The console answers belong to the files in the order in which they are packed.
         EXPECT_EQ(d.Members[0].Remark(), "first");
         EXPECT_EQ(d.Members[1].Remark(), "second");
         EXPECT_EQ(t.Member("OUT/W.PAK", "A.TXT", "SECRET"), t.Read("WORK/A.TXT"));
       }},
      {"PakUpdateRunner", {PakAdd}, ChangeFiles, R"(PAK U C:\OUT\W.PAK C:\WORK\A.TXT)", "", 0,
       HoldsExactly("OUT/W.PAK", AB)},
      {"PakExtractAsks", {PakInWork}, outHasOldA, R"(PAK E /WP W.PAK C:\OUT)", "y\n", 0, ExtractedInto("OUT", AB)},
      {"PakMoveOut", {PakInWork}, none, R"(PAK X /WP W.PAK C:\OUT)", "", 0,
       Combine({ExtractedInto("OUT", AB),
                [](ArcProgramTest& t, const ChildResult&) { EXPECT_TRUE(t.Names("WORK/W.PAK").empty()); }})},
      {"PakNewer", {PakInWork}, [](ArcProgramTest& t) {
         t.Write("OUT/A.TXT", "newer copy");
         // Over eleven years after the packed date, so the copy in OUT is clearly the newer one
         // and stays. B.TXT is not in OUT at all and must still be extracted.
         t.SetHours("OUT/A.TXT", 100000);
       }, R"(PAK E /WO W.PAK C:\OUT)", "", 0,
       Combine({FileIs("OUT/A.TXT", "newer copy"), FileIs("OUT/B.TXT", "Short text\r\n")})},
      {"PakOverwriteAll", {PakInWork}, outHasOldA, R"(PAK E /WA W.PAK C:\OUT)", "", 0, ExtractedInto("OUT", AB)},
      {"PakViewRemarks", {{R"(PAK a /R C:\WORK\W.PAK B.TXT )", "what B is\n"}}, none, R"(PAK V /R W.PAK C:\OUT)", "", 0,
       Says("Remark: what B is")},
      {"PakTest", {PakInWork}, none, R"(PAK T W.PAK C:\OUT)", "", 0,
       Combine({Says("2 members tested, 0 errors"), ExtractedInto("OUT", {})})},
      {"PakDeleteTaggedMembers", {PakInWork}, none, R"(PAK D C:\WORK\W.PAK C:\OUT\A.TXT)", "", 0,
       HoldsExactly("WORK/W.PAK", {"B.TXT"})},
      {"PakExtractTaggedMembers", {PakInWork}, none, R"(PAK E /WP C:\WORK\W.PAK C:\OUT\B.TXT)", "", 0,
       ExtractedInto("OUT", {"B.TXT"})},
      {"PakViewerMember", {PakInWork}, none, R"(PAK P C:\WORK\W.PAK B.TXT)", "", 0, OutputIs("B.TXT")},
      // Conversion packing: the temporary folder's files into the new archive.
      {"PkpakConversionPack", {}, [](ArcProgramTest& t) {
         // The folder holds copies of two of the WORK files only. The expected names thus show
         // that the wildcard took what is in TMP, and the contents can still be compared with the
         // originals in WORK.
         fs::create_directories(t.root / "TMP");
         fs::copy_file(t.root / "WORK/A.TXT", t.root / "TMP/A.TXT");
         fs::copy_file(t.root / "WORK/C.DAT", t.root / "TMP/C.DAT");
       }, R"(PKPAK -a C:\OUT\A.ARC C:\TMP\*.*)", "", 0, HoldsExactly("OUT/A.ARC", {"A.TXT", "C.DAT"})},
      {"PakConversionPack", {}, [](ArcProgramTest& t) {
         fs::create_directories(t.root / "TMP");
         fs::copy_file(t.root / "WORK/B.TXT", t.root / "TMP/B.TXT");
       }, R"(PAK a C:\OUT\A.PAK C:\TMP\*.*)", "", 0, HoldsExactly("OUT/A.PAK", {"B.TXT"})},
      {"PakSingleArchive", {}, none, R"(PAK a C:\OUT\README C:\WORK\README)", "", 0,
       HoldsExactly("OUT/README.PAK", {"README"})},
      {"PakConvertsArcWithPassword", {PasswordArc}, [](ArcProgramTest& t) {
         WriteResp(t, "A.TXT\r\nB.TXT\r\n");
         // Made beforehand as in the PKUNPAK conversion row; here PAK unpacks the archive that ARC
         // wrote.
         fs::create_directories(t.root / "WORK" / "$!$");
       }, R"(PAK e /GSECRET C:\WORK\X.ARC C:\WORK\$!$)", "", 0, ExtractedInto("WORK/$!$", AB)},
  };
  // clang-format on
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Failure messages then show the command line instead of the raw bytes of the row.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.Line; }

class DriverCommandTest : public ArcProgramTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DriverCommandTest, HasTheEffectOfItsMenuItem) {
  const CommandCase& c = GetParam();
  // Before the setup, so that the archives made there record hour 0 as the date of their members.
  Dated()(*this);
  for (const Step& step : c.Setup) {
    // Before has not run yet at this point, so the list that a setup step reads must be written
    // here, and it always holds the two standard names.
    if (step.Line.find(Resp) != std::string::npos) WriteResp(*this, "A.TXT\r\nB.TXT\r\n");
    ChildResult r = Run(step.Line, step.Input);
    // A failed setup ends the test, since the command under test would then run on an archive that
    // is not there or is wrong.
    ASSERT_EQ(r.status, 0) << step.Line << "\n" << r.out << r.err;
  }
  // After the setup, because it may change files that were just packed and replace the response
  // file for the command under test.
  if (c.Before) c.Before(*this);
  ChildResult r = Run(c.Line, c.Input);
  // Does not stop the test, so the row's own check still reports what the command did to the
  // files.
  EXPECT_EQ(r.status, c.Status) << c.Line << "\n" << r.out << r.err;
  c.Expect(*this, r);
}

// Each row becomes a test named by its Title, so a single menu item can be picked out with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Commands, DriverCommandTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.Title; });

}  // namespace
