// The writer's one-pass member encoder.
#include "arc_member_encode.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

#include "arc_encoder_parts.h"
#include "arc_huffman.h"
#include "arc_io.h"

namespace arc {

namespace {

constexpr size_t kReadBlock = 256 * 1024;
constexpr uint64_t kMaxMemberSize = 0xFFFFFFFFull;
constexpr uint64_t kCrunchCodes = 4096;  // crunching's 12-bit table; each code takes a byte at least

using Stream = std::unique_ptr<SpillStream>;

// The sink holds a reference, so the stream has to outlive it. Moving the owning Stream does no
// harm, because the SpillStream itself keeps its address.
ByteSink SinkInto(SpillStream& stream) {
  return [&stream](const uint8_t* data, size_t size) { return stream.Write(data, size); };
}

// One LZW candidate: its own output file, given up once it is larger than storing.
struct LzwCandidate {
  // Coder writes into Out and Out into File. Members are destroyed in reverse order, so neither
  // loses what it refers to.
  Stream File;
  std::unique_ptr<EncodedOutput> Out;
  std::unique_ptr<LzwEncoder> Coder;
  bool Dropped = false;

  void Start(int maxBits, uint64_t checkGap, bool widthByte, bool keepOnEqual = false, bool classicTable = false) {
    File = std::make_unique<SpillStream>();
    Out = std::make_unique<EncodedOutput>(SinkInto(*File));
    if (widthByte) Out->Put(static_cast<uint8_t>(maxBits));
    Coder = std::make_unique<LzwEncoder>(*Out, maxBits, checkGap, keepOnEqual, classicTable);
  }
  void Put(const uint8_t* data, size_t size, uint64_t limit) {
    if (!Coder || Dropped) return;
    Coder->Put(data, size);
    if (Out->Size() > limit) Dropped = true;
  }
  // The finished size, or 0 when it lost or failed.
  uint64_t Finish() {
    if (!Coder || Dropped) return 0;
    Coder->Finish();
    if (!Out->Flush() || !File->Rewind()) return 0;
    return Out->Size();
  }
};

// The RLE90 stream that packing and squeezing share.
struct RleStage {
  Rle90Encoder Packer;
  std::vector<uint8_t> Block;
  std::array<uint64_t, kSqueezeSymbols> Weights{};
  Stream File;  // kept while packing or squeezing may still win
  uint64_t Size = 0;
  bool CountWeights = false;
  bool Failed = false;

