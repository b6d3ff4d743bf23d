// The hashed string table of the early static LZW methods (5, 6, 7). Codes are slot numbers,
// so encoder and decoder must place every string in the same slot.
#pragma once

#include <array>
#include <cstdint>

namespace arc {

constexpr unsigned kOldLzwSlots = 4096;
constexpr uint16_t kNoPred = 0xFFFF;

struct OldLzwSlot {
  bool used = false;
  uint16_t next = 0;  // next slot of the same hash chain; 0 ends it
  uint16_t pred = kNoPred;
  uint8_t follower = 0;
};

class OldLzwTable {
 public:
  explicit OldLzwTable(bool newHash) : newHash_(newHash) {
    for (unsigned c = 0; c < 256; ++c) Insert(kNoPred, static_cast<uint8_t>(c));
  }
  const OldLzwSlot& slot(long code) const { return slots_[static_cast<unsigned>(code) & 0xFFF]; }
  bool Full() const { return used_ >= kOldLzwSlots; }
  // Places (pred, follower) in its slot and returns it; a full table takes nothing more.
  long Insert(uint16_t pred, uint8_t follower) {
    if (Full()) return -1;
    unsigned at = Hash(pred, follower);
    while (slots_[at].next != 0) at = slots_[at].next;
    if (slots_[at].used) {
      unsigned probe = (at + 101) & 0xFFF;
      while (slots_[probe].used) probe = (probe + 1) & 0xFFF;
      slots_[at].next = static_cast<uint16_t>(probe);
      at = probe;
    }
    slots_[at] = OldLzwSlot{true, 0, pred, follower};
    ++used_;
    return at;
  }
  // The slot holding (pred, follower), or -1. Used by the encoder.
  long Find(uint16_t pred, uint8_t follower) const {
    unsigned at = Hash(pred, follower);
    for (unsigned steps = 0; steps <= kOldLzwSlots; ++steps) {
      const OldLzwSlot& s = slots_[at];
      if (!s.used) return -1;
      if (s.pred == pred && s.follower == follower) return at;
      if (s.next == 0) return -1;
      at = s.next;
    }
    return -1;
  }

 private:
  unsigned Hash(uint16_t pred, uint8_t follower) const {
    uint32_t sum = (static_cast<uint32_t>(pred) + follower) & 0xFFFF;
    if (newHash_) return (sum * 15073u) & 0xFFF;
    uint32_t k = (sum | 0x800) & 0xFFFF;
    return ((k * k) >> 6) & 0xFFF;
  }
  bool newHash_;
  unsigned used_ = 0;
  std::array<OldLzwSlot, kOldLzwSlots> slots_{};
};

}  // namespace arc
