// Members of the methods our reader does not know (bzip2, LZMA, XZ, Zstandard) are read by a
// helper program over libzip, pkunzip-methods beside PKUNZIP.EXE: PKUNZIP itself never loads
// libzip and the libraries it pulls in, which would cost every run about 2 MB. One helper per
// thread and archive, started when its first such member comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The helper's frames carry at most this many bytes.
constexpr size_t MethodsFrameSize = 1 << 17;

// Passes entry's bytes to the sink, never more than declared, and checks their size and CRC;
// false with the problem ("CRC error", "unsupported compression method", "write failed", ...).
// identity tells one opened archive from another; the archive is read as length bytes from
// shift on.
bool CopyThroughMethodsHelper(uint64_t identity, const std::string& hostPath, uint64_t shift, uint64_t length,
                              uint32_t entry, uint64_t declared, uint32_t crc,
                              const std::function<bool(const uint8_t*, size_t)>& sink, std::string& problem);
// Ends this thread's helper for the archive, if it has one.
void StopMethodsHelper(uint64_t identity);
