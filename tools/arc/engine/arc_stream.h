// Buffered byte and bit input, and the output stage every decoder ends in (CRC, count, the
// original-size bound, RLE90). Internal to the engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "arc_codec.h"

namespace arc {

constexpr size_t kStreamBlock = 64 * 1024;

class InputBuffer {
 public:
  explicit InputBuffer(const ByteSource& source)
      : source_(source), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kStreamBlock)) {}
  // Next byte, or -1 at the end of the input (Failed tells an I/O error from the end).
  int GetByte() {
    if (pos_ == size_ && !Refill()) return -1;
    return buffer_[pos_++];
  }
  // Copies up to size bytes; fewer only at the end of the input.
  size_t Take(uint8_t* data, size_t size) {
    size_t got = 0;
    while (got < size && (pos_ < size_ || Refill())) {
      size_t n = std::min(size - got, size_ - pos_);
      std::memcpy(data + got, buffer_.get() + pos_, n);
      pos_ += n;
      got += n;
    }
    return got;
  }
  // The buffered bytes, consumed: valid until the next call. Empty at the end of the input.
  size_t TakeSpan(const uint8_t*& data) {
    if (pos_ == size_ && !Refill()) return 0;
    data = buffer_.get() + pos_;
    size_t n = size_ - pos_;
    pos_ = size_;
    return n;
  }
  // The next n bytes where they are buffered, or null when fewer are: read without taking
  // them; Skip takes them.
  const uint8_t* InPlace(size_t n) const { return size_ - pos_ >= n ? buffer_.get() + pos_ : nullptr; }
  void Skip(size_t n) { pos_ += n; }
  bool Failed() const { return failed_; }

 private:
  bool Refill();
  const ByteSource& source_;
  std::unique_ptr<uint8_t[]> buffer_;  // written before it is read: never cleared
  size_t pos_ = 0, size_ = 0;
  bool ended_ = false, failed_ = false;
};

