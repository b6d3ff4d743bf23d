// A set of 256 one-byte codes: the select keys of a menu, the allowed answers of a key prompt.
#pragma once

#include <bitset>
#include <initializer_list>

using KeySet = std::bitset<256>;

inline KeySet MakeKeySet(std::initializer_list<int> codes) {
  KeySet set;
  for (int code : codes) set.set(static_cast<unsigned>(code) & 0xFF);
  return set;
}

// Every code from first to last, both included.
inline KeySet KeyRange(int first, int last) {
  KeySet set;
  for (int code = first; code <= last; ++code) set.set(static_cast<unsigned>(code) & 0xFF);
  return set;
}
