// Little-endian reads of the fixed-layout records archive formats store (ZIP, ARC, PAK).
// The caller has checked that the bytes are there; these only assemble them.
#pragma once

#include <cstdint>

constexpr std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
constexpr std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(Le16(p)) | std::uint32_t(Le16(p + 2)) << 16;
}
constexpr std::uint64_t Le64(const std::uint8_t* p) {
  return std::uint64_t(Le32(p)) | std::uint64_t(Le32(p + 4)) << 32;
}

// The same over text buffers (std::string, char arrays), whose char may be signed.
inline std::uint16_t Le16(const char* p) { return Le16(reinterpret_cast<const std::uint8_t*>(p)); }
inline std::uint32_t Le32(const char* p) { return Le32(reinterpret_cast<const std::uint8_t*>(p)); }
inline std::uint64_t Le64(const char* p) { return Le64(reinterpret_cast<const std::uint8_t*>(p)); }
