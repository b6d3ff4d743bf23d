#include "zip/pack_jobs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Files above this size are left to libzip, which streams them instead of holding them.
constexpr uint64_t LargestHeldFile = 64ull << 20;
constexpr size_t TextSampleSize = 64 << 10;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data, int& errorNumber) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    return false;
  }
  data.clear();
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      errorNumber = errno;
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}

bool ReadSample(const std::string& path, std::vector<uint8_t>& sample, int& errorNumber) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    return false;
  }
  sample.resize(TextSampleSize);
  ssize_t n;
  do {
    n = read(fd, sample.data(), sample.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) errorNumber = errno;
  close(fd);
  if (n < 0) return false;
  sample.resize(static_cast<size_t>(n));
  return true;
}

// One raw deflate stream (no zlib header), as ZIP method 8 stores it, into a buffer sized
// for the whole input.
struct DeflateStream {
  z_stream z{};
  bool open = false;
  ~DeflateStream() {
    if (open) deflateEnd(&z);
  }
};

bool BeginDeflate(DeflateStream& s, int level, int memLevel, size_t inputSize, std::vector<uint8_t>& out) {
  if (deflateInit2(&s.z, level, Z_DEFLATED, -MAX_WBITS, memLevel, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  s.open = true;
  out.resize(deflateBound(&s.z, inputSize) + 16);  // and one block end on the way
  s.z.next_out = out.data();
  s.z.avail_out = static_cast<uInt>(out.size());
  return true;
}

// Z_BLOCK ends the current block, so total_out is then the exact size so far; Z_FINISH ends
// the stream.
bool FeedDeflate(DeflateStream& s, const uint8_t* in, size_t size, int flush) {
  s.z.next_in = const_cast<Bytef*>(in);
  s.z.avail_in = static_cast<uInt>(size);
  int rc = deflate(&s.z, flush);
  return flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK && s.z.avail_in == 0;
}

// False when deflating does not pay: the data are then stored.
bool EndDeflate(DeflateStream& s, size_t inputSize, std::vector<uint8_t>& out) {
  if (s.z.total_out >= inputSize) return false;
  out.resize(s.z.total_out);
  out.shrink_to_fit();
  return true;
}

bool DeflateWhole(const uint8_t* in, size_t size, int level, int memLevel, std::vector<uint8_t>& out) {
  DeflateStream s;
  return BeginDeflate(s, level, memLevel, size, out) && FeedDeflate(s, in, size, Z_FINISH) && EndDeflate(s, size, out);
}

// zlib ends a deflate block when its symbol buffer is full; which buffer size (16 K symbols
// at memLevel 8, 8 K at 7) suits a file depends on how often its statistics change. Above the
// fastest level the first 64 KB go into one stream of each kind, each ending a block there;
// the smaller goes on with the rest. A file no larger than the sample is packed both ways. A
// start that does not shrink (packed data) is checked by a quick sample from the middle
// before the whole file is deflated for nothing.
bool DeflateBest(const std::vector<uint8_t>& in, int level, std::vector<uint8_t>& out) {
  const size_t sample = TextSampleSize;
  if (level < 2) return DeflateWhole(in.data(), in.size(), level, 8, out);
  std::vector<uint8_t> other;
  if (in.size() <= sample) {
    bool packed8 = DeflateWhole(in.data(), in.size(), level, 8, out);
    bool packed7 = DeflateWhole(in.data(), in.size(), level, 7, other);
    if (packed7 && (!packed8 || other.size() < out.size())) out.swap(other);
    return packed8 || packed7;
  }
  DeflateStream s8, s7;
  if (!BeginDeflate(s8, level, 8, in.size(), out) || !FeedDeflate(s8, in.data(), sample, Z_BLOCK)) return false;
  DeflateStream* chosen = &s8;
  if (s8.z.total_out >= sample) {
    if (!DeflateWhole(in.data() + in.size() / 2 - sample / 2, sample, 1, 8, other)) return false;
  } else if (BeginDeflate(s7, level, 7, in.size(), other) && FeedDeflate(s7, in.data(), sample, Z_BLOCK) &&
             s7.z.total_out < s8.z.total_out) {
    chosen = &s7;
    out.swap(other);
  }
  return FeedDeflate(*chosen, in.data() + sample, in.size() - sample, Z_FINISH) && EndDeflate(*chosen, in.size(), out);
}

void PackOne(PackPool& pool, PackJob& job, bool hold) {
  const PackLevels& levels = pool.levels;
  if (!hold) {
    std::vector<uint8_t> sample;
    if (ReadSample(job.hostPath, sample, job.errorNumber)) {
      job.isText = LooksLikeText(sample.data(), sample.size());
      job.level = job.isText ? levels.text : levels.binary;
      job.method = ZIP_CM_DEFLATE;
    }
    return;
  }
  std::vector<uint8_t> raw;
  if (!ReadWholeFile(job.hostPath, raw, job.errorNumber)) return;
  job.size = raw.size();
  job.isText = LooksLikeText(raw.data(), std::min(raw.size(), TextSampleSize));
  job.level = job.isText ? levels.text : levels.binary;
  job.crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size())));
  std::vector<uint8_t> packed;
  if (!raw.empty() && DeflateBest(raw, job.level, packed)) {
    job.method = ZIP_CM_DEFLATE;
    job.data = std::move(packed);
  } else {
    job.method = ZIP_CM_STORE;  // incompressible or empty: stored costs nothing to undo
    job.data = std::move(raw);
  }
  job.inMemory = true;
}

