// Encoding one file as a member in a single pass over it: the CRC, one RLE90 stream shared
// by packing, squeezing and crunching, the squeezed size worked out from the symbol weights,
// so only the method that wins is ever coded in full. Internal to the engine.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "arc_archive.h"
#include "arc_spill.h"

namespace arc {

struct EncodedMember {
  ArcError Error = ArcError::None;
  MemberHeader Header{};              // method, sizes, CRC, date and time; the name as the caller set it
  std::unique_ptr<SpillStream> Data;  // the chosen method's bytes, rewound; null when stored
  int SourceFd = -1;                  // stored: the input, read again when the member is written
  EncodedMember() = default;
  EncodedMember(const EncodedMember&) = delete;
  EncodedMember& operator=(const EncodedMember&) = delete;
  ~EncodedMember();
};

// Measures hostPath with the smallest of methods (stored when none is smaller). The header's
// Date and Time, when both 0, take the file's. Thread-safe: members encode side by side.
void EncodeMember(const std::string& hostPath, unsigned methods, EncodedMember& member);
// Writes header and data to sink, garbled with key (already upper-cased). A stored member
// is read again and must still have the CRC that was measured.
ArcError SendEncodedMember(EncodedMember& member, std::string_view key, const ByteSink& sink);

}  // namespace arc
