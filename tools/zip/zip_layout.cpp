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

#include "formats/zip_names.h"
#include "common/processors.h"
#include "zip/parallel_inflate.h"

namespace {

constexpr uint32_t LocalSignature = 0x04034b50;
constexpr uint32_t CentralSignature = 0x02014b50;
constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint32_t Zip64EndSignature = 0x06064b50;
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr size_t EndSize = 22, Zip64EndSize = 56, Zip64LocatorSize = 20, CentralSize = 46, LocalSize = 30;
// How far from its recorded place a local header is looked for (padding the offsets miss).
constexpr uint64_t HeaderWindow = 64 << 10;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

bool HasSignature(const ZipInput& input, uint64_t offset, uint32_t signature) {
  uint8_t bytes[4];
  return ReadZipInput(input, offset, bytes, 4) && Get32(bytes) == signature;
}

// Sequential reading of the central directory through a buffer of its own.
struct Cursor {
  const ZipInput& input;
  uint64_t end;
  uint64_t pos;
  std::vector<uint8_t> buffer;
  uint64_t bufferStart = 0;
  size_t bufferLength = 0;
  // Points at n bytes at pos, or null when they pass the end.
  const uint8_t* Need(size_t n) {
    if (pos > end || end - pos < n) return nullptr;
    if (pos < bufferStart || pos + n > bufferStart + bufferLength) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(end - pos, std::max<size_t>(n, 64 << 10)));
      buffer.resize(want);
      if (!ReadZipInput(input, pos, buffer.data(), want)) return nullptr;
      bufferStart = pos;
      bufferLength = want;
    }
    return buffer.data() + (pos - bufferStart);
  }
};

// The Zip64 extra field replaces, in this order, each 32-bit field that holds FFFFFFFFh.
void ApplyZip64Extra(const uint8_t* extra, size_t length, ZipEntry& entry, bool sizeSat, bool packedSat, bool offsetSat) {
  size_t at = 0;
  while (at + 4 <= length) {
    uint16_t id = Get16(extra + at), size = Get16(extra + at + 2);
    const uint8_t* field = extra + at + 4;
    if (at + 4 + size > length) return;
    if (id == 0x0001) {
      size_t k = 0;
      auto take = [&](bool saturated, uint64_t& value) {
        if (!saturated) return;
        if (k + 8 <= size) value = Get64(field + k);
        k += 8;
      };
      take(sizeSat, entry.Size);
      take(packedSat, entry.CompressedSize);
      take(offsetSat, entry.LocalOffset);
      return;
    }
    at += 4 + size;
  }
}

constexpr size_t HostLengthSize = sizeof(uint32_t);

// The entry's host name, decoded from its stored name, flags, host and extra field; kept in
// the names only where it differs from the stored bytes. False when the names are full.
bool TakeHostName(ZipLayout& layout, ZipEntry& entry, const uint8_t* extra, size_t extraLength) {
  std::string_view stored(layout.Names.data() + entry.NameOffset, entry.NameLength);
  ZipName name = DecodeZipName(stored, entry.Flags, entry.HostSystem,
                               std::string_view(reinterpret_cast<const char*>(extra), extraLength));
  entry.HostNameApart = false;
  if (name.Host == stored) return true;
  if (layout.Names.size() + HostLengthSize + name.Host.size() > UINT32_MAX) return false;
  const auto length = static_cast<uint32_t>(name.Host.size());
  layout.Names.append(reinterpret_cast<const char*>(&length), HostLengthSize);
  layout.Names += name.Host;
  entry.HostNameApart = true;
  return true;
}

struct EndRecord {
  uint64_t position = 0;       // where the record (or the Zip64 end record) starts
  uint64_t entries = 0;
  uint64_t directorySize = 0;
  uint64_t directoryOffset = 0;
  bool zip64 = false;
};

bool FindEndRecord(const ZipInput& input, EndRecord& end, std::string& comment) {
  if (input.size < EndSize) return false;
  size_t tailLength = static_cast<size_t>(std::min<uint64_t>(input.size, EndSize + 0xFFFF));
  uint64_t tailStart = input.size - tailLength;
  std::vector<uint8_t> tail(tailLength);
  if (!ReadZipInput(input, tailStart, tail.data(), tailLength)) return false;
  for (size_t i = tailLength - EndSize + 1; i-- > 0;) {
    const uint8_t* p = tail.data() + i;
    if (Get32(p) != EndSignature) continue;
    uint16_t commentLength = Get16(p + 20);
    if (i + EndSize + commentLength > tailLength) continue;  // not the record: its comment would pass the end
    end.position = tailStart + i;
    end.entries = Get16(p + 10);
    end.directorySize = Get32(p + 12);
    end.directoryOffset = Get32(p + 16);
    comment.assign(reinterpret_cast<const char*>(p + EndSize), commentLength);
    return true;
  }
  return false;
}

