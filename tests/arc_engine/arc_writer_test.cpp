// The archive writer: order, replacement, method choice, trailers, and never losing the old
// archive.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "arc_test_support.h"

namespace {

using namespace arc;
using arctest::Bytes;
using arctest::TempDir;

// Only the source path and the member name are set; tests that need a remark, comment or path fill
// those in on the returned entry.
ArcWriteEntry NewFile(const std::string& hostPath, const std::string& name) {
  ArcWriteEntry e;
  e.HostPath = hostPath;
  e.Name = name;
  return e;
}

std::vector<std::string> Names(const ArcArchive& a) {
  std::vector<std::string> names;
  for (const ArcMember& m : a.Directory.Members) names.push_back(m.Name());
  return names;
}

// A decoding error is recorded but does not stop the test, and the bytes delivered up to then are
// returned, so a comparison by the caller may fail as well.
Bytes Contents(const ArcArchive& a, size_t index, std::string_view password = {}) {
  Bytes out;
  ArcError error = ExtractMember(
      a, index,
      [&](const uint8_t* d, size_t n) {
        out.insert(out.end(), d, d + n);
        return true;
      },
      password);
  EXPECT_EQ(error, ArcError::None);
  return out;
}

// The raw bytes of a member as stored: header and data.
Bytes RawMember(const std::string& path, const ArcMember& m) {
  // The offsets in m must come from an opening of the file as it is now. After a rewrite of the
  // same path the old member's offsets no longer describe it.
  Bytes all = arctest::ReadBytes(path);
  return Bytes(all.begin() + static_cast<long>(m.HeaderOffset),
               all.begin() + static_cast<long>(m.DataOffset() + m.Header.CompressedSize));
}

// Each test gets a fresh folder with three inputs: two texts and one block of random bytes that
// the methods cannot shrink. Archives are written into the same folder, so a listing of it also
// shows leftovers.
class ArcWriter : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test writes to paths built
    // from an empty folder name.
    ASSERT_FALSE(dir.path.empty());
    arctest::WriteBytes(dir.Path("b.txt"), arctest::TextData(5000));
    arctest::WriteBytes(dir.Path("a.txt"), arctest::TextData(300));
    arctest::WriteBytes(dir.Path("c.bin"), arctest::RandomData(4000, 3));
  }
  ArcError WriteThree(const std::string& archive) {
    ArcWritePlan plan;
    // The files are added out of order on purpose: b, c, a must come out as A.TXT, B.TXT, C.BIN.
    // EXPECT is used because ASSERT needs a function that returns void.
    for (const char* name : {"b.txt", "c.bin", "a.txt"}) EXPECT_GE(PlanAddFile(plan, NewFile(dir.Path(name), name)), 0);
    return CommitArcWrite(plan, nullptr, archive);
  }
  TempDir dir;
};

TEST_F(ArcWriter, KeepsNamesSortedAndReplacesTheSameName) {
  std::string path = dir.Path("t.arc");
  ASSERT_EQ(WriteThree(path), ArcError::None);
  ArcArchive old;
  ASSERT_EQ(OpenArcArchive(path, old), ArcError::None);
  EXPECT_EQ(Names(old), (std::vector<std::string>{"A.TXT", "B.TXT", "C.BIN"}));
  // The raw bytes are taken now, since the commit below writes over this same path.
  Bytes oldA = RawMember(path, old.Directory.Members[0]);
  Bytes oldC = RawMember(path, old.Directory.Members[2]);

  Bytes replacement = arctest::TextData(777);
  arctest::WriteBytes(dir.Path("new.txt"), replacement);
  ArcWritePlan plan = PlanFromArchive(old);
  // The result is the entry's index in the plan. "b.txt" matches the existing B.TXT without regard
  // to case and takes its place at index 1, so no fourth entry appears.
  EXPECT_EQ(PlanAddFile(plan, NewFile(dir.Path("new.txt"), "b.txt")), 1);
  EXPECT_GE(PlanAddFile(plan, NewFile(dir.Path("a.txt"), "AB.TXT")), 0);
  // The carried-over members are copied out of old, which is why it is passed here and closed only
  // afterwards, even though the result goes to the path it was opened from.
  ASSERT_EQ(CommitArcWrite(plan, &old, path), ArcError::None);
  CloseArcArchive(old);

  ArcArchive now;
  ASSERT_EQ(OpenArcArchive(path, now), ArcError::None);
  EXPECT_EQ(Names(now), (std::vector<std::string>{"A.TXT", "AB.TXT", "B.TXT", "C.BIN"}));
  EXPECT_EQ(Contents(now, 2), replacement);
  // Members that were only carried over are copied byte for byte.
  EXPECT_EQ(RawMember(path, now.Directory.Members[0]), oldA);
  // C.BIN moved from index 2 to 3 because AB.TXT came in before it, yet its header and data must
  // be unchanged.
  EXPECT_EQ(RawMember(path, now.Directory.Members[3]), oldC);
}

