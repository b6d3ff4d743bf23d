// Files the program keeps for itself in the user's cache folder, never in a folder of the
// user's: $XDG_CACHE_HOME/kestrelon (an absolute value only), else ~/.cache/kestrelon.
#pragma once

#include <cstddef>
#include <string>

std::string CacheFolder();

enum class CacheRead : unsigned char {
  Missing,  // no such file, or it cannot be opened
  Failed,   // opened, the read failed part-way: done holds what was read before
  Read,
};
// Reads at most size bytes of the file into data; done := the bytes read.
CacheRead ReadCacheFile(const std::string& hostPath, void* data, std::size_t size, std::size_t& done);

// Makes or replaces the file whole (its folders made first, for this user only). False when it
// cannot be written whole; the file is then as it was, and never left half-written.
bool ReplaceCacheFile(const std::string& hostPath, const void* data, std::size_t size);