// A Zip64 end record: found through its locator, at the recorded offset or, shifted, just
// before the locator.
void ReadZip64End(const ZipInput& input, EndRecord& end) {
  if (end.position < Zip64LocatorSize) return;
  uint8_t locator[Zip64LocatorSize];
  uint64_t locatorAt = end.position - Zip64LocatorSize;
  if (!ReadZipInput(input, locatorAt, locator, sizeof locator) || Get32(locator) != Zip64LocatorSignature) return;
  uint64_t recorded = Get64(locator + 8);
  uint64_t candidates[2] = {recorded, locatorAt >= Zip64EndSize ? locatorAt - Zip64EndSize : recorded};
  for (uint64_t at : candidates) {
    uint8_t record[Zip64EndSize];
    if (at > locatorAt || !ReadZipInput(input, at, record, sizeof record) || Get32(record) != Zip64EndSignature) continue;
    end.position = at;
    end.entries = Get64(record + 32);
    end.directorySize = Get64(record + 40);
    end.directoryOffset = Get64(record + 48);
    end.zip64 = true;
    return;
  }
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
  if (input.memory != nullptr) {
    if (size > 0) std::memcpy(buffer, input.memory + offset, size);
    return true;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = pread(input.fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

ZipLayoutStatus ReadZipLayout(const ZipInput& input, ZipLayout& layout, std::string& problem) {
  layout = ZipLayout{};
  layout.FileSize = input.size;
  EndRecord end;
  if (!FindEndRecord(input, end, layout.Comment)) return ZipLayoutStatus::NotZip;
  ReadZip64End(input, end);

  // The directory ends where the end record starts. Where it is not at its recorded offset,
  // the difference is data in front of the archive, and every offset is read shifted by it.
  uint64_t directoryEnd = end.position;
  if (end.directorySize > directoryEnd) {
    problem = "the central directory is damaged";
    return ZipLayoutStatus::Damaged;
  }
  uint64_t expected = directoryEnd - end.directorySize;
  uint64_t recorded = end.directoryOffset;
  bool empty = end.directorySize == 0;
  if (recorded <= expected && (empty || HasSignature(input, recorded, CentralSignature))) {
    layout.DirectoryStart = recorded;
  } else if (recorded <= expected && HasSignature(input, expected, CentralSignature)) {
    layout.DirectoryStart = expected;
    layout.Shift = expected - recorded;
  } else if (empty) {
    layout.DirectoryStart = expected;
  } else {
    problem = "the central directory is not where the archive says";
    return ZipLayoutStatus::Damaged;
  }
  layout.Irregular = layout.Shift != 0;

  // Room for the records the directory can hold, so that the lists never grow by doubling.
  uint64_t mostEntries = end.directorySize / CentralSize;
  if ((end.zip64 || end.entries != 0xFFFF) && end.entries <= mostEntries) mostEntries = end.entries;
  layout.Entries.reserve(static_cast<size_t>(mostEntries));
  layout.Names.reserve(static_cast<size_t>(std::min<uint64_t>(end.directorySize - mostEntries * CentralSize, UINT32_MAX)));
  Cursor cursor{input, layout.DirectoryStart + end.directorySize, layout.DirectoryStart, {}};
  for (;;) {
    const uint8_t* p = cursor.Need(CentralSize);
    if (p == nullptr || Get32(p) != CentralSignature) break;
    ZipEntry entry;
    entry.HostSystem = p[5];
    entry.Flags = Get16(p + 8);
    entry.Method = Get16(p + 10);
    entry.DosDateTime = static_cast<uint32_t>(Get16(p + 14)) << 16 | Get16(p + 12);
    entry.Crc = Get32(p + 16);
    entry.CompressedSize = Get32(p + 20);
    entry.Size = Get32(p + 24);
    entry.NameLength = Get16(p + 28);
    uint16_t extraLength = Get16(p + 30), commentLength = Get16(p + 32);
    entry.ExternalAttributes = Get32(p + 38);
    entry.LocalOffset = Get32(p + 42);
    bool sizeSat = entry.Size == 0xFFFFFFFF, packedSat = entry.CompressedSize == 0xFFFFFFFF,
         offsetSat = entry.LocalOffset == 0xFFFFFFFF;
    size_t recordLength = CentralSize + entry.NameLength + extraLength + commentLength;
    p = cursor.Need(recordLength);
    if (p == nullptr) break;
    if (layout.Names.size() + entry.NameLength > UINT32_MAX) break;
    entry.NameOffset = static_cast<uint32_t>(layout.Names.size());
    layout.Names.append(reinterpret_cast<const char*>(p + CentralSize), entry.NameLength);
    if (!TakeHostName(layout, entry, p + CentralSize + entry.NameLength, extraLength)) break;
    if (sizeSat || packedSat || offsetSat) {
      ApplyZip64Extra(p + CentralSize + entry.NameLength, extraLength, entry, sizeSat, packedSat, offsetSat);
    }
    entry.HasUnixTime = ExtendedTimeFromExtra(p + CentralSize + entry.NameLength, extraLength, entry.DosDateTime, entry.UnixTime);
    layout.Entries.push_back(entry);
    cursor.pos += recordLength;
  }
  // Writers without Zip64 let a count above 65535 wrap; the directory's own records decide.
  uint64_t found = layout.Entries.size();
  bool countAgrees = end.zip64 ? found == end.entries : (found & 0xFFFF) == end.entries || end.entries == 0xFFFF;
  if (cursor.pos != cursor.end || !countAgrees) {
    problem = "the central directory is damaged";
    return ZipLayoutStatus::Damaged;
  }
  // Not shrunk: a copy would briefly hold the names twice, and room never written costs nothing.
  return ZipLayoutStatus::Ok;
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
    if (p[0] != 'P' || Get32(p) != LocalSignature || Get16(p + 26) != entry.NameLength ||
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
  if (input.memory != nullptr || input.identity == 0 || size >= Stretch / 2) return ReadZipInput(input, offset, buffer, size);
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
    held = static_cast<size_t>(std::min<uint64_t>(input.size - where,
        std::min<uint64_t>(buffer.size(), LocalSize + entry.NameLength + 512 + entry.CompressedSize)));
    return held >= LocalSize && ReadThroughWindow(input, where, buffer.data(), held) && Get32(buffer.data()) == LocalSignature;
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
  uint64_t start = at + LocalSize + Get16(buffer.data() + 26) + Get16(buffer.data() + 28);
  if (start > input.size || input.size - start < entry.CompressedSize) {
    problem = "data run past the end of the archive";
    return false;
  }
  headerAt = at;
  dataStart = start;
  return true;
}

}  // namespace

bool ExtendedTimeFromField(const uint8_t* field, size_t size, uint32_t dosDateTime, int64_t& time) {
  if (size < 5 || (field[0] & 1) == 0) return false;
  constexpr uint32_t Dos2038 = (2038u - 1980u) << 25 | 1u << 21 | 18u << 16;  // 2038-01-18
  const uint32_t raw = Get32(field + 1);
  time = dosDateTime >= Dos2038 ? static_cast<int64_t>(raw) : static_cast<int64_t>(static_cast<int32_t>(raw));
  return true;
}

bool ExtendedTimeFromExtra(const uint8_t* extra, size_t length, uint32_t dosDateTime, int64_t& time) {
  for (size_t at = 0; at + 4 <= length;) {
    const uint16_t id = Get16(extra + at), size = Get16(extra + at + 2);
    if (at + 4 + size > length) return false;
    if (id == ExtendedTimeId) return ExtendedTimeFromField(extra + at + 4, size, dosDateTime, time);
    at += 4 + size;
  }
  return false;
}

void EntryHostNameSpan(const ZipLayout& layout, const ZipEntry& entry, uint64_t& offset, uint64_t& length) {
  offset = entry.NameOffset;
  length = entry.NameLength;
  if (!entry.HostNameApart) return;
  uint32_t apart = 0;
  std::memcpy(&apart, layout.Names.data() + offset + length, HostLengthSize);
  offset += length + HostLengthSize;
  length = apart;
}

std::string EntryHostName(const ZipLayout& layout, const ZipEntry& entry) {
  uint64_t offset = 0, length = 0;
  EntryHostNameSpan(layout, entry, offset, length);
  return layout.Names.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
}

bool ZipEntryIsFolder(const ZipLayout& layout, const ZipEntry& entry) {
  constexpr uint32_t DosDirectory = 0x10;
  if (entry.NameLength == 0) return false;
  if (layout.Names[entry.NameOffset + entry.NameLength - 1] == '/') return true;
  return (entry.ExternalAttributes & DosDirectory) != 0 && entry.Size == 0 && entry.CompressedSize == 0;
}

size_t FirstDisplacedEntry(const ZipInput& input, const ZipLayout& layout) {
  std::vector<size_t> order(layout.Entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return layout.Entries[a].LocalOffset < layout.Entries[b].LocalOffset;
  });
  for (size_t i : order)
    if (!HasSignature(input, layout.Entries[i].LocalOffset, LocalSignature)) return i;
  return layout.Entries.size();
}

bool LocalHeaderInPlace(const ZipInput& input, const ZipLayout& layout, const ZipEntry& entry) {
  uint64_t at = entry.LocalOffset + layout.Shift;
  uint8_t header[LocalSize];
  if (at < entry.LocalOffset || at >= input.size || input.size - at < LocalSize) return false;
  if (!ReadZipInput(input, at, header, LocalSize) || Get32(header) != LocalSignature) return false;
  uint64_t start = at + LocalSize + Get16(header + 26) + Get16(header + 28);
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
  if (r.entry.Size >= (64u << 20) && UsableProcessors() > 1) handoff = std::make_unique<Handoff>(MemberRead::Chunk, r.sink);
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
                             const std::function<bool(const uint8_t*, size_t)>& sink, std::string& problem,
                             bool* moved, const MemberInflate& how) {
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
  if (!LocateAndRead(input, layout, entry, in, headerAt, held, dataStart, wasMoved, problem)) return ZipReadStatus::Damaged;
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
