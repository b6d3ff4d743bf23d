// Writes crafted seed archives for the ZIP extraction fuzz target: a stub in front, padding
// between records (counted and not counted by the offsets), a member larger than it declares,
// hostile names, Unix modes, a UTF-8 name. Usage: zip_fuzz_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../common/raw_zip.h"

namespace {

using kstr_test::RawMember;

// The seeds' members are deflated at level 9.
std::string Zip(const std::vector<RawMember>& members, size_t padding, bool counted) {
  return kstr_test::RawZip(members, padding, counted, 9);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the seed text\n";
  const std::vector<RawMember> plain = {{"ONE.TXT", text, true},
                                        {"two.bin", std::string(300, '\x01'), false},
                                        {"DIR/", "", false},
                                        {"DIR/THREE.TXT", "three", true}};
  struct Seed {
    const char* name;
    std::string bytes;
  } seeds[] = {
      {"crafted_plain.zip", Zip(plain, 0, true)},
      {"crafted_stub.zip", std::string(2000, '\x90') + Zip(plain, 0, true)},
      {"crafted_padded.zip", Zip(plain, 19, true)},
      {"crafted_padding_uncounted.zip", Zip(plain, 19, false)},
      {"crafted_lying_size.zip",
       Zip({{"LIE.TXT", text, true, 0, 0, 0x20, 10}, {"LIE2.TXT", text, false, 0, 0, 0x20, 10}}, 0, true)},
      {"crafted_names.zip", Zip({{"esc\x1b[31mred\x07.txt", "x", false},
                                 {"caf\x82.txt", "y", false},
                                 {"na\xc3\xafve.txt", "z", false, 0x800},
                                 {"../up.txt", "u", false}},
                                0, true)},
      {"crafted_modes.zip", Zip({{"run.sh", "#!/bin/sh\n", false, 0, 3, (0104755u << 16) | 0x20},
                                 {"link", "target", false, 0, 3, (0120777u << 16) | 0x20}},
                                0, true)},
  };
  for (const Seed& s : seeds) {
    std::ofstream out(folder + "/" + s.name, std::ios::binary);
    out << s.bytes;
    if (!out) return 1;
  }
  return 0;
}
