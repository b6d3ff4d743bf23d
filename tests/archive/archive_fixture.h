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
#include "../common/zip_records.h"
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

using kstr_test::Crc32Of;
using kstr_test::PackedDate;
using kstr_test::PackedTime;
using kstr_test::PutLe;
using kstr_test::ZipArchive;
using kstr_test::ZipCentralEntry;
using kstr_test::ZipEnd;
using kstr_test::ZipLayout;
using kstr_test::ZipLocal;
using kstr_test::ZipPart;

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
