// The ordered extraction queue.
#include "extract_queue.h"

#include <algorithm>
#include <cctype>

namespace arctool {

namespace {

// Below this a member decodes in less time than a hand-over to a worker and back takes (a
// member of a few kilobytes already gains from the workers).
constexpr uint64_t kSmallMember = 1u << 10;

}  // namespace

// The limit on waiting jobs and on worker threads is the same number, the usable processors.
ExtractQueue::ExtractQueue(const arc::ArcArchive& archive, std::string_view password, PlacedFn placed)
    : archive_(archive), password_(password), placed_(std::move(placed)), limit_(arc::UsableProcessors()) {}

// Everything submitted is placed before the workers are told to stop. The flag is set under the
// mutex so that a worker about to wait cannot miss it.
ExtractQueue::~ExtractQueue() {
  Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// A worker leaves only when it is stopping and no task remains. The task runs outside the lock, so
// other workers can fetch theirs meanwhile.
void ExtractQueue::Work() {
  for (;;) {
    std::packaged_task<arc::ArcDecodedFile()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void ExtractQueue::Submit(size_t member, const std::string& hostPath, SafeWriteTarget known, int folderFd,
                          bool replaceCameSince) {
  bool small = archive_.Directory.Members[member].Header.CompressedSize < kSmallMember;
  // Decoding on the spot keeps the submission order only because nothing is waiting: a small
  // member behind queued ones has to join the queue. With a limit of one, nothing is ever queued.
  if (limit_ <= 1 || (small && jobs_.empty())) {
    arc::ArcDecodedFile file =
        arc::DecodeMemberToTemp(archive_, member, hostPath, password_, known, folderFd, replaceCameSince);
    placed_(member, arc::PlaceDecodedFile(file));
    return;
  }
  while (jobs_.size() >= limit_) PlaceOldest();
  std::packaged_task<arc::ArcDecodedFile()> task([this, member, hostPath, known, folderFd, replaceCameSince] {
    return arc::DecodeMemberToTemp(archive_, member, hostPath, password_, known, folderFd, replaceCameSince);
  });
  // jobs_ is used only by the submitting thread and needs no lock; tasks_ is shared with the
  // workers and does.
  jobs_.push_back(Job{member, task.get_future()});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Threads are started one per queued member up to the limit, so a short run starts few.
  if (workers_.size() < limit_) workers_.emplace_back([this] { Work(); });
  ready_.notify_one();
}

// Covers only members still waiting to be placed, ignoring case, so "readme.txt" finds
// "README.TXT".
bool ExtractQueue::HoldsName(std::string_view name) const {
  auto same = [](std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
  };
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [&](const Job& job) { return same(archive_.Directory.Members[job.Member].Name(), name); });
}

// Waits for the oldest job even if later ones are done, which keeps placing in submission order.
void ExtractQueue::PlaceOldest() {
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  arc::ArcDecodedFile file = job.Decoded.get();
  placed_(job.Member, arc::PlaceDecodedFile(file));
}

void ExtractQueue::Drain() {
  while (!jobs_.empty()) PlaceOldest();
}

}  // namespace arctool
