// The encoders: stored, packed (RLE90), squeezed (RLE90 + Huffman), crunched (RLE90 + LZW up
// to 12 bits) and squashed (LZW up to 13 bits).
#include <cstdio>
#include <vector>

#include "arc_encoder_parts.h"
#include "arc_huffman.h"

namespace arc {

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
  if (e.lzw)
    e.lzw->Put(data, size);
  else if (e.squeeze)
    e.squeeze->Put(data, size);
  else
    e.out.Put(data, size);
}

}  // namespace

ArcEncoderPtr CreateArcEncoder(unsigned method, ByteSink sink) {
  if (!CanEncodeMethod(method)) return nullptr;
  ArcEncoderPtr encoder(new ArcEncoder(method, std::move(sink)));
  ArcEncoder& e = *encoder;
  e.rle = method == MethodPacked || method == MethodSqueezed || method == MethodCrunched;
  if (method == MethodSqueezed) {
    e.squeeze = std::make_unique<SqueezeBuilder>();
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
  if (e.squeeze && !e.squeeze->Emit([&e](const uint8_t* data, size_t size) { e.out.Put(data, size); })) return false;
  return e.out.Flush();
}

uint64_t ArcEncoderOutputSize(const ArcEncoder& e) { return e.out.Size(); }

}  // namespace arc
