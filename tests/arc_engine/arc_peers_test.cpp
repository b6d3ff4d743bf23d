// Both ways with the installed peers: archives we write pass Debian's arc, nomarch and lsar;
// archives arc writes decode byte-exactly here. A missing tool skips its part.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "arc_test_support.h"
#include "crush_encoder.h"
#include "distill_encoder.h"
#include "old_crunch_encoder.h"

namespace {

using namespace arc;
using arctest::Bytes;
using arctest::TempDir;

// Bytes drawn independently from a skewed distribution: Huffman coding wins here.
Bytes SkewedData(size_t size) {
  std::mt19937 random(5);
  std::geometric_distribution<int> pick(0.3);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>('a' + std::min(pick(random), 25));
  return out;
}

// Long runs of distinct bytes: packing alone wins; the squeeze tree and LZW codes cost more.
Bytes DistinctRuns() {
  Bytes out;
  for (int i = 0; i < 80; ++i) out.insert(out.end(), 100 + 2 * i, static_cast<uint8_t>(i * 3 + 1));
  return out;
}

struct NamedData {
  const char* file;
  Bytes bytes;
};

std::vector<NamedData> PeerInputs(bool large) {
  std::vector<NamedData> files = {
      {"empty.bin", {}},
      {"one.bin", {0x90}},
      {"license", arctest::ReadBytes(arctest::Sample("LICENSE"))},
      {"skewed.txt", SkewedData(30000)},
      {"random.bin", arctest::RandomData(70000, 9)},
      {"runs.bin", DistinctRuns()},
  };
  if (large) files.push_back({"large.txt", arctest::TextData(1500000)});
  return files;
}

void WriteInputs(const TempDir& dir, const std::vector<NamedData>& files) {
  for (const NamedData& f : files) arctest::WriteBytes(dir.Path(f.file), f.bytes);
}

// Runs a peer's test command and expects it to pass. The installed lsar now and then dies of
// a segmentation fault on archives arc itself wrote, so a run ended by a signal is repeated.
void ExpectPeerPasses(const std::vector<std::string>& argv, const std::string& dir) {
  std::string output;
  int status = arctest::RunTool(argv, dir, &output);
  for (int retry = 0; status == -2 && retry < 20; ++retry) {
    std::cout << "[ NOTE ] " << argv[0] << " was killed by a signal; running it again\n";
    status = arctest::RunTool(argv, dir, &output);
  }
  EXPECT_EQ(status, 0) << argv[0] << " " << argv[1] << " " << argv.back() << ":\n" << output;
}

struct WriteSet {
  const char* name;
  unsigned methods;
  const char* password;
};

TEST(Peers, ArchivesWeWritePassArcNomarchAndLsar) {
  bool haveArc = arctest::ToolInstalled("arc"), haveNomarch = arctest::ToolInstalled("nomarch"),
       haveLsar = arctest::ToolInstalled("lsar");
  if (!haveArc && !haveNomarch && !haveLsar) GTEST_SKIP() << "arc, nomarch and lsar not installed";
  TempDir dir;
  std::vector<NamedData> files = PeerInputs(true);
  WriteInputs(dir, files);
  const WriteSet sets[] = {
      {"packed", MethodBit(MethodPacked), ""},
      {"squeezed", MethodBit(MethodSqueezed), ""},
      {"crunched", MethodBit(MethodCrunched), ""},
      {"squashed", MethodBit(MethodSquashed), ""},
      {"best", kEncodableMethods, ""},
      {"garbled", kEncodableMethods, "SECRET"},
  };
  for (const WriteSet& set : sets) {
    SCOPED_TRACE(set.name);
    ArcWritePlan plan;
    plan.Methods = set.methods;
    plan.Password = set.password;
    for (const NamedData& f : files) {
      ArcWriteEntry e;
      e.HostPath = dir.Path(f.file);
      e.Name = f.file;
      ASSERT_GE(PlanAddFile(plan, e), 0);
    }
    std::string archive = std::string(set.name) + ".arc";
    ASSERT_EQ(CommitArcWrite(plan, nullptr, dir.Path(archive)), ArcError::None);
    bool garbled = *set.password != '\0';
    if (haveArc) ExpectPeerPasses({"arc", garbled ? "tgSECRET" : "t", archive}, dir.path);
    if (haveNomarch && !garbled) ExpectPeerPasses({"nomarch", "-t", archive}, dir.path);
    if (haveLsar) {
      if (garbled)
        ExpectPeerPasses({"lsar", "-t", "-p", "SECRET", archive}, dir.path);
      else
        ExpectPeerPasses({"lsar", "-t", archive}, dir.path);
    }
  }
  if (!haveArc) std::cout << "[ NOTE ] arc not installed: its checks were skipped\n";
  if (!haveNomarch) std::cout << "[ NOTE ] nomarch not installed: its checks were skipped\n";
  if (!haveLsar) std::cout << "[ NOTE ] lsar not installed: its checks were skipped\n";
}

TEST(Peers, ArchivesArcWritesDecodeByteExactly) {
  if (!arctest::ToolInstalled("arc")) GTEST_SKIP() << "arc not installed";
  TempDir dir;
  std::vector<NamedData> files = PeerInputs(true);
  WriteInputs(dir, files);
  std::map<unsigned, int> methodsSeen;
  // arc's own garbling of large members does not pass its own test: garble the small ones.
  struct ArcRun {
    const char* command;
    const char* password;
    bool large;
  } runs[] = {{"a", "", true}, {"aq", "", true}, {"as", "", true}, {"agSECRET", "SECRET", false}};
  int number = 0;
  for (const ArcRun& run : runs) {
    SCOPED_TRACE(run.command);
    std::string archive = "by" + std::to_string(++number) + ".arc";  // arc keeps 8.3 names
    std::vector<std::string> argv = {"arc", run.command, archive};
    for (const NamedData& f : files)
      if (run.large || f.bytes.size() < 100000) argv.push_back(f.file);
    std::string output;
    ASSERT_EQ(arctest::RunTool(argv, dir.path, &output), 0) << output;
    ArcArchive a;
    ASSERT_EQ(OpenArcArchive(dir.Path(archive), a), ArcError::None);
    EXPECT_EQ(a.Directory.Members.size(), argv.size() - 3);
    for (size_t i = 0; i < a.Directory.Members.size(); ++i) {
      const ArcMember& m = a.Directory.Members[i];
      ++methodsSeen[m.Header.Method];
      Bytes got;
      ArcError error = ExtractMember(
          a, i,
          [&](const uint8_t* d, size_t n) {
            got.insert(got.end(), d, d + n);
            return true;
          },
          run.password);
      EXPECT_EQ(error, ArcError::None) << m.Name();
      EXPECT_TRUE(got == arctest::ReadBytes(dir.Path(m.Name()))) << m.Name();
    }
  }
  std::cout << "[ NOTE ] methods arc chose:";
  for (auto [method, count] : methodsSeen) std::cout << " " << method << " x" << count;
  std::cout << "\n";
  for (unsigned method : {MethodStored, MethodPacked, MethodSqueezed, MethodCrunched, MethodSquashed})
    EXPECT_TRUE(methodsSeen.count(method)) << "arc never wrote method " << method;
}

// The early static-LZW methods, which nothing installed writes: members made by the tests'
// encoder must pass the peers that read them, so that decoder and encoder are not merely
// consistent with each other.
TEST(Peers, EarlyCrunchedMembersPassThePeers) {
  bool haveArc = arctest::ToolInstalled("arc"), haveLsar = arctest::ToolInstalled("lsar");
  if (!haveArc && !haveLsar) GTEST_SKIP() << "arc and lsar not installed";
  TempDir dir;
  std::vector<NamedData> files = PeerInputs(true);
  // No writer ever crunched an empty file (arc fails such a member), and lsar does not
  // recognise an archive whose first member grew: leave out the empty file, put one.bin last.
  files.erase(files.begin());
  std::rotate(files.begin(), files.begin() + 1, files.end());
  for (unsigned method : {MethodCrunched5, MethodCrunched6, MethodCrunched7}) {
    Bytes archive;
    for (const NamedData& f : files) {
      Bytes data = arctest::OldCrunchEncode(method, f.bytes);
      MemberHeader h{};
      h.Marker = kArcMarker;
      h.Method = static_cast<uint8_t>(method);
      SetMemberName(h, f.file);
      h.CompressedSize = static_cast<uint32_t>(data.size());
      h.OriginalSize = static_cast<uint32_t>(f.bytes.size());
      h.Crc = ArcCrc16(f.bytes.data(), f.bytes.size());
      h.Date = (9 << 9) | (7 << 5) | 4;
      uint8_t header[kHeaderSize];
      archive.insert(archive.end(), header, header + EncodeMemberHeader(h, header));
      archive.insert(archive.end(), data.begin(), data.end());
    }
    archive.insert(archive.end(), {kArcMarker, 0});
    std::string name = "old" + std::to_string(method) + ".arc";
    arctest::WriteBytes(dir.Path(name), archive);
    SCOPED_TRACE(name);
    if (haveArc) ExpectPeerPasses({"arc", "t", name}, dir.path);
    if (haveLsar) ExpectPeerPasses({"lsar", "-t", name}, dir.path);
  }
}

// A large file of changing kinds, text and records of machine words thick with NUL bytes in
// turn: where arc clears its table decides the size, and a NUL after a NUL is a string its
// table cannot keep. Crunched here it must come out no larger than arc crunches it.
TEST(Peers, CrunchedMembersAreNoLargerThanArcs) {
  if (!arctest::ToolInstalled("arc")) GTEST_SKIP() << "arc not installed";
  TempDir dir;
  Bytes plain;
  std::mt19937 random(3);
  const Bytes text = arctest::TextData(1 << 20);
  for (int stretch = 0; plain.size() < (2u << 20); ++stretch) {
    if (stretch % 2 == 0) {
      auto from = text.begin() + (stretch * 7919) % (1 << 19);
      plain.insert(plain.end(), from, from + (1 << 16));
      continue;
    }
    for (size_t n = 0; n < (1u << 16); n += 8) {
      uint8_t word[8] = {static_cast<uint8_t>(random() % 64),
                         static_cast<uint8_t>(random() % 4),
                         0,
                         0,
                         static_cast<uint8_t>(stretch),
                         0,
                         0,
                         0};
      plain.insert(plain.end(), word, word + 8);
    }
  }
  arctest::WriteBytes(dir.Path("mixed.bin"), plain);
  ASSERT_EQ(arctest::RunTool({"arc", "a", "theirs.arc", "mixed.bin"}, dir.path, nullptr), 0);
  ArcArchive theirs;
  ASSERT_EQ(OpenArcArchive(dir.Path("theirs.arc"), theirs), ArcError::None);
  ASSERT_EQ(theirs.Directory.Members.at(0).Header.Method, MethodCrunched) << "arc chose another method";
  ArcWritePlan plan;
  plan.Methods = MethodBit(MethodCrunched);
  ArcWriteEntry e;
  e.HostPath = dir.Path("mixed.bin");
  e.Name = "mixed.bin";
  ASSERT_GE(PlanAddFile(plan, e), 0);
  ASSERT_EQ(CommitArcWrite(plan, nullptr, dir.Path("ours.arc")), ArcError::None);
  ArcArchive ours;
  ASSERT_EQ(OpenArcArchive(dir.Path("ours.arc"), ours), ArcError::None);
  EXPECT_LE(ours.Directory.Members.at(0).Header.CompressedSize, theirs.Directory.Members[0].Header.CompressedSize);
  ExpectPeerPasses({"arc", "t", "ours.arc"}, dir.path);
}

}  // namespace

