// CRC-16/ARC, garbling, error and method texts.
#include <array>

#include "arc_codec.h"

namespace arc {

namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = crc;
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

struct ErrorText {
  ArcError Error;
  const char* Text;
};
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
};

constexpr const char* kMethodNames[] = {
    "End",      "Stored",   "Stored",  "Packed",  "Squeezed",  "Crunched",
    "Crunched", "Crunched", "Crunched", "Squashed", "Crushed", "Distilled",
};

}  // namespace

uint16_t ArcCrc16(const uint8_t* data, size_t size, uint16_t crc) {
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF];
  return crc;
}

void GarbleBytes(uint8_t* data, size_t size, std::string_view password, uint64_t offset) {
  if (password.empty()) return;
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

const char* MethodName(unsigned method) {
  return method < std::size(kMethodNames) ? kMethodNames[method] : "Unknown";
}

}  // namespace arc