TEST_F(ArcWriter, AppendingModeAddsAtTheEndWithoutLookingForDuplicates) {
  std::string path = dir.Path("t.arc");
  ASSERT_EQ(WriteThree(path), ArcError::None);
  ArcArchive old;
  ASSERT_EQ(OpenArcArchive(path, old), ArcError::None);
  ArcWritePlan plan = PlanFromArchive(old);
  // With false as the last argument the entry goes to index 3, behind the three existing ones,
  // although an A.TXT is already there. The default would have replaced that one.
  EXPECT_EQ(PlanAddFile(plan, NewFile(dir.Path("c.bin"), "A.TXT"), false), 3);
  // PlanRemove returns how many entries it took out. B.TXT goes, so the appended member ends at
  // index 2, which the contents check below relies on.
  EXPECT_EQ(PlanRemove(plan, "b.txt"), 1u);
  ASSERT_EQ(CommitArcWrite(plan, &old, path), ArcError::None);
  ArcArchive now;
  ASSERT_EQ(OpenArcArchive(path, now), ArcError::None);
  EXPECT_EQ(Names(now), (std::vector<std::string>{"A.TXT", "C.BIN", "A.TXT"}));
  EXPECT_EQ(Contents(now, 2), arctest::ReadBytes(dir.Path("c.bin")));
}

TEST_F(ArcWriter, RejectsNamesThatAreNotPlainDosNames) {
  ArcWritePlan plan;
  // The cases are an empty name, a base name of 11 letters where DOS allows 8, a parent-folder
  // name, and names holding a slash, a colon or a backslash. A rejected name must return -1 and
  // leave the plan empty.
  for (const char* bad : {"", "TOOLONGNAME.TXT", "..", "DIR/FILE", "C:FILE", "A\\B"})
    EXPECT_EQ(PlanAddFile(plan, NewFile(dir.Path("a.txt"), bad)), -1) << bad;
  EXPECT_TRUE(plan.Entries.empty());
}

struct ChoiceCase {
  const char* name;
  unsigned methods;
};

// The expected choice is worked out independently: each allowed method encodes the file in memory,
// and the writer must have picked the same method and reached the same size.
TEST_F(ArcWriter, ChoosesTheSmallestMethodAndStoresWhenNothingIsSmaller) {
  const ChoiceCase sets[] = {{"classic", kClassicMethods},
                             {"all", kEncodableMethods},
                             {"packOnly", MethodBit(MethodPacked)},
                             {"storeOnly", 0}};
  // These must stay in sorted order, because files[i] is taken as the source of member i.
  const char* files[] = {"a.txt", "b.txt", "c.bin"};
  for (const ChoiceCase& set : sets) {
    ArcWritePlan plan;
    plan.Methods = set.methods;
    for (const char* f : files) PlanAddFile(plan, NewFile(dir.Path(f), f));
    std::string path = dir.Path(std::string(set.name) + ".arc");
    ASSERT_EQ(CommitArcWrite(plan, nullptr, path), ArcError::None);
    ArcArchive a;
    ASSERT_EQ(OpenArcArchive(path, a), ArcError::None);
    for (size_t i = 0; i < a.Directory.Members.size(); ++i) {
      const MemberHeader& h = a.Directory.Members[i].Header;
      Bytes plain = arctest::ReadBytes(dir.Path(files[i]));
      // The plain size is the mark to beat, and only a strictly smaller result replaces it. A tie
      // therefore stays with storing or with the method tried earlier, and the writer has to
      // settle ties the same way. With storeOnly no method is tried and stored remains.
      uint64_t best = plain.size();
      unsigned bestMethod = MethodStored;
      for (unsigned m : {MethodPacked, MethodSqueezed, MethodCrunched, MethodSquashed}) {
        if (!(set.methods & MethodBit(m))) continue;
        uint64_t size = arctest::Encode(m, plain).size();
        if (size < best) {
          best = size;
          bestMethod = m;
        }
      }
      EXPECT_EQ(h.Method, bestMethod) << set.name << " " << files[i];
      EXPECT_EQ(h.CompressedSize, best) << set.name << " " << files[i];
      EXPECT_EQ(Contents(a, i), plain);
    }
  }
}

