// The encoders: stored, packed (RLE90), squeezed (RLE90 + Huffman), crunched (RLE90 + LZW up
// to 12 bits) and squashed (LZW up to 13 bits).
#include <cstdio>
#include <vector>

#include "arc_huffman.h"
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
    for (size_t i = 0; i < size; ++i) {
      uint8_t byte = data[i];
      if (count_ > 0 && byte == last_ && byte != 0x90 && count_ < 255) {
        ++count_;
        continue;
      }
      FlushRun(out);
      last_ = byte;
      count_ = 1;
    }
  }
  void Finish(std::vector<uint8_t>& out) { FlushRun(out); }

 private:
  void FlushRun(std::vector<uint8_t>& out) {
    if (count_ == 0) return;
    if (last_ == 0x90) {
      out.push_back(0x90);
      out.push_back(0x00);
    } else if (count_ < 3) {
      out.push_back(last_);
      if (count_ == 2) out.push_back(last_);
    } else {
      out.push_back(last_);
      out.push_back(0x90);
      out.push_back(static_cast<uint8_t>(count_));
    }
    count_ = 0;
  }
  uint8_t last_ = 0;
  int count_ = 0;
};

// Dynamic LZW with a clear code and codes in blocks of `width` bytes, least significant bit
// first. Once the table is full, a falling compression ratio clears it.
class LzwEncoder {
 public:
  LzwEncoder(EncodedOutput& out, int maxBits, uint64_t checkGap)
      : out_(out), maxBits_(maxBits), maxMaxCode_(1L << maxBits), checkGap_(checkGap),
        checkpoint_(checkGap), hash_(kHashSize, -1), codes_(kHashSize) {}

  void Put(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) Put(data[i]);
  }

  void Put(uint8_t c) {
    ++inCount_;
    if (ent_ < 0) {
      ent_ = c;
      return;
    }
    int32_t key = static_cast<int32_t>((static_cast<uint32_t>(c) << maxBits_) + ent_);
    size_t at = (static_cast<uint32_t>(key) * 2654435761u) >> (32 - kHashBits);
    while (hash_[at] >= 0) {
      if (hash_[at] == key) {
        ent_ = codes_[at];
        return;
      }
      at = (at + 1) & (kHashSize - 1);
    }
    Output(ent_);
    ent_ = c;
    if (freeEnt_ < maxMaxCode_) {
      codes_[at] = static_cast<int32_t>(freeEnt_++);
      hash_[at] = key;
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
  static constexpr int kHashBits = 15;
  static constexpr size_t kHashSize = size_t{1} << kHashBits;
  static constexpr long kClear = 256, kFirstFree = 257;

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
    if (ratio > ratio_) {
      ratio_ = ratio;
      return;
    }
    ratio_ = 0;
    std::fill(hash_.begin(), hash_.end(), -1);
    freeEnt_ = kFirstFree;
    clearFlag_ = true;
    Output(kClear);
  }

  EncodedOutput& out_;
  int maxBits_;
  long maxMaxCode_;
  uint64_t checkGap_, checkpoint_;
  std::vector<int32_t> hash_, codes_;
  long ent_ = -1;
  long freeEnt_ = kFirstFree;
  long maxCode_ = (1L << 9) - 1;
  int width_ = 9;
  bool clearFlag_ = false;
  uint8_t block_[20] = {};  // a block of up to 13 bytes and the bits spilling past it
  int offset_ = 0;
  uint64_t inCount_ = 0, bytesOut_ = 0, ratio_ = 0;
};

struct ArcEncoder {
  explicit ArcEncoder(unsigned m, ByteSink sink) : method(m), out(std::move(sink)) {}
  unsigned method;
  EncodedOutput out;
  bool rle = false;
  Rle90Encoder packer;
  std::vector<uint8_t> packed;  // one block of RLE90 output on its way to the next stage
  std::unique_ptr<LzwEncoder> lzw;
  std::unique_ptr<SqueezeBuilder> squeeze;
};

void ArcEncoderDeleter::operator()(ArcEncoder* encoder) const { delete encoder; }

namespace {

void SendOn(ArcEncoder& e, const uint8_t* data, size_t size) {
  if (e.lzw) e.lzw->Put(data, size);
  else if (e.squeeze) e.squeeze->Put(data, size);
  else e.out.Put(data, size);
}

}  // namespace

ArcEncoderPtr CreateArcEncoder(unsigned method, ByteSink sink) {
  if (!CanEncodeMethod(method)) return nullptr;
  ArcEncoderPtr encoder(new ArcEncoder(method, std::move(sink)));
  ArcEncoder& e = *encoder;
  e.rle = method == MethodPacked || method == MethodSqueezed || method == MethodCrunched;
  if (method == MethodSqueezed) {
    e.squeeze = std::make_unique<SqueezeBuilder>();
    if (!e.squeeze->Open()) return nullptr;
  } else if (method == MethodCrunched) {
    e.out.Put(12);  // the maximum code width travels in front
    e.lzw = std::make_unique<LzwEncoder>(e.out, 12, 2048);
  } else if (method == MethodSquashed) {
    e.lzw = std::make_unique<LzwEncoder>(e.out, 13, 10000);
  }
  return encoder;
}

bool ArcEncoderPut(ArcEncoder& e, const uint8_t* data, size_t size) {
  if (e.rle) {
    e.packed.clear();
    e.packer.Encode(data, size, e.packed);
    SendOn(e, e.packed.data(), e.packed.size());
  } else {
    SendOn(e, data, size);
  }
  return !e.out.Failed() && !(e.squeeze && e.squeeze->Failed());
}

bool ArcEncoderFinish(ArcEncoder& e) {
  if (e.rle) {
    e.packed.clear();
    e.packer.Finish(e.packed);
    SendOn(e, e.packed.data(), e.packed.size());
  }
  if (e.lzw) e.lzw->Finish();
  if (e.squeeze &&
      !e.squeeze->Emit([&e](const uint8_t* data, size_t size) { e.out.Put(data, size); }))
    return false;
  return e.out.Flush();
}

uint64_t ArcEncoderOutputSize(const ArcEncoder& e) { return e.out.Size(); }

}  // namespace arc
