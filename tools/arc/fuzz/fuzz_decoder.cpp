// libFuzzer target for one family of member decoders, chosen when it is built:
// ARC_FUZZ_METHODS is the list of methods; with more than one, the first input byte picks.
#include <cstddef>
#include <cstdint>

#include "arc_codec.h"

namespace {
constexpr unsigned kMethods[] = {ARC_FUZZ_METHODS};
constexpr uint64_t kOutputBound = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t count = sizeof kMethods / sizeof kMethods[0];
  unsigned method = kMethods[0];
  if (count > 1) {
    if (size == 0) return 0;
    method = kMethods[data[0] % count];
    ++data;
    --size;
  }
  size_t at = 0;
  uint64_t produced = 0;
  arc::DecodeResult result = arc::DecodeMember(
      method,
      [&](uint8_t* out, size_t want) -> long {
        size_t n = want < size - at ? want : size - at;
        for (size_t i = 0; i < n; ++i) out[i] = data[at + i];
        at += n;
        return static_cast<long>(n);
      },
      kOutputBound,
      [&](const uint8_t*, size_t n) {
        produced += n;
        return true;
      });
  if (produced > kOutputBound || result.Produced != produced) __builtin_trap();
  return 0;
}
