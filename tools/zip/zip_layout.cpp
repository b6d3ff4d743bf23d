#include "zip/zip_layout.h"

#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "formats/bytes.h"
#include "formats/zip_names.h"
#include "common/processors.h"
#include "zip/parallel_inflate.h"

namespace {

constexpr size_t LocalSize = ZipLocalHeaderSize;
// How far from its recorded place a local header is looked for (padding the offsets miss).
constexpr uint64_t HeaderWindow = 64 << 10;

bool HasSignature(const ZipInput& input, uint64_t offset, uint32_t signature) {
  uint8_t bytes[4];
  return ReadZipInput(input, offset, bytes, 4) && Le32(bytes) == signature;
}

// The parser's view of the input: as much as pread gives.
size_t ReadInputAt(const void* source, uint64_t offset, void* buffer, size_t size) {
  const ZipInput& input = *static_cast<const ZipInput*>(source);
  if (input.memory != nullptr) {
    std::memcpy(buffer, input.memory + offset, size);
    return size;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(input.fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

ZipInput FileInput(int fd, uint64_t size) {
  static std::atomic<uint64_t> opened{0};
  ZipInput input;
  input.fd = fd;
  input.size = size;
  input.identity = ++opened;
  return input;
}

bool ReadZipInput(const ZipInput& input, uint64_t offset, void* buffer, size_t size) {
  if (offset > input.size || input.size - offset < size) return false;
  return size == 0 || ReadInputAt(&input, offset, buffer, size) == size;
}

ZipLayoutStatus ReadZipLayout(const ZipInput& input, ZipLayout& layout, std::string& problem) {
  const ZipBytes bytes{input.size, ReadInputAt, &input};
  return ReadZipCentralDirectory(bytes, layout, problem, {.DecodeName = DecodeZipHostName});
}

namespace {

// The local header nearest to at within the window whose name is the entry's.
bool SearchLocalHeader(const ZipInput& input, const ZipLayout& layout, const ZipEntry& entry, uint64_t at,
                       uint64_t& found) {
  // An archive whose offsets are wrong throughout is damaged, not searched member by member:
  // after a few vain searches of an input, none more on this thread.
  constexpr unsigned MostMisses = 16;
  struct Misses {
    uint64_t owner = 0;
    unsigned count = 0;
  };
  static thread_local Misses misses;
  if (misses.owner != input.identity || input.identity == 0) misses = {input.identity, 0};
  if (misses.count >= MostMisses) return false;
  uint64_t from = at > HeaderWindow ? at - HeaderWindow : 0;
  uint64_t to = std::min(input.size, at + HeaderWindow + LocalSize + entry.NameLength);
  if (from >= to) return false;
  static thread_local std::vector<uint8_t> window;
  window.resize(static_cast<size_t>(to - from));
  if (!ReadZipInput(input, from, window.data(), window.size())) return false;
  const char* name = layout.Names.data() + entry.NameOffset;
  bool any = false;
  uint64_t bestDistance = 0;
  for (size_t i = 0; i + LocalSize + entry.NameLength <= window.size(); ++i) {
    const uint8_t* p = window.data() + i;
    if (p[0] != 'P' || Le32(p) != ZipLocalSignature || Le16(p + 26) != entry.NameLength ||
        std::memcmp(p + LocalSize, name, entry.NameLength) != 0) {
      continue;
    }
    uint64_t where = from + i;
    uint64_t distance = where > at ? where - at : at - where;
    if (!any || distance < bestDistance) {
      found = where;
      bestDistance = distance;
      any = true;
    }
  }
  if (!any) ++misses.count;
  return any;
}

// Members are mostly read in order: each thread keeps the last stretch of the file it read, so
// that a run of small members costs one read, not one each.
struct ReadAhead {
  uint64_t owner = 0;  // the input's identity
  uint64_t start = 0;
  std::vector<uint8_t> bytes;
};

bool ReadThroughWindow(const ZipInput& input, uint64_t offset, uint8_t* buffer, size_t size) {
  constexpr size_t Stretch = 256 << 10;
  if (input.memory != nullptr || input.identity == 0 || size >= Stretch / 2)
    return ReadZipInput(input, offset, buffer, size);
  static thread_local ReadAhead window;
  if (window.owner != input.identity || offset < window.start || offset - window.start + size > window.bytes.size()) {
    if (offset > input.size || input.size - offset < size) return false;
    window.owner = input.identity;
    window.start = offset;
    window.bytes.resize(static_cast<size_t>(std::min<uint64_t>(Stretch, input.size - offset)));
    if (!ReadZipInput(input, offset, window.bytes.data(), window.bytes.size())) {
      window.owner = 0;
      return false;
    }
  }
  std::memcpy(buffer, window.bytes.data() + (offset - window.start), size);
  return true;
}

// Finds the local header and reads it with what follows, up to the buffer's size, in one
// read: a small member costs one read. buffer then holds the bytes from the header on.
bool LocateAndRead(const ZipInput& input, const ZipLayout& layout, const ZipEntry& entry, std::vector<uint8_t>& buffer,
                   uint64_t& headerAt, size_t& held, uint64_t& dataStart, bool& moved, std::string& problem) {
  moved = false;
  uint64_t recorded = entry.LocalOffset;
  uint64_t at = recorded + layout.Shift;
  auto readFrom = [&](uint64_t where) {
    if (where >= input.size) return false;
    held = static_cast<size_t>(std::min<uint64_t>(
        input.size - where,
        std::min<uint64_t>(buffer.size(), LocalSize + entry.NameLength + 512 + entry.CompressedSize)));
    return held >= LocalSize && ReadThroughWindow(input, where, buffer.data(), held) &&
           Le32(buffer.data()) == ZipLocalSignature;
  };
  if (at < recorded || !readFrom(at)) {
    // An archive adjusted by its writer has offsets counted from the file's start already.
    uint64_t found = 0;
    if (layout.Shift != 0 && readFrom(recorded)) {
      found = recorded;
    } else if (at < recorded || !SearchLocalHeader(input, layout, entry, at, found) || !readFrom(found)) {
      problem = "local header not found";
      return false;
    }
    at = found;
    moved = true;
  }
  uint64_t start = at + LocalSize + Le16(buffer.data() + 26) + Le16(buffer.data() + 28);
  if (start > input.size || input.size - start < entry.CompressedSize) {
    problem = "data run past the end of the archive";
    return false;
  }
  headerAt = at;
  dataStart = start;
  return true;
}

}  // namespace

size_t FirstDisplacedEntry(const ZipInput& input, const ZipLayout& layout) {
  std::vector<size_t> order(layout.Entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return layout.Entries[a].LocalOffset < layout.Entries[b].LocalOffset; });
  for (size_t i : order)
    if (!HasSignature(input, layout.Entries[i].LocalOffset, ZipLocalSignature)) return i;
  return layout.Entries.size();
}

bool LocalHeaderInPlace(const ZipInput& input, const ZipLayout& layout, const ZipEntry& entry) {
  uint64_t at = entry.LocalOffset + layout.Shift;
  uint8_t header[LocalSize];
  if (at < entry.LocalOffset || at >= input.size || input.size - at < LocalSize) return false;
  if (!ReadZipInput(input, at, header, LocalSize) || Le32(header) != ZipLocalSignature) return false;
  uint64_t start = at + LocalSize + Le16(header + 26) + Le16(header + 28);
  return start <= input.size && input.size - start >= entry.CompressedSize;
}

namespace {

// A large member is inflated on one thread while another checks and writes what came out:
// inflating a deflate stream cannot be split, but the rest of the work can go beside it.
class Handoff {
 public:
  static constexpr size_t Slots = 4;
  Handoff(size_t slotSize, const std::function<bool(const uint8_t*, size_t)>& sink) : sink_(sink) {
    for (auto& slot : slots_) slot.resize(slotSize);
    consumer_ = std::thread([this] { Consume(); });
  }
  ~Handoff() { Finish(); }
  // The buffer to fill next; null when the sink has failed.
  uint8_t* Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return filled_ - taken_ < Slots || failed_; });
    return failed_ ? nullptr : slots_[filled_ % Slots].data();
  }
  void Publish(size_t size) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sizes_[filled_ % Slots] = size;
      ++filled_;
    }
    changed_.notify_all();
  }
  // Waits for the rest to be written; false when the sink failed.
  bool Finish() {
    if (consumer_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
      }
      changed_.notify_all();
      consumer_.join();
    }
    return !failed_;
  }
  uLong Crc() const { return crc_; }

 private:
  void Consume() {
    for (;;) {
      size_t at, size;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return taken_ < filled_ || done_; });
        if (taken_ == filled_) return;
        at = taken_ % Slots;
        size = sizes_[at];
      }
      crc_ = crc32_z(crc_, slots_[at].data(), size);
      bool ok = size == 0 || sink_(slots_[at].data(), size);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++taken_;
        if (!ok) failed_ = true;
      }
      changed_.notify_all();
      if (!ok) return;
    }
  }
  const std::function<bool(const uint8_t*, size_t)>& sink_;
  std::vector<uint8_t> slots_[Slots];
  size_t sizes_[Slots] = {};
  size_t filled_ = 0, taken_ = 0;
  bool done_ = false, failed_ = false;
  uLong crc_ = crc32(0, nullptr, 0);
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread consumer_;
};

