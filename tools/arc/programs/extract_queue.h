// Members decoding side by side into temporary files, put in place strictly in archive order,
// so that a later member of the same name still wins and messages keep their order.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <string_view>

#include "arc_archive.h"

namespace arctool {

class ExtractQueue {
 public:
  // placed(member index, error) runs on the caller's thread as each member is put in place.
  using PlacedFn = std::function<void(size_t member, arc::ArcError error)>;
  ExtractQueue(const arc::ArcArchive& archive, std::string_view password, PlacedFn placed);
  ExtractQueue(const ExtractQueue&) = delete;
  ExtractQueue& operator=(const ExtractQueue&) = delete;
  ~ExtractQueue() { Drain(); }

  // Starts decoding; with every processor busy, first places the oldest member.
  void Submit(size_t member, const std::string& hostPath, SafeWriteTarget known);
  // Whether a member of this name (in any case) is still waiting: the DOS view may map the
  // name to the file that member makes, so it must be in place first.
  bool HoldsName(std::string_view name) const;
  // Places every waiting member, in order.
  void Drain();

 private:
  struct Job {
    size_t Member;
    std::future<arc::ArcDecodedFile> Decoded;
  };
  void PlaceOldest();

  const arc::ArcArchive& archive_;
  std::string password_;
  PlacedFn placed_;
  size_t limit_;
  std::deque<Job> jobs_;
};

}  // namespace arctool
