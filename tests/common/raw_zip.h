// Hand-made ZIP archives and raw deflate streams, byte by byte, for archives no well-behaved
// writer makes: padding between records, offsets that miss, sizes that lie, odd names and modes.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kstr_test {

// data as one raw deflate stream (no header), by zlib at the level and strategy given.
inline std::string RawDeflate(const std::string& data, int level = 6, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A member for RawZip: written exactly as given, so that archives of other writers, padded or
// lying about their sizes, can be made in a test.
struct RawMember {
  std::string name;
  std::string data;
  bool deflate = false;
  std::uint16_t flags = 0;         // bit 11: name in UTF-8
  std::uint8_t madeBy = 0;         // 0 DOS, 3 Unix
  std::uint32_t external = 0x20;   // external attributes
  std::int64_t declaredSize = -1;  // the uncompressed size the headers claim (-1: the real one)
  std::string extra = {};          // extra field, in the local header and the central record
};

inline void PutLe16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
inline void PutLe32(std::string& out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// A ZIP archive's bytes: each member followed by padding bytes of junk; the central directory
// counts the padding in its offsets when offsetsCountPadding, else points short of each header.
// Deflated members are packed at deflateLevel.
inline std::string RawZip(const std::vector<RawMember>& members, std::size_t padding = 0,
                          bool offsetsCountPadding = true, int deflateLevel = 6) {
  std::string out, central;
  std::size_t uncounted = 0;
  for (const RawMember& m : members) {
    std::string packed = m.deflate ? RawDeflate(m.data, deflateLevel) : m.data;
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
    auto size = static_cast<std::uint32_t>(m.declaredSize >= 0 ? m.declaredSize : std::int64_t(m.data.size()));
    auto offset = static_cast<std::uint32_t>(out.size() - uncounted);
    const std::uint32_t dosTime = 0x5A8C6000;  // 2025-04-12 12:00
    auto common = [&](std::string& to) {
      PutLe16(to, 20);
      PutLe16(to, m.flags);
      PutLe16(to, m.deflate ? 8 : 0);
      PutLe32(to, dosTime);
      PutLe32(to, crc);
      PutLe32(to, static_cast<std::uint32_t>(packed.size()));
      PutLe32(to, size);
      PutLe16(to, static_cast<std::uint32_t>(m.name.size()));
      PutLe16(to, static_cast<std::uint32_t>(m.extra.size()));
    };
    PutLe32(out, 0x04034b50);
    common(out);
    out += m.name;
    out += m.extra;
    out += packed;
    PutLe32(central, 0x02014b50);
    PutLe16(central, static_cast<std::uint32_t>(m.madeBy) << 8 | 20);
    common(central);
    PutLe16(central, 0);  // comment
    PutLe16(central, 0);  // disk
    PutLe16(central, 0);  // internal attributes
    PutLe32(central, m.external);
    PutLe32(central, offset);
    central += m.name;
    central += m.extra;
    out += std::string(padding, '\x5A');
    if (!offsetsCountPadding) uncounted += padding;
  }
  auto directoryOffset = static_cast<std::uint32_t>(out.size() - uncounted);
  out += central;
  PutLe32(out, 0x06054b50);
  PutLe16(out, 0);
  PutLe16(out, 0);
  PutLe16(out, static_cast<std::uint32_t>(members.size()));
  PutLe16(out, static_cast<std::uint32_t>(members.size()));
  PutLe32(out, static_cast<std::uint32_t>(central.size()));
  PutLe32(out, directoryOffset);
  PutLe16(out, 0);
  return out;
}

}  // namespace kstr_test