TEST_F(ArcWriter, CrunchingALargeMixedFileClearsAStaleTable) {
  // Stretches of text and of machine-code-like records in turn: the running ratio holds over
  // many checks while the table fits the stretch before. The member must come out no larger
  // than the method's own encoder makes it, which clears whenever the ratio stops rising.
  Bytes plain;
  std::mt19937 random(11);
  Bytes text = arctest::TextData(1 << 20);
  for (int stretch = 0; plain.size() < (6u << 20); ++stretch) {
    if (stretch % 2 == 0) {
      // The start stays below 512 KiB, so a slice of 512 KiB fits inside the 1 MiB of text.
      // Stretch 2, for example, starts at 8198. Twelve stretches of this size make up the 6 MiB.
      auto from = text.begin() + (stretch * 4099) % (1 << 19);
      plain.insert(plain.end(), from, from + (1 << 19));
      continue;
    }
    for (size_t n = 0; n < (1u << 19); n += 4) {
      // Values in a braced list are evaluated from left to right, so the random calls come in a
      // fixed order and the data is the same with any compiler. The third byte is constant within
      // a stretch and changes with the next, so strings learned earlier fit badly.
      uint8_t op[4] = {static_cast<uint8_t>(0xE8 + random() % 4), static_cast<uint8_t>(random() % 16),
                       static_cast<uint8_t>(stretch), static_cast<uint8_t>(random() % 3)};
      plain.insert(plain.end(), op, op + 4);
    }
  }
  arctest::WriteBytes(dir.Path("mixed.bin"), plain);
  ArcWritePlan plan;
  // With crunching as the one allowed method, no other coding can win the member and hide a poor
  // crunch.
  plan.Methods = MethodBit(MethodCrunched);
  PlanAddFile(plan, NewFile(dir.Path("mixed.bin"), "mixed.bin"));
  const std::string path = dir.Path("mixed.arc");
  ASSERT_EQ(CommitArcWrite(plan, nullptr, path), ArcError::None);
  ArcArchive a;
  ASSERT_EQ(OpenArcArchive(path, a), ArcError::None);
  ASSERT_EQ(a.Directory.Members.size(), 1u);
  EXPECT_EQ(a.Directory.Members[0].Header.Method, MethodCrunched);
  // Both sides crunch the same bytes: the left through the archive writer, the right by feeding
  // the encoder directly. Equal sizes pass; the writer may just not be worse.
  EXPECT_LE(a.Directory.Members[0].Header.CompressedSize, arctest::Encode(MethodCrunched, plain).size());
  EXPECT_TRUE(Contents(a, 0) == plain);
}

