// ZIP records byte by byte: a local header with its data, a central entry and an end record,
// each field as given, so that tests can make the odd and damaged archives no writer makes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kstr_test {

using Bytes = std::vector<std::uint8_t>;

// value's low `width` bytes, least significant first (zeros past the eighth), onto a string or Bytes.
template <class Out>
inline void PutLe(Out& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<typename Out::value_type>(i < 8 ? value >> (8 * i) : 0));
}

inline std::uint32_t Crc32Of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline std::uint16_t PackedDate(int year, int month, int day) {
  return std::uint16_t((year - 1980) << 9 | month << 5 | day);
}
inline std::uint16_t PackedTime(int hour, int minute, int second = 0) {
  return std::uint16_t(hour << 11 | minute << 5 | second / 2);
}

// One member's records: Data are written as they stand (already packed when Method says so).
// A field left at -2 (sizes) or -1 (CRC) takes the value Data give it.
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
  std::uint8_t MadeBy = 0;                     // the central record's host: 0 DOS, 3 Unix
  std::string CentralExtra = {};               // the central record's extra field
  std::int64_t CrcField = -1;                  // -1: the data's CRC-32 (zero in a streamed local header)
  std::int64_t CentralCompressedField = -2;    // -2: the data's length
  std::int64_t CentralUncompressedField = -2;  // -2: the data's length
  std::uint32_t External = 0;                  // the central record's external attributes
};

inline std::uint64_t ZipField(std::int64_t field, std::size_t dataSize) {
  return std::uint64_t(field == -2 ? std::int64_t(dataSize) : field);
}

inline Bytes ZipLocal(const ZipPart& part) {
  Bytes out;
  PutLe(out, 0x04034B50, 4);
  PutLe(out, 20, 2);
  PutLe(out, part.Flags, 2);
  PutLe(out, part.Method, 2);
  PutLe(out, part.Time, 2);
  PutLe(out, part.Date, 2);
  PutLe(out, part.CrcField >= 0 ? std::uint64_t(part.CrcField) : part.Flags & 8 ? 0 : Crc32Of(part.Data), 4);
  PutLe(out, ZipField(part.CompressedField, part.Data.size()), 4);
  PutLe(out, ZipField(part.UncompressedField, part.Data.size()), 4);
  PutLe(out, part.Name.size(), 2);
  PutLe(out, part.Extra.size(), 2);
  out.insert(out.end(), part.Name.begin(), part.Name.end());
  out.insert(out.end(), part.Extra.begin(), part.Extra.end());
  out.insert(out.end(), part.Data.begin(), part.Data.end());
  return out;
}

// The data descriptor a streamed member (flag bit 3) writes after its data.
inline Bytes ZipDescriptor(const ZipPart& part) {
  Bytes out;
  PutLe(out, 0x08074B50, 4);
  PutLe(out, part.CrcField >= 0 ? std::uint64_t(part.CrcField) : Crc32Of(part.Data), 4);
  PutLe(out, ZipField(part.CentralCompressedField, part.Data.size()), 4);
  PutLe(out, ZipField(part.CentralUncompressedField, part.Data.size()), 4);
  return out;
}

inline Bytes ZipCentralEntry(const ZipPart& part, std::uint64_t offset) {
  Bytes out;
  PutLe(out, 0x02014B50, 4);
  PutLe(out, 20 | part.MadeBy << 8, 2);
  PutLe(out, 20, 2);
  PutLe(out, part.Flags, 2);
  PutLe(out, part.Method, 2);
  PutLe(out, part.Time, 2);
  PutLe(out, part.Date, 2);
  PutLe(out, part.CrcField >= 0 ? std::uint64_t(part.CrcField) : Crc32Of(part.Data), 4);
  PutLe(out, ZipField(part.CentralCompressedField, part.Data.size()), 4);
  PutLe(out, ZipField(part.CentralUncompressedField, part.Data.size()), 4);
  PutLe(out, part.Name.size(), 2);
  PutLe(out, part.CentralExtra.size(), 2);
  PutLe(out, 0, 6);  // comment length, disk, internal attributes
  PutLe(out, part.External, 4);
  PutLe(out, offset, 4);
  out.insert(out.end(), part.Name.begin(), part.Name.end());
  out.insert(out.end(), part.CentralExtra.begin(), part.CentralExtra.end());
  return out;
}

// An end-of-central-directory record: `entries` entries in `centralSize` bytes at offset `at`
// (by default an empty directory).
inline Bytes ZipEnd(std::uint64_t at = 0, std::uint64_t entries = 0, std::uint64_t centralSize = 0) {
  Bytes out;
  PutLe(out, 0x06054B50, 4);
  PutLe(out, 0, 4);  // this disk, the directory's disk
  PutLe(out, entries, 2);
  PutLe(out, entries, 2);
  PutLe(out, centralSize, 4);
  PutLe(out, at, 4);
  PutLe(out, 0, 2);  // comment length
  return out;
}

// A whole archive's layout: `Prefix` bytes in front (offsets counted from the archive's own
// start unless `Adjusted`), `Padding` bytes of `Filler` after each member, counted in the offsets
// unless `PaddingUncounted` (then each offset points short of its header).
struct ZipLayout {
  Bytes Prefix = {};
  bool Adjusted = false;
  std::size_t Padding = 0;
  std::uint8_t Filler = 0;
  bool PaddingUncounted = false;
};

inline Bytes ZipArchive(const std::vector<ZipPart>& parts, const ZipLayout& layout = {}) {
  Bytes out = layout.Prefix, central;
  std::uint64_t base = layout.Adjusted ? 0 : layout.Prefix.size();
  for (const ZipPart& part : parts) {
    Bytes entry = ZipCentralEntry(part, out.size() - base);
    central.insert(central.end(), entry.begin(), entry.end());
    Bytes local = ZipLocal(part);
    out.insert(out.end(), local.begin(), local.end());
    if (part.Flags & 8) {  // streamed: the data descriptor follows the data
      Bytes descriptor = ZipDescriptor(part);
      out.insert(out.end(), descriptor.begin(), descriptor.end());
    }
    out.insert(out.end(), layout.Padding, layout.Filler);
    if (layout.PaddingUncounted) base += layout.Padding;
  }
  Bytes end = ZipEnd(out.size() - base, parts.size(), central.size());
  out.insert(out.end(), central.begin(), central.end());
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

}  // namespace kstr_test
