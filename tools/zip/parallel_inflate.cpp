#include "zip/parallel_inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "zip/marked_inflate.h"

namespace {

constexpr size_t Piece = 1 << 18;  // zlib's input and output steps
// The budget is what the chunks in flight hold together, whatever the member's size and the
// workers' number: each slot gets its share, and the chunks are cut so that a chunk a little
// above the member's average ratio fits in one. A chunk that outgrows its share is used to its
// last whole block and the writer inflates the rest, so the share bounds the memory, never the
// result.
constexpr double RatioMargin = 1.3;
constexpr size_t SmallestChunk = 64u << 10;
constexpr unsigned MaxGuesses = 16;  // block starts tried per chunk before the writer takes over

// How a run of whole blocks ended.
enum class RunEnd { Limit, Final, Damaged, Short, ReadError, NoMemory, Stopped };

// The last 32 KB of output, oldest first.
void KeepTail(std::vector<uint8_t>& window, const uint8_t* data, size_t size) {
  if (size >= DeflateWindow) {
    window.assign(data + size - DeflateWindow, data + size);
    return;
  }
  size_t keep = std::min(window.size(), DeflateWindow - size);
  window.erase(window.begin(), window.end() - static_cast<ptrdiff_t>(keep));
  window.insert(window.end(), data, data + size);
}

// Compressed bytes already in memory: held[0, size) are bytes at..at+size of the data.
struct Held {
  const uint8_t* data = nullptr;
  uint64_t at = 0;
  size_t size = 0;
};

// zlib inflates whole blocks from startBit with the window given, to the first block boundary
// at or past limit, or the end of the final block; output goes to emit (false stops the run:
// then endBit is the last block boundary reached, and kept, when given, the bytes emitted
// before it).
RunEnd RunZlib(const CompressedReader& read, uint64_t compressedSize, Held held, uint64_t startBit,
               const std::vector<uint8_t>& window, uint64_t limit,
               const std::function<bool(const uint8_t*, size_t)>& emit, uint64_t& endBit, uint64_t* kept = nullptr) {
  thread_local std::vector<uint8_t> in(Piece), out(Piece);
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return RunEnd::NoMemory;
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  if (!window.empty()) inflateSetDictionary(&z, window.data(), static_cast<uInt>(window.size()));
  uint64_t fedEnd = startBit >> 3;  // the data byte after those given to zlib
  // Points zlib at the bytes from fedEnd on; false at the data's end or on a read error.
  auto feed = [&](RunEnd& why) {
    if (fedEnd >= compressedSize) {
      why = RunEnd::Short;
      return false;
    }
    if (fedEnd >= held.at && fedEnd < held.at + held.size) {
      z.next_in = const_cast<uint8_t*>(held.data + (fedEnd - held.at));
      z.avail_in = static_cast<uInt>(held.at + held.size - fedEnd);
    } else {
      size_t n = static_cast<size_t>(std::min<uint64_t>(Piece, compressedSize - fedEnd));
      if (!read(fedEnd, in.data(), n)) {
        why = RunEnd::ReadError;
        return false;
      }
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
    }
    fedEnd += z.avail_in;
    return true;
  };
  RunEnd why = RunEnd::Short;
  if ((startBit & 7) != 0) {
    if (!feed(why)) return why;
    inflatePrime(&z, static_cast<int>(8 - (startBit & 7)), *z.next_in >> (startBit & 7));
    ++z.next_in;
    --z.avail_in;
  }
  bool exhausted = false;
  uint64_t emitted = 0, boundary = startBit, emittedAtBoundary = 0;
  for (;;) {
    // zlib may hold whole blocks in its bits: the end of the data is the end only when it can
    // make no more progress without input.
    if (z.avail_in == 0 && !exhausted && !feed(why)) {
      if (why != RunEnd::Short) return why;
      exhausted = true;
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_BLOCK);
    if (rc == Z_BUF_ERROR && exhausted) return RunEnd::Short;
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_in == 0)) return RunEnd::Damaged;
    size_t produced = out.size() - z.avail_out;
    if (produced > 0 && !emit(out.data(), produced)) {
      endBit = boundary;
      if (kept != nullptr) *kept = emittedAtBoundary;
      return RunEnd::Stopped;
    }
    emitted += produced;
    uint64_t bit = (fedEnd - z.avail_in) * 8 - static_cast<unsigned>(z.data_type & 7);
    if ((z.data_type & 128) != 0) {
      boundary = bit;
      emittedAtBoundary = emitted;
    }
    // At a boundary after the final block zlib stops before it reports the stream's end.
    if (rc == Z_STREAM_END || (z.data_type & (128 | 64)) == (128 | 64)) {
      endBit = bit;
      return RunEnd::Final;
    }
    if ((z.data_type & 128) != 0 && bit >= limit) {
      endBit = bit;
      return RunEnd::Limit;
    }
  }
}