// The PAK archive is written, opened, changed and written again, so its remarks and path pass
// through PlanFromArchive. The PKPAK archive after it is written once and read back.
TEST_F(ArcWriter, PakRemarksAndPathsAndPkpakCommentsSurviveARewrite) {
  ArcWritePlan pak;
  pak.Trailer = TrailerKind::Pak;
  pak.ArchiveRemark = "archive remark";
  ArcWriteEntry a = NewFile(dir.Path("a.txt"), "a.txt");
  a.Remark = "first file";
  ArcWriteEntry b = NewFile(dir.Path("b.txt"), "b.txt");
  b.Path = "DOCS\\";
  // The path is marked by a flag of its own besides the text, and both are set here.
  b.HasPath = true;
  PlanAddFile(pak, a);
  PlanAddFile(pak, b);
  std::string path = dir.Path("r.pak");
  ASSERT_EQ(CommitArcWrite(pak, nullptr, path), ArcError::None);

  ArcArchive old;
  ASSERT_EQ(OpenArcArchive(path, old), ArcError::None);
  ArcWritePlan again = PlanFromArchive(old);
  PlanAddFile(again, NewFile(dir.Path("c.bin"), "0first.bin"));  // shifts the file numbers
  ASSERT_EQ(CommitArcWrite(again, &old, path), ArcError::None);
  ArcArchive now;
  ASSERT_EQ(OpenArcArchive(path, now), ArcError::None);
  const ArcDirectory& d = now.Directory;
  EXPECT_EQ(d.Trailer, TrailerKind::Pak);
  EXPECT_EQ(d.ArchiveRemark, "archive remark");
  ASSERT_EQ(d.Members.size(), 3u);
  // '0' sorts before 'A', so the new file takes slot 0 and the old two move to 1 and 2. If remarks
  // were tied to the old positions, "first file" would turn up on the new member here.
  EXPECT_EQ(d.Members[0].Remark(), "");
  EXPECT_EQ(d.Members[1].Remark(), "first file");
  EXPECT_TRUE(d.Members[2].HasPath());
  EXPECT_EQ(d.Members[2].Path(), "DOCS\\");

  ArcWritePlan pk;
  pk.Trailer = TrailerKind::Pkpak;
  pk.ArchiveComment = "The archive comment";
  ArcWriteEntry c = NewFile(dir.Path("c.bin"), "c.bin");
  c.Comment = "random bytes";
  PlanAddFile(pk, NewFile(dir.Path("a.txt"), "a.txt"));
  PlanAddFile(pk, c);
  std::string pkPath = dir.Path("k.arc");
  ASSERT_EQ(CommitArcWrite(pk, nullptr, pkPath), ArcError::None);
  ArcArchive k;
  ASSERT_EQ(OpenArcArchive(pkPath, k), ArcError::None);
  EXPECT_EQ(k.Directory.Trailer, TrailerKind::Pkpak);
  EXPECT_EQ(k.Directory.ArchiveComment, "The archive comment");
  // The first file was given no comment, so it must read back as empty and not pick up its
  // neighbour's.
  EXPECT_EQ(k.Directory.Members[0].Comment(), "");
  EXPECT_EQ(k.Directory.Members[1].Comment(), "random bytes");
}

// The failure is made by a source file that does not exist. The test then compares the archive's
// bytes and the folder listing with what they were before the commit.
TEST_F(ArcWriter, AFailedWriteLeavesTheOldArchiveAndNoTemporaryFile) {
  std::string path = dir.Path("t.arc");
  ASSERT_EQ(WriteThree(path), ArcError::None);
  Bytes before = arctest::ReadBytes(path);
  std::vector<std::string> filesBefore = dir.List();

  ArcArchive old;
  ASSERT_EQ(OpenArcArchive(path, old), ArcError::None);
  ArcWritePlan plan = PlanFromArchive(old);
  // Adding a missing file to the plan is not where the failure is expected: the file is opened
  // during the commit, which is what must report it.
  PlanAddFile(plan, NewFile(dir.Path("missing.txt"), "MISSING.TXT"));
  size_t failed = 0;
  // On failure the last argument receives the index of the entry at fault, which the next line
  // uses to look up its name.
  EXPECT_EQ(CommitArcWrite(plan, &old, path, {}, &failed), ArcError::OpenFailed);
  EXPECT_EQ(plan.Entries[failed].Name, "MISSING.TXT");
  EXPECT_EQ(arctest::ReadBytes(path), before);
  EXPECT_EQ(dir.List(), filesBefore);
}

TEST_F(ArcWriter, GarbledMembersNeedTheirPassword) {
  ArcWritePlan plan;
  // The password is given in mixed case here and in capitals in the last check below, so this also
  // covers the upper-casing on the writing side.
  plan.Password = "Secret";
  PlanAddFile(plan, NewFile(dir.Path("b.txt"), "b.txt"));
  PlanAddFile(plan, NewFile(dir.Path("c.bin"), "c.bin"));  // stored, garbled all the same
  std::string path = dir.Path("g.arc");
  ASSERT_EQ(CommitArcWrite(plan, nullptr, path), ArcError::None);
  ArcArchive a;
  ASSERT_EQ(OpenArcArchive(path, a), ArcError::None);
  EXPECT_EQ(a.Directory.Members[1].Header.Method, MethodStored);
  for (size_t i = 0; i < 2; ++i) {
    // Without a password the garbled bytes are decoded as they are, and the member must be
    // reported as bad whichever error comes of it. That holds for the stored member too, where
    // only the check of the contents can notice.
    EXPECT_NE(TestMember(a, i), ArcError::None);
    EXPECT_NE(TestMember(a, i, "WRONG"), ArcError::None);
    EXPECT_EQ(TestMember(a, i, "SECRET"), ArcError::None);
  }
}

