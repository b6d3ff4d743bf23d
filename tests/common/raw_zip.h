// Hand-made ZIP archives and raw deflate streams, byte by byte, for archives no well-behaved
// writer makes: padding between records, offsets that miss, sizes that lie, odd names and modes.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zip_records.h"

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

inline void PutLe16(std::string& out, std::uint32_t v) { PutLe(out, v, 2); }
inline void PutLe32(std::string& out, std::uint32_t v) { PutLe(out, v, 4); }

// The member's records: data deflated at deflateLevel when asked, the CRC-32 of the unpacked
// data, a fixed time (2025-04-12 12:00) and the declared size in both headers.
inline ZipPart RawPart(const RawMember& m, int deflateLevel) {
  ZipPart part;
  part.Name = m.name;
  part.Data = m.deflate ? RawDeflate(m.data, deflateLevel) : m.data;
  part.Method = m.deflate ? 8 : 0;
  part.Flags = m.flags;
  part.UncompressedField = part.CentralUncompressedField =
      m.declaredSize >= 0 ? m.declaredSize : std::int64_t(m.data.size());
  part.Extra = part.CentralExtra = m.extra;
  part.Date = 0x5A8C;
  part.Time = 0x6000;
  part.MadeBy = m.madeBy;
  part.CrcField = Crc32Of(m.data);
  part.External = m.external;
  return part;
}

// A ZIP archive's bytes: each member followed by padding bytes of junk; the central directory
// counts the padding in its offsets when offsetsCountPadding, else points short of each header.
// Deflated members are packed at deflateLevel.
inline std::string RawZip(const std::vector<RawMember>& members, std::size_t padding = 0,
                          bool offsetsCountPadding = true, int deflateLevel = 6) {
  std::vector<ZipPart> parts;
  for (const RawMember& m : members) parts.push_back(RawPart(m, deflateLevel));
  ZipLayout layout;
  layout.Padding = padding;
  layout.Filler = 0x5A;
  layout.PaddingUncounted = !offsetsCountPadding;
  const Bytes bytes = ZipArchive(parts, layout);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace kstr_test