  void Take(uint64_t limit, bool keepForPacking) {
    Size += Block.size();
    if (CountWeights)
      for (uint8_t byte : Block) ++Weights[byte];
    // Squeezing reads the whole RLE stream again if it wins, so while weights are counted the file
    // stays, whatever its length. With packing alone and a limit of 1000, the file goes once Size
    // reaches 1001, and the null File then rules packing out.
    if (!CountWeights && !(keepForPacking && Size <= limit)) File.reset();
    if (File && !File->Write(Block.data(), Block.size())) Failed = true;
  }
};

}  // namespace

EncodedMember::~EncodedMember() {
  if (SourceFd >= 0) close(SourceFd);
}

void EncodeMember(const std::string& hostPath, unsigned methods, EncodedMember& member) {
  MemberHeader& header = member.Header;
  auto fail = [&member](ArcError error) { member.Error = error; };
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(ArcError::OpenFailed);
  member.SourceFd = fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(ArcError::OpenFailed);
  uint64_t expected = static_cast<uint64_t>(st.st_size);
  if (expected > kMaxMemberSize) return fail(ArcError::TooLarge);
  if (header.Date == 0 && header.Time == 0) HostTimeToDos(static_cast<int64_t>(st.st_mtime), header.Date, header.Time);

  // An empty file is always stored.
  auto wants = [&](unsigned method) { return expected > 0 && (methods & MethodBit(method)); };
  bool packing = wants(MethodPacked), squeezing = wants(MethodSqueezed);
  RleStage rle;
  rle.CountWeights = squeezing;
  bool useRle = packing || squeezing || wants(MethodCrunched);
  if (packing || squeezing) rle.File = std::make_unique<SpillStream>();
  // Crunching runs with both clearing rules and the smaller stream wins: keeping the table
  // while the running ratio merely holds packs most files smaller, but over a large file of
  // changing kinds the ratio barely moves and a table kept then goes stale for good. The
  // candidate that clears whenever the ratio stops rising finds its strings as the classic
  // crunchers do, so it clears where they clear and is never larger than their member. The
  // rules part only once the table is full, which a file shorter than the table never fills.
  LzwCandidate crunch, crunchKeeping, squash;
  if (wants(MethodCrunched)) {
    crunch.Start(12, 2048, true, false, true);
    if (expected > kCrunchCodes) crunchKeeping.Start(12, 2048, true, true);
  }
  if (wants(MethodSquashed)) squash.Start(13, 10000, false);

  std::vector<uint8_t> block(kReadBlock);
  uint64_t size = 0;
  uint16_t crc = 0;
  for (bool ended = false; !ended;) {
    ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(ArcError::ReadFailed);
    ended = got == 0;
    size += static_cast<uint64_t>(got);
    if (size > kMaxMemberSize) return fail(ArcError::TooLarge);
    crc = ArcCrc16(block.data(), static_cast<size_t>(got), crc);
    if (useRle) {
      rle.Block.clear();
      if (ended)
        rle.Packer.Finish(rle.Block);
      else
        rle.Packer.Encode(block.data(), static_cast<size_t>(got), rle.Block);
      rle.Take(expected, packing);
      crunch.Put(rle.Block.data(), rle.Block.size(), expected);
      crunchKeeping.Put(rle.Block.data(), rle.Block.size(), expected);
    }
    squash.Put(block.data(), static_cast<size_t>(got), expected);
  }
  if (rle.Failed || (rle.File && !rle.File->Rewind())) return fail(ArcError::WriteFailed);

  // The smallest wins; a tie goes to the method tried first, and nothing beats storing unless
  // it is smaller.
  SqueezeTree tree;
  if (squeezing) tree = BuildSqueezeTree(rle.Weights);
  struct Outcome {
    unsigned Method;
    uint64_t Size;
    Stream* File;
  };
  const Outcome outcomes[] = {
      {MethodPacked, packing && rle.File ? rle.Size : 0, &rle.File},
      {MethodSqueezed, squeezing ? SqueezedSize(tree, rle.Weights) : 0, nullptr},
      {MethodCrunched, crunch.Finish(), &crunch.File},
      {MethodCrunched, crunchKeeping.Finish(), &crunchKeeping.File},
      {MethodSquashed, squash.Finish(), &squash.File},
  };
  const Outcome* winner = nullptr;
  uint64_t best = size;
  for (const Outcome& o : outcomes)
    if (o.Size > 0 && o.Size < best) {
      winner = &o;
      best = o.Size;
    }
  unsigned method = winner ? winner->Method : unsigned{MethodStored};

  header.Marker = kArcMarker;
  header.Method = static_cast<uint8_t>(method);
  header.CompressedSize = static_cast<uint32_t>(best);
  header.OriginalSize = static_cast<uint32_t>(size);
  header.Crc = crc;
  Stream data;
  if (winner && winner->File) data = std::move(*winner->File);
  if (method == MethodSqueezed) {
    data = std::make_unique<SpillStream>();
    SpillStream& coded = *data;
    SpillStream& plain = *rle.File;
    if (!EmitSqueezedStream(
            tree, [&plain](uint8_t* bytes, size_t n) { return plain.Read(bytes, n); },
            [&coded](const uint8_t* bytes, size_t n) { coded.Write(bytes, n); }) ||
        !coded.Rewind())
      return fail(ArcError::WriteFailed);
  }
  if (data) {
    if (data->Size() != best) return fail(ArcError::WriteFailed);
    member.Data = std::move(data);
  }
}

ArcError SendEncodedMember(EncodedMember& member, std::string_view key, const ByteSink& sink) {
  if (member.Error != ArcError::None) return member.Error;
  const MemberHeader& header = member.Header;
  uint8_t bytes[kHeaderSize];
  if (!sink(bytes, EncodeMemberHeader(header, bytes))) return ArcError::WriteFailed;
  std::vector<uint8_t> block(kReadBlock);
  uint64_t offset = 0;
  auto send = [&](size_t size) {
    GarbleBytes(block.data(), size, key, offset);
    offset += size;
    return sink(block.data(), size);
  };
  if (member.Data) {
    long got;
    while ((got = member.Data->Read(block.data(), block.size())) > 0)
      if (!send(static_cast<size_t>(got))) return ArcError::WriteFailed;
    if (got < 0 || offset != header.CompressedSize) return ArcError::WriteFailed;
    return ArcError::None;
  }
  // Stored: read the file again, and make sure it is still the file that was measured.
  uint16_t again = 0;
  uint64_t size = header.OriginalSize;
  while (offset < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(size - offset, block.size()));
    if (!ReadAt(member.SourceFd, offset, block.data(), want)) return ArcError::ReadFailed;
    // The CRC has to come before send, which garbles the block in place.
    again = ArcCrc16(block.data(), want, again);
    if (!send(want)) return ArcError::WriteFailed;
  }
  // A changed file is found out only here, after header and data have gone to the sink, so on
  // ReadFailed the sink already holds a bad member.
  return again == header.Crc ? ArcError::None : ArcError::ReadFailed;
}

}  // namespace arc
