// The encoder stages shared by the method encoders and the writer's one-pass member encoder:
// buffered output, RLE90 and dynamic LZW. Internal to the engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "arc_codec.h"
#include "arc_stream.h"

namespace arc {

// Buffered writer into the encoder's sink, counting what it passed on.
class EncodedOutput {
 public:
  explicit EncodedOutput(ByteSink sink) : sink_(std::move(sink)) { buffer_.reserve(kStreamBlock); }
  void Put(uint8_t byte) {
    buffer_.push_back(byte);
    if (buffer_.size() == kStreamBlock) Flush();
  }
  void Put(const uint8_t* data, size_t size) {
    buffer_.insert(buffer_.end(), data, data + size);
    if (buffer_.size() >= kStreamBlock) Flush();
  }
  bool Flush() {
    if (!buffer_.empty() && !failed_) {
      if (!sink_(buffer_.data(), buffer_.size())) failed_ = true;
      written_ += buffer_.size();
    }
    buffer_.clear();
    return !failed_;
  }
  bool Failed() const { return failed_; }
  uint64_t Size() const { return written_ + buffer_.size(); }

 private:
  ByteSink sink_;
  std::vector<uint8_t> buffer_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

// RLE90, block by block into a buffer. A run of 90h is never packed: each 90h is 90h 00h.
class Rle90Encoder {
 public:
  void Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    size_t start = out.size();
    out.resize(start + 2 * size + 3);  // the worst case: every byte a 90h
    uint8_t* put = out.data() + start;
    uint8_t last = last_;
    int count = count_;
    for (size_t i = 0; i < size; ++i) {
      uint8_t byte = data[i];
      if (count > 0 && byte == last && byte != 0x90 && count < 255) {
        ++count;
        continue;
      }
      put = FlushRun(put, last, count);
      last = byte;
      count = 1;
    }
    last_ = last;
    count_ = count;
    out.resize(static_cast<size_t>(put - out.data()));
  }
  void Finish(std::vector<uint8_t>& out) {
    size_t start = out.size();
    out.resize(start + 3);
    uint8_t* put = FlushRun(out.data() + start, last_, count_);
    count_ = 0;
    out.resize(static_cast<size_t>(put - out.data()));
  }

 private:
  static uint8_t* FlushRun(uint8_t* put, uint8_t last, int count) {
    if (count == 0) return put;
    if (last == 0x90) {
      *put++ = 0x90;
      *put++ = 0x00;
    } else if (count < 3) {
      *put++ = last;
      if (count == 2) *put++ = last;
    } else {
      *put++ = last;
      *put++ = 0x90;
      *put++ = static_cast<uint8_t>(count);
    }
    return put;
  }
  uint8_t last_ = 0;
  int count_ = 0;
};

// Dynamic LZW with a clear code and codes in blocks of `width` bytes, least significant bit
// first. Once the table is full, the ratio is checked every checkGap input bytes and a ratio
// that falls clears the table; keepOnEqual also keeps it when the ratio merely holds (text
// tends to gain from fewer clears, code from more). The ratio counts every byte already in
// the output, the crunched width byte too.
class LzwEncoder {
 public:
  // classicTable: the strings are found as the classic 12-bit crunchers find them (see
  // ClassicTable), so that the stream, and where the ratio falls, are theirs byte for byte.
  LzwEncoder(EncodedOutput& out, int maxBits, uint64_t checkGap, bool keepOnEqual = false, bool classicTable = false)
      : out_(out),
        maxBits_(maxBits),
        maxMaxCode_(1L << maxBits),
        checkGap_(checkGap),
        checkpoint_(checkGap),
        keepOnEqual_(keepOnEqual),
        hashBits_(maxBits + 2),
        hashMask_((size_t{1} << hashBits_) - 1),
        table_(classicTable ? 0 : size_t{1} << hashBits_),
        bytesOut_(out.Size()) {
    if (classicTable) classic_ = std::make_unique<ClassicTable>();
  }

  void Put(const uint8_t* data, size_t size) {
    if (classic_) {
      for (size_t i = 0; i < size; ++i) PutClassic(data[i]);
      return;
    }
    for (size_t i = 0; i < size; ++i) Put(data[i]);
  }

  void Put(uint8_t c) {
    ++inCount_;
    if (ent_ < 0) {
      ent_ = c;
      return;
    }
    // Key and code side by side, one cache line per probe; a slot of an older table
    // generation counts as empty, so clearing the table costs nothing.
    uint32_t tag = ((static_cast<uint32_t>(c) << maxBits_) + static_cast<uint32_t>(ent_)) | (generation_ << kKeyBits);
    size_t at = (tag * 2654435761u) >> (32 - hashBits_);
    for (Slot slot; ((slot = table_[at]).Tag ^ tag) >> kKeyBits == 0; at = (at + 1) & hashMask_)
      if (slot.Tag == tag) {
        ent_ = slot.Code;
        return;
      }
    Output(ent_);
    ent_ = c;
    if (freeEnt_ < maxMaxCode_) {
      table_[at] = {tag, static_cast<uint32_t>(freeEnt_++)};
    } else if (inCount_ >= checkpoint_) {
      ClearBlock();
    }
  }

