// pkunzip-methods: reads the members of the methods PKUNZIP's own reader does not know
// (bzip2, LZMA, XZ, Zstandard: libzip's) for PKUNZIP, which then never loads libzip itself.
//   pkunzip-methods <archive> <shift> <length>
// The archive is read as libzip counts it: length bytes from shift on. Standard input gives
// one entry index a line; for each, standard output carries the member's bytes in frames (a
// 32-bit little-endian length, then the bytes), then a frame of length 0, a status byte (0 read
// whole, 1 failed) and the problem (a 16-bit length, then the text). Ends when its input does.
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zip/zip_methods.h"

namespace {

bool WriteAll(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFrameLength(uint32_t length) {
  uint8_t bytes[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  return WriteAll(bytes, sizeof bytes);
}

bool Finish(bool ok, const std::string& problem) {
  const size_t length = std::min<size_t>(problem.size(), 0xFFFF);
  const uint8_t tail[3] = {uint8_t(ok ? 0 : 1), uint8_t(length), uint8_t(length >> 8)};
  return WriteFrameLength(0) && WriteAll(tail, sizeof tail) && WriteAll(problem.data(), length);
}

// One member, frame by frame; false when standard output is gone.
bool SendMember(zip_t* archive, zip_uint64_t index) {
  zip_file_t* file = archive != nullptr ? zip_fopen_index(archive, index, 0) : nullptr;
  if (file == nullptr) return Finish(false, "unsupported compression method");
  static uint8_t buffer[MethodsFrameSize];
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      zip_error_t* error = zip_file_get_error(file);
      const std::string problem = zip_error_code_zip(error) == ZIP_ER_CRC ? "CRC error" : zip_error_strerror(error);
      zip_fclose(file);
      return Finish(false, problem);
    }
    if (n == 0) break;
    if (!WriteFrameLength(static_cast<uint32_t>(n)) || !WriteAll(buffer, static_cast<size_t>(n))) {
      zip_fclose(file);
      return false;
    }
  }
  zip_fclose(file);
  return Finish(true, "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pkunzip-methods archive shift length\n");
    return 2;
  }
  const zip_uint64_t shift = std::strtoull(argv[2], nullptr, 10);
  const zip_int64_t length = static_cast<zip_int64_t>(std::strtoull(argv[3], nullptr, 10));
  zip_error_t error;
  zip_error_init(&error);
  zip_t* archive = nullptr;
  zip_source_t* source = zip_source_file_create(argv[1], shift, length, &error);
  if (source != nullptr) {
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) zip_source_free(source);
  }
  zip_error_fini(&error);
  char line[32];
  size_t used = 0;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, line + used, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (line[used] != '\n') {
      if (++used == sizeof line) break;
      continue;
    }
    line[used] = '\0';
    used = 0;
    if (!SendMember(archive, std::strtoull(line, nullptr, 10))) break;
  }
  if (archive != nullptr) zip_discard(archive);
  return 0;
}
