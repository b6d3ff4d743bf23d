#include "zip/pack_jobs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Files above this size are left to libzip, which streams them instead of holding them.
constexpr uint64_t LargestHeldFile = 64ull << 20;
constexpr size_t TextSampleSize = 64 << 10;
// The level choice: a sample of this many bytes with at most FewSymbols byte values (digits,
// signs, separators and line ends; lower-case prose has more) tries another level beside the
// one asked for: libdeflate's first optimal-parse level, taken only when it packs the sample
// at least an eighth smaller, which pays for its time (several times the lazy parsers').
constexpr size_t TrialSampleSize = 64 << 10;
constexpr size_t FewSymbols = 24;
constexpr int OptimalParseLevel = 10;
constexpr size_t OptimalGainShares = 8;

// Reads the open file whole when it holds at most limit bytes (its measured size); false with
// errorNumber 0 when it has grown past that since it was measured (it is then streamed, never
// held past the budget). A read that stops short at the measured size is the end: a small file
// costs one read.
bool ReadWholeFile(int fd, uint64_t limit, std::vector<uint8_t>& data, int& errorNumber) {
  // One byte past the limit tells growth from an exact fit.
  data.resize(static_cast<size_t>(limit) + 1);
  size_t got = 0;
  for (;;) {
    const size_t want = data.size() - got;
    ssize_t n = read(fd, data.data() + got, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      errorNumber = errno;
      return false;
    }
    got += static_cast<size_t>(n);
    if (got > limit) {
      std::vector<uint8_t>().swap(data);
      errorNumber = 0;
      return false;
    }
    if (n == 0 || (static_cast<size_t>(n) < want && got == limit)) break;
  }
  data.resize(got);
  return true;
}

