// The libarchive reader on archives the peer tools make: recognised by content, listed in one
// pass with names, sizes and times, each member's bytes streamed, damage reported.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "../common/read_all.h"
#include "formats/other_formats.h"
#include "other_test_support.h"
#include "peers.h"

namespace {

// Removes leading "./" and trailing "/" so that a name from any peer can be compared with a sample
// path. Packing "." makes tar store "./docs/", which becomes "docs"; "./" alone becomes the empty
// string, which matches no sample file.
std::string Stripped(std::string name) {
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// Takes the first member whose stripped name equals path. The pointer goes into listing.Members,
// so it lasts until that listing is changed or destroyed. The index is the member's place in the
// listing, which Streamed needs; when nothing matches, it is left as it was.
const OtherMember* Find(const OtherListing& listing, const std::string& path, size_t* index = nullptr) {
  for (size_t i = 0; i < listing.Members.size(); ++i) {
    if (Stripped(listing.Members[i].Name) == path) {
      if (index != nullptr) *index = i;
      return &listing.Members[i];
    }
  }
  return nullptr;
}

// Collects a member's bytes from the callback, which returns true for each block to ask for more.
// A caller that passes ok judges the outcome itself; without ok, a failed stream fails the test
// here. After a failure the result still holds the bytes that came before it.
std::string Streamed(const std::string& path, size_t index, bool* ok = nullptr, std::string* error = nullptr) {
  std::string data, problem;
  bool done = StreamOtherMember(
      path, index,
      [&](const void* p, size_t n) {
        data.append(static_cast<const char*>(p), n);
        return true;
      },
      problem);
  if (ok != nullptr) *ok = done;
  if (error != nullptr) *error = problem;
  EXPECT_TRUE(ok != nullptr || done) << problem;
  return data;
}

// Long data compared without printing them.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& wanted) {
  if (got == wanted) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  // When one string is the start of the other, the offset is the length of the shorter one. Only
  // sizes and an offset are printed, so a mismatch in a member of 150000 bytes does not flood the
  // log.
  return ::testing::AssertionFailure() << got.size() << " bytes where " << wanted.size()
                                       << " were wanted, first difference at " << at;
}

class ReaderTest : public OtherFormatsTest {};

class PeerReaderTest : public OtherFormatsTest, public ::testing::WithParamInterface<PeerArchive> {};

// The tree is made with its links before the tool runs, and the command writes its archive to
// "..". Run in drive C:'s tree folder, it therefore leaves the archive in the drive's root, where
// Host(peer.archive) finds it.
TEST_P(PeerReaderTest, ListsEveryMemberWithItsSizeAndTimeAndStreamsItsBytes) {
  const PeerArchive& peer = GetParam();
  if (!ToolInstalled(peer.tool)) GTEST_SKIP() << peer.tool << " is not installed";
  MakeTree("tree", true);
  ASSERT_TRUE(Tool(peer.command, Host("tree")));
  const std::string archive = Host(peer.archive);
  EXPECT_TRUE(IsOtherArchive(archive));

  OtherListing listing;
  ASSERT_TRUE(ListOtherArchive(archive, listing)) << listing.Error;
  // A true result from ListOtherArchive does not mean the end was reached: a damaged archive also
  // gives true, with Complete unset and Error filled. Both are checked for that reason.
  EXPECT_TRUE(listing.Complete) << listing.Error;
  EXPECT_EQ(listing.Method, peer.method);
  for (const TreeFile& f : SampleTree()) {
    size_t index = 0;
    const OtherMember* m = Find(listing, f.path, &index);
    ASSERT_NE(m, nullptr) << f.path;
    // The guide has a second name: whichever of the two comes second may be the link.
    if (m->Type != OtherEntryType::Hardlink) {
      EXPECT_EQ(m->Type, OtherEntryType::File) << f.path;
      EXPECT_EQ(m->Size, static_cast<std::int64_t>(f.data.size())) << f.path;
    }
    EXPECT_TRUE(m->HasTime);
    EXPECT_EQ(m->ModifiedTime, f.mtime) << f.path;
    // This also runs when the entry is a hard link. Its size is not checked above, but streaming
    // it by its index must still give the whole file.
    EXPECT_TRUE(SameBytes(Streamed(archive, index), f.data)) << f.path;
  }
  if (peer.folders) {
    const OtherMember* docs = Find(listing, "docs");
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->Type, OtherEntryType::Directory);
  }
  if (peer.symlinks) {
    const OtherMember* link = Find(listing, "link to readme");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Type, OtherEntryType::Symlink);
    EXPECT_EQ(link->LinkTarget, "readme.txt");
  }
  // The hard link's second name gives the same bytes, whichever name holds the data.
  size_t copy = 0;
  ASSERT_NE(Find(listing, "docs/guide copy.txt", &copy), nullptr);
  EXPECT_TRUE(SameBytes(Streamed(archive, copy), SampleTree()[1].data));

  // The same bytes from memory list the same members.
  const std::string held = kstr_test::ReadAll(archive);
  // Declared after held, so it is destroyed first and the buffer outlives the archive that was
  // opened on it.
  OtherArchive fromMemory;
  ASSERT_TRUE(fromMemory.OpenMemory(held.data(), held.size(), peer.archive));
  size_t count = 0;
  OtherMember m;
  OtherStep step;
  while ((step = fromMemory.Next(m)) == OtherStep::Ok) ++count;
  // The loop stops at any step but Ok, damage included, so the last step has to be End before the
  // count means anything.
  EXPECT_EQ(step, OtherStep::End) << fromMemory.Error();
  EXPECT_EQ(count, listing.Members.size());
}