  // One byte through the classic table: an open-addressed table of 5003 slots, hashed by
  // (c << 4) ^ prefix and probed backwards by the distance to the end. A string whose key is 0
  // (a NUL after a NUL) ends a probe that meets it, as an empty slot would, and a string added
  // there takes its slot: those crunchers then send such pairs as two literals. That loses a
  // little, but it decides where the ratio falls and so where the table is cleared.
  void PutClassic(uint8_t c) {
    ++inCount_;
    if (ent_ < 0) {
      ent_ = c;
      return;
    }
    ClassicTable& t = *classic_;
    const int32_t key = (int32_t{c} << maxBits_) + static_cast<int32_t>(ent_);
    long i = (long{c} << ClassicTable::kShift) ^ ent_;
    if (t.Keys[i] == key) {
      ent_ = t.Codes[i];
      return;
    }
    if (t.Keys[i] >= 0) {
      const long step = i == 0 ? 1 : ClassicTable::kSize - i;
      do {
        if ((i -= step) < 0) i += ClassicTable::kSize;
        if (t.Keys[i] == key) {
          ent_ = t.Codes[i];
          return;
        }
      } while (t.Keys[i] > 0);
    }
    Output(ent_);
    ent_ = c;
    if (freeEnt_ < maxMaxCode_) {
      t.Codes[i] = static_cast<uint16_t>(freeEnt_++);
      t.Keys[i] = key;
    } else if (inCount_ >= checkpoint_) {
      ClearBlock();
    }
  }

  void Finish() {
    if (ent_ >= 0) Output(ent_);
    int bytes = (offset_ + 7) / 8;
    out_.Put(block_, static_cast<size_t>(bytes));
  }

 private:
  static constexpr int kKeyBits = 21;  // a byte and a code of up to 13 bits
  static constexpr uint32_t kLastGeneration = (1u << (32 - kKeyBits)) - 1;
  static constexpr long kClear = 256, kFirstFree = 257;
  struct Slot {
    uint32_t Tag = 0;  // the key and, above it, the table generation; 0 never matches
    uint32_t Code = 0;
  };
  struct ClassicTable {
    static constexpr long kSize = 5003;  // a prime above 4096 codes and a fifth
    static constexpr int kShift = 4;
    ClassicTable() { Clear(); }
    void Clear() { std::fill(std::begin(Keys), std::end(Keys), -1); }
    int32_t Keys[kSize];  // -1: empty; apart from the codes, so that a probe reads fewer lines
    uint16_t Codes[kSize];
  };

  void Output(long code) {
    uint32_t bits = static_cast<uint32_t>(code) << (offset_ & 7);
    for (int at = offset_ >> 3; bits != 0; ++at, bits >>= 8) block_[at] |= static_cast<uint8_t>(bits);
    offset_ += width_;
    if (offset_ == width_ * 8) WriteBlock(width_);
    if (freeEnt_ > maxCode_ || clearFlag_) {
      if (offset_ > 0) WriteBlock(width_);  // the decoder starts a new block here
      if (clearFlag_) {
        width_ = 9;
        clearFlag_ = false;
      } else {
        ++width_;
      }
      maxCode_ = width_ == maxBits_ ? maxMaxCode_ : (1L << width_) - 1;
    }
  }
  void WriteBlock(int bytes) {
    out_.Put(block_, static_cast<size_t>(bytes));
    bytesOut_ += static_cast<uint64_t>(bytes);
    std::fill(std::begin(block_), std::end(block_), 0);
    offset_ = 0;
  }
  void ClearBlock() {
    checkpoint_ = inCount_ + checkGap_;
    uint64_t ratio;
    if (inCount_ > 0x007FFFFF) {
      uint64_t scaled = bytesOut_ >> 8;
      ratio = scaled == 0 ? 0x7FFFFFFF : inCount_ / scaled;
    } else {
      ratio = bytesOut_ == 0 ? 0x7FFFFFFF : (inCount_ << 8) / bytesOut_;
    }
    if (ratio > ratio_ || (keepOnEqual_ && ratio == ratio_)) {
      ratio_ = ratio;
      return;
    }
    ratio_ = 0;
    if (classic_) classic_->Clear();
    if (generation_ == kLastGeneration) {
      std::fill(table_.begin(), table_.end(), Slot{});
      generation_ = 0;
    }
    ++generation_;
    freeEnt_ = kFirstFree;
    clearFlag_ = true;
    Output(kClear);
  }

  EncodedOutput& out_;
  int maxBits_;
  long maxMaxCode_;
  uint64_t checkGap_, checkpoint_;
  bool keepOnEqual_;
  int hashBits_;
  size_t hashMask_;
  std::vector<Slot> table_;
  std::unique_ptr<ClassicTable> classic_;
  uint32_t generation_ = 1;
  long ent_ = -1;
  long freeEnt_ = kFirstFree;
  long maxCode_ = (1L << 9) - 1;
  int width_ = 9;
  bool clearFlag_ = false;
  uint8_t block_[20] = {};  // a block of up to 13 bytes and the bits spilling past it
  int offset_ = 0;
  uint64_t bytesOut_;
  uint64_t inCount_ = 0, ratio_ = 0;
};

}  // namespace arc
