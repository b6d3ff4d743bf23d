// A gzip stream inflated ahead of its reader, for the formats libarchive reads out of it
// (.tar.gz, a single .gz). zlib checks each member's CRC and length, which libarchive's own
// gzip filter leaves unchecked: damage that inflates cleanly is still named. From a file the
// inflating runs on a thread of its own, a few pieces ahead, so a tar's files are made while
// the next ones inflate; memory is those few pieces whatever the stream's size.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

// True when the bytes begin a gzip member.
bool LooksLikeGzip(const void* head, std::size_t size);

class GzipStream {
 public:
  GzipStream();
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Reads fd from its current position (the fd stays the caller's); inflates on a thread.
  bool StartFd(int fd);
  // Reads the bytes in place (they must outlive the stream); inflates in the caller's thread.
  bool StartMemory(const void* data, std::size_t size);

  // The next inflated piece, valid until the next call: its size, 0 at the stream's end, -1 on
  // damage or a read error (Error names it).
  ssize_t Next(const void** piece);
  const std::string& Error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