// One member's data on their way to the sink: the bytes read with its header come first,
// then the rest from the input; what reached the sink is counted and its CRC kept.
struct MemberRead {
  static constexpr size_t Chunk = 1 << 18;
  const ZipInput& input;
  const ZipEntry& entry;
  const std::function<bool(const uint8_t*, size_t)>& sink;
  std::string& problem;
  std::vector<uint8_t>& in;
  size_t skip = 0, preread = 0;  // in[skip, skip + preread): data read with the header
  uint64_t remaining = 0;        // compressed bytes still to read, from position on
  uint64_t position = 0;
  uint64_t written = 0;
  uLong crc = crc32(0, nullptr, 0);

  ZipReadStatus Deliver(const uint8_t* data, size_t size) {
    // Past the declared size the member is damaged: nothing beyond it reaches the sink.
    if (size > entry.Size - written) {
      problem = "damaged: larger than its declared size";
      return ZipReadStatus::Damaged;
    }
    written += size;
    crc = crc32_z(crc, data, size);
    if (size > 0 && !sink(data, size)) return ZipReadStatus::SinkFailed;
    return ZipReadStatus::Ok;
  }
  // The next piece of compressed data into in; its size, 0 on a read error.
  size_t ReadNext() {
    size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, Chunk));
    if (!ReadZipInput(input, position, in.data(), n)) {
      problem = "read error";
      return 0;
    }
    position += n;
    remaining -= n;
    return n;
  }
};

