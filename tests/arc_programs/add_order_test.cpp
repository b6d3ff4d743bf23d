// Where added files go in an archive: a member of the same name is replaced in place, and every
// other file goes before the first member whose name sorts after it, as the writer's plan puts
// one file at a time, also when the archive was not in name order (ARCA appends).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

class AddOrderTest : public ArcProgramTest {};

// The member order adding the files one by one to a plan of the old names gives.
std::vector<std::string> OneByOne(const std::vector<std::string>& old, const std::vector<std::string>& added) {
  arc::ArcWritePlan plan;
  for (const std::string& name : old) {
    arc::ArcWriteEntry e;
    e.Name = name;
    plan.Entries.push_back(e);
  }
  for (const std::string& name : added) {
    arc::ArcWriteEntry e;
    e.Name = name;
    EXPECT_GE(arc::PlanAddFile(plan, e), 0) << name;
  }
  std::vector<std::string> names;
  for (const arc::ArcWriteEntry& e : plan.Entries) names.push_back(e.Name);
  return names;
}

TEST_F(AddOrderTest, NewMembersGoWhereAddingThemOneByOneWouldPutThem) {
  struct Case {
    const char* name;
    std::vector<std::string> appended;  // the archive ARCA made, in this order
    std::vector<std::string> added;     // then given to the program, in this order
    const char* program;
  };
  const Case cases[] = {
      {"sorted archive", {"B.TXT", "D.TXT", "F.TXT"}, {"E.TXT", "A.TXT", "G.TXT", "D.TXT", "C.TXT"}, "ARC a"},
      {"unsorted archive",
       {"Q.TXT", "D.TXT", "M.TXT", "B.TXT"},
       {"Z.TXT", "C.TXT", "N.TXT", "M.TXT", "A.TXT", "E.TXT", "R.TXT"},
       "ARC a"},
      {"descending archive", {"Z.TXT", "Y.TXT", "X.TXT"}, {"Y1.TXT", "A.TXT", "ZZ.TXT", "X.TXT"}, "PKPAK a"},
      {"into nothing", {}, {"K.TXT", "B.TXT", "K2.TXT", "A.TXT"}, "PAK a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTree();
    std::string appended, added;
    for (const std::string& n : c.appended) {
      Write("WORK/" + n, "old " + n + "\r\n");
      appended += " " + n;
    }
    if (!c.appended.empty()) {
      ASSERT_EQ(Run("ARCA C:\\OUT\\X.ARC" + appended).status, 0);
      ASSERT_EQ(Names("OUT/X.ARC"), c.appended);
    }
    for (const std::string& n : c.added) {
      Write("WORK/" + n, "new " + n + "\r\n");
      added += " " + n;
    }
    ChildResult result = Run(std::string(c.program) + " C:\\OUT\\X.ARC" + added);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(Names("OUT/X.ARC"), OneByOne(c.appended, c.added));
    for (const std::string& n : c.added) EXPECT_EQ(Member("OUT/X.ARC", n), "new " + n + "\r\n") << n;
  }
}

}  // namespace
