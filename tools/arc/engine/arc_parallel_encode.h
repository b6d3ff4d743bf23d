// Encoding a plan's new members on worker threads ahead of the one thread that writes the
// archive in plan order. At most a few members per worker wait encoded at a time, so the
// temporary files stay bounded. Internal to the engine.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "arc_archive.h"
#include "arc_member_encode.h"

namespace arc {

class ParallelEncoder {
 public:
  explicit ParallelEncoder(const ArcWritePlan& plan);
  ParallelEncoder(const ParallelEncoder&) = delete;
  ParallelEncoder& operator=(const ParallelEncoder&) = delete;
  ~ParallelEncoder();  // stops the workers; members not yet taken are never encoded
  // The encoded member of new entry entryIndex, once it is ready.
  EncodedMember& Wait(size_t entryIndex);
  // The writer is done with it: its temporary files go, and a worker may start another.
  void Release(size_t entryIndex);

 private:
  void Encode(size_t job);
  void Work();

  const ArcWritePlan& plan_;
  std::vector<size_t> jobEntry_;  // entry index of each new member, in plan order
  std::vector<long> entryJob_;    // job of each entry, -1 for an old member
  std::vector<std::unique_ptr<EncodedMember>> members_;
  std::vector<bool> done_;
  size_t next_ = 0, released_ = 0, window_ = 0;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
};

}  // namespace arc
