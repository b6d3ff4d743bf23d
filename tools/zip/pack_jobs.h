// Compressing the files of one PKZIP run on every core before libzip writes the archive.
// libzip writes members one after another; the deflate work is done beforehand, in parallel,
// and handed to libzip as already-compressed data, so the archive is still written in one
// sequential pass (temporary file beside the archive, renamed into place). A file held whole
// in memory is deflated in one pass by libdeflate; a larger one is deflated while libzip
// writes it, in pieces on every core (see MakeStreamedSource).
#pragma once

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/processors.h"

// Deflate levels (1 fastest .. 9 smallest, as zlib and Info-ZIP zip count them) for text and
// for other files.
struct PackLevels {
  int text = 6;
  int binary = 6;
};

// One file made ready for the archive.
struct PackJob {
  std::string hostPath;
  // Results, valid once done is set.
  bool done = false;
  bool inMemory = false;  // data holds the member's bytes; otherwise MakeStreamedSource packs it
  int errorNumber = 0;    // errno of a read failure (done with no data)
  bool isText = false;
  int level = 6;  // the level chosen for this file
  uint16_t method = ZIP_CM_STORE;
  uint32_t crc = 0;
  uint64_t size = 0;
  uint32_t hostMode = 0;      // st_mode of the file (0: not known)
  int64_t hostTime = 0;       // its modification time (when hostMode is known)
  uint64_t reserved = 0;      // bytes of the memory budget this job holds until released
  std::vector<uint8_t> data;  // deflated stream or the stored bytes
};

struct PackPool {
  std::vector<PackJob> jobs;
  PackLevels levels;
  uint64_t memoryBudget = 0;  // bytes of file data held at once before the rest is streamed
  std::mutex lock;
  std::condition_variable changed;
  size_t nextJob = 0;
  uint64_t heldBytes = 0;
  std::vector<std::thread> workers;
};

// Starts the workers over pool.jobs (filled by the caller).
void StartPackPool(PackPool& pool, unsigned workerCount);
// Blocks until job i is done.
PackJob& WaitForJob(PackPool& pool, size_t i);
// Frees the data of job i once libzip has written it.
void ReleaseJob(PackPool& pool, size_t i);
void StopPackPool(PackPool& pool);

// A libzip source that hands over job i's bytes: deflated data pass through unchanged.
// The external attributes are recorded as made by hostSystem (ZIP_OPSYS_*).
zip_source_t* MakePackedSource(zip_t* archive, PackPool& pool, size_t i, uint32_t externalAttributes,
                               uint8_t hostSystem);

// A libzip source that deflates the file at hostPath (job i's, too large to hold) while libzip
// reads it: pieces of the file are deflated on every processor, each on its own and ended on a
// byte boundary, and joined in order into one deflate stream. Only a bounded window of pieces
// is in memory. A file that shrinks while it is read fails the write.
zip_source_t* MakeStreamedSource(zip_t* archive, PackPool& pool, size_t i, uint32_t externalAttributes,
                                 uint8_t hostSystem);

// Deflates size bytes into out as one piece of a stream joined from pieces: the last piece ends
// the stream; any other ends on a byte boundary with no final block, so that the next piece's
// stream can follow it. inflater is a raw-deflate inflate state (inflateInit2 with
// -MAX_WBITS), used to find the final block. False on failure.
bool DeflateJoinablePiece(libdeflate_compressor* compressor, z_stream& inflater, const uint8_t* in, size_t size,
                          bool last, std::vector<uint8_t>& out);

// The libdeflate level that packs at least as small as zlib's level, found by measuring both
// on mixed files (libdeflate's levels are its own).
int LibdeflateLevel(int zlibLevel);

// The libdeflate level for these bytes (a member held whole, or one piece of a large one) at
// zlib's level zlibLevel: LibdeflateLevel's, or a slower parser's where a cheap look at the
// bytes and a trial on a sample show that the usual one packs them worse than zlib would.
int LibdeflateLevelFor(const uint8_t* data, size_t size, int zlibLevel);

// Text told from binary by content: no NUL and no more than a few control bytes.
bool LooksLikeText(const uint8_t* data, size_t size);
