// Reading the member directory of an 800-member ZIP archive (with real local sizes, and written
// as a stream with sizes only in the central directory) and of an 800-member ARC archive
// through the DOS view, at the member limit 800; and formatting every member's line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "archive/arc_directory.h"
#include "archive/member_line.h"
#include "archive/member_table.h"
#include "archive/zip_local_headers.h"
#include "platform/heap.h"
#include "platform/host/dos.h"

namespace fs = std::filesystem;

namespace {

// Builds three archives from the same 800 generated members, writes them to a temporary folder
// mapped as drive C:, and times the directory readers and the line formatter on them. The Archives
// fixture does this setup once, on the first TheArchives call, which both benchmark functions make
// before their timed loops. ReadDirectory times the reader itself, while FormatLines reads once
// untimed and times only the formatting.
constexpr int MemberCount = 800;
using Bytes = std::vector<std::uint8_t>;

// Writes the low width bytes of value, least significant first, so 0x12E4 at width 2 becomes E4
// 12; higher bytes are dropped.
void Le(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void Append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

struct Member {
  std::string Name;
  std::string Data;
};

std::vector<Member> Members() {
  // The fixed seed gives the same sizes on every run, each from 0 to 2999 bytes, so timings stay
  // comparable.
  std::mt19937 random(7);
  std::vector<Member> members;
  for (int i = 0; i < MemberCount; ++i)
    members.push_back({"DIR" + std::to_string(i % 9) + "/FILE" + std::to_string(i) + ".TXT",
                       std::string(random() % 3000, char('a' + i % 26))});
  return members;
}

// Stored members; streamed ones carry flag bit 3, sizes 0 and a signed data descriptor.
Bytes ZipArchive(const std::vector<Member>& members, bool streamed) {
  // The central directory is gathered apart from the members because it must follow the last of
  // them and needs each one's offset.
  Bytes out, central;
  for (const Member& m : members) {
    const std::uint32_t at = std::uint32_t(out.size());
    const std::uint32_t size = std::uint32_t(m.Data.size());
    Le(out, 0x04034B50, 4);
    Le(out, 20, 2);
    Le(out, streamed ? 8 : 0, 2);
    Le(out, 0, 2);
    Le(out, 0x7000, 2);
    Le(out, 0x12E4, 2);
    Le(out, 0, 4);
    // With zeros here the local header does not tell where the data ends; the real sizes follow
    // the data and stand again in the central directory.
    Le(out, streamed ? 0 : size, 4);
    Le(out, streamed ? 0 : size, 4);
    Le(out, m.Name.size(), 2);
    Le(out, 0, 2);
    Append(out, m.Name);
    Append(out, m.Data);
    if (streamed) {
      Le(out, 0x08074B50, 4);
      Le(out, 0, 4);
      Le(out, size, 4);
      Le(out, size, 4);
    }
    Le(central, 0x02014B50, 4);
    Le(central, 20, 2);
    Le(central, 20, 2);
    Le(central, streamed ? 8 : 0, 2);
    Le(central, 0, 2);
    Le(central, 0x7000, 2);
    Le(central, 0x12E4, 2);
    Le(central, 0, 4);
    Le(central, size, 4);
    Le(central, size, 4);
    Le(central, m.Name.size(), 2);
    Le(central, 0, 6);  // extra and comment lengths, first disk
    Le(central, 0, 2);  // internal attributes
    Le(central, 0, 4);  // external attributes
    Le(central, at, 4);
    Append(central, m.Name);
  }
  // Taken before the append, since the end record must say where the central directory starts.
  const std::uint32_t centralAt = std::uint32_t(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Le(out, 0x06054B50, 4);
  Le(out, 0, 4);
  Le(out, members.size(), 2);
  Le(out, members.size(), 2);
  Le(out, central.size(), 4);
  Le(out, centralAt, 4);
  Le(out, 0, 2);
  return out;
}

Bytes ArcArchive(const std::vector<Member>& members) {
  Bytes out;
  for (const Member& m : members) {
    // Drops the folder, as the first E is the one in FILE: DIR3/FILE12.TXT gives FILE12.TXT.
    std::string name = "FILE" + m.Name.substr(m.Name.find('E') + 1);
    // The name field is 13 bytes wide; the longest name, FILE799.TXT, has 11, so a terminating NUL
    // always fits.
    name.resize(13, '\0');
    out.push_back(0x1A);
    // Method 2 means stored without packing, which is why both size fields below hold the same
    // number.
    out.push_back(2);
    Append(out, name);
    Le(out, m.Data.size(), 4);
    // ARC puts the date before the time, the reverse of the ZIP headers above.
    Le(out, 0x12E4, 2);
    Le(out, 0x7000, 2);
    Le(out, 0, 2);
    Le(out, m.Data.size(), 4);
    Append(out, m.Data);
  }
  out.push_back(0x1A);
  out.push_back(0);
  return out;
}

struct Archives {
  fs::path Root;
  Archives() {
    // The process id keeps simultaneous runs apart, which matters because the destructor deletes
    // the whole folder.
    Root = fs::temp_directory_path() / ("kstr_archive_bench_" + std::to_string(::getpid()));
    fs::create_directories(Root);
    const std::vector<Member> members = Members();
    Write("PLAIN.ZIP", ZipArchive(members, false));
    Write("STREAM.ZIP", ZipArchive(members, true));
    Write("MEMBERS.ARC", ArcArchive(members));
    DosInitHostWith("C=" + Root.string(), "C:\\", 'C');
    // The limit is set before the member table is allocated, and both come before a reader runs.
    Settings.MemberLimitInUse = MemberCount;
    HeapInit();
    AllocateMemberTable();
  }
  ~Archives() { fs::remove_all(Root); }
  void Write(const char* name, const Bytes& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // reader opens it.
    std::ofstream(Root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
};

Archives& TheArchives() {
  static Archives archives;
  return archives;
}

// At the limit 800 the ZIP walk delivers 799 members and the ARC walk 800.
void ReadDirectory(benchmark::State& state, std::int16_t (*reader)(const std::string&), const char* path,
                   int expected) {
  TheArchives();
  std::int16_t count = 0;
  for (auto _ : state) {
    count = reader(path);
    benchmark::DoNotOptimize(MemberTable.Headers);
  }
  // Checked after the loop, on the last iteration's count, so the check adds nothing to the
  // measured time.
  if (count != expected) state.SkipWithError("wrong member count");
  state.counters["members"] = count;
}

void FormatLines(benchmark::State& state, std::int16_t (*reader)(const std::string&), const char* path) {
  TheArchives();
  // FormatMemberLine is given only a number, so this read must come first to supply the members.
  const int count = reader(path);
  std::size_t total = 0;
  for (auto _ : state) {
    // Member numbers start at 1, so count itself is included.
    for (int k = 1; k <= count; ++k) total += FormatMemberLine(k).size();
    benchmark::DoNotOptimize(total);
  }
  state.counters["lines"] = count;
}

BENCHMARK_CAPTURE(ReadDirectory, Zip, ReadZipDirectory, "C:\\PLAIN.ZIP", MemberCount - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadDirectory, ZipStreamed, ReadZipDirectory, "C:\\STREAM.ZIP", MemberCount - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadDirectory, Arc, ReadArcDirectory, "C:\\MEMBERS.ARC", MemberCount)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FormatLines, Zip, ReadZipDirectory, "C:\\PLAIN.ZIP")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FormatLines, Arc, ReadArcDirectory, "C:\\MEMBERS.ARC")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
