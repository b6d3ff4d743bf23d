// One deflated member inflated in chunks on several workers: byte for byte what one thread
// gives, and the same results on damaged data; small chunks so that small streams have many.
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "common/processors.h"
#include "zip/marked_inflate.h"
#include "zip/parallel_inflate.h"
#include "zip/zip_layout.h"
#include "zip_test_support.h"

namespace {

constexpr MemberInflate Parallel{.parallelFrom = 0, .chunkSize = 1 << 16, .threads = 4};
constexpr MemberInflate Sequential{.parallelFrom = UINT64_MAX};

// A member in memory: its local header, then the stream.
struct Member {
  std::string bytes;
  ZipLayout layout;
  ZipEntry entry;
};

Member MakeMember(const std::string& stream, const std::string& data) {
  Member m;
  m.bytes = std::string("PK\x03\x04", 4) + std::string(26, '\0') + stream;
  m.entry.Method = 8;
  m.entry.CompressedSize = stream.size();
  m.entry.Size = data.size();
  m.entry.Crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  m.layout.FileSize = m.bytes.size();
  return m;
}

struct Outcome {
  ZipReadStatus status;
  std::string problem;
  std::string out;
};

Outcome Read(const Member& m, const MemberInflate& how) {
  ZipInput input;
  input.memory = reinterpret_cast<const uint8_t*>(m.bytes.data());
  input.size = m.bytes.size();
  Outcome o;
  o.status = ReadMemberData(
      input, m.layout, m.entry,
      [&](const uint8_t* data, size_t size) {
        o.out.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      o.problem, nullptr, how);
  return o;
}

// Text that repeats with few changes: copies reach back into the unknown window for long.
std::string RepeatedText(size_t size) {
  std::string period = TextData(3000, 9), out;
  std::mt19937 random(5);
  while (out.size() < size) {
    for (int i = 0; i < 400; ++i) period[random() % period.size()] = static_cast<char>('a' + random() % 26);
    out += period;
  }
  out.resize(size);
  return out;
}

std::string Mixed(size_t size, unsigned seed) {
  std::string out;
  for (unsigned i = 0; out.size() < size; ++i) {
    out += i % 3 == 0   ? TextData(150000, seed + i)
           : i % 3 == 1 ? StructuredBinary(90000, seed + i)
                        : BinaryData(40000, seed + i);
  }
  out.resize(size);
  return out;
}

// The stream of an archive's only member, and that member's data, from an outside writer.
class ForeignStreams : public ZipProgramTest {
 protected:
  std::string MemberStream(const std::string& archive) {
    std::string zip = ReadFile(archive);
    EXPECT_GT(zip.size(), 30u);
    auto get16 = [&](size_t at) { return static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8; };
    size_t start = 30 + get16(26) + get16(28);
    std::vector<LocalHeader> headers = ReadLocalHeaders(Host(archive));
    EXPECT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers.at(0).method, 8);
    return zip.substr(start, headers.at(0).compressedSize);
  }
};

TEST_F(ForeignStreams, ParallelInflateIsByteExact) {
  const std::string mixed = Mixed(1 << 21, 1), repeated = RepeatedText(1 << 21), noise = BinaryData(600000, 2);
  WriteFile("IN/data.bin", mixed);
  RunResult zipped = Shell({"/bin/sh", "-c", "zip -q -1 ../INFOZIP.ZIP data.bin"}, Host("IN"));
  ASSERT_EQ(zipped.status, 0) << zipped.out << zipped.err;
  RunResult python =
      Shell({"/bin/sh", "-c",
             "python3 -c \"import zipfile\n"
             "with zipfile.ZipFile('../PYTHON.ZIP', 'w', zipfile.ZIP_DEFLATED) as z: z.write('data.bin')\""},
            Host("IN"));
  ASSERT_EQ(python.status, 0) << python.out << python.err;
  // A stored block that every chunk boundary cuts: zlib's level 0 packs 64 KB blocks.
  std::string runs = mixed.substr(0, 1 << 20) + std::string(8 << 20, '\0') + mixed.substr(1 << 20);
  std::string storedThenText = BinaryData(300000, 3) + TextData(300000, 4);
  struct Case {
    const char* name;
    std::string data, stream;
  } cases[] = {
      {"zlib level 1", mixed, RawDeflate(mixed, 1)},
      {"zlib level 6", mixed, RawDeflate(mixed, 6)},
      {"zlib level 9", mixed, RawDeflate(mixed, 9)},
      {"Info-ZIP zip -1", mixed, MemberStream("INFOZIP.ZIP")},
      {"Python zipfile", mixed, MemberStream("PYTHON.ZIP")},
      {"random bytes: stored blocks", noise, RawDeflate(noise, 6)},
      {"stored, then text", storedThenText, RawDeflate(storedThenText, 0)},
      {"fixed-Huffman blocks", mixed, RawDeflate(mixed, 6, Z_FIXED)},
      {"text repeated with few changes", repeated, RawDeflate(repeated, 6)},
      {"long runs", runs, RawDeflate(runs, 6)},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.stream.size(), 4u * Parallel.chunkSize) << c.name << ": too few chunks";
    ASSERT_EQ(Read(MakeMember(c.stream, c.data), Sequential).status, ZipReadStatus::Ok) << c.name << ": bad fixture";
    Outcome o = Read(MakeMember(c.stream, c.data), Parallel);
    EXPECT_EQ(o.status, ZipReadStatus::Ok) << c.name << ": " << o.problem;
    EXPECT_TRUE(o.out == c.data) << c.name << ": " << o.out.size() << " of " << c.data.size() << " bytes";
  }
}