void WorkerLoop(PackPool& pool) {
  for (;;) {
    size_t i;
    {
      std::lock_guard<std::mutex> guard(pool.lock);
      if (pool.nextJob >= pool.jobs.size()) return;
      i = pool.nextJob++;
    }
    struct stat st;
    bool known = stat(pool.jobs[i].hostPath.c_str(), &st) == 0;
    uint64_t size = known ? static_cast<uint64_t>(st.st_size) : 0;
    pool.jobs[i].hostMode = known ? static_cast<uint32_t>(st.st_mode) : 0;
    bool hold;
    {
      // Past the budget the rest are streamed by libzip: holding them could exhaust memory.
      std::lock_guard<std::mutex> guard(pool.lock);
      hold = size <= LargestHeldFile && pool.heldBytes + size <= pool.memoryBudget;
      if (hold) pool.heldBytes += size;
    }
    PackJob& job = pool.jobs[i];
    PackOne(pool, job, hold);
    {
      std::lock_guard<std::mutex> guard(pool.lock);
      job.done = true;
    }
    pool.changed.notify_all();
  }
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
    case ZIP_SOURCE_OPEN:
      state->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      uint64_t left = job.data.size() - state->offset;
      uint64_t n = std::min<uint64_t>(left, length);
      std::memcpy(data, job.data.data() + state->offset, n);
      state->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &state->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                  ZIP_STAT_ENCRYPTION_METHOD;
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
                          ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES |
                          ZIP_FILE_ATTRIBUTES_VERSION_NEEDED;
      attributes->host_system = state->hostSystem;
      attributes->ascii = job.isText ? 1 : 0;
      attributes->external_file_attributes = state->externalAttributes;
      attributes->version_needed = job.method == ZIP_CM_DEFLATE ? 20 : 10;
      return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
      ReleaseJob(*state->pool, state->index);
      zip_error_fini(&state->error);
      delete state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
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

unsigned UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

void StartPackPool(PackPool& pool, unsigned workerCount) {
  workerCount = std::max(1u, std::min<unsigned>(workerCount, static_cast<unsigned>(pool.jobs.size())));
  for (unsigned w = 0; w < workerCount; ++w) pool.workers.emplace_back(WorkerLoop, std::ref(pool));
}

PackJob& WaitForJob(PackPool& pool, size_t i) {
  std::unique_lock<std::mutex> guard(pool.lock);
  pool.changed.wait(guard, [&] { return pool.jobs[i].done; });
  return pool.jobs[i];
}

void ReleaseJob(PackPool& pool, size_t i) {
  std::lock_guard<std::mutex> guard(pool.lock);
  PackJob& job = pool.jobs[i];
  std::vector<uint8_t>().swap(job.data);
}

void StopPackPool(PackPool& pool) {
  for (std::thread& worker : pool.workers) worker.join();
  pool.workers.clear();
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
