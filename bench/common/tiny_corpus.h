// The corpus of tiny files the side-by-side benchmarks share: 20,000 flat files of 0 to 200
// bytes (words, numbers and a few binary ones), where a program's cost per member, not its
// packing, decides the time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/machine_corpus.h"

namespace bench_corpus {

inline CorpusSize MakeTinyCorpus(const std::string& dir, size_t count = 20000) {
  fs::create_directories(dir);
  static const char* const words[] = {"alpha", "beta",       "gamma", "delta", "config", "value", "name",     "=", "1",
                                      "42",    "2027-01-03", "true",  "false", "#",      "path",  "/usr/lib", "\n"};
  std::mt19937 rng(2027);
  CorpusSize made;
  for (size_t i = 0; i < count; ++i) {
    const size_t size = rng() % 201;
    std::string bytes;
    const bool binary = i % 10 == 9;
    while (bytes.size() < size) {
      if (binary) {
        bytes += static_cast<char>(rng() & 0xFF);
      } else {
        bytes += words[rng() % (sizeof words / sizeof *words)];
        bytes += ' ';
      }
    }
    bytes.resize(size);
    char name[32];
    std::snprintf(name, sizeof name, "T%05zu.DAT", i % 100000);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    ++made.files;
    made.bytes += size;
  }
  return made;
}

}  // namespace bench_corpus
