// Fuzz target for the libarchive reader: any bytes as an archive, walked member by member with
// every member's data read to its end. A file whose data are not what it declares, or a
// piece of no bytes reported as data, aborts.
#include <cstdlib>

#include "formats/other_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OtherArchive archive;
  if (!archive.OpenMemory(data, size, "fuzz.tar.gz")) return 0;
  OtherMember member;
  for (std::size_t members = 0;; ++members) {
    OtherStep step = archive.Next(member);
    if (step != OtherStep::Ok) break;
    // A small compressed stream may hold very many headers: enough of them are walked.
    if (members > 100000) break;
    const void* piece = nullptr;
    std::size_t pieceSize = 0;
    std::int64_t total = 0;
    while ((step = archive.ReadData(piece, pieceSize)) == OtherStep::Ok) {
      if (pieceSize == 0 || piece == nullptr) std::abort();
      total += static_cast<std::int64_t>(pieceSize);
      // A zip bomb's worth is enough: the data are counted, not kept.
      if (total > (std::int64_t{1} << 28)) break;
    }
    if (step == OtherStep::Ok) break;
    const bool file = member.Type == OtherEntryType::File;
    if (step == OtherStep::End && file && member.Size >= 0 && total != member.Size) std::abort();
    if (step == OtherStep::Error) break;
  }
  return 0;
}
