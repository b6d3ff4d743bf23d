// The decoder dispatch and the shared stream pieces.
#include "arc_stream.h"

namespace arc {

// A read of zero ends the input for good, and so does a negative one, which also sets failed_.
// Later calls return false without asking the source again.
bool InputBuffer::Refill() {
  if (ended_) return false;
  long got = source_(buffer_.get(), kStreamBlock);
  if (got <= 0) {
    ended_ = true;
    failed_ = got < 0;
    return false;
  }
  pos_ = 0;
  size_ = static_cast<size_t>(got);
  return true;
}

// Once the sink has refused a block, later calls return before the CRC and the counts change. The
// refused block itself is still in crc_ and flushed_.
bool OutputStage::Flush() {
  if (fill_ == 0 || failed_) return !failed_;
  crc_ = ArcCrc16(buffer_.get(), fill_, crc_);
  if (!sink_(buffer_.get(), fill_)) failed_ = true;
  flushed_ += fill_;
  fill_ = 0;
  SetRoom();
  return !failed_;
}

// Serves the packed method too, because RLE90 is undone behind out rather than here. A span of
// size zero ends the loop.
ArcError DecodeStored(InputBuffer& in, DecodedOutput& out) {
  const uint8_t* data = nullptr;
  for (size_t size; (size = in.TakeSpan(data)) > 0;)
    if (!out.PutBlock(data, size)) break;
  return ArcError::None;
}

DecodeResult DecodeMember(unsigned method, const ByteSource& source, uint64_t originalSize, const ByteSink& sink) {
  DecodeResult result;
  InputBuffer in(source);
  OutputStage stage(sink, originalSize);
  // Methods whose decoded bytes are still RLE90 data. For MethodCrunched5 and MethodCrunched6 this
  // flag is the only difference, as both make the same decoder call.
  bool rle = method == MethodPacked || method == MethodSqueezed || method == MethodCrunched6 ||
             method == MethodCrunched7 || method == MethodCrunched || method == MethodCrushed;
  DecodedOutput out(stage, rle);
  ArcError error = ArcError::None;
  switch (method) {
    case MethodStoredOld:
    case MethodStored:
    case MethodPacked: error = DecodeStored(in, out); break;
    case MethodSqueezed: error = DecodeSqueezed(in, out); break;
    case MethodCrunched5:
    case MethodCrunched6: error = DecodeOldCrunch(in, out, false); break;
    case MethodCrunched7: error = DecodeOldCrunch(in, out, true); break;
    case MethodCrunched: error = DecodeDynamicLzw(in, out, 12, true); break;
    case MethodSquashed: error = DecodeDynamicLzw(in, out, 13, false); break;
    case MethodCrushed: error = DecodeCrushed(in, out); break;
    case MethodDistilled: error = DecodeDistilled(in, out); break;
    default: error = ArcError::UnknownMethod; break;
  }
  // Must come before the checks and totals below, since the last partial block may meet its first
  // sink failure here. The first error found is kept, so corrupt data outranks a failed read.
  stage.Flush();
  if (error == ArcError::None && in.Failed()) error = ArcError::ReadFailed;
  if (error == ArcError::None && stage.SinkFailed()) error = ArcError::WriteFailed;
  if (error == ArcError::None && stage.Overran()) error = ArcError::SizeMismatch;
  result.Error = error;
  result.Produced = stage.Produced();
  result.Crc = stage.Crc();
  return result;
}

}  // namespace arc