// The main program walks ARC and PAK directories in steps of 29-byte headers plus the
// compressed size and stops at 1Ah 00h; an old method-1 member (25-byte header) must come out
// of a rewrite in a form that walk reads.
TEST_F(ArcWriter, OutputWalksIn29ByteHeadersEvenAfterCopyingAMethod1Member) {
  Bytes data = arctest::TextData(100);
  MemberHeader h{};
  h.Marker = kArcMarker;
  h.Method = MethodStoredOld;
  SetMemberName(h, "OLD.TXT");
  h.CompressedSize = static_cast<uint32_t>(data.size());
  h.Crc = ArcCrc16(data.data(), data.size());
  // The buffer starts at the full header size and is cut to the length EncodeMemberHeader returns,
  // as the method-1 header is four bytes shorter. The data must follow directly after it.
  Bytes archive(kHeaderSize);
  archive.resize(EncodeMemberHeader(h, archive.data()));
  archive.insert(archive.end(), data.begin(), data.end());
  archive.insert(archive.end(), {kArcMarker, 0});
  std::string path = dir.Path("old.arc");
  arctest::WriteBytes(path, archive);

  ArcArchive old;
  ASSERT_EQ(OpenArcArchive(path, old), ArcError::None);
  ASSERT_EQ(old.Directory.Members.size(), 1u);
  EXPECT_EQ(Contents(old, 0), data);
  ArcWritePlan plan = PlanFromArchive(old);
  // The PAK remark is stored behind the end marker, so the walk below also shows that the marker
  // comes before any trailer.
  plan.Trailer = TrailerKind::Pak;
  plan.ArchiveRemark = "after the end marker";
  PlanAddFile(plan, NewFile(dir.Path("b.txt"), "b.txt"));
  ASSERT_EQ(CommitArcWrite(plan, &old, path), ArcError::None);

  Bytes out = arctest::ReadBytes(path);
  size_t at = 0, members = 0;
  // The first test keeps both marker bytes inside the buffer. The loop ends at 1Ah 00h or as soon
  // as a step lands on something that is not a header.
  while (at + 2 <= out.size() && out[at] == kArcMarker && out[at + 1] != 0) {
    ASSERT_LE(at + kHeaderSize, out.size());
    // The compressed size starts at 15, after the marker, the method and 13 name bytes. The top
    // byte is widened to unsigned before the shift, since a value of 80h or more shifted by 24
    // would not fit an int.
    uint32_t size =
        out[at + 15] | (out[at + 16] << 8) | (out[at + 17] << 16) | (static_cast<uint32_t>(out[at + 18]) << 24);
    at += kHeaderSize + size;
    ++members;
  }
  // Had the 25-byte header been copied unchanged, a step of 29 plus the size would land four bytes
  // too far, and the end marker would be missed.
  EXPECT_EQ(members, 2u);
  ASSERT_LE(at + 2, out.size());
  EXPECT_EQ(out[at], kArcMarker);
  EXPECT_EQ(out[at + 1], 0);
  ArcArchive now;
  ASSERT_EQ(OpenArcArchive(path, now), ArcError::None);
  ASSERT_EQ(Names(now), (std::vector<std::string>{"B.TXT", "OLD.TXT"}));
  // The old method comes out as the newer stored method, with the contents unchanged.
  EXPECT_EQ(now.Directory.Members[1].Header.Method, MethodStored);
  EXPECT_EQ(Contents(now, 1), data);
}

