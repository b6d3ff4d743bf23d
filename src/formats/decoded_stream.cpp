/*
 * Decodes a compressed stream into pieces for a reader, with zlib for gzip and libarchive's
 * filters for the rest. For a file, a worker thread takes empty pieces from one queue, fills them
 * and passes them through another to Next, which gives back the piece it held before. For memory
 * no thread is started and Next decodes directly. The lock guards the queues and flags between the
 * two sides; the decoder's own state belongs to the thread that decodes. A start call must have
 * succeeded before Next is used.
 */
#include "formats/decoded_stream.h"

#include <archive.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t InputPiece = 256 * 1024;
constexpr std::size_t OutputPiece = 256 * 1024;
// The output buffers of a threaded stream, the reader's included: 4 times 256 KiB, so 1 MiB bounds
// the decoded data held at a time.
constexpr std::size_t PiecesAhead = 4;

// The first two bytes are gzip's magic and the third is the deflate method; fewer than 3 bytes
// never match.
bool LooksLikeGzip(const void* head, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(head);
  return size >= 3 && bytes[0] == 0x1f && bytes[1] == 0x8b && bytes[2] == 8;
}

struct FilterRow {
  int code;
  const char* suffix;
};

constexpr FilterRow FilterTable[] = {
    {ARCHIVE_FILTER_GZIP, "gz"},   {ARCHIVE_FILTER_BZIP2, "bz2"},  {ARCHIVE_FILTER_XZ, "xz"},
    {ARCHIVE_FILTER_LZMA, "lzma"}, {ARCHIVE_FILTER_LZIP, "lz"},    {ARCHIVE_FILTER_ZSTD, "zst"},
    {ARCHIVE_FILTER_LZ4, "lz4"},   {ARCHIVE_FILTER_COMPRESS, "Z"},
};

// libarchive's texts for a stream that ends too soon, said plainly.
struct ErrorRow {
  const char* libarchive;
  const char* plain;
};

constexpr ErrorRow Errors[] = {
    {"No progress is possible", "truncated or damaged xz data"},
    {"truncated", "truncated compressed data"},
    {"Damaged", "damaged compressed data"},
};