// Bits least significant first.
class LsbBitReader {
 public:
  explicit LsbBitReader(InputBuffer& in) : in_(in) {}
  // n <= 24 bits; -1 when the input ends before all n bits are there.
  long GetBits(int n) {
    if (count_ >= n) {
      long value = static_cast<long>(bits_ & ((1u << n) - 1));
      bits_ >>= n;
      count_ -= n;
      return value;
    }
    while (count_ < n) {
      int byte = in_.GetByte();
      if (byte < 0) return -1;
      bits_ |= static_cast<uint32_t>(byte) << count_;
      count_ += 8;
    }
    long value = static_cast<long>(bits_ & ((1u << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return value;
  }
  int GetBit() { return static_cast<int>(GetBits(1)); }
  // The next n <= 24 bits without taking them, zeros past the end of the input; real: how
  // many of them are there.
  uint32_t Peek(int n, int& real) {
    while (count_ < n) {
      int byte = in_.GetByte();
      if (byte < 0) break;
      bits_ |= static_cast<uint32_t>(byte) << count_;
      count_ += 8;
    }
    real = std::min(count_, n);
    return bits_ & ((1u << n) - 1);
  }
  // Takes n bits of those Peek found real.
  void Skip(int n) {
    bits_ >>= n;
    count_ -= n;
  }

 private:
  InputBuffer& in_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// Collects plain bytes: CRC, count, the bound, block writes to the sink. room_ is where the
// buffer must stop (its end, the bound, or 0 after a failure), so a byte costs one compare.
class OutputStage {
 public:
  OutputStage(const ByteSink& sink, uint64_t limit)
      : sink_(sink), limit_(limit), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kStreamBlock)) {
    SetRoom();
  }
  // False for a byte past the bound (Overran) or after the sink failed: the decoder stops.
  // Reaching the bound exactly does not stop it, so a stream that would go on shows itself.
  bool Put(uint8_t byte) {
    if (fill_ >= room_) {
      overran_ = !failed_;
      return false;
    }
    buffer_[fill_++] = byte;
    return fill_ < room_ || AfterFull();
  }
  // Put for every byte of data, or of count copies of byte: the same stops, in block copies.
  bool PutBlock(const uint8_t* data, size_t size) {
    while (size > 0) {
      if (fill_ >= room_) {
        overran_ = !failed_;
        return false;
      }
      size_t n = std::min(size, room_ - fill_);
      std::memcpy(buffer_.get() + fill_, data, n);
      fill_ += n;
      data += n;
      size -= n;
      if (fill_ == room_ && !AfterFull()) return false;
    }
    return true;
  }
  bool PutRun(uint8_t byte, size_t count) {
    while (count > 0) {
      if (fill_ >= room_) {
        overran_ = !failed_;
        return false;
      }
      size_t n = std::min(count, room_ - fill_);
      std::memset(buffer_.get() + fill_, byte, n);
      fill_ += n;
      count -= n;
      if (fill_ == room_ && !AfterFull()) return false;
    }
    return true;
  }
  uint64_t Bound() const { return limit_; }
  bool Full() const { return Produced() >= limit_; }
  bool Flush();
  bool SinkFailed() const { return failed_; }
  // The data held more than the bound; nothing past it reached the sink.
  bool Overran() const { return overran_; }
  uint64_t Produced() const { return flushed_ + fill_; }
  uint16_t Crc() const { return crc_; }

 private:
  void SetRoom() { room_ = failed_ ? 0 : static_cast<size_t>(std::min<uint64_t>(kStreamBlock, limit_ - flushed_)); }
  // The buffer reached room_: at the block's end it goes to the sink.
  bool AfterFull() {
    if (Full()) return true;
    return Flush() && room_ > fill_;
  }
  const ByteSink& sink_;
  uint64_t limit_;
  uint64_t flushed_ = 0;
  uint16_t crc_ = 0;
  bool failed_ = false;
  bool overran_ = false;
  std::unique_ptr<uint8_t[]> buffer_;  // written before it is read: never cleared
  size_t fill_ = 0, room_ = 0;
};

// RLE90 decoding in front of an output stage; the run state lasts the whole member.
class Rle90Output {
 public:
  explicit Rle90Output(OutputStage& out) : out_(out) {}
  bool Put(uint8_t byte) {
    if (pending_) {
      pending_ = false;
      if (byte == 0) {
        last_ = 0x90;
        return out_.Put(0x90);
      }
      return byte <= 1 || out_.PutRun(last_, byte - 1u);
    }
    if (byte == 0x90) {
      pending_ = true;  // the next byte tells whether anything comes out
      return true;
    }
    last_ = byte;
    return out_.Put(byte);
  }
  // Put for every byte of data: literal stretches between markers go as block copies.
  bool PutBlock(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    while (data < end) {
      if (pending_) {
        if (!Put(*data++)) return false;
        continue;
      }
      const void* found = std::memchr(data, 0x90, static_cast<size_t>(end - data));
      const uint8_t* stop = found ? static_cast<const uint8_t*>(found) : end;
      if (stop > data) {
        last_ = stop[-1];
        if (!out_.PutBlock(data, static_cast<size_t>(stop - data))) return false;
      }
      data = stop;
      if (data < end && !Put(*data++)) return false;
    }
    return true;
  }

 private:
  OutputStage& out_;
  uint8_t last_ = 0;
  bool pending_ = false;
};

// A decoder's output: plain or through RLE90.
class DecodedOutput {
 public:
  DecodedOutput(OutputStage& out, bool rle) : out_(out), rle_(out), useRle_(rle) {}
  bool Put(uint8_t byte) { return useRle_ ? rle_.Put(byte) : out_.Put(byte); }
  bool PutBlock(const uint8_t* data, size_t size) {
    return useRle_ ? rle_.PutBlock(data, size) : out_.PutBlock(data, size);
  }
  uint64_t Bound() const { return out_.Bound(); }

 private:
  OutputStage& out_;
  Rle90Output rle_;
  bool useRle_;
};

// The method decoders; each returns None or CorruptData (stopping where the output refuses a
// byte is not an error of theirs: the output stage knows why).
ArcError DecodeStored(InputBuffer& in, DecodedOutput& out);
ArcError DecodeSqueezed(InputBuffer& in, DecodedOutput& out);
ArcError DecodeOldCrunch(InputBuffer& in, DecodedOutput& out, bool newHash);
ArcError DecodeDynamicLzw(InputBuffer& in, DecodedOutput& out, int maxBits, bool widthByte);
ArcError DecodeCrushed(InputBuffer& in, DecodedOutput& out);
ArcError DecodeDistilled(InputBuffer& in, DecodedOutput& out);

}  // namespace arc
