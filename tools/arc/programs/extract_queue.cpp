// The ordered extraction queue.
#include "extract_queue.h"

#include <algorithm>
#include <cctype>

namespace arctool {

// The archive is held by reference and must outlive the queue; the password is copied, so decoding
// threads do not depend on the caller's string.
ExtractQueue::ExtractQueue(const arc::ArcArchive& archive, std::string_view password,
                           PlacedFn placed)
    : archive_(archive), password_(password), placed_(std::move(placed)),
      limit_(arc::UsableProcessors()) {}

void ExtractQueue::Submit(size_t member, const std::string& hostPath, SafeWriteTarget known) {
  if (limit_ <= 1) {  // one processor: no thread to gain from
    // The member is placed before Submit returns, so jobs_ stays empty and HoldsName and Drain
    // have nothing to do.
    arc::ArcDecodedFile file = arc::DecodeMemberToTemp(archive_, member, hostPath, password_, known);
    placed_(member, arc::PlaceDecodedFile(file));
    return;
  }
  while (jobs_.size() >= limit_) PlaceOldest();
  Job job{member, {}};
  // The path is captured by value because the caller's string may be gone before the thread reads
  // it.
  job.Decoded = std::async(std::launch::async, [this, member, hostPath, known] {
    return arc::DecodeMemberToTemp(archive_, member, hostPath, password_, known);
  });
  jobs_.push_back(std::move(job));
}

bool ExtractQueue::HoldsName(std::string_view name) const {
  auto same = [](std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) ==
             std::toupper(static_cast<unsigned char>(y));
    });
  };
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) {
    return same(archive_.Directory.Members[job.Member].Name, name);
  });
}

void ExtractQueue::PlaceOldest() {
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  // Waits for this member even if later ones are ready, which keeps archive order. The job has
  // already left the queue when the callback runs.
  arc::ArcDecodedFile file = job.Decoded.get();
  placed_(job.Member, arc::PlaceDecodedFile(file));
}

void ExtractQueue::Drain() {
  while (!jobs_.empty()) PlaceOldest();
}

}  // namespace arctool
