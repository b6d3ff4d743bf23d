// Central entries that share their bytes with others: several entries pointing at one local
// member (a small archive that unpacks to any size) or into another member's data. Such
// members are refused by name in every form that reads data, the status says damaged, and the
// members that stand alone are read as usual.
#include <cstring>
#include <filesystem>

#include "zip/zip_overlap.h"
#include "zip_test_support.h"

namespace {

struct Span {
  uint64_t Offset;
  uint64_t Compressed;
};

struct OverlapCase {
  const char* Title;
  std::vector<Span> Entries;
  std::vector<bool> Overlapping;
};

TEST(FindOverlappingEntries, FlagsEveryEntryThatSharesBytes) {
  const OverlapCase cases[] = {
      {"members one after another", {{0, 10}, {40, 5}, {75, 0}, {105, 100}}, {false, false, false, false}},
      {"two at one offset", {{0, 100}, {0, 100}, {200, 1}}, {true, true, false}},
      {"a header inside another's data", {{0, 100}, {50, 10}, {300, 1}}, {true, true, false}},
      {"one member over the next two", {{0, 1000}, {100, 1}, {200, 1}, {2000, 1}}, {true, true, true, false}},
      {"out of offset order", {{300, 1}, {0, 100}, {50, 10}}, {false, true, true}},
      {"sizes near the top of the range", {{10, UINT64_MAX}, {20, 1}}, {true, true}},
      {"empty members side by side", {{1000, 0}, {1030, 0}}, {false, false}},
      {"no entries", {}, {}},
  };
  for (const OverlapCase& c : cases) {
    ZipEntries entries;
    for (const Span& s : c.Entries) {
      ZipEntry e;
      e.LocalOffset = s.Offset;
      e.CompressedSize = s.Compressed;
      e.NameLength = 8;
      entries.push_back(e);
    }
    EXPECT_EQ(FindOverlappingEntries(entries), c.Overlapping) << c.Title;
  }
}

uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
void Set16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Set32(std::string& s, size_t at, uint32_t v) {
  Set16(s, at, v & 0xFFFF);
  Set16(s, at + 2, v >> 16);
}

// The archive with copies of its last central record (one of RawZip's, without extra field or
// comment) appended to the directory, each under its own name (as long as the last's) and at
// the last's offset plus a shift.
std::string WithCopiesOfLastEntry(std::string zip, const std::vector<std::pair<std::string, uint32_t>>& copies) {
  const size_t end = zip.size() - 22;
  const uint32_t directorySize = Get32(zip, end + 12);
  size_t at = Get32(zip, end + 16), last = at;
  for (; at < end; at += 46 + static_cast<unsigned char>(zip[at + 28])) last = at;
  const size_t nameLength = static_cast<unsigned char>(zip[last + 28]);
  const std::string first = zip.substr(last, 46 + nameLength);
  std::string added;
  for (const auto& [name, shift] : copies) {
    std::string record = first;
    record.replace(46, nameLength, name);
    Set32(record, 42, Get32(first, 42) + shift);
    added += record;
  }
  zip.insert(end, added);
  const uint32_t count = static_cast<uint8_t>(zip[end + added.size() + 8]) + static_cast<uint32_t>(copies.size());
  Set16(zip, end + added.size() + 8, count);
  Set16(zip, end + added.size() + 10, count);
  Set32(zip, end + added.size() + 12, directorySize + static_cast<uint32_t>(added.size()));
  return zip;
}

class OverlapTest : public ZipProgramTest {};

TEST_F(OverlapTest, OverlappingMembersAreRefusedInEveryForm) {
  const std::string big = TextData(200000, 3);
  const std::string plain = RawZip({{"ok.txt", "stands alone", false}, {"big.txt", big, true}});
  // Seven more entries on the last member, and one in its data under its own name (the local
  // header search would find that member's header there again).
  std::vector<std::pair<std::string, uint32_t>> copies;
  for (int i = 1; i <= 7; ++i) copies.push_back({"bi" + std::to_string(i) + ".txt", 0});
  copies.push_back({"big.txt", 40});
  WriteFile("BOMB.ZIP", WithCopiesOfLastEntry(plain, copies));
  ASSERT_EQ(ArchiveNames(Host("BOMB.ZIP")).size(), 10u);
  const std::vector<std::string> refusedNames = {"big.txt", "bi1.txt", "bi7.txt"};

  RunResult r = Unzip("-t C:\\BOMB.ZIP");
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("Testing: ok.txt"), std::string::npos) << r.out;
  for (const std::string& name : refusedNames) {
    EXPECT_NE(r.out.find("Refused: " + name + " (its bytes overlap"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Testing: " + name), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find("9 members refused"), std::string::npos) << r.out;

  std::filesystem::create_directory(Host("OUT"));
  r = Unzip("-o C:\\BOMB.ZIP C:\\OUT");
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_EQ(FolderNames("OUT"), (std::vector<std::string>{"ok.txt"})) << r.out;
  EXPECT_EQ(ReadFile("OUT/ok.txt"), "stands alone");

  // The console form feeds the viewer: not a byte of a refused member on standard output.
  for (const std::string& name : refusedNames) {
    r = Unzip("-c C:\\BOMB.ZIP " + name);
    EXPECT_EQ(r.status, 3) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_NE(r.err.find("Refused: " + name), std::string::npos) << r.err;
  }
  r = Unzip("-c C:\\BOMB.ZIP ok.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "stands alone");

  // The listing shows the directory as it is, with a warning and the status.
  r = Unzip("-v C:\\BOMB.ZIP");
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("bi7.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("9 members share their bytes"), std::string::npos) << r.out;

  // The archive it was made from reads in full.
  WriteFile("PLAIN.ZIP", plain);
  r = Unzip("-t C:\\PLAIN.ZIP");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Refused"), std::string::npos) << r.out;
}

}  // namespace