TEST_F(ArcWriter, ExtractingToAFileIsAllOrNothing) {
  std::string target = dir.Path("LICENSE");
  ArcArchive bad;
  ASSERT_EQ(OpenArcArchive(arctest::Sample("wrongcrc16.arc"), bad), ArcError::None);
  EXPECT_EQ(ExtractMemberToFile(bad, 0, target), ArcError::BadCrc);
  // Neither the target nor a temporary file may remain after the failed extraction, so the folder
  // holds just the three inputs from SetUp.
  std::vector<std::string> expectedNames = {"a.txt", "b.txt", "c.bin"};
  EXPECT_EQ(dir.List(), expectedNames);

  // Second case: a file already at the target must keep its contents when the new ones turn out
  // bad.
  arctest::WriteBytes(target, {'k', 'e', 'e', 'p'});
  EXPECT_EQ(ExtractMemberToFile(bad, 0, target), ArcError::BadCrc);
  EXPECT_EQ(arctest::ReadBytes(target), (Bytes{'k', 'e', 'e', 'p'}));

  ArcArchive good;
  ASSERT_EQ(OpenArcArchive(arctest::Sample("crunch.arc"), good), ArcError::None);
  ASSERT_EQ(ExtractMemberToFile(good, 0, target), ArcError::None);
  EXPECT_EQ(arctest::ReadBytes(target), arctest::ReadBytes(arctest::Sample("LICENSE")));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  const MemberHeader& h = good.Directory.Members[0].Header;
  // A successful extraction also gives the file the time from the member's header, converted from
  // the DOS words.
  EXPECT_EQ(st.st_mtime, DosToHostTime(h.Date, h.Time));
}

// A member decoded for a name found missing, in a folder held open, while another program
// makes a file of that name: the other file stays unless the run replaces all, and nothing is
// left beside it either way.
TEST_F(ArcWriter, AFileThatAppearsDuringTheExtractionIsReplacedOnlyWhenAsked) {
  ArcArchive good;
  ASSERT_EQ(OpenArcArchive(arctest::Sample("crunch.arc"), good), ArcError::None);
  const std::string target = dir.Path("LICENSE");
  // O_PATH gives a handle that merely names the folder, enough for calls that work relative to it
  // but not for reading it.
  const int folder = open(dir.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    // The first pass leaves a LICENSE behind. It has to go, or the second pass would start with a
    // target that is present while SafeWriteTarget::Absent says it is missing.
    std::remove(target.c_str());
    // Decoding and placing are separate steps, and the order here is the point: the temporary file
    // is finished first, then the other file appears, and only then is the placing tried.
    ArcDecodedFile file = DecodeMemberToTemp(good, 0, target, {}, SafeWriteTarget::Absent, folder, replace);
    arctest::WriteBytes(target, {'t', 'h', 'e', 'i', 'r', 's'});
    EXPECT_EQ(PlaceDecodedFile(file), replace ? ArcError::None : ArcError::CameSince);
    // Both cases in one line: without replace the contents must differ from the license, because
    // the other file stayed; with replace they must equal it.
    EXPECT_EQ(arctest::ReadBytes(target) == arctest::ReadBytes(arctest::Sample("LICENSE")), replace);
    // The listing is sorted by byte value, so the capitals of LICENSE come before the lower-case
    // names. A temporary file left behind would add an entry.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"LICENSE", "a.txt", "b.txt", "c.bin"}));
  }
  close(folder);
}

}  // namespace

