// A temporary folder as drive C:, a member table of a chosen limit, and byte builders for
// archive files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/scratch_folder.h"
#include "core/settings.h"
#include "archive/member_table.h"
#include "platform/heap.h"
#include "platform/host/dos.h"

namespace archive_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Header fields are packed: the test macros' references cannot bind to them, copies can.
template <class T>
constexpr T Copy(T value) {
  return value;
}

inline void PutLe(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(i < 8 ? std::uint8_t(value >> (8 * i)) : 0);
}

inline std::uint16_t PackedDate(int year, int month, int day) {
  return std::uint16_t((year - 1980) << 9 | month << 5 | day);
}
inline std::uint16_t PackedTime(int hour, int minute, int second = 0) {
  return std::uint16_t(hour << 11 | minute << 5 | second / 2);
}

// One ARC/PAK member header with its data; the name field is given as its 13 raw bytes
// when it must hold bytes after the NUL.
struct ArcPart {
  std::string Name = {};
  std::uint8_t Method = 2;
  std::uint32_t Size = 0;  // uncompressed size field; the data are Stored bytes long
  std::string Stored = {};
  std::uint16_t Date = PackedDate(1989, 7, 4);
  std::uint16_t Time = PackedTime(14, 5);
};

inline Bytes ArcHeader(const ArcPart& part) {
  Bytes out{0x1A, part.Method};
  std::string field = part.Name;
  field.resize(13, '\0');
  out.insert(out.end(), field.begin(), field.end());
  PutLe(out, part.Stored.size(), 4);
  PutLe(out, part.Date, 2);
  PutLe(out, part.Time, 2);
  PutLe(out, 0, 2);
  PutLe(out, part.Size, 4);
  out.insert(out.end(), part.Stored.begin(), part.Stored.end());
  return out;
}

inline Bytes ArcArchive(const std::vector<ArcPart>& parts, bool withEnd = true) {
  Bytes out;
  for (const ArcPart& part : parts) {
    Bytes header = ArcHeader(part);
    out.insert(out.end(), header.begin(), header.end());
  }
  if (withEnd) out.insert(out.end(), {0x1A, 0x00});
  return out;
}