// Grown to what the members need, up to a chunk: testing many small members keeps little.
void GrowBuffer(std::vector<uint8_t>& buffer, uint64_t wanted) {
  const size_t size = static_cast<size_t>(std::min<uint64_t>(MemberRead::Chunk, std::max<uint64_t>(wanted, 4096)));
  if (buffer.size() < size) buffer.resize(size);
}

ZipReadStatus CopyStored(MemberRead& r) {
  if (r.preread > 0) {
    ZipReadStatus status = r.Deliver(r.in.data() + r.skip, r.preread);
    if (status != ZipReadStatus::Ok) return status;
  }
  while (r.remaining > 0) {
    size_t n = r.ReadNext();
    if (n == 0) return ZipReadStatus::Damaged;
    ZipReadStatus status = r.Deliver(r.in.data(), n);
    if (status != ZipReadStatus::Ok) return status;
  }
  return ZipReadStatus::Ok;
}

// On one thread; a large member's output is checked and written by another beside it.
ZipReadStatus InflateOnOneThread(MemberRead& r) {
  static thread_local std::vector<uint8_t> out;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    r.problem = "not enough memory";
    return ZipReadStatus::Damaged;
  }
  ZipReadStatus status = ZipReadStatus::Ok;
  int rc = Z_OK;
  std::unique_ptr<Handoff> handoff;
  if (r.entry.Size >= (64u << 20) && UsableProcessors() > 1)
    handoff = std::make_unique<Handoff>(MemberRead::Chunk, r.sink);
  // Output past the declared size is refused anyway: room for that much is enough.
  GrowBuffer(out, std::min<uint64_t>(r.entry.Size, MemberRead::Chunk) + 1);
  const size_t room = handoff ? MemberRead::Chunk : out.size();
  z.next_in = r.in.data() + r.skip;
  z.avail_in = static_cast<uInt>(r.preread);
  // zlib may hold output it had no room for after taking the last input: the data end
  // early only when a call with room to spare has used up everything.
  bool outputFull = false;
  while (status == ZipReadStatus::Ok && rc != Z_STREAM_END) {
    if (z.avail_in == 0 && (r.remaining > 0 || !outputFull)) {
      if (r.remaining == 0) {
        r.problem = "damaged: the data end early";
        status = ZipReadStatus::Damaged;
        break;
      }
      size_t n = r.ReadNext();
      if (n == 0) {
        status = ZipReadStatus::Damaged;
        break;
      }
      z.next_in = r.in.data();
      z.avail_in = static_cast<uInt>(n);
    }
    uint8_t* target = handoff ? handoff->Next() : out.data();
    if (target == nullptr) {
      status = ZipReadStatus::SinkFailed;
      break;
    }
    z.next_out = target;
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_in == 0)) {
      r.problem = "damaged data";
      status = ZipReadStatus::Damaged;
      break;
    }
    size_t size = room - z.avail_out;
    outputFull = z.avail_out == 0;
    if (!handoff) {
      status = r.Deliver(target, size);
    } else if (size > r.entry.Size - r.written) {
      r.problem = "damaged: larger than its declared size";
      status = ZipReadStatus::Damaged;
    } else {
      r.written += size;
      handoff->Publish(size);
    }
  }
  inflateEnd(&z);
  if (handoff) {
    if (!handoff->Finish() && status == ZipReadStatus::Ok) status = ZipReadStatus::SinkFailed;
    r.crc = handoff->Crc();
  }
  return status;
}

