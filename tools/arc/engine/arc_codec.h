// The ARC member methods: CRC-16, the decoders of methods 1 to 11 and the encoders of
// methods 2, 3, 4, 8 and 9, as streams with bounded memory.
//
// Decoders pull the member's compressed bytes from a ByteSource and push the plain bytes into a
// ByteSink; encoders take plain bytes by ArcEncoderPut and push compressed bytes into a sink.
// Garbling (the password XOR) is a separate stage: GarbleBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace arc {

// Errors are results; ArcErrorText gives the message a program prints.
enum class ArcError : int {
  None = 0,
  OpenFailed,     // archive or input file cannot be opened
  ReadFailed,     // I/O error while reading
  WriteFailed,    // I/O error while writing (disk full, ...)
  NotArchive,     // first byte is not 1Ah
  BadHeader,      // a header that cannot be a member header
  Truncated,      // header or data run past the end of the file
  UnknownMethod,  // a method this engine cannot decode
  CorruptData,    // the code stream is invalid for its method
  BadCrc,         // decoded data do not match the stored CRC
  SizeMismatch,   // decoded length differs from the stored original size
  BadName,        // a member name that is empty, too long or not a plain file name
  RenameFailed,   // the new archive could not be put in place of the old one
  Cancelled,      // the caller's sink refused further bytes
  TooLarge,       // a file of 4 GiB or more: sizes are 32 bits in the header
  CameSince,      // a file of the member's name appeared while it was extracted: left as it is
};
const char* ArcErrorText(ArcError error);

// Method numbers as stored in the header.
enum ArcMethod : uint8_t {
  MethodEnd = 0,
  MethodStoredOld = 1,  // 25-byte header
  MethodStored = 2,
  MethodPacked = 3,      // RLE90
  MethodSqueezed = 4,    // RLE90 + Huffman
  MethodCrunched5 = 5,   // static 12-bit LZW
  MethodCrunched6 = 6,   // static 12-bit LZW, then RLE90
  MethodCrunched7 = 7,   // static 12-bit LZW, other hash, then RLE90
  MethodCrunched = 8,    // RLE90 + dynamic LZW 9..12 bits
  MethodSquashed = 9,    // dynamic LZW 9..13 bits
  MethodCrushed = 10,    // PAK
  MethodDistilled = 11,  // PAK 2
};

// The method set a writer may choose from, as bits (1u << method).
constexpr unsigned MethodBit(unsigned method) { return 1u << method; }
constexpr unsigned kClassicMethods =  // what the classic ARC writer tries
    MethodBit(MethodStored) | MethodBit(MethodPacked) | MethodBit(MethodSqueezed) | MethodBit(MethodCrunched);
constexpr unsigned kEncodableMethods = kClassicMethods | MethodBit(MethodSquashed);

bool CanDecodeMethod(unsigned method);    // 1..11
bool CanEncodeMethod(unsigned method);    // 2, 3, 4, 8, 9
const char* MethodName(unsigned method);  // "Stored", "Packed", "Squeezed", ...; "Unknown"

// CRC-16/ARC: reflected polynomial A001h, initial 0, no final XOR. Chain by passing the
// previous value as crc.
uint16_t ArcCrc16(const uint8_t* data, size_t size, uint16_t crc = 0);

// A sink accepts bytes; false stops the operation (ArcError::WriteFailed or Cancelled).
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;
// A source fills up to size bytes and returns how many it gave: 0 at the end, -1 on an I/O error.
using ByteSource = std::function<long(uint8_t* data, size_t size)>;

// The password XOR: data[i] ^= password[(offset + i) % length], offset the position within the
// member's compressed bytes. An empty password leaves the data alone.
void GarbleBytes(uint8_t* data, size_t size, std::string_view password, uint64_t offset);

struct DecodeResult {
  ArcError Error = ArcError::None;
  uint64_t Produced = 0;  // plain bytes pushed into the sink
  uint16_t Crc = 0;       // CRC-16 of those bytes
};

// Decodes one member's data. source gives exactly the compressed bytes (already ungarbled);
// originalSize bounds the output: nothing past it reaches the sink, and data that would go on
// past it are SizeMismatch, as soon as the first byte too many comes out. The CRC is computed
// but not compared: the caller compares it with the header's.
DecodeResult DecodeMember(unsigned method, const ByteSource& source, uint64_t originalSize, const ByteSink& sink);

// A push encoder for one method. Put plain bytes in order, then Finish; the compressed bytes
// go to the sink given at creation. Memory stays bounded; squeezing keeps its intermediate
// stream in an unnamed temporary file.
struct ArcEncoder;
struct ArcEncoderDeleter {
  void operator()(ArcEncoder* encoder) const;
};
using ArcEncoderPtr = std::unique_ptr<ArcEncoder, ArcEncoderDeleter>;

// Null for a method that cannot be encoded.
ArcEncoderPtr CreateArcEncoder(unsigned method, ByteSink sink);
bool ArcEncoderPut(ArcEncoder& encoder, const uint8_t* data, size_t size);
// Flushes the last bits. Returns false when the sink failed at any point.
bool ArcEncoderFinish(ArcEncoder& encoder);
// Compressed bytes pushed so far (complete after Finish).
uint64_t ArcEncoderOutputSize(const ArcEncoder& encoder);

}  // namespace arc