inline std::uint32_t Crc32Of(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// One ZIP local header with its data, stored (method field as given), with the data's CRC-32.
struct ZipPart {
  std::string Name = {};
  std::string Data = {};
  std::uint16_t Method = 0;
  std::uint16_t Flags = 0;
  std::int64_t CompressedField = -2;    // -2: the data's length
  std::int64_t UncompressedField = -2;  // -2: the data's length
  std::string Extra = {};
  std::uint16_t Date = PackedDate(1989, 7, 4);
  std::uint16_t Time = PackedTime(14, 5);
  std::uint8_t MadeBy = 0;        // the central record's host: 0 DOS, 3 Unix
  std::string CentralExtra = {};  // the central record's extra field
};

inline Bytes ZipLocal(const ZipPart& part) {
  Bytes out;
  PutLe(out, 0x04034B50, 4);
  PutLe(out, 20, 2);
  PutLe(out, part.Flags, 2);
  PutLe(out, part.Method, 2);
  PutLe(out, part.Time, 2);
  PutLe(out, part.Date, 2);
  PutLe(out, part.Flags & 8 ? 0 : Crc32Of(part.Data), 4);
  PutLe(out, std::uint64_t(part.CompressedField == -2 ? std::int64_t(part.Data.size()) : part.CompressedField), 4);
  PutLe(out, std::uint64_t(part.UncompressedField == -2 ? std::int64_t(part.Data.size()) : part.UncompressedField), 4);
  PutLe(out, part.Name.size(), 2);
  PutLe(out, part.Extra.size(), 2);
  out.insert(out.end(), part.Name.begin(), part.Name.end());
  out.insert(out.end(), part.Extra.begin(), part.Extra.end());
  out.insert(out.end(), part.Data.begin(), part.Data.end());
  return out;
}

// An end-of-central-directory record with an empty central directory at offset `at`.
inline Bytes ZipEnd(std::uint32_t at = 0) {
  Bytes out;
  PutLe(out, 0x06054B50, 4);
  PutLe(out, 0, 8);
  PutLe(out, 0, 4);
  PutLe(out, at, 4);
  PutLe(out, 0, 2);
  return out;
}

// A whole ZIP archive of stored parts with its central directory: `prefix` bytes in front
// (offsets counted from the archive's own start unless `adjusted`), `padding` zero bytes after
// each member's data.
struct ZipLayout {
  Bytes Prefix = {};
  bool Adjusted = false;
  std::size_t Padding = 0;
};

inline Bytes ZipCentralEntry(const ZipPart& part, std::uint64_t offset) {
  Bytes out;
  PutLe(out, 0x02014B50, 4);
  PutLe(out, 20 | part.MadeBy << 8, 2);
  PutLe(out, 20, 2);
  PutLe(out, part.Flags, 2);
  PutLe(out, part.Method, 2);
  PutLe(out, part.Time, 2);
  PutLe(out, part.Date, 2);
  PutLe(out, Crc32Of(part.Data), 4);
  PutLe(out, part.Data.size(), 4);
  PutLe(out, part.Data.size(), 4);
  PutLe(out, part.Name.size(), 2);
  PutLe(out, part.CentralExtra.size(), 2);
  PutLe(out, 0, 10);  // comment length, disk, attributes
  PutLe(out, offset, 4);
  out.insert(out.end(), part.Name.begin(), part.Name.end());
  out.insert(out.end(), part.CentralExtra.begin(), part.CentralExtra.end());
  return out;
}

inline Bytes ZipArchive(const std::vector<ZipPart>& parts, const ZipLayout& layout = {}) {
  Bytes out = layout.Prefix, central;
  const std::uint64_t base = layout.Adjusted ? 0 : layout.Prefix.size();
  for (const ZipPart& part : parts) {
    Bytes entry = ZipCentralEntry(part, out.size() - base);
    central.insert(central.end(), entry.begin(), entry.end());
    Bytes local = ZipLocal(part);
    if (part.Flags & 8) {  // streamed: the data descriptor follows the data
      PutLe(local, 0x08074B50, 4);
      PutLe(local, Crc32Of(part.Data), 4);
      PutLe(local, part.Data.size(), 4);
      PutLe(local, part.Data.size(), 4);
    }
    out.insert(out.end(), local.begin(), local.end());
    out.insert(out.end(), layout.Padding, 0);
  }
  const std::uint64_t centralAt = out.size() - base;
  out.insert(out.end(), central.begin(), central.end());
  PutLe(out, 0x06054B50, 4);
  PutLe(out, 0, 4);
  PutLe(out, parts.size(), 2);
  PutLe(out, parts.size(), 2);
  PutLe(out, central.size(), 4);
  PutLe(out, centralAt, 4);
  PutLe(out, 0, 2);
  return out;
}

inline Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class ArchiveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = kstr_test::MakeScratchFolder("kstr-archive");
    ASSERT_TRUE(DosInitHostWith("C=" + Root.string(), "C:\\", 'C'));
    UseLimit(50);
  }
  void TearDown() override {
    Settings = DefaultSettings();
    HeapInit();
    MemberTable = MemberStore{};
    kstr_test::RemoveScratchFolder(Root);
    DosInitHostWith("");
  }
  void UseLimit(std::uint16_t limit) {
    Settings = DefaultSettings();
    Settings.MemberLimitInUse = limit;
    HeapInit();
    MemberTable = MemberStore{};
    ASSERT_TRUE(AllocateMemberTable());
  }
  // Writes the bytes to C:\<name> and returns its DOS path.
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(Root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return "C:\\" + name;
  }
  // Runs a shell command in the temporary folder (fixed texts of the test only).
  int RunHere(const std::string& command) { return std::system(("cd '" + Root.string() + "' && " + command).c_str()); }
  static bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
  }

  fs::path Root;
};

}  // namespace archive_test
