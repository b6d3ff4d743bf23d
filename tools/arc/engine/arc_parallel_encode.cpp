// New members encoded on worker threads, handed to the writer in plan order.
#include "arc_parallel_encode.h"

#include <sched.h>

#include <algorithm>

namespace arc {

// Workers take jobs, one per new entry, in plan order and encode them ahead of a single consumer,
// which calls Wait and then Release for each new entry in that same order. The mutex guards the
// counters and the done flags, and one condition variable announces changes to them. With no
// workers, Wait encodes on the caller's thread.
ParallelEncoder::ParallelEncoder(const ArcWritePlan& plan) : plan_(plan) {
  entryJob_.assign(plan.Entries.size(), -1);
  for (size_t i = 0; i < plan.Entries.size(); ++i) {
    if (plan.Entries[i].FromOld) continue;
    entryJob_[i] = static_cast<long>(jobEntry_.size());
    jobEntry_.push_back(i);
  }
  members_.resize(jobEntry_.size());
  done_.assign(jobEntry_.size(), false);
  size_t threads = std::min<size_t>(UsableProcessors(), jobEntry_.size());
  if (threads <= 1) return;  // the writer encodes each member itself when it needs it
  window_ = 2 * threads;
  for (size_t t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

ParallelEncoder::~ParallelEncoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelEncoder::Encode(size_t job) {
  const ArcWriteEntry& entry = plan_.Entries[jobEntry_[job]];
  auto member = std::make_unique<EncodedMember>();
  member->Header.Date = entry.Date;
  member->Header.Time = entry.Time;
  if (!SetMemberName(member->Header, entry.Name))
    member->Error = ArcError::BadName;
  else
    EncodeMember(entry.HostPath, plan_.Methods, *member);
  members_[job] = std::move(member);
}

void ParallelEncoder::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // With 4 workers window_ is 8, so job 8 starts only after the first Release; a consumer that
    // never released would stall the workers.
    changed_.wait(lock, [this] { return stop_ || next_ >= jobEntry_.size() || next_ < released_ + window_; });
    if (stop_ || next_ >= jobEntry_.size()) return;
    size_t job = next_++;
    // Encoding runs unlocked: each job fills its own slot of members_, and setting done_ under the
    // lock publishes it.
    lock.unlock();
    Encode(job);
    lock.lock();
    done_[job] = true;
    changed_.notify_all();
  }
}

EncodedMember& ParallelEncoder::Wait(size_t entryIndex) {
  // Only new entries may be asked for: an old one holds -1 here.
  size_t job = static_cast<size_t>(entryJob_[entryIndex]);
  if (workers_.empty()) {
    Encode(job);
    return *members_[job];
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_[job]; });
  return *members_[job];
}

void ParallelEncoder::Release(size_t entryIndex) {
  size_t job = static_cast<size_t>(entryJob_[entryIndex]);
  // Declared outside the locked block, so the member is destroyed after the mutex is free.
  std::unique_ptr<EncodedMember> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished = std::move(members_[job]);
    ++released_;
  }
  changed_.notify_all();
}

}  // namespace arc
