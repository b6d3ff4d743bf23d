// A byte stream kept in memory up to a bound and in an unnamed temporary file past it: most
// members are small, and a member of hundreds of MB still takes constant memory. Written
// once, then read from the start. Internal to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace arc {

class SpillStream {
 public:
  static constexpr size_t kMemoryBound = 1 << 18;
  SpillStream() = default;
  SpillStream(const SpillStream&) = delete;
  SpillStream& operator=(const SpillStream&) = delete;
  ~SpillStream();
  bool Write(const uint8_t* data, size_t size);  // false once the temporary file failed
  uint64_t Size() const { return size_; }
  bool Failed() const { return failed_; }
  // Ends writing (flushes the file) and goes back to the start; false on an error.
  bool Rewind();
  // Up to size bytes: 0 at the end, -1 on an error.
  long Read(uint8_t* data, size_t size);

 private:
  std::vector<uint8_t> memory_;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  size_t memoryRead_ = 0;
  bool failed_ = false;
};

}  // namespace arc