// What the chunks in flight hold stays within the budget however far they inflate: a chunk of
// long runs outgrows its share, is used to its last whole block, and the rest of it is inflated
// after that, byte for byte.
TEST(ParallelInflate, ChunksOutgrowingTheirShareComeOutWhole) {
  std::string runs;  // noise, soon clean of markers, then a run that a chunk inflates far into
  for (unsigned i = 0; i < 6; ++i) runs += BinaryData(60000, 30 + i) + std::string(1 << 20, 'z');
  // A block boundary every 64 KB of input, so that a run spans many blocks.
  std::string stream(runs.size() + (1 << 16), '\0');
  {
    z_stream d{};
    deflateInit2(&d, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    d.next_out = reinterpret_cast<Bytef*>(stream.data());
    d.avail_out = static_cast<uInt>(stream.size());
    for (size_t at = 0; at < runs.size(); at += 1 << 16) {
      d.next_in = reinterpret_cast<Bytef*>(runs.data() + at);
      d.avail_in = static_cast<uInt>(std::min<size_t>(1 << 16, runs.size() - at));
      deflate(&d, at + (1 << 16) >= runs.size() ? Z_FINISH : Z_SYNC_FLUSH);
    }
    stream.resize(d.total_out);
    deflateEnd(&d);
  }
  const uint32_t wantedCrc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(runs.data()), static_cast<uInt>(runs.size())));
  CompressedReader read = [&](uint64_t offset, uint8_t* to, size_t n) {
    if (offset > stream.size() || n > stream.size() - offset) return false;
    std::memcpy(to, stream.data() + offset, n);
    return true;
  };
  for (size_t budget : {size_t{2} << 20, size_t{8} << 20}) {
    std::string out, problem;
    uint64_t written = 0;
    uint32_t crc = 0;
    auto sink = [&](const uint8_t* data, size_t size) {
      out.append(reinterpret_cast<const char*>(data), size);
      return true;
    };
    ZipReadStatus status =
        ParallelInflate(read, stream.size(), runs.size(), sink,
                        {.chunkSize = 1 << 14, .threads = 4, .memoryBudget = budget}, written, crc, problem);
    EXPECT_EQ(status, ZipReadStatus::Ok) << budget << ": " << problem;
    EXPECT_TRUE(out == runs) << budget << ": " << out.size() << " of " << runs.size() << " bytes";
    EXPECT_EQ(written, runs.size());
    EXPECT_EQ(crc, wantedCrc);
  }
}

