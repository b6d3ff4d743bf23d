// The spill stream.
#include "arc_spill.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/host/safe_write.h"

namespace arc {

namespace {

// A file no folder lists, gone with the process however it ends.
std::FILE* OpenScratch() {
  int fd = OpenScratchFile();
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w+b");
  // fdopen takes over the descriptor only when it succeeds, so on failure it is still ours to
  // close.
  if (!file) close(fd);
  return file;
}

}  // namespace

SpillStream::~SpillStream() {
  if (file_) std::fclose(file_);
}

bool SpillStream::Write(const uint8_t* data, size_t size) {
  if (failed_) return false;
  size_ += size;
  size_t room = memory_.size() < kMemoryBound ? kMemoryBound - memory_.size() : 0;
  // Once the file exists nothing more goes to memory, so the stream is always the memory part
  // followed by the file part. With 262,000 bytes held, a write of 1,000 puts 144 in memory and
  // 856 in the file.
  size_t here = file_ ? 0 : std::min(room, size);
  memory_.insert(memory_.end(), data, data + here);
  if (here == size) return true;
  if (!file_ && !(file_ = OpenScratch())) return !(failed_ = true);
  if (std::fwrite(data + here, 1, size - here, file_) != size - here) failed_ = true;
  return !failed_;
}

bool SpillStream::Rewind() {
  memoryRead_ = 0;
  // C requires a flush or a seek between writing and reading the same stream; without it the fread
  // in Read would be undefined.
  if (file_ && (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)) failed_ = true;
  return !failed_;
}

long SpillStream::Read(uint8_t* data, size_t size) {
  if (failed_) return -1;
  // A read never spans both parts: it returns what memory has left, even if that is less than
  // size, and the next call goes on in the file. A short count is therefore not the end; only 0
  // is.
  if (memoryRead_ < memory_.size()) {
    size_t n = std::min(size, memory_.size() - memoryRead_);
    std::memcpy(data, memory_.data() + memoryRead_, n);
    memoryRead_ += n;
    return static_cast<long>(n);
  }
  if (!file_) return 0;
  size_t got = std::fread(data, 1, size, file_);
  if (got == 0 && std::ferror(file_)) return -1;
  return static_cast<long>(got);
}

}  // namespace arc