namespace {

// PAK's crushing, which nothing installed writes: members made by the tests' encoder must pass
// lsar and decode here: text, repeats long enough for the uniform coding mode, and text long
// enough to fill the string table and recycle its slots.
TEST(Peers, CrushedMembersPassLsar) {
  std::vector<NamedData> files = {
      {"license", arctest::ReadBytes(arctest::Sample("LICENSE"))},
      {"text.txt", arctest::TextData(60000)},
      {"full.txt", arctest::TextData(300000)},
      {"repeats.txt",
       [] {
         Bytes b;
         for (int i = 0; i < 20000; ++i) b.insert(b.end(), {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
         return b;
       }()},
      {"runs.bin", DistinctRuns()},
      {"one.bin", {0x90}},
  };
  Bytes archive;
  for (const NamedData& f : files) {
    Bytes data = arctest::CrushEncode(f.bytes);
    Bytes back;
    ASSERT_EQ(arctest::Decode(MethodCrushed, data, f.bytes.size(), back), ArcError::None) << f.file;
    EXPECT_TRUE(back == f.bytes) << f.file;
    MemberHeader h{};
    h.Marker = kArcMarker;
    h.Method = MethodCrushed;
    SetMemberName(h, f.file);
    h.CompressedSize = static_cast<uint32_t>(data.size());
    h.OriginalSize = static_cast<uint32_t>(f.bytes.size());
    h.Crc = ArcCrc16(f.bytes.data(), f.bytes.size());
    h.Date = (9 << 9) | (7 << 5) | 4;
    uint8_t header[kHeaderSize];
    archive.insert(archive.end(), header, header + EncodeMemberHeader(h, header));
    archive.insert(archive.end(), data.begin(), data.end());
  }
  archive.insert(archive.end(), {kArcMarker, 0});
  if (!arctest::ToolInstalled("lsar")) GTEST_SKIP() << "lsar not installed";
  TempDir dir;
  arctest::WriteBytes(dir.Path("crushed.pak"), archive);
  ExpectPeerPasses({"lsar", "-t", "crushed.pak"}, dir.path);
}

}  // namespace

namespace {

// PAK 2's distilling, which nothing installed writes: streams that use every position code
// with every count of extra bits must pass lsar and decode here.
TEST(Peers, DistilledStreamsPassLsar) {
  Bytes archive;
  for (size_t size : {size_t{3000}, size_t{120000}}) {
    arctest::DistilledSample sample = arctest::DistillSample(size, static_cast<uint32_t>(size));
    Bytes back;
    ASSERT_EQ(arctest::Decode(MethodDistilled, sample.coded, sample.plain.size(), back), ArcError::None);
    EXPECT_TRUE(back == sample.plain);
    MemberHeader h{};
    h.Marker = kArcMarker;
    h.Method = MethodDistilled;
    SetMemberName(h, "D" + std::to_string(size) + ".BIN");
    h.CompressedSize = static_cast<uint32_t>(sample.coded.size());
    h.OriginalSize = static_cast<uint32_t>(sample.plain.size());
    h.Crc = ArcCrc16(sample.plain.data(), sample.plain.size());
    h.Date = (9 << 9) | (7 << 5) | 4;
    uint8_t header[kHeaderSize];
    archive.insert(archive.end(), header, header + EncodeMemberHeader(h, header));
    archive.insert(archive.end(), sample.coded.begin(), sample.coded.end());
  }
  archive.insert(archive.end(), {kArcMarker, 0});
  if (!arctest::ToolInstalled("lsar")) GTEST_SKIP() << "lsar not installed";
  TempDir dir;
  arctest::WriteBytes(dir.Path("distill.pak"), archive);
  ExpectPeerPasses({"lsar", "-t", "distill.pak"}, dir.path);
}

}  // namespace
