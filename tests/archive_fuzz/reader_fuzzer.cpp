// Fuzz target for one archive directory reader (READER_ZIP or READER_ARC): any bytes as the
// archive file, read at a small and at a large member limit; every line of every member read
// is formatted. A result outside its range, a file left open or a line past 64 characters
// aborts.
#include <cstdlib>

#include "core/settings.h"
#include "archive/arc_directory.h"
#include "archive/member_line.h"
#include "archive/member_table.h"
#include "archive/zip_local_headers.h"
#include "fuzz_standins.h"

namespace {

void ReadAtLimit(const std::uint8_t* data, std::size_t size, std::uint16_t limit) {
  Settings.MemberLimitInUse = limit;
  if (!AllocateMemberTable()) std::abort();
  SetFuzzFile(data, size);
#ifdef READER_ZIP
  const int count = ReadZipDirectory("C:\\FUZZ.ZIP");
  const int most = limit - 1;
#else
  const int count = ReadArcDirectory("C:\\FUZZ.ARC");
  const int most = limit;
#endif
  if (count < -1 || count > most || FuzzFileOpen()) std::abort();
  for (int k = 1; k <= count; ++k) {
    if (FormatMemberLine(k).size() > 64) std::abort();
    MemberName(k);
    MemberDateTime(k);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadAtLimit(data, size, 3);
  ReadAtLimit(data, size, 800);
  return 0;
}
