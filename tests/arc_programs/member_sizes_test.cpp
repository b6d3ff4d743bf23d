// Extraction of members small and large side by side: small ones are decoded at once, large
// ones on workers, and still every file is the last member of its name and every line comes
// in archive order with its own member's outcome.
#include <algorithm>
#include <random>
#include <sstream>

#include "program_fixture.h"

namespace {

std::string Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

class MemberSizesTest : public ArcProgramTest {};

TEST_F(MemberSizesTest, SmallAndLargeMembersComeOutWholeInArchiveOrder) {
  // Noise stays stored: the large ones are far past what is decoded on the spot.
  struct Member {
    const char* Name;
    std::string Data;
  } members[] = {
      {"BIG1.DAT", Noise(300000, 1)},         {"BIG2.DAT", Noise(200000, 2)},     {"S1.TXT", "first small\r\n"},
      {"DUP.TXT", Noise(150000, 3)},          {"DUP.TXT", "later and small\r\n"}, {"S2.TXT", "second small\r\n"},
      {"TWICE.TXT", "earlier and small\r\n"}, {"TWICE.TXT", Noise(250000, 4)},    {"S3.TXT", "third small\r\n"},
  };
  arc::ArcWritePlan plan;
  for (size_t i = 0; i < std::size(members); ++i) {
    std::string source = "WORK/SRC" + std::to_string(i);
    Write(source, members[i].Data);
    arc::ArcWriteEntry entry;
    entry.HostPath = (root / source).string();
    entry.Name = members[i].Name;
    ASSERT_GE(arc::PlanAddFile(plan, entry, false), 0);  // in this order, names repeated
  }
  ASSERT_EQ(arc::CommitArcWrite(plan, nullptr, (root / "WORK/MIXED.ARC").string()), arc::ArcError::None);
  // BIG2 damaged: its line must say so, and the small member after it must not take the blame.
  const size_t damaged = 1;
  std::string bytes = Read("WORK/MIXED.ARC");
  bytes[Directory("WORK/MIXED.ARC").Members[damaged].DataOffset() + 1000] ^= 0x55;
  Write("WORK/MIXED.ARC", bytes);

  ChildResult r = Run("ARC x MIXED.ARC C:\\OUT\\", "Y\nY\n");  // the later of each name replaces the earlier
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> order;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Extracting ", 0) == 0) order.push_back(line);
  ASSERT_EQ(order.size(), std::size(members)) << r.out;
  for (size_t i = 0; i < std::size(members); ++i) {
    EXPECT_EQ(order[i],
              std::string("Extracting C:\\OUT\\") + members[i].Name + (i == damaged ? " ... failed" : " ... OK"))
        << i;
    if (i == damaged) {
      EXPECT_FALSE(Exists(std::string("OUT/") + members[i].Name));
      continue;
    }
    bool last = std::none_of(members + i + 1, std::end(members),
                             [&](const Member& m) { return std::string(m.Name) == members[i].Name; });
    if (last) {
      EXPECT_EQ(Read(std::string("OUT/") + members[i].Name), members[i].Data) << members[i].Name;
    }
  }
  EXPECT_EQ(Leftovers("OUT"), 0u);
}

}  // namespace