// The compressions libarchive decodes in this process (none runs an outside program).
archive* NewFilterReader() {
  archive* a = archive_read_new();
  if (a == nullptr) return nullptr;
  // The raw format takes the decoded bytes as one entry without looking inside, so a tar in them
  // comes out untouched.
  archive_read_support_format_raw(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_zstd(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_compress(a);
  archive_read_support_filter_gzip(a);  // a .gz inside an .xz
  return a;
}

}  // namespace

struct DecodedStream::State {
  // Input.
  int fd = -1;
  const unsigned char* memory = nullptr;
  std::size_t memorySize = 0;
  std::vector<unsigned char> input;
  bool inputEnded = false;
  z_stream z{};
  bool zReady = false;
  archive* filters = nullptr;  // libarchive's filters, for what zlib does not take
  std::string filterText;
  bool streamEnded = false;  // the last member's trailer was read and checked
  std::string error;         // the producer's; the consumer's copy is taken under the lock

  // Pieces between the inflater and the reader.
  struct Piece {
    std::vector<unsigned char> bytes;
    std::size_t size = 0;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Piece> filled;
  // Empty pieces wait here for the worker. When the reader is slow this runs empty, and the worker
  // waits instead of decoding further ahead.
  std::vector<Piece> free;
  bool producerDone = false;
  bool producerFailed = false;
  bool stopping = false;
  std::thread worker;
  Piece current;  // the piece the reader holds
  std::string shownError;

  // The flag is set under the lock so that the worker cannot miss it between its test and its
  // wait. The join comes before the frees because the worker may still be inside Produce, using z
  // or filters; it finishes that piece first.
  ~State() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
    if (zReady) inflateEnd(&z);
    if (filters != nullptr) archive_read_free(filters);
  }

  bool Init() {
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
      error = "out of memory";
      return false;
    }
    zReady = true;
    return true;
  }

  // More compressed bytes into z; false at the input's end or on a read error (error set).
  bool Refill() {
    if (memory != nullptr) {
      if (inputEnded) return false;
      z.next_in = const_cast<unsigned char*>(memory);
      z.avail_in = static_cast<uInt>(memorySize);
      inputEnded = true;
      return memorySize > 0;
    }
    if (inputEnded) return false;
    input.resize(InputPiece);
    for (;;) {
      ssize_t n = read(fd, input.data(), input.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("read error: ") + std::strerror(errno);
        return false;
      }
      if (n == 0) {
        inputEnded = true;
        return false;
      }
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(n);
      return true;
    }
  }

  // Decodes into out up to its size; the bytes made, 0 at the end, -1 on damage.
  ssize_t Produce(unsigned char* out, std::size_t room) {
    if (filters != nullptr) return ProduceFiltered(out, room);
    return Inflate(out, room);
  }

  ssize_t ProduceFiltered(unsigned char* out, std::size_t room) {
    std::size_t made = 0;
    while (made < room && !streamEnded) {
      la_ssize_t n = archive_read_data(filters, out + made, room - made);
      // A result of 0 marks the end of the entry; a short read just goes round again until the
      // piece is full.
      if (n == 0) streamEnded = true;
      if (n < 0) {
        TakeFilterError();
        return -1;
      }
      made += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(made);
  }

  void TakeFilterError() {
    const char* text = archive_error_string(filters);
    error = text != nullptr ? text : "damaged compressed data";
    // The first row found wins and the library's text stays in brackets: "No progress is possible"
    // becomes "truncated or damaged xz data (No progress is possible)".
    for (const ErrorRow& row : Errors) {
      if (error.find(row.libarchive) != std::string::npos) {
        error = std::string(row.plain) + " (" + error + ")";
        break;
      }
    }
  }

  // Opens libarchive's filters on the input; false when there is no compression (or, with
  // filterText set, when its start is damaged).
  bool OpenFilters(bool fromMemory) {
    filters = NewFilterReader();
    if (filters == nullptr) return false;
    int r = fromMemory ? archive_read_open_memory(filters, memory, memorySize)
                       : archive_read_open_fd(filters, fd, InputPiece);
    archive_entry* entry = nullptr;
    if (r == ARCHIVE_OK) r = archive_read_next_header(filters, &entry);
    const int count = archive_filter_count(filters);
    // Filter 0 is the one nearest the data, so a .gz inside an .xz gives "gz.xz". The names are
    // collected even after a failure, since they let the caller tell a damaged start from plain
    // data.
    for (int i = 0; i < count; ++i) {
      for (const FilterRow& row : FilterTable) {
        if (row.code != archive_filter_code(filters, i)) continue;
        if (!filterText.empty()) filterText += ".";
        filterText += row.suffix;
      }
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      TakeFilterError();
      shownError = error;
    }
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
      // The raw format accepts plain bytes too, so success without a named filter means there is
      // no compression.
      if (!filterText.empty()) return true;
    }
    archive_read_free(filters);
    filters = nullptr;
    return false;
  }

  // Inflates into out up to its size; the bytes made, 0 at the end, -1 on damage.
  ssize_t Inflate(unsigned char* out, std::size_t room) {
    z.next_out = out;
    z.avail_out = static_cast<uInt>(room);
    while (z.avail_out > 0 && !streamEnded) {
      if (z.avail_in == 0 && !Refill()) {
        if (!error.empty()) return -1;
        // The input ended inside a member.
        error = "truncated gzip data";
        return -1;
      }
      int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        // Another member may follow (concatenated gzip files); anything else ends the stream.
        if (z.avail_in == 0 && !Refill()) {
          if (!error.empty()) return -1;
          streamEnded = true;
          break;
        }
        // The second test is for a header split between two reads: with only 1f 8b left in the
        // input, LooksLikeGzip says no, yet the rest may come with the next Refill. Such a tail is
        // taken as a new member, and inflate keeps the bytes until more arrive.
        if (!LooksLikeGzip(z.next_in, z.avail_in) && !(z.avail_in < 3 && z.next_in[0] == 0x1f)) {
          streamEnded = true;
          break;
        }
        inflateReset(&z);
        continue;
      }
      if (r == Z_BUF_ERROR && z.avail_in == 0) continue;
      if (r != Z_OK) {
        const char* why = z.msg != nullptr ? z.msg : "inflate failed";
        error = std::string("gzip data damaged (") + why + ")";
        if (std::strcmp(why, "incorrect data check") == 0) error = "gzip CRC error";
        if (std::strcmp(why, "incorrect length check") == 0)
          error = "gzip length error: the data are not of the size the file says";
        return -1;
      }
    }
    return static_cast<ssize_t>(room - z.avail_out);
  }

  // The worker's loop. Decoding happens outside the lock so that the reader can take finished
  // pieces meanwhile. On damage the piece in hand is dropped with whatever was decoded into it,
  // while those already queued stay for the reader.
  void Run() {
    for (;;) {
      Piece piece;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return stopping || !free.empty(); });
        if (stopping) return;
        piece = std::move(free.back());
        free.pop_back();
      }
      piece.bytes.resize(OutputPiece);
      ssize_t made = Produce(piece.bytes.data(), piece.bytes.size());
      std::lock_guard<std::mutex> hold(lock);
      if (made < 0) {
        producerFailed = true;
        producerDone = true;
        shownError = error;
      } else {
        piece.size = static_cast<std::size_t>(made);
        if (made > 0) filled.push_back(std::move(piece));
        if (streamEnded) producerDone = true;
      }
      changed.notify_all();
      if (producerDone) return;
    }
  }
};

