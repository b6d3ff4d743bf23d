// Members decoding side by side into temporary files, put in place strictly in archive order,
// so that a later member of the same name still wins and messages keep their order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arc_archive.h"

namespace arctool {

class ExtractQueue {
 public:
  // placed(member index, error) runs on the caller's thread as each member is put in place.
  using PlacedFn = std::function<void(size_t member, arc::ArcError error)>;
  ExtractQueue(const arc::ArcArchive& archive, std::string_view password, PlacedFn placed);
  ExtractQueue(const ExtractQueue&) = delete;
  ExtractQueue& operator=(const ExtractQueue&) = delete;
  ~ExtractQueue();

  // Decodes the member: a small one at once when nothing waits before it, any other on one
  // of a few workers; with every worker busy, first places the oldest member.
  // folderFd: hostPath's folder held open by the caller until the queue is drained, or -1.
  // replaceCameSince: a file of that name that appears meanwhile is replaced, else left and
  // the member fails.
  void Submit(size_t member, const std::string& hostPath, SafeWriteTarget known, int folderFd = -1,
              bool replaceCameSince = true);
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
  void Work();

  const arc::ArcArchive& archive_;
  std::string password_;
  PlacedFn placed_;
  size_t limit_;
  std::deque<Job> jobs_;  // in archive order, on the caller's thread
  // The workers, started as the first members need them and kept to the end.
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<arc::ArcDecodedFile()>> tasks_;
  bool stopping_ = false;
};

}  // namespace arctool
