/*
 * Checks the file list sort twice: against orders written out by hand for five chosen entries, and
 * against a comparison kept in this test for 300 generated ones. SortFileList takes its kind and
 * direction from the global Settings, so a test sets those first and then sorts; the fixture puts
 * the defaults back afterwards. Results are compared as file names, as extensions or as raw record
 * bytes. The last test gives SortRecords its record size, key position and direction as arguments,
 * without Settings.
 */
#include "core/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/settings.h"
#include "core/file_list.h"

namespace {

// Name and Ext are zero-filled and cut at 8 and 3 bytes, so a full-length one has no ending zero.
// The zeros count in a comparison: "AB" sorts before "ABC" because its third byte is 0.
FileEntry Entry(const char* name, const char* ext, std::uint32_t size = 0, std::uint16_t date = 0,
                std::uint16_t time = 0) {
  FileEntry e{};
  std::memcpy(e.Name, name, std::min<std::size_t>(std::strlen(name), 8));
  std::memcpy(e.Ext, ext, std::min<std::size_t>(std::strlen(ext), 3));
  e.Size = size;
  e.Date = date;
  e.Time = time;
  e.Attr = 0x20;
  return e;
}

// EntryFileName keeps the dot when there is no extension, hence "ALPHA." in the expected lists.
std::vector<std::string> Names(const std::vector<FileEntry>& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(EntryFileName(e));
  return names;
}

class Sorting : public ::testing::Test {
 protected:
  void TearDown() override { Settings = DefaultSettings(); }
  // The list is taken by value, so the caller's entries keep their order for the next case.
  std::vector<std::string> Sorted(std::vector<FileEntry> list, SortKind kind, bool ascending) {
    Settings.SortType = kind;
    Settings.SortAscending = ascending;
    SortFileList(list.data(), std::uint16_t(list.size()));
    return Names(list);
  }
};

using Names_ = std::vector<std::string>;

TEST_F(Sorting, EdgeCasesOfEachKind) {
  // Values picked to expose a wrong comparison: 0x80000000 would be negative as a signed size, and
  // ABC has the latest time (0xffff) on the day before 0x5000, so it must still come before ALPHA
  // and ZETA by date.
  const std::vector<FileEntry> mixed = {
      Entry("ZETA", "TXT", 40000, 0x5000, 0x1000), Entry("ALPHA", "", 30000, 0x5000, 0x0800),
      Entry("\x82TE", "TXT", 100, 0x4000, 0x2000), Entry("AB", "TXT", 0x80000000u, 0x6000, 0),
      Entry("ABC", "PAS", 5, 0x4fff, 0xffff),
  };
  const struct {
    SortKind Kind;
    bool Ascending;
    Names_ Expected;
  } cases[] = {
      // Unsigned bytes: the 0x82 name after plain ones; shorter name first; order ignored.
      {SortByName, true, {"AB.TXT", "ABC.PAS", "ALPHA.", "ZETA.TXT", "\x82TE.TXT"}},
      {SortByName, false, {"AB.TXT", "ABC.PAS", "ALPHA.", "ZETA.TXT", "\x82TE.TXT"}},
      // Signed bytes: no extension first, 0x82 before plain ASCII within TXT.
      {SortNested, true, {"ALPHA.", "ABC.PAS", "\x82TE.TXT", "AB.TXT", "ZETA.TXT"}},
      {SortNested, false, {"ZETA.TXT", "AB.TXT", "\x82TE.TXT", "ABC.PAS", "ALPHA."}},
      // Sizes unsigned: 2 GiB is the largest.
      {SortBySize, true, {"ABC.PAS", "\x82TE.TXT", "ALPHA.", "ZETA.TXT", "AB.TXT"}},
      {SortBySize, false, {"AB.TXT", "ZETA.TXT", "ALPHA.", "\x82TE.TXT", "ABC.PAS"}},
      // Same day (0x5000): the time of day decides.
      {SortByDate, true, {"\x82TE.TXT", "ABC.PAS", "ALPHA.", "ZETA.TXT", "AB.TXT"}},
      {SortByDate, false, {"AB.TXT", "ZETA.TXT", "ALPHA.", "ABC.PAS", "\x82TE.TXT"}},
      {SortUnsorted, true, {"ZETA.TXT", "ALPHA.", "\x82TE.TXT", "AB.TXT", "ABC.PAS"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sorted(mixed, c.Kind, c.Ascending), c.Expected) << "kind " << int(c.Kind) << " up " << c.Ascending;

  // Extension only: within one extension any order, so compare the extensions.
  Settings.SortType = SortByExtension;
  for (bool up : {true, false}) {
    std::vector<FileEntry> list = mixed;
    Settings.SortAscending = up;
    SortFileList(list.data(), std::uint16_t(list.size()));
    std::vector<std::string> exts;
    // The length is bounded at 3 because "TXT" fills the field and leaves no zero to stop at.
    for (const auto& e : list) exts.emplace_back(e.Ext, strnlen(e.Ext, 3));
    Names_ expected = up ? Names_{"", "PAS", "TXT", "TXT", "TXT"} : Names_{"TXT", "TXT", "TXT", "PAS", ""};
    EXPECT_EQ(exts, expected);
  }
}

TEST_F(Sorting, NoEntryOrOneEntryIsLeftAlone) {
  for (int kind = 0; kind <= 5; ++kind) {
    // An empty vector's data() may be null, so a count of 0 must be enough to keep the sort from
    // reading.
    EXPECT_EQ(Sorted({}, SortKind(kind), true), Names_{});
    EXPECT_EQ(Sorted({Entry("ONLY", "ONE")}, SortKind(kind), false), Names_{"ONLY.ONE"});
  }
}

// Larger random lists: every kind and order yields a permutation ordered by its comparison.
TEST_F(Sorting, RandomListsComeOutOrderedByTheirKey) {
  // The fixed seed gives the same list on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<FileEntry> list;
  for (int i = 0; i < 300; ++i) {
    FileEntry e{};
    // The bound is drawn anew for each k, so letters may follow a zero byte; k = 0 always passes,
    // so no name starts with one.
    for (int k = 0; k < 8; ++k) e.Name[k] = k < 1 + int(random() % 8) ? char("AB\x81Z"[random() % 4]) : 0;
    for (int k = 0; k < 3; ++k) e.Ext[k] = k < int(random() % 4) ? char("PQ\xf0"[random() % 3]) : 0;
    // Few distinct values, so ties are common; a factor of 4 wraps to 0 in 32 bits, and 2 and 3
    // give sizes with the top bit set.
    e.Size = random() % 5 * 0x40000000u;
    e.Date = std::uint16_t(random() % 4);
    // The cast turns 2 * 0x8000 into 0, leaving the times 0 and 0x8000.
    e.Time = std::uint16_t(random() % 3 * 0x8000);
    list.push_back(e);
  }
  auto bytes = [](const FileEntry& e) { return reinterpret_cast<const std::uint8_t*>(&e); };
  // Extension (bytes 17 to 19) before name (9 to 16), each byte signed: 0x81 becomes -127 and
  // sorts even before the zero filler.
  auto signedKey = [&](const FileEntry& e) {
    std::vector<int> key;
    for (int k = 17; k < 20; ++k) key.push_back(std::int8_t(bytes(e)[k]));
    for (int k = 9; k < 17; ++k) key.push_back(std::int8_t(bytes(e)[k]));
    return key;
  };
  auto less = [&](SortKind kind, const FileEntry& a, const FileEntry& b) {
    switch (kind) {
      // Name and extension lie side by side, so one comparison of 8 + 3 bytes covers both.
      case SortByName: return std::memcmp(bytes(a) + 9, bytes(b) + 9, 11) < 0;
      case SortNested: return signedKey(a) < signedKey(b);
      case SortBySize: return a.Size < b.Size;
      case SortByDate: return a.Date != b.Date ? a.Date < b.Date : a.Time < b.Time;
      default: return std::memcmp(bytes(a) + 17, bytes(b) + 17, 3) < 0;
    }
  };
  auto asText = [](const FileEntry& e) { return std::string(reinterpret_cast<const char*>(&e), sizeof e); };
  std::vector<std::string> before;
  for (const auto& e : list) before.push_back(asText(e));
  // Both snapshots are sorted before they are compared, so only the set of records matters, not
  // their order.
  std::sort(before.begin(), before.end());

  for (SortKind kind : {SortByName, SortNested, SortBySize, SortByDate, SortByExtension}) {
    for (bool up : {true, false}) {
      std::vector<FileEntry> sorted = list;
      Settings.SortType = kind;
      Settings.SortAscending = up;
      SortFileList(sorted.data(), std::uint16_t(sorted.size()));
      // SortByName ignores the direction, so its result is checked as ascending in both passes.
      bool descending = !up && kind != SortByName;
      for (std::size_t i = 1; i < sorted.size(); ++i) {
        const FileEntry& a = descending ? sorted[i] : sorted[i - 1];
        const FileEntry& b = descending ? sorted[i - 1] : sorted[i];
        // Asks only that the later one is not less, which lets equal keys stand in any order.
        ASSERT_FALSE(less(kind, b, a)) << "kind " << int(kind) << " up " << up << " at " << i;
      }
      std::vector<std::string> after;
      for (const auto& e : sorted) after.push_back(asText(e));
      std::sort(after.begin(), after.end());
      // Needed beside the order check, which a list of one entry repeated would also pass.
      EXPECT_EQ(after, before) << "records lost or changed, kind " << int(kind);
    }
  }
}

// Member headers of another record size, keyed inside the record.
TEST(SortRecords, SortsAnyRecordSizeByItsKey) {
  // Each record has 2 bytes before the key and 14 after it.
  constexpr std::size_t size = 29, keyAt = 2, keyLength = 13;
  const char* names[] = {"README.TXT", "A.EXE", "\xe0LPHA", "B", "A"};
  std::vector<std::uint8_t> table(size * 5, 0xEE);
  for (int i = 0; i < 5; ++i) {
    // Clears the 0xEE filler from the key, so that "A" ends in zeros and sorts before "A.EXE", and
    // the key can be read back as a C string.
    std::memset(&table[i * size + keyAt], 0, keyLength);
    std::memcpy(&table[i * size + keyAt], names[i], std::strlen(names[i]));
    table[i * size] = std::uint8_t(i);  // payload travels with its key
  }
  auto order = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) {
      out.emplace_back(reinterpret_cast<const char*>(&table[i * size + keyAt]));
      // Byte 0 still holds the index the record was built with, so a key moved without its record
      // shows up here.
      EXPECT_STREQ(names[table[i * size]], out.back().c_str());
    }
    return out;
  };
  SortRecords(table.data(), size, 5, keyAt, keyLength, true);
  // Key bytes compare unsigned here: 0xE0 comes after the plain letters.
  EXPECT_EQ(order(), (Names_{"A", "A.EXE", "B", "README.TXT", "\xe0LPHA"}));
  SortRecords(table.data(), size, 5, keyAt, keyLength, false);
  EXPECT_EQ(order(), (Names_{"\xe0LPHA", "README.TXT", "B", "A.EXE", "A"}));
}

}  // namespace
