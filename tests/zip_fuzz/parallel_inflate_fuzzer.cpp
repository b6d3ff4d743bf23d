// Fuzz target of the chunked inflate: any bytes as one deflated member (the first byte sets
// the chunk size, small, so that short inputs have many chunks). Aborts when the chunked read
// ends otherwise than the read on one thread (result, reason, bytes), or passes the declared
// size. Also searches the bytes for block starts and decodes from each with the window unknown.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zip/marked_inflate.h"
#include "zip/zip_layout.h"

namespace {

struct Outcome {
  ZipReadStatus status;
  std::string problem, out;
};

Outcome Read(const std::string& archive, const ZipEntry& entry, const MemberInflate& how) {
  ZipInput input;
  input.memory = reinterpret_cast<const uint8_t*>(archive.data());
  input.size = archive.size();
  ZipLayout layout;
  layout.FileSize = archive.size();
  Outcome o;
  o.status = ReadMemberData(
      input, layout, entry,
      [&](const uint8_t* data, size_t size) {
        o.out.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      o.problem, nullptr, how);
  return o;
}

// Data that both pass the declared size and are damaged further on: which one is met first
// depends on how much output each way delivers at once.
bool OverrunOrDamage(const std::string& a, const std::string& b) {
  auto damage = [](const std::string& p) { return p == "damaged data" || p == "damaged: the data end early"; };
  const std::string larger = "damaged: larger than its declared size";
  return (a == larger && damage(b)) || (b == larger && damage(a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const size_t chunk = 256 + static_cast<size_t>(data[0]) * 64;
  const uint8_t* stream = data + 1;
  const size_t length = size - 1;

  for (uint64_t from = 0, tries = 0; tries < 32; ++tries) {
    BlockStart start = FindBlockStart(stream, length, from, static_cast<uint64_t>(length) * 8);
    if (start.bit == UINT64_MAX) break;
    if (start.bit < from || start.bit >= static_cast<uint64_t>(length) * 8) std::abort();
    static std::vector<uint16_t> room(1 << 20);
    MarkedOutput out{room.data(), room.size()};
    uint64_t bit = start.bit;
    DecodeMarked(stream, length, bit, UINT64_MAX, 1 << 20, out);
    if (out.size > (1 << 20) || out.cleanFrom > out.size) std::abort();
    for (size_t i = 0; i < out.size; ++i)
      if (out.values[i] >= MarkerBase + DeflateWindow) std::abort();
    from = start.bit + 1;
  }

  std::string archive = std::string("PK\x03\x04", 4) + std::string(26, '\0');
  archive.append(reinterpret_cast<const char*>(stream), length);
  ZipEntry entry;
  entry.Method = 8;
  entry.CompressedSize = length;
  entry.Size = UINT32_MAX;
  Outcome whole = Read(archive, entry, {.parallelFrom = UINT64_MAX});
  // Declared as what one thread made of it, and a little less.
  for (uint64_t declared : {static_cast<uint64_t>(whole.out.size()), whole.out.size() * 3 / 4}) {
    entry.Size = declared;
    entry.Crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(whole.out.data()), static_cast<uInt>(declared)));
    Outcome one = Read(archive, entry, {.parallelFrom = UINT64_MAX});
    Outcome many = Read(archive, entry, {.parallelFrom = 0, .chunkSize = chunk, .threads = 3});
    if (many.status != one.status || (many.problem != one.problem && !OverrunOrDamage(many.problem, one.problem)))
      std::abort();
    if (many.out.size() > declared) std::abort();
    if (many.status == ZipReadStatus::Ok && many.out != one.out) std::abort();
    if (whole.out.compare(0, many.out.size(), many.out) != 0) std::abort();
  }
  return 0;
}