DecodedStream::DecodedStream() : state_(std::make_unique<State>()) {}
DecodedStream::~DecodedStream() = default;

bool DecodedStream::StartFd(int fd) {
  State& s = *state_;
  s.fd = fd;
  unsigned char head[4];
  const off_t start = lseek(fd, 0, SEEK_CUR);
  const ssize_t got = pread(fd, head, sizeof head, start < 0 ? 0 : start);
  if (LooksLikeGzip(head, got > 0 ? static_cast<std::size_t>(got) : 0)) {
    if (!s.Init()) return false;
    s.filterText = "gz";
  } else if (!s.OpenFilters(false)) {
    // The filters have read ahead from fd by now; the caller needs the old position to read the
    // plain bytes itself.
    if (start >= 0) lseek(fd, start, SEEK_SET);
    return false;
  }
  // The empty pieces must be there before the worker starts, as it reads free under the lock but
  // this line does not take it.
  s.free.resize(PiecesAhead);
  s.worker = std::thread([&s] { s.Run(); });
  return true;
}

bool DecodedStream::StartMemory(const void* data, std::size_t size) {
  State& s = *state_;
  s.memory = static_cast<const unsigned char*>(data);
  s.memorySize = size;
  if (LooksLikeGzip(data, size)) {
    s.filterText = "gz";
    return s.Init();
  }
  return s.OpenFilters(true);
}

const std::string& DecodedStream::Filters() const { return state_->filterText; }

ssize_t DecodedStream::Next(const void** piece) {
  State& s = *state_;
  *piece = nullptr;
  if (!s.worker.joinable()) {
    // In the caller's thread: one piece at a time.
    if (s.streamEnded) return 0;
    s.current.bytes.resize(OutputPiece);
    ssize_t made = s.Produce(s.current.bytes.data(), s.current.bytes.size());
    if (made < 0) s.shownError = s.error;
    *piece = s.current.bytes.data();
    return made;
  }
  std::unique_lock<std::mutex> hold(s.lock);
  // Handing the last piece back is what ends its validity: the worker may overwrite it at once. On
  // the first call there is none to return.
  if (!s.current.bytes.empty()) {
    s.free.push_back(std::move(s.current));
    s.current = State::Piece{};
    s.changed.notify_all();
  }
  s.changed.wait(hold, [&] { return !s.filled.empty() || s.producerDone; });
  // Queued pieces are delivered before a failure is told, so the reader still gets what was
  // decoded ahead of the damage.
  if (s.filled.empty()) return s.producerFailed ? -1 : 0;
  s.current = std::move(s.filled.front());
  s.filled.pop_front();
  *piece = s.current.bytes.data();
  return static_cast<ssize_t>(s.current.size);
}

const std::string& DecodedStream::Error() const { return state_->shownError; }