// The workers a member gets for inflating in chunks: none when it is small, when another
// member holds them, or when there are too few processors. Members are extracted on several
// threads at once: only one of them inflates in parallel, so threads and memory stay bounded
// however many large members the archive holds. Each true answer is ended by ReleaseWorkers.
std::atomic<bool> ParallelBusy{false};
unsigned TakeWorkers(const ZipEntry& entry, const MemberInflate& how) {
  if (entry.Method != 8 || entry.CompressedSize < how.parallelFrom) return 0;
  // Eight workers reach the speed the writer can take; more would only hold more chunks.
  const unsigned usable = how.threads != 0 ? 0 : UsableProcessors();
  const unsigned workers = how.threads != 0 ? how.threads : usable > 2 ? std::min(usable, 8u) : 0;
  if (workers == 0 || ParallelBusy.exchange(true)) return 0;
  return workers;
}
void ReleaseWorkers() { ParallelBusy = false; }

ZipReadStatus InflateInChunks(MemberRead& r, uint64_t dataStart, const MemberInflate& how, unsigned workers) {
  CompressedReader read = [&](uint64_t offset, uint8_t* to, size_t n) {
    return ReadZipInput(r.input, dataStart + offset, to, n);
  };
  uint32_t crc = 0;
  ZipReadStatus status = ParallelInflate(read, r.entry.CompressedSize, r.entry.Size, r.sink,
                                         {.chunkSize = how.chunkSize, .threads = workers}, r.written, crc, r.problem);
  r.crc = crc;
  return status;
}

}  // namespace

ZipReadStatus ReadMemberData(const ZipInput& input, const ZipLayout& layout, const ZipEntry& entry,
                             const std::function<bool(const uint8_t*, size_t)>& sink, std::string& problem, bool* moved,
                             const MemberInflate& how) {
  if ((entry.Flags & 1) != 0) {
    problem = "encrypted member";
    return ZipReadStatus::Damaged;
  }
  if (entry.Method != 0 && entry.Method != 8) return ZipReadStatus::Unsupported;
  static thread_local std::vector<uint8_t> in;
  GrowBuffer(in, LocalSize + entry.NameLength + 512 + std::min<uint64_t>(entry.CompressedSize, MemberRead::Chunk));
  uint64_t headerAt = 0, dataStart = 0;
  size_t held = 0;
  bool wasMoved = false;
  if (!LocateAndRead(input, layout, entry, in, headerAt, held, dataStart, wasMoved, problem))
    return ZipReadStatus::Damaged;
  if (moved != nullptr) *moved = wasMoved;
  MemberRead r{input, entry, sink, problem, in};
  r.skip = static_cast<size_t>(std::min<uint64_t>(held, dataStart - headerAt));
  r.preread = static_cast<size_t>(std::min<uint64_t>(held - r.skip, entry.CompressedSize));
  r.remaining = entry.CompressedSize - r.preread;
  r.position = dataStart + r.preread;
  if (r.remaining > 0) GrowBuffer(in, MemberRead::Chunk);

  ZipReadStatus status = ZipReadStatus::Ok;
  if (unsigned workers = TakeWorkers(entry, how); workers > 0) {
    status = InflateInChunks(r, dataStart, how, workers);
    ReleaseWorkers();
  } else {
    status = entry.Method == 0 ? CopyStored(r) : InflateOnOneThread(r);
  }
  if (status != ZipReadStatus::Ok) return status;
  if (r.written != entry.Size) {
    problem = "damaged: shorter than its declared size";
    return ZipReadStatus::Damaged;
  }
  if (static_cast<uint32_t>(r.crc) != entry.Crc) {
    problem = "CRC error";
    return ZipReadStatus::Damaged;
  }
  return ZipReadStatus::Ok;
}