// From just after each block boundary, the search finds the next dynamic or stored block.
TEST(BlockSearch, FindsEveryDynamicAndStoredBlockBoundary) {
  std::string data = Mixed(1 << 20, 7);
  std::string stream = RawDeflate(data, 6);
  std::vector<uint64_t> boundaries;  // bit positions where zlib met a block boundary
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  std::string out(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_BLOCK);
    if ((z.data_type & 128) != 0 && rc == Z_OK) boundaries.push_back(z.total_in * 8 - (z.data_type & 7));
  }
  inflateEnd(&z);
  ASSERT_EQ(rc, Z_STREAM_END);
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  ASSERT_GT(boundaries.size(), 10u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  size_t stored = 0;
  auto storedData = [](uint64_t bit) { return (bit + 3 + 7) / 8; };
  auto typeAt = [&](uint64_t bit) { return (bytes[bit / 8] | bytes[bit / 8 + 1] << 8) >> (bit % 8) >> 1 & 3; };
  for (size_t i = 1; i < boundaries.size(); ++i) {
    // Past the last header bit of the block before (a stored header may be read from any of
    // the bits its padding leaves).
    uint64_t from = boundaries[i - 1] + 3;
    if (from / 8 == storedData(boundaries[i - 1]) - 1) from = storedData(boundaries[i - 1]) * 8;
    BlockStart found = FindBlockStart(bytes, stream.size(), from, stream.size() * 8);
    // The next block that can be found: dynamic, or stored and followed by one of those two.
    size_t next = i;
    while (next < boundaries.size() && typeAt(boundaries[next]) != 2 &&
           (typeAt(boundaries[next]) != 0 || next + 1 == boundaries.size() || typeAt(boundaries[next + 1]) == 1))
      ++next;
    if (next == boundaries.size()) break;
    if (found.stored) {
      EXPECT_EQ(storedData(found.bit), storedData(boundaries[next])) << "block " << i;
      ++stored;
    } else {
      EXPECT_EQ(found.bit, boundaries[next]) << "block " << i << " type " << typeAt(boundaries[next]) << " then "
                                             << (next + 1 < boundaries.size() ? typeAt(boundaries[next + 1]) : 9);
    }
  }
  EXPECT_GT(stored, 0u) << "the fixture must hold stored blocks";
}

