// The ARC and PAK member header and the trailer records behind the end marker: what their
// bytes say, for the contents viewer and the archiver programs alike. Pure: the callers read
// the bytes; these only take them apart.
#pragma once

#include <cstddef>
#include <cstdint>

// The member header as the archive stores it, field for field, each field in host order once
// decoded. Method 1 headers stop before OriginalSize (25 bytes); it then equals CompressedSize.
#pragma pack(push, 1)
struct ArcHeader {
  std::uint8_t Marker;  // always 1Ah
  std::uint8_t Method;  // 0: end of archive
  char Name[13];        // at most 12 characters, NUL ended; bytes after the NUL are junk
  std::uint32_t CompressedSize;
  std::uint16_t Date;  // DOS packed date (before the time, unlike ZIP)
  std::uint16_t Time;  // DOS packed time
  std::uint16_t Crc;   // CRC-16/ARC of the plain data
  std::uint32_t OriginalSize;
};
#pragma pack(pop)
static_assert(sizeof(ArcHeader) == 29);
static_assert(offsetof(ArcHeader, Method) == 1);
static_assert(offsetof(ArcHeader, Name) == 2);
static_assert(offsetof(ArcHeader, CompressedSize) == 15);
static_assert(offsetof(ArcHeader, Date) == 19);
static_assert(offsetof(ArcHeader, Time) == 21);
static_assert(offsetof(ArcHeader, Crc) == 23);
static_assert(offsetof(ArcHeader, OriginalSize) == 25);

constexpr std::uint8_t ArcMarkerByte = 0x1A;
constexpr std::uint8_t ArcMethodEnd = 0;
constexpr std::uint8_t ArcMethodStoredOld = 1;
constexpr std::size_t ArcHeaderLength = 29;
constexpr std::size_t ArcOldHeaderLength = 25;  // method 1
constexpr std::size_t ArcEndLength = 2;         // the end marker: 1Ah 00h and nothing more
constexpr std::size_t ArcMaxName = 12;
// Headers of a foreign variant (method 80h and up) carry 12 more bytes after the 29.
constexpr std::uint8_t ArcForeignMethods = 0x80;
constexpr std::size_t ArcForeignExtra = 12;

// The bytes a header with this method byte takes, as the classic walkers step over them:
// 2 for the end marker, 25 for method 1, 29 for every other (a foreign header's extra bytes
// are the caller's to add).
constexpr std::size_t ArcHeaderBytes(std::uint8_t method) {
  return method == ArcMethodEnd ? ArcEndLength : method == ArcMethodStoredOld ? ArcOldHeaderLength : ArcHeaderLength;
}

// Decodes the header at bytes (size of them there): ArcHeaderBytes of its method, or 0 when
// fewer bytes are there. The end marker fills only Marker and Method; method 1 takes
// OriginalSize from CompressedSize. The marker byte is decoded, not checked.
std::size_t DecodeArcHeader(const std::uint8_t* bytes, std::size_t size, ArcHeader& header);

// The name field up to its NUL, at most 12 characters.
std::size_t ArcNameLength(const ArcHeader& header);

// A PAK trailer record's head: FEh, type, u16 file number (0 the archive, 1..n the members in
// order), u32 data length; the data follow. A type of 0 ends the list (FEh 00h, nothing more).
constexpr std::uint8_t PakRecordMarker = 0xFE;
constexpr std::size_t PakRecordHeadLength = 8;
struct PakRecordHead {
  std::uint8_t Type = 0;
  std::uint16_t FileNumber = 0;
  std::uint32_t Length = 0;
};
// From the 8 head bytes; false when they do not start with FEh.
bool DecodePakRecordHead(const std::uint8_t* bytes, PakRecordHead& head);

// The PKPAK comment tail, the file's last 8 bytes: 'P' 'K' AAh 55h and the u32 offset of the
// 32-byte descriptor. False when the bytes are not that tail.
constexpr std::size_t PkpakTailLength = 8;
constexpr std::size_t PkpakSlotLength = 32;
bool DecodePkpakTail(const std::uint8_t* bytes, std::uint32_t& descriptorOffset);
