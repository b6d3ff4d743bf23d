// CRC-16/ARC, garbling, error and method texts.
#include <array>

#include "arc_codec.h"

namespace arc {

namespace {

// Table k holds the CRC of byte i followed by k zero bytes, so eight bytes fold in at once.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    // Bits leave at the low end, as the polynomial is reflected. Byte 0x80 shifts down to 1 in
    // seven steps, and the eighth turns it into 0xA001.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    tables[0][i] = crc;
  }
  for (size_t k = 1; k < tables.size(); ++k)
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t prev = tables[k - 1][i];
      // Feeds one more zero byte into the previous table's entry, so table k - 1 must be complete
      // first.
      tables[k][i] = static_cast<uint16_t>((prev >> 8) ^ tables[0][prev & 0xFF]);
    }
  return tables;
}
constexpr CrcTables kCrcTables = MakeCrcTables();

struct ErrorText {
  ArcError Error;
  const char* Text;
};
// Searched by value, so the order is free; a code without an entry reads "unknown error".
constexpr ErrorText kErrorTexts[] = {
    {ArcError::None, "no error"},
    {ArcError::OpenFailed, "cannot open file"},
    {ArcError::ReadFailed, "read error"},
    {ArcError::WriteFailed, "write error"},
    {ArcError::NotArchive, "not an archive"},
    {ArcError::BadHeader, "invalid header"},
    {ArcError::Truncated, "archive truncated"},
    {ArcError::UnknownMethod, "unknown method"},
    {ArcError::CorruptData, "compressed data corrupt"},
    {ArcError::BadCrc, "CRC error"},
    {ArcError::SizeMismatch, "size mismatch"},
    {ArcError::BadName, "invalid member name"},
    {ArcError::RenameFailed, "cannot replace archive"},
    {ArcError::Cancelled, "cancelled"},
    {ArcError::TooLarge, "file too large for the format"},
    {ArcError::CameSince, "a file of that name appeared meanwhile: not replaced"},
};

// The position is the method number, so entries must not be moved or left out.
constexpr const char* kMethodNames[] = {
    "End",      "Stored",   "Stored",   "Packed",   "Squeezed", "Crunched",
    "Crunched", "Crunched", "Crunched", "Squashed", "Crushed",  "Distilled",
};

}  // namespace

uint16_t ArcCrc16(const uint8_t* data, size_t size, uint16_t crc) {
  const auto& t = kCrcTables;
  for (; size >= 8; data += 8, size -= 8) {
    // The 16-bit CRC overlaps only the first two bytes. Byte 0 has seven bytes after it and so
    // uses table 7; the last byte uses table 0.
    unsigned lead = crc ^ (data[0] | data[1] << 8);
    crc = static_cast<uint16_t>(t[7][lead & 0xFF] ^ t[6][lead >> 8] ^ t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^
                                t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
  }
  // Takes the last 0 to 7 bytes singly: of 19 bytes, 16 go through the loop above and 3 through
  // this one.
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF];
  return crc;
}

void GarbleBytes(uint8_t* data, size_t size, std::string_view password, uint64_t offset) {
  // Also keeps the remainder below from dividing by zero.
  if (password.empty()) return;
  // Lets a member be processed in pieces: with a 5-character password, offset 12 starts at index
  // 2. XOR undoes itself, so the same call garbles and ungarbles.
  size_t at = static_cast<size_t>(offset % password.size());
  for (size_t i = 0; i < size; ++i) {
    data[i] ^= static_cast<uint8_t>(password[at]);
    if (++at == password.size()) at = 0;
  }
}

const char* ArcErrorText(ArcError error) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.Error == error) return entry.Text;
  return "unknown error";
}

bool CanDecodeMethod(unsigned method) { return method >= 1 && method <= 11; }

bool CanEncodeMethod(unsigned method) { return (kEncodableMethods & MethodBit(method)) != 0; }

const char* MethodName(unsigned method) { return method < std::size(kMethodNames) ? kMethodNames[method] : "Unknown"; }

}  // namespace arc
