// Writes crafted seed archives for the ZIP extraction fuzz target: a stub in front, padding
// between records (counted and not counted by the offsets), a member larger than it declares,
// hostile names, Unix modes, a UTF-8 name. Usage: zip_fuzz_seeds <folder>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds small ZIP archives in memory and writes each one to its own file in an existing folder.
// Zip does the assembly: it appends every member's local record and data to the output while
// collecting the matching directory records in a second string, then adds that directory and the
// end record. What a Member overrides goes into the headers unchecked, so they can contradict the
// data behind them. main only picks member lists, padding and a possible prefix.
struct Member {
  std::string name, data;
  bool deflate;
  uint16_t flags = 0;
  uint32_t madeBy = 0, external = 0x20;
  // -1 records the real length. From 0 up the value goes into both headers as the uncompressed
  // size, while the CRC and packed size still describe the real data.
  int64_t declared = -1;
};

// Low byte first, as ZIP stores numbers, whatever the host's byte order: 0x04034b50 comes out as
// 50 4B 03 04. Bits above the low 16 are dropped.
void Put16(std::string& o, uint32_t v) { o += static_cast<char>(v & 0xFF); o += static_cast<char>(v >> 8 & 0xFF); }
void Put32(std::string& o, uint32_t v) { Put16(o, v & 0xFFFF); Put16(o, v >> 16); }

std::string Deflate(const std::string& data) {
  // Negative window bits give a raw deflate stream; ZIP's method 8 has no zlib header or trailer.
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings made above, so it is asked for after the init. With that
  // much room one Z_FINISH call ends the stream and no loop is needed.
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Zip(const std::vector<Member>& members, size_t padding, bool counted) {
  std::string out, central;
  size_t uncounted = 0;
  for (const Member& m : members) {
    std::string packed = m.deflate ? Deflate(m.data) : m.data;
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
    uint32_t size = m.declared >= 0 ? static_cast<uint32_t>(m.declared) : static_cast<uint32_t>(m.data.size());
    // With 19 bytes of uncounted padding the second member is recorded 19 bytes before its real
    // place, the third 38.
    uint32_t offset = static_cast<uint32_t>(out.size() - uncounted);
    // The run of fields that local and directory records share, in the same order, so the two
    // cannot disagree.
    auto common = [&](std::string& to) {
      Put16(to, 20); Put16(to, m.flags); Put16(to, m.deflate ? 8 : 0); Put32(to, 0x5A8C6000); Put32(to, crc);
      Put32(to, static_cast<uint32_t>(packed.size())); Put32(to, size); Put16(to, static_cast<uint32_t>(m.name.size())); Put16(to, 0);
    };
    Put32(out, 0x04034b50); common(out); out += m.name; out += packed;
    // The high byte names the host system, the low byte the version: a madeBy of 3 (Unix) gives
    // 0x0314, and readers then take the upper half of external as the mode.
    Put32(central, 0x02014b50); Put16(central, m.madeBy << 8 | 20); common(central);
    Put16(central, 0); Put16(central, 0); Put16(central, 0); Put32(central, m.external); Put32(central, offset);
    central += m.name;
    out += std::string(padding, 'Z');
    if (!counted) uncounted += padding;
  }
  // Taken before the directory is appended, and short by all the uncounted padding, including that
  // after the last member.
  uint32_t at = static_cast<uint32_t>(out.size() - uncounted);
  out += central;
  Put32(out, 0x06054b50); Put16(out, 0); Put16(out, 0);
  Put16(out, static_cast<uint32_t>(members.size())); Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, static_cast<uint32_t>(central.size())); Put32(out, at); Put16(out, 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the seed text\n";
  const std::vector<Member> plain = {{"ONE.TXT", text, true}, {"two.bin", std::string(300, '\x01'), false},
                                     {"DIR/", "", false}, {"DIR/THREE.TXT", "three", true}};
  // Zip counts offsets from its own first byte, so the 2000 bytes put in front leave every offset
  // 2000 too low.
  struct Seed {
    const char* name;
    std::string bytes;
  } seeds[] = {
      {"crafted_plain.zip", Zip(plain, 0, true)},
      {"crafted_stub.zip", std::string(2000, '\x90') + Zip(plain, 0, true)},
      {"crafted_padded.zip", Zip(plain, 19, true)},
      {"crafted_padding_uncounted.zip", Zip(plain, 19, false)},
      {"crafted_lying_size.zip", Zip({{"LIE.TXT", text, true, 0, 0, 0x20, 10}, {"LIE2.TXT", text, false, 0, 0, 0x20, 10}}, 0, true)},
      {"crafted_names.zip", Zip({{"esc\x1b[31mred\x07.txt", "x", false}, {"caf\x82.txt", "y", false},
                                 {"na\xc3\xafve.txt", "z", false, 0x800}, {"../up.txt", "u", false}}, 0, true)},
      {"crafted_modes.zip", Zip({{"run.sh", "#!/bin/sh\n", false, 0, 3, (0104755u << 16) | 0x20},
                                 {"link", "target", false, 0, 3, (0120777u << 16) | 0x20}}, 0, true)},
  };
  for (const Seed& s : seeds) {
    // Binary, so that no byte is translated. A missing folder is not created: the open fails and
    // the run ends with 1.
    std::ofstream out(folder + "/" + s.name, std::ios::binary);
    out << s.bytes;
    if (!out) return 1;
  }
  return 0;
}
