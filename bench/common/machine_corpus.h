// The corpus of many small files that the side-by-side benchmarks build from this machine:
// 2,346 flat files (about 46-49 MB) of C headers from /usr/include, text and shared libraries
// from /usr/lib, and already-compressed .gz files from /usr/share; and the processor counts
// every comparison is run on.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_corpus {

namespace fs = std::filesystem;

inline unsigned AllProcessors() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

// 1, 2, 4 and all processors, as far as this process may use them.
inline std::vector<unsigned> ProcessorCounts() {
  std::vector<unsigned> counts;
  for (unsigned c : {1u, 2u, 4u, AllProcessors()}) {
    if (c <= AllProcessors() && std::find(counts.begin(), counts.end(), c) == counts.end()) counts.push_back(c);
  }
  return counts;
}

inline bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Files below a folder matching a test, in sorted order.
inline std::vector<fs::path> FilesUnder(const std::string& root, bool (*take)(const fs::path&, uintmax_t)) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code e2;
    if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
    uintmax_t size = it->file_size(e2);
    // Plain names only: a ":" would read as a drive to a DOS program.
    std::string name = it->path().filename().string();
    bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._+-", c);
    });
    if (!e2 && plain && take(it->path(), size)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Every k-th of the list so that count are taken from all over it.
inline std::vector<fs::path> Spread(const std::vector<fs::path>& all, size_t count) {
  std::vector<fs::path> taken;
  if (all.empty()) return taken;
  for (size_t i = 0; i < count && i < all.size(); ++i)
    taken.push_back(all[i * all.size() / std::min(count, all.size())]);
  return taken;
}

struct CorpusSize {
  size_t files = 0;
  uint64_t bytes = 0;
};

// Copies the small-file corpus into dir (made if missing), each name prefixed by its number.
inline CorpusSize MakeSmallCorpus(const std::string& dir) {
  fs::create_directories(dir);
  struct Kind {
    const char* root;
    size_t count;
    bool (*take)(const fs::path&, uintmax_t);
  } kinds[] = {
      {"/usr/include", 1483, [](const fs::path& p, uintmax_t) { return EndsWith(p.string(), ".h"); }},
      {"/usr/lib", 541,
       [](const fs::path& p, uintmax_t s) {
         return s > 0 && s < (1 << 20) && (EndsWith(p.string(), ".py") || EndsWith(p.string(), ".txt"));
       }},
      {"/usr/lib", 118,
       [](const fs::path& p, uintmax_t s) {
         return s > (50 << 10) && s < (400 << 10) && p.string().find(".so") != std::string::npos;
       }},
      {"/usr/share", 204, [](const fs::path& p, uintmax_t s) { return s > 0 && EndsWith(p.string(), ".gz"); }},
  };
  CorpusSize made;
  size_t n = 0;
  for (const Kind& kind : kinds) {
    for (const fs::path& source : Spread(FilesUnder(kind.root, kind.take), kind.count)) {
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%04zu_", n++);
      std::error_code ec;
      fs::copy_file(source, dir + "/" + prefix + source.filename().string(), ec);
      if (!ec) {
        ++made.files;
        made.bytes += fs::file_size(source, ec);
      }
    }
  }
  return made;
}

}  // namespace bench_corpus
