// An encoder for the early static-LZW methods 5, 6 and 7, which the engine only decodes: the
// tests make such members with it and check them against the engine and the installed peers.
#pragma once

#include "arc_lzw_table.h"
#include "arc_test_support.h"

namespace arctest {

inline Bytes OldCrunchEncode(unsigned method, const Bytes& plain) {
  Bytes input = method == arc::MethodCrunched5 ? plain : Encode(arc::MethodPacked, plain);
  arc::OldLzwTable table(method == arc::MethodCrunched7);
  Bytes out;
  bool half = false;
  auto emit = [&](long code) {
    if (!half) {
      out.push_back(static_cast<uint8_t>(code >> 4));
      out.push_back(static_cast<uint8_t>((code & 15) << 4));
    } else {
      out.back() |= static_cast<uint8_t>(code >> 8);
      out.push_back(static_cast<uint8_t>(code));
    }
    half = !half;
  };
  if (input.empty()) return out;
  long w = table.Find(arc::kNoPred, input[0]);
  for (size_t i = 1; i < input.size(); ++i) {
    long next = table.Find(static_cast<uint16_t>(w), input[i]);
    if (next >= 0) {
      w = next;
      continue;
    }
    emit(w);
    table.Insert(static_cast<uint16_t>(w), input[i]);
    w = table.Find(arc::kNoPred, input[i]);
  }
  emit(w);
  return out;
}

}  // namespace arctest
