// A ZIP archive of stored members written directly, with the Zip64 end records a count above
// 65,535 needs: the many-member archives of the benchmarks, which no archiver makes quickly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace bench_corpus {

// Builds a whole ZIP archive in one string. StoredZip asks the callback for each member in turn,
// appends its local header, name and data to the output, and collects the matching central
// directory entry aside; that directory and the end records follow the last member. The Put
// helpers append little-endian numbers, the wider ones made from two halves, low half first.
inline void Put16(std::string& out, uint64_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& out, uint64_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16 & 0xFFFF);
}
inline void Put64(std::string& out, uint64_t v) {
  Put32(out, v & 0xFFFFFFFF);
  Put32(out, v >> 32);
}

// Works bit by bit without a table; empty data gives 0, because the final inversion undoes the
// start value.
inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

struct StoredMember {
  std::string Name;
  std::string Data;
};

// count members, member(i) giving the i-th, all with the one DOS date and time.
inline std::string StoredZip(size_t count, const std::function<StoredMember(size_t)>& member, uint16_t dosDate,
                             uint16_t dosTime) {
  std::string out, central;
  for (size_t i = 0; i < count; ++i) {
    const StoredMember m = member(i);
    const uint64_t offset = out.size();
    // These fields stand in the same order in both headers, so one lambda keeps them equal.
    auto common = [&](std::string& to) {
      Put16(to, 10);
      Put16(to, 0);
      Put16(to, 0);
      Put16(to, dosTime);
      Put16(to, dosDate);
      Put32(to, Crc32(m.Data));
      Put32(to, m.Data.size());
      Put32(to, m.Data.size());
      Put16(to, m.Name.size());
      Put16(to, 0);
    };
    Put32(out, 0x04034b50);
    common(out);
    out += m.Name;
    out += m.Data;
    Put32(central, 0x02014b50);
    Put16(central, 10);
    common(central);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0x20);
    Put32(central, offset);
    central += m.Name;
  }
  const uint64_t directoryOffset = out.size();
  out += central;
  const uint64_t zip64End = out.size();
  Put32(out, 0x06064b50);
  // The size leaves out the signature and this field itself: 2 + 2 + 4 + 4 + 4 * 8 = 44.
  Put64(out, 44);
  Put16(out, 45);
  Put16(out, 45);
  Put32(out, 0);
  Put32(out, 0);
  Put64(out, count);
  Put64(out, count);
  Put64(out, central.size());
  Put64(out, directoryOffset);
  // The locator must sit directly before the classic end record, where readers look for it.
  Put32(out, 0x07064b50);
  Put32(out, 0);
  Put64(out, zip64End);
  Put32(out, 1);
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // 65,535 sends the reader to the Zip64 record: 70,000 members are written as 65,535, but 800 as
  // 800.
  Put16(out, count < 0xFFFF ? count : 0xFFFF);
  Put16(out, count < 0xFFFF ? count : 0xFFFF);
  Put32(out, central.size());
  Put32(out, directoryOffset < 0xFFFFFFFF ? directoryOffset : 0xFFFFFFFF);
  Put16(out, 0);
  return out;
}

}  // namespace bench_corpus