// A guess that reaches zlib and then fails leaves nothing behind for the next guess. Here
// the data of a stored block hold a deflate stream (a clean dynamic block, then a block of
// the invalid type 3), so a wrong guess inside them gets that far; the true block start
// after them, a stored block across the next chunk's start, must come out alone.
TEST(ParallelInflate, AFailedGuessLeavesNoOutputToTheNext) {
  auto stored = [](std::string& s, bool final, const std::string& data) {
    const unsigned n = static_cast<unsigned>(data.size());
    s += static_cast<char>(final ? 1 : 0);
    s += {static_cast<char>(n & 255), static_cast<char>(n >> 8), static_cast<char>(~n & 255),
          static_cast<char>(~n >> 8 & 255)};
    s += data;
  };
  std::string inner;  // a dynamic block of 34,000 'A's, a small block, then type 3
  {
    z_stream d{};
    deflateInit2(&d, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    inner.resize(100000);
    std::string as(34000, 'A'), text = "The quick brown fox jumps over the lazy dog; 0123456789.";
    d.next_out = reinterpret_cast<Bytef*>(inner.data());
    d.avail_out = static_cast<uInt>(inner.size());
    for (std::string* part : {&as, &text}) {
      d.next_in = reinterpret_cast<Bytef*>(part->data());
      d.avail_in = static_cast<uInt>(part->size());
      deflate(&d, Z_FULL_FLUSH);
    }
    inner.resize(d.total_out);
    inner += '\x07';
    deflateEnd(&d);
  }
  std::string stream;
  for (int i = 0; i < 3; ++i) stored(stream, false, std::string(16379, '\0'));
  std::string holder = std::string(16379, '\0') + inner;
  holder.resize(70000 - 49157, '\0');
  stored(stream, false, holder);
  stored(stream, false, std::string(12000, '\0'));
  stored(stream, true, std::string(10, 'z'));
  std::string data;
  for (int i = 0; i < 3; ++i) data += std::string(16379, '\0');
  data += holder + std::string(12000, '\0') + std::string(10, 'z');
  Member m = MakeMember(stream, data);
  Outcome parallel = Read(m, {.parallelFrom = 0, .chunkSize = 1 << 14, .threads = 2});
  EXPECT_EQ(parallel.status, ZipReadStatus::Ok) << parallel.problem;
  EXPECT_TRUE(parallel.out == data) << parallel.out.size() << " bytes against " << data.size();
}

TEST(ParallelInflate, DamagedDataEndAsOnOneThread) {
  std::string mixed = Mixed(1 << 20, 11);
  std::string noise = BinaryData(500000, 12);
  struct Base {
    std::string data, stream;
  } bases[] = {{mixed, RawDeflate(mixed, 6)}, {noise, RawDeflate(noise, 6)}};
  for (const Base& base : bases) {
    std::vector<std::pair<std::string, Member>> cases;
    for (double at : {0.001, 0.2, 0.47, 0.5, 0.73, 0.999}) {
      Member flipped = MakeMember(base.stream, base.data);
      size_t bit = static_cast<size_t>(at * base.stream.size() * 8);
      flipped.bytes[30 + bit / 8] ^= static_cast<char>(1 << (bit % 8));
      cases.emplace_back("bit " + std::to_string(bit) + " flipped", flipped);
      Member cut = MakeMember(base.stream.substr(0, static_cast<size_t>(at * base.stream.size())), base.data);
      cases.emplace_back("cut at " + std::to_string(at), cut);
    }
    Member small = MakeMember(base.stream, base.data), large = small, crc = small;
    small.entry.Size -= 1;
    large.entry.Size += 1;
    crc.entry.Crc ^= 1;
    cases.emplace_back("declared one byte short", small);
    cases.emplace_back("declared one byte long", large);
    cases.emplace_back("wrong CRC", crc);
    for (const auto& [name, member] : cases) {
      Outcome one = Read(member, Sequential), many = Read(member, Parallel);
      EXPECT_EQ(many.status, one.status) << name;
      EXPECT_EQ(many.problem, one.problem) << name;
      EXPECT_NE(many.status, ZipReadStatus::Ok) << name;
      EXPECT_LE(many.out.size(), member.entry.Size) << name;
      EXPECT_TRUE(base.data.compare(0, many.out.size(), many.out) == 0 || name.find("flipped") != std::string::npos)
          << name;
    }
  }
}

// Output that reaches a step of the loops just as the last input is read: the writer's and
// the chunks' zlib steps, and a chunk's output cap (the same size with chunks of 32 KB).
// Members end in a run, random bytes or text, alone or after random bytes enough for several
// chunks.
TEST(ParallelInflate, OutputEndingAtAStepComesOutWhole) {
  constexpr size_t Step = 1 << 18;
  const MemberInflate ways[] = {Sequential,
                                {.parallelFrom = 0, .chunkSize = 1 << 14, .threads = 4},
                                {.parallelFrom = 0, .chunkSize = 1 << 15, .threads = 3}};
  for (const std::string& head : {std::string(), BinaryData(150000, 31)}) {
    for (DataEnding ending : {DataEnding::Run, DataEnding::RandomBytes, DataEnding::Text}) {
      for (size_t steps : {2, 3, 5}) {
        for (int offset : {-1, 0, 1, 2, 5, 40, 100, 120, 156, 258, 444, 600}) {
          size_t size = steps * Step + offset;
          std::string data = head + DataEndingIn(ending, size - head.size(), static_cast<unsigned>(size));
          Member m = MakeMember(RawDeflate(data, 6), data);
          for (const MemberInflate& how : ways) {
            Outcome o = Read(m, how);
            std::string which =
                std::string("ending in ") + DataEndingName(ending) + (head.empty() ? "" : " after random bytes") +
                ", " + std::to_string(size) + " bytes, " +
                (how.parallelFrom == 0 ? "chunks of " + std::to_string(how.chunkSize) : std::string("one thread"));
            EXPECT_EQ(o.status, ZipReadStatus::Ok) << which << ": " << o.problem;
            EXPECT_TRUE(o.out == data) << which << ": " << o.out.size() << " bytes";
          }
        }
      }
    }
  }
}

// PKUNZIP.EXE on one member large enough for the chunks, as Info-ZIP unzip gives it.
TEST_F(ZipProgramTest, PkunzipInflatesALargeMemberAsUnzipDoes) {
  if (UsableProcessors() <= 2) GTEST_SKIP() << "one large member is inflated on more processors only";
  std::string data = BinaryData(30 << 20, 21) + TextData(24 << 20, 22) + BinaryData(6 << 20, 23);
  WriteFile("IN/large.bin", data);
  RunResult zipped = Shell({"/bin/sh", "-c", "zip -q -1 ../LARGE.ZIP large.bin"}, Host("IN"));
  ASSERT_EQ(zipped.status, 0) << zipped.out << zipped.err;
  ASSERT_GE(ReadLocalHeaders(Host("LARGE.ZIP")).at(0).compressedSize, MemberInflate{}.parallelFrom);
  std::filesystem::create_directory(Host("OUT"));
  RunResult r = Unzip("C:\\LARGE.ZIP C:\\OUT");
  ASSERT_EQ(r.status, 0) << r.out;
  RunResult p = Shell({"/bin/sh", "-c", "unzip -p LARGE.ZIP large.bin | cmp - OUT/large.bin"}, drive_);
  EXPECT_EQ(p.status, 0) << p.out << p.err;
}

}  // namespace
