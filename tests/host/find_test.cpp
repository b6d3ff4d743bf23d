// Find first / find next: DOS wildcards, the attribute filter, "." and "..", the errors.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "host_fixture.h"

namespace {

// Checks the 8.3 wildcard matcher on its own, then runs whole searches over a real folder tree on
// the mapped drive C:. The fixture builds that tree anew for each search test, and its Names
// helper drains a search into a list that is compared with the expected names. One DosSearchRec
// carries a search from DosFindFirst into the DosFindNext calls, so the first call must succeed
// before the others make sense. Results are sorted before comparing, except where the place of "."
// and ".." is itself checked.
TEST(DosWildcards, EightThreeMatching) {
  // Name part and extension are matched separately, short parts counting as blank-filled: in
  // "?.TXT" against "AB.TXT" the "?" takes the A, then the B meets a blank and the match fails.
  struct Case {
    const char* Pattern;
    const char* Name;
    bool Matches;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"*", "README", true},
      {"*", "A.TXT", false},  // "*" leaves the extension blank
      {"*.PAS", "UNIT.PAS", true},
      {"*.pas", "UNIT.PAS", true},
      {"*.PAS", "UNIT.PA", false},
      {"README.", "README", true},
      {"README.", "README.TXT", false},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"???", "AB", true},          // "?" also matches the blank end
      {"A*B.*", "AXYZ.TXT", true},  // "*" fills the rest of the name part; the B is never looked at
      {"*.T", "A.TXT", false},
      {"LONGNAME9.TXT", "LONGNAME.TXT", true},  // parts are cut at 8 and 3
  };
  for (const Case& c : cases) EXPECT_EQ(DosNameMatches(c.Pattern, c.Name), c.Matches) << c.Pattern << " " << c.Name;
}

class FindTest : public HostTest {
 protected:
  // The base SetUp has to run first: it creates the scratch root that Put and Dir write below and
  // sets C, which the mkfifo path needs.
  void SetUp() override {
    HostTest::SetUp();
    Put("c/DIR/A.TXT", "aaa");
    Put("c/DIR/B.PAS", "bbbbb");
    Put("c/DIR/README");
    Put("c/DIR/.hidden");
    Put("c/DIR/long name.text");
    Dir("c/DIR/SUB");
    // A FIFO is neither a regular file nor a folder; searches are expected to give it only when
    // the system attribute is asked for.
    ASSERT_EQ(mkfifo((C + "/DIR/PIPE").c_str(), 0644), 0);
    Put("c/TOP.TXT");
  }

