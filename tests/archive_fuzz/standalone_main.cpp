// A stand-in for libFuzzer's driver where the compiler has none (the targets then build with
// the sanitizers alone): runs every input file given, then mutations of them (byte changes,
// insertions, cuts, splices) until -runs or -max_total_time is reached. A sanitizer report ends
// the run; the input that caused it is written to <artifact_prefix>crash-input first.
// Understands -runs=N, -max_total_time=S, -seed=N and -artifact_prefix=P; other flags are ignored.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

const Input* Current = nullptr;
std::string CrashPath = "crash-input";

void SaveCurrent() {
  if (!Current) return;
  int fd = open(CrashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, Current->data(), Current->size()) < 0) {}
  close(fd);
}

void Run(const Input& input) {
  Current = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  Current = nullptr;
}

void Collect(const std::string& path, std::vector<Input>& inputs) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') Collect(path + "/" + e->d_name, inputs);
    closedir(dir);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Input Mutate(const std::vector<Input>& pool, std::mt19937_64& rng) {
  Input out = pool[rng() % pool.size()];
  const int steps = 1 + static_cast<int>(rng() % 8);
  for (int s = 0; s < steps; ++s) {
    const size_t at = out.empty() ? 0 : rng() % (out.size() + 1);
    switch (rng() % 6) {
      case 0:  // flip bits
        if (at < out.size()) out[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:  // any byte
        if (at < out.size()) out[at] = static_cast<uint8_t>(rng());
        break;
      case 2:  // an interesting byte
        if (at < out.size()) {
          static const uint8_t special[] = {0, 1, 0x1A, 0x7F, 0x80, 0x90, 0xFF};
          out[at] = special[rng() % sizeof special];
        }
        break;
      case 3:  // insert
        out.insert(out.begin() + static_cast<long>(at), 1 + rng() % 4, static_cast<uint8_t>(rng()));
        break;
      case 4:  // cut
        if (at < out.size())
          out.erase(out.begin() + static_cast<long>(at),
                    out.begin() + static_cast<long>(std::min(out.size(), at + 1 + rng() % 16)));
        break;
      default: {  // splice in a piece of another input
        const Input& other = pool[rng() % pool.size()];
        if (other.empty()) break;
        size_t from = rng() % other.size(), n = 1 + rng() % std::min<size_t>(64, other.size() - from);
        out.insert(out.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                   other.begin() + static_cast<long>(from + n));
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t runs = 0, seconds = 0, seed = 1;
  std::vector<Input> pool;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* flag) { return arg.rfind(flag, 0) == 0 ? arg.c_str() + std::strlen(flag) : nullptr; };
    if (const char* v = value("-runs="))
      runs = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-max_total_time="))
      seconds = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-seed="))
      seed = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-artifact_prefix="))
      CrashPath = std::string(v) + "crash-input";
    else if (arg[0] != '-')
      Collect(arg, pool);
  }
  __sanitizer_set_death_callback(SaveCurrent);
  if (pool.empty()) pool.emplace_back();
  for (const Input& input : pool) Run(input);
  std::mt19937_64 rng(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  uint64_t done = pool.size();
  while ((runs == 0 || done < runs) && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
    if (runs == 0 && seconds == 0) break;  // no limit given: the inputs once
    Input input = Mutate(pool, rng);
    Run(input);
    ++done;
    if (done % 64 == 0 && pool.size() < 4096 && rng() % 16 == 0) pool.push_back(std::move(input));
  }
  std::printf("Done %llu runs (standalone driver, no coverage guidance)\n", static_cast<unsigned long long>(done));
  return 0;
}