// One chunk as a worker decoded it.
struct Chunk {
  bool usable = false;   // decoded from a guessed block start to the chunk's end
  bool partial = false;  // to a block boundary before its end only: its share was full
  bool final = false;
  uint64_t startBit = 0, endBit = 0;
  bool storedStart = false;  // begins with a stored block: its data start byte, its final bit
  uint64_t storedData = 0;
  bool storedFinal = false;
  // The slot's share of the budget: the values decoded before zlib took over, then the bytes
  // zlib gave after them, so that the two together never hold more than the share.
  std::unique_ptr<uint16_t[]> room;
  MarkedOutput marked;       // at the start of room
  uint8_t* plain = nullptr;  // plainSize bytes right after the marked values
  size_t plainSize = 0;
  uint32_t plainCrc = 0;
};

struct Run {
  Run(const CompressedReader& reader, uint64_t size, size_t chunkBytes, unsigned workers, size_t budget)
      : read(reader),
        compressedSize(size),
        chunkSize(chunkBytes),
        memoryBudget(budget),
        chunks(static_cast<size_t>(std::max<uint64_t>(1, (size + chunkBytes - 1) / chunkBytes))),
        slots(workers + 1),
        chunk(slots),
        ready(slots, 0) {
    // Reserved once, at the cap: pages are taken only as far as output reaches, and nothing is
    // allocated or given back chunk by chunk (the allocator would keep what it was given back).
    for (Chunk& c : chunk) {
      c.room.reset(new uint16_t[Cap() / 2]);
      c.marked = {c.room.get(), Cap() / 2};
    }
  }
  // A slot's share of the budget: its plain output and its marked values (two bytes each).
  size_t Cap() const { return memoryBudget / slots & ~size_t{1}; }
  const CompressedReader& read;
  uint64_t compressedSize;
  size_t chunkSize;
  size_t memoryBudget;
  size_t chunks;
  size_t slots;
  std::vector<Chunk> chunk;   // chunk k in slot k % slots
  std::vector<size_t> ready;  // k + 1 once chunk k is in its slot
  size_t next = 0, done = 0;  // next chunk to take; chunks the writer is through with
  bool stop = false;
  std::mutex mutex;
  std::condition_variable changed;

  uint64_t Limit(size_t k) const { return k + 1 == chunks ? UINT64_MAX : static_cast<uint64_t>(k + 1) * chunkSize * 8; }