// The label becomes the last part of the test's name, as in Peers/PeerReaderTest and so on down to
// /GnuTar. googletest needs it unique and made of letters and digits, so a new peer's label must
// keep to that.
INSTANTIATE_TEST_SUITE_P(Peers, PeerReaderTest, ::testing::ValuesIn(PeerArchives()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ReaderTest, CabinetFilesKeepTheirFoldersAndTimes) {
  if (!ToolInstalled("gcab")) GTEST_SKIP() << "gcab is not installed";
  MakeTree("tree", false);
  ASSERT_TRUE(
      Tool({"gcab", "-c", "-z", "../s.cab", "readme.txt", "docs/guide.txt", "docs/deep/data.bin"}, Host("tree")));
  OtherListing listing;
  ASSERT_TRUE(ListOtherArchive(Host("s.cab"), listing)) << listing.Error;
  EXPECT_TRUE(listing.Complete);
  EXPECT_EQ(listing.Method, "cab");
  // The files are named one by one on gcab's command line, not taken by folder, so exactly these
  // three entries are expected.
  ASSERT_EQ(listing.Members.size(), 3u);
  for (size_t i : {0u, 1u, 2u}) {
    const TreeFile& f = SampleTree()[i];
    size_t index = 0;
    const OtherMember* m = Find(listing, f.path, &index);
    ASSERT_NE(m, nullptr) << f.path;
    EXPECT_EQ(m->ModifiedTime, f.mtime) << f.path;  // cabinets keep local time: the test runs in UTC
    EXPECT_TRUE(SameBytes(Streamed(Host("s.cab"), index), f.data));
  }
}

TEST_F(ReaderTest, AnArArchiveListsItsMembersOneLevelDeep) {
  if (!ToolInstalled("ar")) GTEST_SKIP() << "ar is not installed";
  MakeTree("tree", false);
  // A name longer than 15 characters goes to GNU ar's name table.
  ASSERT_TRUE(Tool({"ar", "qcU", "../s.a", "readme.txt", "empty.dat", "caf\xc3\xa9 notes.txt"}, Host("tree")));
  OtherListing listing;
  ASSERT_TRUE(ListOtherArchive(Host("s.a"), listing)) << listing.Error;
  EXPECT_TRUE(listing.Complete) << listing.Error;
  EXPECT_EQ(listing.Method, "ar");
  // Places in SampleTree() of the three files packed above. They lie in the tree's root, because
  // ar keeps a file's name without its folder and Find could not match "docs/guide.txt".
  const size_t files[] = {0, 3, 4};
  for (size_t i : files) {
    const TreeFile& f = SampleTree()[i];
    size_t index = 0;
    const OtherMember* m = Find(listing, f.path, &index);
    ASSERT_NE(m, nullptr) << f.path;
    // Holds because of the U in "qcU": where ar is built to be deterministic by default, it would
    // otherwise store zero for each time.
    EXPECT_EQ(m->ModifiedTime, f.mtime) << f.path;
    EXPECT_TRUE(SameBytes(Streamed(Host("s.a"), index), f.data)) << f.path;
  }
}

// 2001-09-09 01:46:40, as DOS packs it.
constexpr std::uint32_t RarTime = ((2001 - 1980) << 9 | 9 << 5 | 9) << 16 | (1 << 11 | 46 << 5 | 40 / 2);

TEST_F(ReaderTest, AStoredRarIsListedAndRead) {
  // Set before the listing, since the stored time is turned into a Unix time by the process's
  // zone. With another zone the expected 1000000000 would be off by its distance from UTC. The
  // setting stays for the rest of the process.
  setenv("TZ", "UTC", 1);  // a RAR keeps local time
  tzset();
  const std::string big = SampleTree()[2].data;
  WriteFile("s.rar", StoredRar({{"readme.txt", "stored in a rar\n"}, {"docs/data.bin", big}}, RarTime));
  EXPECT_TRUE(IsOtherArchive(Host("s.rar")));
  OtherListing listing;
  ASSERT_TRUE(ListOtherArchive(Host("s.rar"), listing)) << listing.Error;
  EXPECT_TRUE(listing.Complete) << listing.Error;
  EXPECT_EQ(listing.Method, "rar");
  ASSERT_EQ(listing.Members.size(), 2u);
  EXPECT_EQ(listing.Members[1].Name, "docs/data.bin");
  EXPECT_EQ(listing.Members[1].Size, static_cast<std::int64_t>(big.size()));
  // 1000000000 is 01:46:40 UTC on that date. DOS keeps seconds in steps of two, so 40 is stored as
  // 20 and comes back exact; an odd second could not.
  EXPECT_EQ(listing.Members[0].ModifiedTime, 1000000000);
  EXPECT_TRUE(SameBytes(Streamed(Host("s.rar"), 1), big));
}

// The first word of command is also the program looked for and the label of the trace. The suffix
// added to "data.bin" must give the file which the command writes.
struct SingleFile {
  std::vector<std::string> command;  // makes data.bin<suffix> and keeps data.bin
  const char* suffix;
  const char* method;
};

TEST_F(ReaderTest, ASingleCompressedFileIsOneMemberNamedAfterIt) {
  const SingleFile singles[] = {{{"gzip", "-k", "data.bin"}, ".gz", "gz"},
                                {{"bzip2", "-k", "data.bin"}, ".bz2", "bz2"},
                                {{"xz", "-k", "data.bin"}, ".xz", "xz"},
                                {{"zstd", "-q", "-k", "data.bin"}, ".zst", "zst"},
                                {{"lz4", "-q", "data.bin", "data.bin.lz4"}, ".lz4", "lz4"}};
  const TreeFile& f = SampleTree()[2];  // binary data: no text the raw reader could take for a format
  for (const SingleFile& single : singles) {
    SCOPED_TRACE(single.command[0]);
    // Passes over one missing tool with continue, so that the remaining formats are still tried; a
    // skip would end the whole test.
    if (!ToolInstalled(single.command[0])) continue;
    // Written anew in each round, because the round before removed it.
    WriteFile("data.bin", f.data, f.mtime);
    ASSERT_TRUE(Tool(single.command));
    const std::string archive = Host(std::string("data.bin") + single.suffix);
    // With the original gone, the name, size and bytes checked below can come from the compressed
    // file alone.
    unlink(Host("data.bin").c_str());
    EXPECT_TRUE(IsOtherArchive(archive));
    OtherListing listing;
    ASSERT_TRUE(ListOtherArchive(archive, listing)) << listing.Error;
    EXPECT_TRUE(listing.Complete);
    EXPECT_EQ(listing.Method, single.method);
    ASSERT_EQ(listing.Members.size(), 1u);
    // bzip2 and xz streams hold no file name, so the member's name has to come from the archive's
    // own name less its suffix.
    EXPECT_EQ(listing.Members[0].Name, "data.bin");
    EXPECT_EQ(listing.Members[0].Size, static_cast<std::int64_t>(f.data.size()));
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    // The packed size is that of the whole compressed file on disk, headers and trailer included.
    EXPECT_EQ(listing.Members[0].PackedSize, st.st_size);
    EXPECT_EQ(listing.Members[0].ModifiedTime, f.mtime);  // the tools give the compressed file the original's time
    EXPECT_TRUE(SameBytes(Streamed(archive, 0), f.data));
    unlink(archive.c_str());
  }
}

TEST_F(ReaderTest, ZipArcPakAndPlainFilesAreNotTaken) {
  // Strings with zero bytes are built with an explicit length, since a std::string made from a
  // bare literal ends at the first zero. A length must be corrected together with its literal.
  const std::pair<const char*, std::string> others[] = {
      {"empty zip", std::string("PK\x05\x06", 4) + std::string(18, '\0')},
      {"zip member", std::string("PK\x03\x04\x14\0\0\0\0\0", 10) + std::string(20, '\0') + "A"},
      {"arc end", std::string("\x1a\x00", 2)},
      {"arc member", std::string("\x1a\x02NAME.TXT\0\0\0\0\0", 15) + std::string(14, '\0')},
      {"plain text", "just some text\nof two lines\n"},
      {"empty", ""},
      {"binary", std::string("\x00\x01\x02\x03\xff\xfe\x7f", 7)},
  };
  for (const auto& [label, bytes] : others) {
    WriteFile("other.bin", bytes);
    EXPECT_FALSE(IsOtherArchive(Host("other.bin"))) << label;
    OtherListing listing;
    EXPECT_FALSE(ListOtherArchive(Host("other.bin"), listing)) << label;
    // A refusal must also say why, even for a file of no bytes.
    EXPECT_FALSE(listing.Error.empty()) << label;
  }
  EXPECT_FALSE(IsOtherArchive(Host("missing.tar")));
  // A pipe would hold the open until someone writes to it; a folder is no archive either.
  ASSERT_EQ(mkfifo(Host("pipe.tgz").c_str(), 0644), 0);
  // A reader that opened the pipe in the ordinary way would hang here instead of failing, since
  // nothing ever writes to it.
  EXPECT_FALSE(IsOtherArchive(Host("pipe.tgz")));
  OtherListing listing;
  EXPECT_FALSE(ListOtherArchive(Host("pipe.tgz"), listing));
  ASSERT_EQ(mkdir(Host("folder.tar").c_str(), 0755), 0);
  EXPECT_FALSE(IsOtherArchive(Host("folder.tar")));
}

// Damage to each kind of stream: the walk stops with the damage named, and the members read
// before it are kept.
TEST_F(ReaderTest, DamageEndsTheWalkWithItsName) {
  MakeTree("tree", false);
  ASSERT_TRUE(Tool({"tar", "czf", "../s.tgz", "."}, Host("tree")));
  ASSERT_TRUE(Tool({"tar", "cJf", "../s.txz", "."}, Host("tree")));
  ASSERT_TRUE(Tool({"tar", "cjf", "../s.tbz", "."}, Host("tree")));
  const std::string tgz = ReadFile("s.tgz"), txz = ReadFile("s.txz"), tbz = ReadFile("s.tbz");
  std::string badCrc = tgz;
  // A gzip stream ends with four bytes of CRC and then four of length, low byte first. Eight from
  // the end is the CRC's first byte, and XOR with a nonzero value is sure to change it.
  badCrc[badCrc.size() - 8] ^= 0x55;
  std::string badLength = tgz;
  // The last byte is the top one of the length, so flipping its lowest bit moves the recorded
  // length by 16777216 while the data and the CRC stay right.
  badLength[badLength.size() - 1] ^= 0x01;
  // The second header promises 5000 bytes, but 600 follow, padded to 1024, and there are no end
  // blocks. The file stops inside big.bin after 2560 bytes.
  const std::string plainTar =
      UstarRecord("first.txt", '0', "first") + UstarRecord("big.bin", '0', std::string(600, 'b'), 5000);
  struct Case {
    const char* label;
    std::string bytes;
    const char* named;  // a word the error holds
  };
  // An empty word is found in any text, so those cases ask just for some error. "runcated" matches
  // the word with a capital or a small first letter.
  const Case cases[] = {
      {"gzip cut in half", tgz.substr(0, tgz.size() / 2), "truncated"},
      {"gzip CRC", badCrc, "CRC"},
      {"gzip length", badLength, "length"},
      {"xz cut in half", txz.substr(0, txz.size() / 2), ""},
      {"bzip2 cut in half", tbz.substr(0, tbz.size() / 2), ""},
      {"tar member longer than the file", plainTar, "runcated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("bad.bin", c.bytes);
    EXPECT_TRUE(IsOtherArchive(Host("bad.bin")));
    OtherListing listing;
    // The damage lies past the start, so the archive is still recognised and listing it returns
    // true; Complete then tells whether the walk reached the end.
    ASSERT_TRUE(ListOtherArchive(Host("bad.bin"), listing));
    // Damage inside a member's data shows when the data are read; in the headers, at once.
    bool streamed = true;
    std::string error;
    // Stops at the first member that fails. Streamed overwrites error on each call, so going on to
    // a good member would lose the message.
    for (size_t i = 0; i < listing.Members.size() && streamed; ++i) {
      if (listing.Members[i].Type == OtherEntryType::File) Streamed(Host("bad.bin"), i, &streamed, &error);
    }
    if (listing.Complete) {
      // A complete listing means the headers were readable, so the damage has to show in some
      // member's data. Otherwise the listing's own error is the one judged below.
      EXPECT_FALSE(streamed);
    } else {
      error = listing.Error;
    }
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  // The first member of the short tar is whole.
  OtherListing listing;
  WriteFile("short.tar", plainTar);
  ASSERT_TRUE(ListOtherArchive(Host("short.tar"), listing));
  // At least one, not exactly one: big.bin's header is whole, so that member may be listed too.
  ASSERT_GE(listing.Members.size(), 1u);
  EXPECT_TRUE(SameBytes(Streamed(Host("short.tar"), 0), "first"));
}

TEST_F(ReaderTest, ASparseFileComesBackWithItsHolesAndItsEnd) {
  // Data in the middle, a hole at each end: the end's hole is in no block libarchive gives.
  std::string data(3000000, '\0');
  data.replace(1000000, 10, "0123456789");
  // Creates the file first, because a stream opened for both reading and writing does not make
  // one. That mode also keeps the contents, and seeking past the end before writing leaves the
  // first hole.
  WriteFile("sparse.bin", "");
  {
    std::fstream out(Host("sparse.bin"), std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(1000000);
    out.write("0123456789", 10);
  }
  // Lengthens the file without writing, which leaves a hole of 1999990 bytes after the ten digits
  // at 1000000.
  ASSERT_EQ(truncate(Host("sparse.bin").c_str(), 3000000), 0);
  ASSERT_TRUE(Tool({"tar", "--sparse", "-cf", "sparse.tar", "sparse.bin"}));
  OtherListing listing;
  ASSERT_TRUE(ListOtherArchive(Host("sparse.tar"), listing));
  ASSERT_EQ(listing.Members.size(), 1u);
  EXPECT_EQ(listing.Members[0].Size, 3000000);
  // The streamed member must have zeros filled in for both holes. A reader that passed on just the
  // stored blocks would come out short at the end.
  EXPECT_TRUE(SameBytes(Streamed(Host("sparse.tar"), 0), data));
}

TEST_F(ReaderTest, LinksAndDevicesAreTypedAndFoldersHoldNoData) {
  const std::string tar = UstarRecord("dir/", '5', "") + UstarRecord("dir/file", '0', "bytes") +
                          UstarRecord("soft", '2', "", -1, "dir/file") + UstarRecord("hard", '1', "", -1, "dir/file") +
                          UstarRecord("tty", '3', "") + UstarRecord("pipe", '6', "") + UstarEnd();
  WriteFile("links.tar", tar);
  OtherListing listing;
  ASSERT_TRUE(ListOtherArchive(Host("links.tar"), listing));
  ASSERT_EQ(listing.Members.size(), 6u);
  // In the order of the records above; the character device and the pipe share the Device type.
  const OtherEntryType types[] = {OtherEntryType::Directory, OtherEntryType::File,   OtherEntryType::Symlink,
                                  OtherEntryType::Hardlink,  OtherEntryType::Device, OtherEntryType::Device};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(listing.Members[i].Type, types[i]) << i;
  EXPECT_EQ(listing.Members[2].LinkTarget, "dir/file");
  EXPECT_EQ(listing.Members[3].LinkTarget, "dir/file");
  EXPECT_TRUE(SameBytes(Streamed(Host("links.tar"), 3), "bytes"));  // the hard link's bytes are its target's
  bool ok = true;
  std::string error;
  // Passing ok keeps Streamed from failing the test itself, since failure is what is wanted here:
  // first for a folder, then for index 9 where the listing has six members.
  Streamed(Host("links.tar"), 0, &ok, &error);
  EXPECT_FALSE(ok);
  Streamed(Host("links.tar"), 9, &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("no member"), std::string::npos) << error;
}

TEST_F(ReaderTest, NamesComeAsStoredBytesOrUtf8) {
  // A tar holds bytes: a Latin-1 name stays as it is; a pax name is UTF-8 whatever the locale.
  const std::string latin = "caf\xe9.txt";
  WriteFile("latin.tar", UstarRecord(latin, '0', "x") + UstarEnd());
  OtherListing listing;
  ASSERT_TRUE(ListOtherArchive(Host("latin.tar"), listing));
  ASSERT_EQ(listing.Members.size(), 1u);
  // The byte E9 followed by "." is not valid UTF-8, so any conversion on the way would change the
  // name or lose it.
  EXPECT_EQ(listing.Members[0].Name, latin);
  MakeTree("tree", false);
  ASSERT_TRUE(Tool({"bsdtar", "--format", "pax", "-cf", "../u.tar", "caf\xc3\xa9 notes.txt"}, Host("tree")));
  // The listing from the Latin-1 tar is used again. The count of one below also shows that a new
  // listing replaces the old members instead of adding to them.
  ASSERT_TRUE(ListOtherArchive(Host("u.tar"), listing));
  ASSERT_EQ(listing.Members.size(), 1u);
  EXPECT_EQ(listing.Members[0].Name, "caf\xc3\xa9 notes.txt");
}

}  // namespace
