// Writes seed inputs for the fuzz targets from the sample archives: each member's compressed
// bytes into the corpus of its decoder family, each whole archive into the archive corpus.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "arc_archive.h"

namespace {

// The order inside methods is part of the seed format: a method's index becomes the first byte of
// its seed, and a decoder target built for several methods uses that byte to index its own list.
// The two lists therefore have to agree in order.
struct Family {
  const char* name;
  std::vector<unsigned> methods;
};
const Family kFamilies[] = {
    {"stored", {1, 2, 3}}, {"squeezed", {4}}, {"oldcrunch", {5, 6, 7}},
    {"lzw", {8, 9}},       {"crushed", {10}}, {"distilled", {11}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder> <archive>...\n");
    return 2;
  }
  std::string corpus = argv[1];
  for (int i = 2; i < argc; ++i) {
    arc::ArcArchive archive;
    // An archive that does not open is skipped, but i still advances, so seed names follow
    // argument positions and start at seed2.
    if (arc::OpenArcArchive(argv[i], archive) != arc::ArcError::None) continue;
    std::ifstream whole(argv[i], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(whole)), {});
    std::ofstream(corpus + "/archive/seed" + std::to_string(i), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (size_t m = 0; m < archive.Directory.Members.size(); ++m) {
      const arc::ArcMember& member = archive.Directory.Members[m];
      for (const Family& family : kFamilies) {
        for (size_t k = 0; k < family.methods.size(); ++k) {
          if (family.methods[k] != member.Header.Method) continue;
          std::string out = corpus + "/" + family.name + "/seed" + std::to_string(i) + "_" + std::to_string(m);
          std::ofstream file(out, std::ios::binary);
          // Method 6 stands at index 1 of "oldcrunch", so its seed starts with byte 1, and 1 % 3
          // picks index 1 again. A target with one method takes no such byte, so none is written
          // for it.
          if (family.methods.size() > 1) file.put(static_cast<char>(k));
          file.write(bytes.data() + member.DataOffset(), static_cast<std::streamsize>(member.Header.CompressedSize));
        }
      }
    }
    arc::CloseArcArchive(archive);
  }
  return 0;
}
