// libFuzzer target for the archive reader: directory, trailers, and testing every member
// (with and without a password), from a file as the programs read it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "arc_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One scratch file in TMPDIR (ctest gives the work folder), gone when the run ends; the name
  // is a plain array so that it outlives the exit handler.
  static char name[4096];
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(name, sizeof name, "%s/arcfuzz.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(name); });
    return std::string(name);
  }();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  arc::ArcArchive archive;
  if (arc::OpenArcArchive(path, archive) == arc::ArcError::None) {
    for (size_t i = 0; i < archive.Directory.Members.size() && i < 16; ++i) {
      // The decoders have targets of their own: a small bound keeps each run quick.
      if (archive.Directory.Members[i].Header.OriginalSize > (1u << 18)) continue;
      arc::TestMember(archive, i);
      arc::TestMember(archive, i, "SECRET");
    }
    arc::CloseArcArchive(archive);
  }
  return 0;
}