bool ReadSample(int fd, std::vector<uint8_t>& sample, int& errorNumber) {
  sample.resize(TextSampleSize);
  ssize_t n;
  do {
    n = pread(fd, sample.data(), sample.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    errorNumber = errno;
    return false;
  }
  sample.resize(static_cast<size_t>(n));
  return true;
}

// One libdeflate compressor per level and thread: allocating one costs more than packing a
// small file.
struct Compressors {
  libdeflate_compressor* byLevel[13] = {};
  ~Compressors() {
    for (libdeflate_compressor* c : byLevel) libdeflate_free_compressor(c);
  }
};

libdeflate_compressor* CompressorFor(int level) {
  thread_local Compressors compressors;
  level = std::clamp(level, 1, 12);
  libdeflate_compressor*& c = compressors.byLevel[level];
  if (c == nullptr) c = libdeflate_alloc_compressor(level);
  return c;
}

// Files up to this size go to zlib with a window and tables sized for them: libdeflate clears
// its hash tables (up to 192 KB) on every call, which costs more than packing a file of a few
// hundred bytes, and its lazy parsers' weakness on numeric text needs no trial there. The
// window keeps every distance such a file can have (zlib's reach is the window less 262).
constexpr size_t LargestTinyFile = 512;
constexpr int TinyWindowBits = 10;
constexpr int TinyMemLevel = 4;  // 2,048 hash heads, and room for 1,023 symbols: one block

// One zlib deflater per level and thread, reset for each file: a reset clears only its small
// hash table.
struct TinyDeflaters {
  z_stream byLevel[10] = {};
  bool ready[10] = {};
  ~TinyDeflaters() {
    for (int level = 0; level < 10; ++level)
      if (ready[level]) deflateEnd(&byLevel[level]);
  }
};

bool DeflateTiny(const std::vector<uint8_t>& in, int zlibLevel, std::vector<uint8_t>& out) {
  thread_local TinyDeflaters deflaters;
  const int level = std::clamp(zlibLevel, 1, 9);
  z_stream& z = deflaters.byLevel[level];
  if (!deflaters.ready[level]) {
    if (deflateInit2(&z, level, Z_DEFLATED, -TinyWindowBits, TinyMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    deflaters.ready[level] = true;
  } else if (deflateReset(&z) != Z_OK) {
    return false;
  }
  out.resize(in.size() - 1);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;  // no smaller than the data
  out.resize(out.size() - z.avail_out);
  out.shrink_to_fit();
  return true;
}

// One raw deflate stream (no zlib header), as ZIP method 8 stores it, in one pass. False when
// deflating does not pay (the output would not be smaller): the data are then stored.
bool DeflateWhole(const std::vector<uint8_t>& in, int zlibLevel, std::vector<uint8_t>& out) {
  if (in.size() < 2) return false;
  if (in.size() <= LargestTinyFile) return DeflateTiny(in, zlibLevel, out);
  libdeflate_compressor* compressor = CompressorFor(LibdeflateLevelFor(in.data(), in.size(), zlibLevel));
  if (compressor == nullptr || in.size() < 2) return false;
  out.resize(in.size() - 1);
  size_t n = libdeflate_deflate_compress(compressor, in.data(), in.size(), out.data(), out.size());
  if (n == 0) return false;
  out.resize(n);
  out.shrink_to_fit();
  return true;
}

void PackOne(PackPool& pool, PackJob& job, int fd, bool hold) {
  const PackLevels& levels = pool.levels;
  std::vector<uint8_t> raw;
  if (hold && !ReadWholeFile(fd, job.reserved, raw, job.errorNumber)) {
    if (job.errorNumber != 0) return;
    hold = false;  // grown since it was measured: streamed like a file too large to hold
  }
  if (!hold) {
    std::vector<uint8_t> sample;
    if (ReadSample(fd, sample, job.errorNumber)) {
      job.isText = LooksLikeText(sample.data(), sample.size());
      job.level = job.isText ? levels.text : levels.binary;
      job.method = ZIP_CM_DEFLATE;
    }
    return;
  }
  job.size = raw.size();
  job.isText = LooksLikeText(raw.data(), std::min(raw.size(), TextSampleSize));
  job.level = job.isText ? levels.text : levels.binary;
  job.crc = libdeflate_crc32(0, raw.data(), raw.size());
  std::vector<uint8_t> packed;
  if (DeflateWhole(raw, job.level, packed)) {
    job.method = ZIP_CM_DEFLATE;
    job.data = std::move(packed);
  } else {
    job.method = ZIP_CM_STORE;  // incompressible or empty: stored costs nothing to undo
    job.data = std::move(raw);
  }
  job.inMemory = true;
}

// Job i, opened once: its size and times from the open file, then its bytes.
void RunJob(PackPool& pool, size_t i) {
  PackJob& job = pool.jobs[i];
  int fd = open(job.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) {
    job.errorNumber = errno;
  } else if (fstat(fd, &st) != 0) {
    job.errorNumber = errno;
  } else {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    job.hostMode = static_cast<uint32_t>(st.st_mode);
    job.hostTime = static_cast<int64_t>(st.st_mtime);
    bool hold;
    {
      // Past the budget the rest are streamed by libzip: holding them could exhaust memory.
      std::lock_guard<std::mutex> guard(pool.lock);
      hold = size <= LargestHeldFile && pool.heldBytes + size <= pool.memoryBudget;
      if (hold) pool.heldBytes += size;
    }
    job.reserved = hold ? size : 0;
    PackOne(pool, job, fd, hold);
  }
  if (fd >= 0) close(fd);
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    job.done = true;
  }
  pool.changed.notify_all();
}

// The next job nobody has taken, or false when none is left.
bool TakeJob(PackPool& pool, size_t& i) {
  std::lock_guard<std::mutex> guard(pool.lock);
  if (pool.nextJob >= pool.jobs.size()) return false;
  i = pool.nextJob++;
  return true;
}

void WorkerLoop(PackPool& pool) {
  for (size_t i; TakeJob(pool, i);) RunJob(pool, i);
}

struct SourceState {
  PackPool* pool;
  size_t index;
  uint32_t externalAttributes;
  uint8_t hostSystem;
  uint64_t offset = 0;
  zip_error_t error;
};

zip_int64_t PackedSourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* state = static_cast<SourceState*>(userdata);
  PackJob& job = state->pool->jobs[state->index];
  switch (cmd) {
    case ZIP_SOURCE_OPEN: state->offset = 0; return 0;
    case ZIP_SOURCE_READ: {
      uint64_t left = job.data.size() - state->offset;
      uint64_t n = std::min<uint64_t>(left, length);
      std::memcpy(data, job.data.data() + state->offset, n);
      state->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &state->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
      st->size = job.size;
      st->comp_size = job.data.size();
      st->comp_method = job.method;
      st->crc = job.crc;
      st->encryption_method = ZIP_EM_NONE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &state->error);
      if (attributes == nullptr) return -1;
      attributes->valid = ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_ASCII |
                          ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES | ZIP_FILE_ATTRIBUTES_VERSION_NEEDED;
      attributes->host_system = state->hostSystem;
      attributes->ascii = job.isText ? 1 : 0;
      attributes->external_file_attributes = state->externalAttributes;
      attributes->version_needed = job.method == ZIP_CM_DEFLATE ? 20 : 10;
      return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
      ReleaseJob(*state->pool, state->index);
      zip_error_fini(&state->error);
      delete state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default: zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// Large files: pieces deflated in parallel by libdeflate and joined into one stream. libdeflate
// takes no dictionary, so each piece starts afresh: measured on text, that costs 0.4% at 1 MB
// pieces and 0.1% at 4 MB (against 16 MB), and libdeflate's level 6 still packs 5% smaller
// than zlib's 7 with its largest memory level, in half the processor time (finding each
// piece's end included). Every piece but the last is made joinable: its final block loses its
// last-block bit and an empty stored block brings it to a byte boundary.
constexpr size_t PieceSize = 4 << 20;

struct Piece {
  uint64_t number = 0;  // which piece of the file the slot holds once ready
  bool ready = false;
  int errorNumber = 0;  // read failure
  bool shrunk = false;  // the file ended early
  uint32_t crc = 0;
  size_t size = 0;  // input bytes
  std::vector<uint8_t> out;
};

struct StreamState {
  PackPool* pool = nullptr;
  size_t index = 0;
  uint32_t externalAttributes = 0;
  uint8_t hostSystem = 0;
  std::string hostPath;
  int level = 6;
  bool isText = false;
  uint64_t fileSize = 0;
  zip_error_t error{};

  int fd = -1;
  uint64_t pieceCount = 0;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Piece> window;  // piece n in slot n % size: bounds the memory in flight
  uint64_t nextPiece = 0;     // next to deflate
  uint64_t readPiece = 0;     // next to hand to libzip
  size_t readOffset = 0;      // within it
  bool stopping = false;
  bool failed = false;  // a worker could not start
  std::vector<std::thread> workers;
  uint32_t crc = 0;
  uint64_t size = 0;
  bool finished = false;
};

bool ReadAt(int fd, uint8_t* to, size_t size, uint64_t offset, size_t& got, int& errorNumber) {
  got = 0;
  while (got < size) {
    ssize_t n = pread(fd, to + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      errorNumber = errno;
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

void PieceWorker(StreamState& s) {
  z_stream inflater{};
  if (CompressorFor(LibdeflateLevel(s.level)) == nullptr || inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
    std::lock_guard<std::mutex> guard(s.lock);
    s.failed = true;
    s.changed.notify_all();
    return;
  }
  std::vector<uint8_t> in(PieceSize);
  for (;;) {
    uint64_t n;
    {
      std::unique_lock<std::mutex> guard(s.lock);
      s.changed.wait(guard, [&] {
        return s.stopping || s.nextPiece >= s.pieceCount || s.nextPiece < s.readPiece + s.window.size();
      });
      if (s.stopping || s.nextPiece >= s.pieceCount) break;
      n = s.nextPiece++;
    }
    Piece piece;
    piece.number = n;
    const uint64_t offset = n * PieceSize;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(PieceSize, s.fileSize - offset));
    const bool last = n + 1 == s.pieceCount;
    size_t got = 0;
    Piece& slot = s.window[n % s.window.size()];
    piece.out.swap(slot.out);  // the slot is free: its buffer is reused
    const bool read = ReadAt(s.fd, in.data(), want, offset, got, piece.errorNumber);
    if (read && got < want) {
      piece.shrunk = true;
    } else if (read) {
      piece.size = want;
      piece.crc = static_cast<uint32_t>(libdeflate_crc32(0, in.data(), want));
      // Each piece starts afresh, so each gets the level its own bytes pack best at.
      libdeflate_compressor* compressor = CompressorFor(LibdeflateLevelFor(in.data(), want, s.level));
      if (compressor == nullptr || !DeflateJoinablePiece(compressor, inflater, in.data(), want, last, piece.out)) {
        piece.errorNumber = ENOMEM;
      }
    }
    {
      std::lock_guard<std::mutex> guard(s.lock);
      piece.ready = true;
      slot = std::move(piece);
    }
    s.changed.notify_all();
  }
  inflateEnd(&inflater);
}

void StopPieceWorkers(StreamState& s) {
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.stopping = true;
  }
  s.changed.notify_all();
  for (std::thread& worker : s.workers) worker.join();
  s.workers.clear();
  if (s.fd >= 0) close(s.fd);
  s.fd = -1;
}

bool StartPieceWorkers(StreamState& s) {
  s.fd = open(s.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (s.fd < 0) {
    zip_error_set(&s.error, ZIP_ER_OPEN, errno);
    return false;
  }
  const unsigned workers = UsableProcessors();
  s.pieceCount = std::max<uint64_t>(1, (s.fileSize + PieceSize - 1) / PieceSize);
  // One piece in hand per worker and two ready ahead of libzip keep every worker busy.
  s.window.assign(workers + 2, Piece{});
  s.nextPiece = s.readPiece = 0;
  s.readOffset = 0;
  s.stopping = s.failed = s.finished = false;
  s.crc = 0;
  s.size = 0;
  for (unsigned w = 0; w < workers; ++w) s.workers.emplace_back(PieceWorker, std::ref(s));
  return true;
}

// Hands libzip the joined pieces in order; false with the error set.
zip_int64_t ReadPieces(StreamState& s, uint8_t* to, uint64_t length) {
  uint64_t copied = 0;
  while (copied < length && !s.finished) {
    Piece* piece;
    {
      std::unique_lock<std::mutex> guard(s.lock);
      Piece& slot = s.window[s.readPiece % s.window.size()];
      s.changed.wait(guard, [&] { return s.failed || (slot.ready && slot.number == s.readPiece); });
      if (s.failed) {
        zip_error_set(&s.error, ZIP_ER_MEMORY, 0);
        return -1;
      }
      piece = &slot;
    }
    // A ready slot is left alone by the workers until readPiece moves past it.
    if (piece->errorNumber != 0) {
      zip_error_set(&s.error, ZIP_ER_READ, piece->errorNumber);
      return -1;
    }
    if (piece->shrunk) {
      zip_error_set(&s.error, ZIP_ER_CHANGED, 0);
      return -1;
    }
    uint64_t n = std::min<uint64_t>(length - copied, piece->out.size() - s.readOffset);
    std::memcpy(to + copied, piece->out.data() + s.readOffset, n);
    copied += n;
    s.readOffset += n;
    if (s.readOffset == piece->out.size()) {
      s.crc = static_cast<uint32_t>(crc32_combine(s.crc, piece->crc, static_cast<z_off_t>(piece->size)));
      s.size += piece->size;
      {
        std::lock_guard<std::mutex> guard(s.lock);
        piece->ready = false;
        ++s.readPiece;
        s.readOffset = 0;
        s.finished = s.readPiece == s.pieceCount;
      }
      s.changed.notify_all();
    }
  }
  return static_cast<zip_int64_t>(copied);
}

zip_int64_t StreamedSourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* s = static_cast<StreamState*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: return StartPieceWorkers(*s) ? 0 : -1;
    case ZIP_SOURCE_READ: return ReadPieces(*s, static_cast<uint8_t*>(data), length);
    case ZIP_SOURCE_CLOSE: StopPieceWorkers(*s); return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      // The CRC is known once every piece has been handed over; libzip asks again then.
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | (s->finished ? ZIP_STAT_CRC : 0);
      st->size = s->finished ? s->size : s->fileSize;
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = s->crc;
      st->encryption_method = ZIP_EM_NONE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &s->error);
      if (attributes == nullptr) return -1;
      attributes->valid =
          ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_ASCII | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
      attributes->host_system = s->hostSystem;
      attributes->ascii = s->isText ? 1 : 0;
      attributes->external_file_attributes = s->externalAttributes;
      return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
      StopPieceWorkers(*s);
      ReleaseJob(*s->pool, s->index);
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

bool LooksLikeText(const uint8_t* data, size_t size) {
  size_t control = 0;
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = data[i];
    if (c == 0) return false;
    // Tab, line feed, form feed, carriage return and the DOS end-of-file mark belong in text.
    if (c < 32 && c != 9 && c != 10 && c != 12 && c != 13 && c != 26) ++control;
  }
  return control * 100 <= size;
}

void StartPackPool(PackPool& pool, unsigned workerCount) {
  // On one processor the writer packs every file itself: a worker would only add a switch
  // between threads for each file.
  if (workerCount <= 1) return;
  workerCount = std::min<unsigned>(workerCount, static_cast<unsigned>(pool.jobs.size()));
  for (unsigned w = 0; w < workerCount; ++w) pool.workers.emplace_back(WorkerLoop, std::ref(pool));
}

PackJob& WaitForJob(PackPool& pool, size_t i) {
  // The jobs are taken in order and waited for in order: one nobody has taken yet is the
  // writer's to do rather than to wait for.
  std::unique_lock<std::mutex> guard(pool.lock);
  if (!pool.jobs[i].done && pool.nextJob <= i) {
    const size_t mine = pool.nextJob++;
    guard.unlock();
    RunJob(pool, mine);
    guard.lock();
  }
  pool.changed.wait(guard, [&] { return pool.jobs[i].done; });
  return pool.jobs[i];
}

void ReleaseJob(PackPool& pool, size_t i) {
  std::lock_guard<std::mutex> guard(pool.lock);
  PackJob& job = pool.jobs[i];
  std::vector<uint8_t>().swap(job.data);
  // Its room in the budget goes back, so that a long run keeps holding files in memory.
  pool.heldBytes -= std::min(pool.heldBytes, job.reserved);
  job.reserved = 0;
}

void StopPackPool(PackPool& pool) {
  for (std::thread& worker : pool.workers) worker.join();
  pool.workers.clear();
}

int LibdeflateLevel(int zlibLevel) {
  // Measured on 2,346 headers, scripts, shared libraries and .gz files: libdeflate's level n
  // packs them 1-4% smaller than zlib's and Info-ZIP zip's level n, in 0.2 to 0.5 of the time.
  return std::clamp(zlibLevel, 1, 9);
}

int LibdeflateLevelFor(const uint8_t* data, size_t size, int zlibLevel) {
  const int level = LibdeflateLevel(zlibLevel);
  // Text of a few symbols (numbers, digits and separators) is full of short matches, which
  // libdeflate's lazy parsers take badly: there its levels 3 to 9 pack up to a fifth larger
  // than zlib's, while its optimal parser packs a third smaller, and no slower than zlib -6 on
  // such data. Counting the symbols of a sample costs next to nothing, so only such data pay
  // for a trial of both parsers on the sample. The fastest level takes the next one with no
  // trial: on such data level 2 packs 5-7% smaller than level 1 and than zlib's level 1, and is
  // still faster than zlib's (measured on counting lines, whose first 64 KB alone mislead).
  if (level >= OptimalParseLevel) return level;
  const size_t sampled = std::min(size, TrialSampleSize);
  bool seen[256] = {};
  size_t symbols = 0;
  for (size_t i = 0; i < sampled; ++i) {
    symbols += !seen[data[i]];
    seen[data[i]] = true;
  }
  if (symbols > FewSymbols || sampled < 2) return level;
  if (level == 1) return 2;
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(nullptr, sampled));
  libdeflate_compressor* asked = CompressorFor(level);
  libdeflate_compressor* tried = CompressorFor(OptimalParseLevel);
  if (asked == nullptr || tried == nullptr) return level;
  const size_t usual = libdeflate_deflate_compress(asked, data, sampled, out.data(), out.size());
  const size_t trial = libdeflate_deflate_compress(tried, data, sampled, out.data(), out.size());
  return trial > 0 && trial + usual / OptimalGainShares <= usual ? OptimalParseLevel : level;
}

zip_source_t* MakeStreamedSource(zip_t* archive, PackPool& pool, size_t i, uint32_t externalAttributes,
                                 uint8_t hostSystem) {
  const PackJob& job = pool.jobs[i];
  struct stat st;
  if (stat(job.hostPath.c_str(), &st) != 0) {
    zip_error_set(zip_get_error(archive), ZIP_ER_READ, errno);
    return nullptr;
  }
  auto* state = new StreamState;
  state->pool = &pool;
  state->index = i;
  state->externalAttributes = externalAttributes;
  state->hostSystem = hostSystem;
  state->hostPath = job.hostPath;
  state->level = job.level;
  state->isText = job.isText;
  state->fileSize = static_cast<uint64_t>(st.st_size);
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, StreamedSourceCallback, state);
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

zip_source_t* MakePackedSource(zip_t* archive, PackPool& pool, size_t i, uint32_t externalAttributes,
                               uint8_t hostSystem) {
  auto* state = new SourceState{&pool, i, externalAttributes, hostSystem, 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, PackedSourceCallback, state);
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

bool DeflateJoinablePiece(libdeflate_compressor* compressor, z_stream& inflater, const uint8_t* in, size_t size,
                          bool last, std::vector<uint8_t>& out) {
  out.resize(libdeflate_deflate_compress_bound(compressor, size) + 5);  // and the empty block
  size_t n = libdeflate_deflate_compress(compressor, in, size, out.data(), out.size());
  if (n == 0) return false;
  out.resize(n);
  if (last) return true;
  // Decoding block by block is the only way to find where the final block's header lies; it
  // also proves the piece inflates to its size.
  if (inflateReset(&inflater) != Z_OK) return false;
  uint8_t sink[1 << 16];
  inflater.next_in = out.data();
  inflater.avail_in = static_cast<uInt>(n);
  inflater.avail_out = 0;
  uint64_t header = 0;  // bit position of the block being decoded
  for (;;) {
    if (inflater.avail_out == 0) {
      inflater.next_out = sink;
      inflater.avail_out = sizeof sink;
    }
    // Z_BLOCK stops after each end-of-block code, before the final block's end moves on to
    // the byte boundary: the unused bits of the last byte read are still counted then.
    if (inflate(&inflater, Z_BLOCK) != Z_OK) return false;
    if ((inflater.data_type & 128) == 0) continue;
    const uint64_t at = static_cast<uint64_t>(inflater.next_in - out.data()) * 8 - (inflater.data_type & 7);
    if ((inflater.data_type & 64) == 0) {
      header = at;
      continue;
    }
    if (inflater.avail_in != 0 || inflater.total_out != size) return false;
    out[header / 8] &= static_cast<uint8_t>(~(1u << (header % 8)));
    const unsigned unused = static_cast<unsigned>(inflater.data_type & 7);
    out[n - 1] &= static_cast<uint8_t>(0xFFu >> unused);
    // The empty stored block: three header bits (not last, stored), then LEN 0 and NLEN.
    if (unused < 3) out.push_back(0);
    for (uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) out.push_back(b);
    return true;
  }
}