  void Decode(size_t k, Chunk& c, std::vector<uint8_t>& held) {
    c.usable = c.partial = c.final = c.storedStart = false;
    c.marked.Clear();
    c.plain = reinterpret_cast<uint8_t*>(c.room.get());
    c.plainSize = 0;
    c.plainCrc = 0;
    const uint64_t base = static_cast<uint64_t>(k) * chunkSize;
    const size_t cap = Cap();
    // The chunk and what its last block likely needs beyond it; zlib reads any more itself.
    const uint64_t reach = chunkSize + std::max<uint64_t>(chunkSize / 4, 256u << 10);
    size_t size = static_cast<size_t>(std::min<uint64_t>(compressedSize - base, reach));
    held.resize(size);
    if (!read(base, held.data(), size)) return;
    const uint64_t limit = Limit(k);
    auto keep = [&](const uint8_t* data, size_t n) {
      if (n > cap - std::min(cap, c.plainSize + 2 * c.marked.size)) return false;
      std::memcpy(c.plain + c.plainSize, data, n);
      c.plainSize += n;
      c.plainCrc = libdeflate_crc32(c.plainCrc, data, n);
      return true;
    };
    std::vector<uint8_t> window;
    // A chunk whose output outgrew the share is used as far as its last whole block: the
    // writer inflates the rest.
    uint64_t kept = 0;
    auto finish = [&](RunEnd end, uint64_t startBit) {
      c.usable = end == RunEnd::Limit || end == RunEnd::Final || end == RunEnd::Stopped;
      c.partial = end == RunEnd::Stopped;
      c.final = end == RunEnd::Final;
      c.startBit = startBit;
      if (c.partial && kept < c.plainSize) {
        c.plainSize = static_cast<size_t>(kept);
        c.plainCrc = static_cast<uint32_t>(libdeflate_crc32(0, c.plain, c.plainSize));
      }
    };
    if (k == 0) {
      RunEnd end = RunZlib(read, compressedSize, {held.data(), base, size}, 0, window, limit, keep, c.endBit, &kept);
      finish(end, 0);
      return;
    }
    const uint64_t relativeLimit = limit == UINT64_MAX ? UINT64_MAX : limit - base * 8;
    uint64_t from = 0;
    for (unsigned guess = 0; guess < MaxGuesses; ++guess) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop) return;
      }
      BlockStart start = FindBlockStart(held.data(), size, from, std::min<uint64_t>(chunkSize, size) * 8);
      if (start.bit == UINT64_MAX) return;
      from = start.bit + 1;
      // Nothing of a guess that failed may stay: neither its marked output nor zlib's.
      c.marked.Clear();
      c.plainSize = 0;
      c.plainCrc = 0;
      uint64_t bit = start.bit;
      MarkedStop how = DecodeMarked(held.data(), size, bit, relativeLimit, cap / 2, c.marked);
      if (how == MarkedStop::Full && bit == start.bit) return;
      if (how == MarkedStop::Bad) continue;
      c.storedStart = start.stored;
      c.storedData = base + ((start.bit + 3 + 7) >> 3) + 4;
      c.storedFinal = (held[start.bit >> 3] >> (start.bit & 7) & 1) != 0;
      const uint64_t startBit = base * 8 + start.bit;
      if (how != MarkedStop::Clean) {
        c.endBit = base * 8 + bit;
        static constexpr std::pair<MarkedStop, RunEnd> Ends[] = {{MarkedStop::Final, RunEnd::Final},
                                                                 {MarkedStop::Limit, RunEnd::Limit},
                                                                 {MarkedStop::Full, RunEnd::Stopped}};
        for (const auto& [marked, run] : Ends) {
          if (how == marked) finish(run, startBit);
        }
        return;
      }
      uint16_t* markedEnd = c.marked.values + c.marked.size;
      window.assign(markedEnd - DeflateWindow, markedEnd);
      c.plain = reinterpret_cast<uint8_t*>(markedEnd);
      c.plainSize = 0;
      c.plainCrc = 0;
      RunEnd end = RunZlib(read, compressedSize, {held.data(), base, size}, base * 8 + bit, window, limit, keep,
                           c.endBit, &kept);
      if (end == RunEnd::Damaged || end == RunEnd::Short) continue;
      finish(end, startBit);
      return;
    }
  }

  void Work() {
    std::vector<uint8_t> held;
    for (;;) {
      size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || (next < chunks && next < done + slots); });
        if (stop) return;
        k = next++;
      }
      Decode(k, chunk[k % slots], held);
      {
        std::lock_guard<std::mutex> lock(mutex);
        ready[k % slots] = k + 1;
      }
      changed.notify_all();
    }
  }
};

