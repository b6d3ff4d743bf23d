// A compressed stream (the .gz of a .tar.gz, the .xz of a .tar.xz, a single .bz2 ...) decoded
// ahead of the reader of what it holds. gzip is inflated by zlib, which checks each member's
// CRC and length (libarchive's own gzip filter leaves them unchecked, so damage that inflates
// cleanly would pass); bzip2, xz, lzma, lzip, zstd, lz4 and compress go through libarchive's
// filters. From a file the decoding runs on a thread of its own, a few pieces ahead: a tar's
// files are made while the next ones decode. Memory is those few pieces, whatever the size.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

class DecodedStream {
 public:
  DecodedStream();
  ~DecodedStream();
  DecodedStream(const DecodedStream&) = delete;
  DecodedStream& operator=(const DecodedStream&) = delete;

  // Starts decoding the bytes from fd's position (the fd stays the caller's). False when they
  // are not compressed, the fd then back where it was; false too when the compression is
  // recognised but its start damaged: Filters then names it and Error says what.
  bool StartFd(int fd);
  // The same for bytes in place (they must outlive the stream), decoded in the caller's thread.
  bool StartMemory(const void* data, std::size_t size);

  // The compressions, outermost last as in a file name: "gz", "xz", "gz.xz" for a .gz in an .xz.
  const std::string& Filters() const;
  // The next decoded piece, valid until the next call: its size, 0 at the end, -1 on damage or
  // a read error (Error names it).
  ssize_t Next(const void** piece);
  const std::string& Error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
