/*
 * Inflates gzip data, one member after another, into pieces of at most 256 KiB. StartFd launches a
 * worker that fills pieces ahead of the reader, and Next swaps the used piece for the next full
 * one; after StartMemory, Next inflates in the calling thread. Both ways go through the same
 * Produce, and an error ends the stream with its text kept for Error.
 */
#include "formats/gzip_stream.h"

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
constexpr std::size_t PiecesAhead = 4;

}  // namespace

bool LooksLikeGzip(const void* head, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(head);
  return size >= 3 && bytes[0] == 0x1f && bytes[1] == 0x8b && bytes[2] == 8;
}

struct GzipStream::State {
  // Input.
  int fd = -1;
  const unsigned char* memory = nullptr;
  std::size_t memorySize = 0;
  std::vector<unsigned char> input;
  bool inputEnded = false;
  // Lives on between pieces: a member may begin in one and end many later, and unread input stays
  // here meanwhile.
  z_stream z{};
  bool zReady = false;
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
  std::vector<Piece> free;
  bool producerDone = false;
  bool producerFailed = false;
  bool stopping = false;
  std::thread worker;
  Piece current;  // the piece the reader holds
  std::string shownError;

  ~State() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    changed.notify_all();
    // The join must precede inflateEnd: until it returns, the worker may be inflating with z.
    if (worker.joinable()) worker.join();
    if (zReady) inflateEnd(&z);
  }

  bool Init() {
    // 16 added to MAX_WBITS makes zlib expect a gzip wrapper and check its CRC and length.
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
      // Set at once because the whole buffer is handed over in one go; the next call then reports
      // the end.
      inputEnded = true;
      return memorySize > 0;
    }
    if (inputEnded) return false;
    // The old input can be overwritten because Refill is called only when z.avail_in is 0.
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

  // Inflates into out up to its size; the bytes made, 0 at the end, -1 on damage.
  ssize_t Produce(unsigned char* out, std::size_t room) {
    z.next_out = out;
    z.avail_out = static_cast<uInt>(room);
    while (z.avail_out > 0 && !streamEnded) {
      if (z.avail_in == 0 && !Refill()) {
        // Refill returns false for a read error and for the end alike; only the read error has set
        // error.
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
        // One or two bytes starting with 1f may be a header cut by the end of a read, so they
        // count as a member. Other bytes after a member, such as zero padding, are ignored.
        if (!LooksLikeGzip(z.next_in, z.avail_in) && !(z.avail_in < 3 && z.next_in[0] == 0x1f)) {
          streamEnded = true;
          break;
        }
        // inflateReset leaves next_in and avail_in alone, so the next member starts at the very
        // next byte.
        inflateReset(&z);
        continue;
      }
      // inflate lacked input to go on, which is no damage: the loop returns to Refill.
      if (r == Z_BUF_ERROR && z.avail_in == 0) continue;
      if (r != Z_OK) {
        const char* why = z.msg != nullptr ? z.msg : "inflate failed";
        error = std::string("gzip data damaged (") + why + ")";
        if (std::strcmp(why, "incorrect data check") == 0) error = "gzip CRC error";
        if (std::strcmp(why, "incorrect length check") == 0) error = "gzip length error: the data are not of the size the file says";
        return -1;
      }
    }
    // A stream of 300000 bytes gives 262144 here, then 37856, the second time with streamEnded
    // set.
    return static_cast<ssize_t>(room - z.avail_out);
  }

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
        // Nothing is made when the data filled the piece before and only the trailer was left, or
        // when the stream is empty. Such a piece is not queued, as a size of 0 from Next means the
        // end.
        if (made > 0) filled.push_back(std::move(piece));
        if (streamEnded) producerDone = true;
      }
      changed.notify_all();
      if (producerDone) return;
    }
  }
};

GzipStream::GzipStream() : state_(std::make_unique<State>()) {}
GzipStream::~GzipStream() = default;

bool GzipStream::StartFd(int fd) {
  State& s = *state_;
  s.fd = fd;
  // The bytes at fd are not tested for gzip here; other data fail later, in Next, typically as
  // "gzip data damaged (incorrect header check)".
  if (!s.Init()) return false;
  s.free.resize(PiecesAhead);
  s.worker = std::thread([&s] { s.Run(); });
  return true;
}

bool GzipStream::StartMemory(const void* data, std::size_t size) {
  State& s = *state_;
  s.memory = static_cast<const unsigned char*>(data);
  s.memorySize = size;
  return s.Init();
}

ssize_t GzipStream::Next(const void** piece) {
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
  if (!s.current.bytes.empty()) {
    s.free.push_back(std::move(s.current));
    s.current = State::Piece{};
    s.changed.notify_all();
  }
  s.changed.wait(hold, [&] { return !s.filled.empty() || s.producerDone; });
  if (s.filled.empty()) return s.producerFailed ? -1 : 0;
  s.current = std::move(s.filled.front());
  s.filled.pop_front();
  *piece = s.current.bytes.data();
  return static_cast<ssize_t>(s.current.size);
}

const std::string& GzipStream::Error() const { return state_->shownError; }