// Whether a stored block at bit is the same block as the chunk's first: zlib's padding lets up
// to eight bit positions lead to one stored block.
bool SameStoredBlock(const CompressedReader& read, uint64_t compressedSize, uint64_t bit, const Chunk& c) {
  uint8_t bytes[2] = {0, 0};
  uint64_t at = bit >> 3;
  size_t n = static_cast<size_t>(std::min<uint64_t>(2, compressedSize - std::min(at, compressedSize)));
  if (n == 0 || !read(at, bytes, n)) return false;
  unsigned header = (bytes[0] | bytes[1] << 8) >> (bit & 7) & 7;
  return header == (c.storedFinal ? 1u : 0u) && ((bit + 3 + 7) >> 3) + 4 == c.storedData;
}

// The writer's side: passes output on in order, never past the declared size, and keeps the
// last 32 KB of it for the stretches it inflates itself.
struct Writer {
  Writer(const std::function<bool(const uint8_t*, size_t)>& to, uint64_t declared, uint64_t& outWritten,
         uint32_t& outCrc, std::string& outProblem)
      : sink(to), declaredSize(declared), written(outWritten), crc(outCrc), problem(outProblem) {}
  const std::function<bool(const uint8_t*, size_t)>& sink;
  uint64_t declaredSize;
  uint64_t& written;
  uint32_t& crc;
  std::string& problem;
  ZipReadStatus status = ZipReadStatus::Ok;
  std::vector<uint8_t> window;  // the last 32 KB of output
  std::vector<uint8_t> resolved = std::vector<uint8_t>(Piece);
  uint8_t byValue[MarkerBase + DeflateWindow];

  // Passes bytes on and keeps the window; dataCrc, when given, is their CRC already known.
  bool Deliver(const uint8_t* data, size_t size, const uint32_t* dataCrc) {
    // Past the declared size the member is damaged: nothing beyond it reaches the sink.
    if (size > declaredSize - written) {
      problem = "damaged: larger than its declared size";
      status = ZipReadStatus::Damaged;
      return false;
    }
    if (size > 0 && !sink(data, size)) {
      status = ZipReadStatus::SinkFailed;
      return false;
    }
    written += size;
    crc = dataCrc ? static_cast<uint32_t>(crc32_combine(crc, *dataCrc, static_cast<z_off_t>(size)))
                  : static_cast<uint32_t>(libdeflate_crc32(crc, data, size));
    KeepTail(window, data, size);
    return true;
  }

  // A worker's chunk that joins the output: its markers stand for bytes of the 32 KB before it.
  void TakeChunk(const Chunk& c) {
    // Every value to its byte by one table (a byte to itself, a marker to the byte it stands
    // for): no branch, which markers spread among the bytes would mispredict.
    if (c.marked.size > 0) {
      for (unsigned b = 0; b < MarkerBase; ++b) byValue[b] = static_cast<uint8_t>(b);
      std::memcpy(byValue + MarkerBase, window.data() + window.size() - DeflateWindow, DeflateWindow);
    }
    const uint16_t* v = c.marked.values;
    for (size_t at = 0; at < c.marked.size && status == ZipReadStatus::Ok;) {
      size_t n = std::min(resolved.size(), c.marked.size - at);
      // Markers lie before cleanFrom only; after it the values are bytes.
      size_t marked = std::min(n, c.marked.cleanFrom - std::min(at, c.marked.cleanFrom));
      for (size_t i = 0; i < marked; ++i) resolved[i] = byValue[v[at + i]];
      for (size_t i = marked; i < n; ++i) resolved[i] = static_cast<uint8_t>(v[at + i]);
      Deliver(resolved.data(), n, nullptr);
      at += n;
    }
    if (status == ZipReadStatus::Ok && c.plainSize > 0) Deliver(c.plain, c.plainSize, &c.plainCrc);
  }

