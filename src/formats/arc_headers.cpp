/*
 * Turns the raw little-endian bytes of ARC and PAK records into structs in host order. Nothing is
 * read from a file or kept between calls. DecodeArcHeader alone is told how many bytes there are;
 * the two trailer decoders need their full 8 bytes from the caller.
 */
#include "formats/arc_headers.h"

#include <cstring>

#include "formats/bytes.h"

std::size_t DecodeArcHeader(const std::uint8_t* bytes, std::size_t size, ArcHeader& header) {
  if (size < ArcEndLength) return 0;
  header = ArcHeader{};
  header.Marker = bytes[0];
  header.Method = bytes[1];
  // The length depends on the method byte, hence two size checks: 27 bytes are enough for method 1
  // (25) but not for method 8 (29), which returns 0 with Marker and Method already set.
  const std::size_t need = ArcHeaderBytes(header.Method);
  if (header.Method == ArcMethodEnd) return need;
  if (size < need) return 0;
  std::memcpy(header.Name, bytes + offsetof(ArcHeader, Name), sizeof header.Name);
  header.CompressedSize = Le32(bytes + offsetof(ArcHeader, CompressedSize));
  header.Date = Le16(bytes + offsetof(ArcHeader, Date));
  header.Time = Le16(bytes + offsetof(ArcHeader, Time));
  header.Crc = Le16(bytes + offsetof(ArcHeader, Crc));
  header.OriginalSize =
      header.Method == ArcMethodStoredOld ? header.CompressedSize : Le32(bytes + offsetof(ArcHeader, OriginalSize));
  return need;
}

std::size_t ArcNameLength(const ArcHeader& header) {
  std::size_t length = 0;
  while (length < ArcMaxName && header.Name[length] != '\0') ++length;
  return length;
}

bool DecodePakRecordHead(const std::uint8_t* bytes, PakRecordHead& head) {
  if (bytes[0] != PakRecordMarker) return false;
  head.Type = bytes[1];
  head.FileNumber = Le16(bytes + 2);
  head.Length = Le32(bytes + 4);
  return true;
}

bool DecodePkpakTail(const std::uint8_t* bytes, std::uint32_t& descriptorOffset) {
  if (bytes[0] != 'P' || bytes[1] != 'K' || bytes[2] != 0xAA || bytes[3] != 0x55) return false;
  descriptorOffset = Le32(bytes + 4);
  return true;
}