namespace {

// The header's date and time words, read as raw bytes and checked against words made by hand
// from the DOS layout (date: year-1980 << 9 | month << 5 | day; time: hour << 11 | minute << 5
// | seconds / 2), for files stamped at :00, :31 and :59 in a fixed zone three hours east of
// UTC, where a UTC stamp would also move the day.
TEST_F(ArcWriter, HeaderDateAndTimeWordsFollowTheDosLayout) {
  struct Stamp {
    const char* Name;
    int Year, Month, Day, Hour, Minute, Second;  // local time in the zone
    uint16_t Date, Time;                         // the words, by hand
  };
  // The seconds are halved and rounded down, so 31 gives 15 and 59 gives 29. D00.TXT lies at local
  // midnight on 1 March 2024, which is 21:00 on 29 February in UTC, so a UTC stamp would get both
  // words wrong.
  const Stamp stamps[] = {
      {"D00.TXT", 2024, 3, 1, 0, 0, 0, (44 << 9) | (3 << 5) | 1, 0},
      {"D31.TXT", 2027, 1, 3, 13, 45, 31, (47 << 9) | (1 << 5) | 3, (13 << 11) | (45 << 5) | 15},
      {"D59.TXT", 1999, 12, 31, 23, 59, 59, (19 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
  };
  const char* outer = std::getenv("TZ");
  // The value is copied because setenv may make the pointer from getenv invalid.
  const std::string saved = outer ? outer : "";
  // In a POSIX zone string the sign is reversed: -3 means three hours ahead of UTC. The change
  // takes effect for the time functions with tzset.
  setenv("TZ", "ZZZ-3", 1);
  tzset();
  ArcWritePlan plan;
  for (const Stamp& s : stamps) {
    arctest::WriteBytes(dir.Path(s.Name), arctest::TextData(100));
    std::tm utc{};
    utc.tm_year = s.Year - 1900;
    utc.tm_mon = s.Month - 1;
    utc.tm_mday = s.Day;
    utc.tm_hour = s.Hour - 3;  // timegm puts a negative hour on the day before
    utc.tm_min = s.Minute;
    utc.tm_sec = s.Second;
    // The first value is the access time and the second the modification time; both get the same
    // whole second.
    const timespec times[2] = {{timegm(&utc), 0}, {timegm(&utc), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.Path(s.Name).c_str(), times, 0), 0) << s.Name;
    ASSERT_GE(PlanAddFile(plan, NewFile(dir.Path(s.Name), s.Name)), 0);
  }
  const std::string path = dir.Path("STAMPS.ARC");
  ASSERT_EQ(CommitArcWrite(plan, nullptr, path), ArcError::None);
  // The zone is put back only after the commit, so that it holds while the plan is made and
  // written. An unset TZ is removed again, not set to an empty string, which would mean something
  // else.
  if (outer)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  ArcArchive archive;
  ASSERT_EQ(OpenArcArchive(path, archive), ArcError::None);
  ASSERT_EQ(archive.Directory.Members.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Member i belongs to stamp i because the table lists the names in sorted order, the order the
    // writer gives the members.
    const Stamp& s = stamps[i];
    const Bytes raw = RawMember(path, archive.Directory.Members[i]);
    // The highest index read below is 22, well inside a full header of 29 bytes.
    ASSERT_GE(raw.size(), 29u);
    ASSERT_EQ(raw[0], 0x1A);
    // 1Ah, method, 13 name bytes, u32 compressed size, then u16 date and u16 time, low byte first.
    EXPECT_EQ(raw[19] | raw[20] << 8, s.Date) << s.Name;
    EXPECT_EQ(raw[21] | raw[22] << 8, s.Time) << s.Name;
  }
}

}  // namespace

namespace {

// Members are read through a window of the archive kept between reads: a window never serves
// another archive opened in the same place, nor the same path written anew and opened again.
TEST_F(ArcWriter, EachOpeningReadsItsOwnArchive) {
  // Both contents have the same length, so the plain size cannot tell the archives apart; the
  // bytes have to.
  const Bytes first = arctest::TextData(300), second = arctest::RandomData(300, 9);
  auto write = [&](const std::string& archive, const Bytes& data) {
    arctest::WriteBytes(dir.Path("m.txt"), data);
    ArcWritePlan plan;
    EXPECT_GE(PlanAddFile(plan, NewFile(dir.Path("m.txt"), "m.txt")), 0);
    EXPECT_EQ(CommitArcWrite(plan, nullptr, archive), ArcError::None);
  };
  write(dir.Path("one.arc"), first);
  write(dir.Path("two.arc"), second);
  ArcArchive a;
  ASSERT_EQ(OpenArcArchive(dir.Path("one.arc"), a), ArcError::None);
  EXPECT_EQ(Contents(a, 0), first);
  // The second archive is opened into the same object without closing the first, so anything kept
  // from one.arc must be dropped by the opening itself.
  ASSERT_EQ(OpenArcArchive(dir.Path("two.arc"), a), ArcError::None);
  EXPECT_EQ(Contents(a, 0), second);
  CloseArcArchive(a);
  // two.arc now holds what one.arc holds. A window kept for its path from the earlier opening
  // would still give the random bytes.
  write(dir.Path("two.arc"), first);
  ASSERT_EQ(OpenArcArchive(dir.Path("two.arc"), a), ArcError::None);
  EXPECT_EQ(Contents(a, 0), first);
}

}  // namespace