  // Inflates from bit on with the known window to the first block boundary at or past limit;
  // true when that was the final block. Sets end to where it stopped.
  bool InflateStretch(const CompressedReader& read, uint64_t compressedSize, uint64_t& end, uint64_t limit) {
    auto emit = [&](const uint8_t* data, size_t size) { return Deliver(data, size, nullptr); };
    RunEnd how = RunZlib(read, compressedSize, {}, end, window, limit, emit, end);
    static const std::pair<RunEnd, const char*> Problems[] = {{RunEnd::Damaged, "damaged data"},
                                                              {RunEnd::Short, "damaged: the data end early"},
                                                              {RunEnd::ReadError, "read error"},
                                                              {RunEnd::NoMemory, "not enough memory"}};
    for (const auto& [kind, text] : Problems) {
      if (how == kind) {
        problem = text;
        status = ZipReadStatus::Damaged;
      }
    }
    return how == RunEnd::Final;
  }
};

// Workers for the run, as many as can be had up to threads (none: the writer does it all).
std::vector<std::thread> StartWorkers(Run& run, unsigned threads) {
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) {
    try {
      workers.emplace_back([&run] { run.Work(); });
    } catch (...) {
      break;  // no more threads to be had: the writer inflates what no worker takes
    }
  }
  return workers;
}

void StopWorkers(Run& run, std::vector<std::thread>& workers) {
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.stop = true;
  }
  run.changed.notify_all();
  for (std::thread& t : workers) t.join();
}

}  // namespace

ZipReadStatus ParallelInflate(const CompressedReader& read, uint64_t compressedSize, uint64_t declaredSize,
                              const std::function<bool(const uint8_t*, size_t)>& sink,
                              const ParallelInflateOptions& options, uint64_t& written, uint32_t& crc,
                              std::string& problem) {
  const unsigned threads = std::max(1u, options.threads);
  // Cut so that a chunk a little above the average ratio fits its slot's share; where even the
  // smallest chunk would not, the writer inflates the whole member alone.
  const size_t share = options.memoryBudget / (threads + 1);
  const double ratio = static_cast<double>(declaredSize) / static_cast<double>(std::max<uint64_t>(1, compressedSize));
  const double perChunk = static_cast<double>(share) / (RatioMargin * std::max(1.0, ratio));  // compressed bytes
  const bool fits = perChunk >= static_cast<double>(std::min(SmallestChunk, options.chunkSize));
  const size_t chunkSize =
      std::max<size_t>(256, std::min(options.chunkSize, std::max(SmallestChunk, static_cast<size_t>(perChunk))));
  Run run(read, compressedSize, chunkSize, fits ? threads : 0, options.memoryBudget);
  written = 0;
  crc = 0;
  Writer writer(sink, declaredSize, written, crc, problem);
  std::vector<std::thread> workers = StartWorkers(run, fits ? threads : 0);
  const bool alone = workers.empty();
  uint64_t end = 0;  // where the last chunk taken ended
  bool finished = false;
  for (size_t k = 0; k < run.chunks && !finished && writer.status == ZipReadStatus::Ok; ++k) {
    if (!alone) {
      std::unique_lock<std::mutex> lock(run.mutex);
      run.changed.wait(lock, [&] { return run.ready[k % run.slots] == k + 1; });
    }
    const Chunk& c = run.chunk[k % run.slots];
    bool fits = !alone && c.usable && (k == 0 || written >= DeflateWindow) &&
                (c.startBit == end || (c.storedStart && SameStoredBlock(read, compressedSize, end, c)));
    if (fits) {
      writer.TakeChunk(c);
      end = c.endBit;
      finished = c.final;
      if (c.partial && writer.status == ZipReadStatus::Ok)
        finished = writer.InflateStretch(read, compressedSize, end, run.Limit(k));
    } else {
      finished = writer.InflateStretch(read, compressedSize, end, run.Limit(k));
    }
    {
      std::lock_guard<std::mutex> lock(run.mutex);
      run.done = k + 1;
    }
    run.changed.notify_all();
  }
  StopWorkers(run, workers);
  if (writer.status == ZipReadStatus::Ok && !finished) {
    problem = "damaged: the data end early";
    return ZipReadStatus::Damaged;
  }
  return writer.status;
}