  // Every name a search gives, in the order it gives them.
  std::vector<std::string> Names(const std::string& spec, uint8_t attr, uint16_t* firstError = nullptr) {
    std::vector<std::string> names;
    DosSearchRec rec;
    uint16_t err = DosFindFirst(spec, attr, rec);
    // Saved before the loop, which overwrites err with the result of each later DosFindNext.
    if (firstError) *firstError = err;
    for (; err == DosOk; err = DosFindNext(rec)) names.push_back(rec.Name);
    // A search that gave at least one name must end with "no more files"; one that gave none may
    // carry another error, which the caller judges through firstError.
    EXPECT_TRUE(names.empty() || err == DosErrNoMoreFiles) << spec;
    return names;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(FindTest, PatternsAndAttributeFilters) {
  using V = std::vector<std::string>;
  // Attribute bits add entries to the plain files rather than select only their own kind. 0x16
  // joins hidden (0x02), system (0x04) and directory (0x10); 0xF7 sets every bit but the volume
  // bit, 0x08.
  struct Case {
    const char* Spec;
    uint8_t Attr;
    V Expected;
  } cases[] = {
      {"C:\\DIR\\*.*", 0, {"A.TXT", "B.PAS", "LONGNA~1.TEX", "README"}},
      {"C:\\DIR\\*.*", 0x16, {".", "..", "A.TXT", "B.PAS", "HIDDEN~1", "LONGNA~1.TEX", "PIPE", "README", "SUB"}},
      {"C:\\DIR\\*.*", DosAttrDirectory, {".", "..", "A.TXT", "B.PAS", "LONGNA~1.TEX", "README", "SUB"}},
      {"C:\\DIR\\*.*", DosAttrHidden, {"A.TXT", "B.PAS", "HIDDEN~1", "LONGNA~1.TEX", "README"}},
      {"C:\\DIR\\*.*", DosAttrSystem, {"A.TXT", "B.PAS", "LONGNA~1.TEX", "PIPE", "README"}},
      {"C:\\DIR\\*", 0x16, {".", "..", "HIDDEN~1", "PIPE", "README", "SUB"}},
      {"C:\\DIR\\*.PAS", 0x16, {"B.PAS"}},
      {"C:\\DIR\\README.", 0, {"README"}},
      {"C:\\DIR\\?.TXT", 0, {"A.TXT"}},
      {"C:\\DIR\\*.TE?", 0, {"LONGNA~1.TEX"}},
      {"C:\\DIR\\readme", 0, {"README"}},
      {"C:\\DIR\\long name.text", 0, {"LONGNA~1.TEX"}},  // a host name is a lookup too
      {"C:\\DIR\\*.*", 0xF7, {".", "..", "A.TXT", "B.PAS", "HIDDEN~1", "LONGNA~1.TEX", "PIPE", "README", "SUB"}},
      {"C:\\*.*", 0x16, {"DIR", "TOP.TXT"}},  // no "." and ".." in a root
      {"\\*.*", 0x16, {"DIR", "TOP.TXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(Names(c.Spec, c.Attr)), c.Expected) << c.Spec << " " << int(c.Attr);
  // "." and ".." come first, as DOS gives them.
  V all = Names("C:\\DIR\\*.*", DosAttrDirectory);
  // Fatal on purpose, since the two lines below index the list.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], ".");
  EXPECT_EQ(all[1], "..");
}

TEST_F(FindTest, RelativeSpecsUseTheCurrentDirectory) {
  ASSERT_EQ(DosChDir("C:\\DIR"), DosOk);
  EXPECT_EQ(Sorted(Names("*.TXT", 0)), std::vector<std::string>{"A.TXT"});
  // A drive letter without a backslash is still relative, here to the current directory of C:.
  EXPECT_EQ(Sorted(Names("C:*.PAS", 0)), std::vector<std::string>{"B.PAS"});
  EXPECT_EQ(Sorted(Names("..\\*.TXT", 0)), std::vector<std::string>{"TOP.TXT"});
  EXPECT_EQ(Sorted(Names("SUB\\*.*", 0x10)), (std::vector<std::string>{".", ".."}));
}

TEST_F(FindTest, Errors) {
  struct Case {
    const char* Spec;
    uint8_t Attr;
    uint16_t Error;
  } cases[] = {
      {"C:\\DIR\\*.XYZ", 0, DosErrFileNotFound},
      {"C:\\DIR\\.hidden", 0, DosErrFileNotFound},          // hidden, and not asked for
      {"C:\\DIR\\*.*", DosAttrVolume, DosErrFileNotFound},  // no volume label
      {"C:\\NOPE\\*.*", 0, DosErrPathNotFound},
      {"C:\\TOP.TXT\\*.*", 0, DosErrPathNotFound},
      {"Q:\\*.*", 0, DosErrInvalidDrive},
  };
  for (const Case& c : cases) {
    uint16_t err = 0;
    // The empty list is checked along with the code, so a search that fails late, after giving
    // names, does not pass.
    EXPECT_TRUE(Names(c.Spec, c.Attr, &err).empty()) << c.Spec;
    EXPECT_EQ(err, c.Error) << c.Spec;
  }
  DosSearchRec rec;
  ASSERT_EQ(DosFindFirst("C:\\TOP.TXT", 0, rec), DosOk);
  EXPECT_EQ(DosFindNext(rec), DosErrNoMoreFiles);
  // Asked a second time, because the end of a search must stay the end.
  EXPECT_EQ(DosFindNext(rec), DosErrNoMoreFiles);
}

TEST_F(FindTest, RecordCarriesAttributeDateTimeAndSize) {
  struct stat st;
  ASSERT_EQ(stat((C + "/DIR/B.PAS").c_str(), &st), 0);
  DosSearchRec rec;
  ASSERT_EQ(DosFindFirst("C:\\DIR\\B.PAS", 0, rec), DosOk);
  EXPECT_EQ(rec.Attr, DosAttrArchive);
  EXPECT_EQ(rec.Size, 5u);
  // Date fills the upper 16 bits and time the lower, the packed form DosTimeFromHost returns; the
  // cast keeps the shift in unsigned 32-bit arithmetic.
  EXPECT_EQ(uint32_t(rec.Date) << 16 | rec.Time, DosTimeFromHost(st.st_mtime));
  ASSERT_EQ(DosFindFirst("C:\\DIR\\SUB", DosAttrDirectory, rec), DosOk);
  EXPECT_EQ(rec.Attr, DosAttrDirectory);
  EXPECT_EQ(rec.Size, 0u);
  ASSERT_EQ(DosFindFirst("C:\\DIR\\HIDDEN~1", DosAttrHidden, rec), DosOk);
  // Compared for equality, so the hidden bit must come beside the archive bit and not replace it.
  EXPECT_EQ(rec.Attr, DosAttrHidden | DosAttrArchive);
  ASSERT_EQ(DosFindFirst("C:\\DIR\\PIPE", DosAttrSystem, rec), DosOk);
  EXPECT_EQ(rec.Attr, DosAttrSystem);

  // Sizes past 4 GiB saturate (a sparse file costs no space); the host's size comes beside
  // them, by name and by pattern.
  std::string big = Put("c/DIR/BIG.DAT", "");
  // 5 << 30 is 5368709120, above the 32-bit limit of 4294967295; the LL keeps the shift from
  // overflowing int.
  ASSERT_EQ(truncate(big.c_str(), (5LL << 30)), 0);
  for (const char* spec : {"C:\\DIR\\BIG.DAT", "C:\\DIR\\BIG.*"}) {
    ASSERT_EQ(DosFindFirst(spec, 0, rec), DosOk) << spec;
    EXPECT_EQ(rec.Size, 0xFFFFFFFFu) << spec;
    EXPECT_EQ(rec.HostSize, 5ull << 30) << spec;
  }
  // The record still holds the 5 GiB result, so this shows that a new search replaces HostSize.
  ASSERT_EQ(DosFindFirst("C:\\DIR\\B.PAS", 0, rec), DosOk);
  EXPECT_EQ(rec.HostSize, 5u);
}

}  // namespace
