#include "zip/zip_extract.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "common/host_folders.h"
#include "common/member_path.h"
#include "platform/host/dos_time.h"
#include "zip/pack_jobs.h"
#include "zip/zip_methods.h"
#include "zip/zip_text.h"

namespace {

// Unnamed files (O_TMPFILE) get their name through /proc; without it, a temporary name that
// says whose it is.
bool ProcLinksWork() {
  // Probed once per process; later calls from any thread reuse the answer.
  static const bool works = access("/proc/self/fd", X_OK) == 0;
  return works;
}

// The form the shared safe writing uses (".kstr-<pid>-" and six characters), so that the next
// look at the folder after a kill removes it.
std::string TempName() {
  static std::atomic<unsigned> counter{0};
  char name[48];
  // Process 1234 starts with ".kstr-1234-000000". The atomic counter gives each thread its own
  // number until it wraps after a million.
  std::snprintf(name, sizeof name, ".kstr-%d-%06u", static_cast<int>(getpid()), counter++ % 1000000u);
  return name;
}

// Gives the complete file fd its name in dirFd: a new name is linked at once; an existing
// file is replaced by a rename, so that it is either the old or the new one. A file that took
// a new name after planning is never replaced: nobody was asked about it.
bool NameWrittenFile(int fd, int dirFd, const std::string& tempName, const std::string& name, bool replaces) {
  struct stat there;
  if (replaces && fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode) &&
      !S_ISLNK(there.st_mode)) {
    // Became a device, a pipe or a socket since it was planned: left as it is.
    if (!tempName.empty()) unlinkat(dirFd, tempName.c_str(), 0);
    errno = EPERM;
    return false;
  }
  if (!tempName.empty()) {
    int named = replaces ? renameat(dirFd, tempName.c_str(), dirFd, name.c_str())
                         : renameat2(dirFd, tempName.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE);
    // A file system without the no-replace form: the plan's word is all there is.
    if (named != 0 && !replaces && (errno == EINVAL || errno == ENOSYS)) {
      named = renameat(dirFd, tempName.c_str(), dirFd, name.c_str());
    }
    if (named == 0) return true;
    int saved = errno;
    unlinkat(dirFd, tempName.c_str(), 0);
    errno = saved;
    return false;
  }
  char procPath[40];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
  if (!replaces) return linkat(AT_FDCWD, procPath, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  std::string temp = TempName();
  if (linkat(AT_FDCWD, procPath, dirFd, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
  return NameWrittenFile(fd, dirFd, temp, name, true);
}

TaskResult ExtractOne(ZipReader& reader, int dirFd, const ExtractTask& task) {
  TaskResult result;
  std::string tempName;
  mode_t mode = task.Mode & 0777;
  int fd = -1;
  if (ProcLinksWork()) fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    tempName = TempName();
    fd = openat(dirFd, tempName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
  }
  if (fd < 0) {
    result.Problem = "cannot create: " + WriteProblem(errno);
    return result;
  }
  auto abandon = [&](const std::string& problem) {
    close(fd);
    if (!tempName.empty()) unlinkat(dirFd, tempName.c_str(), 0);
    result.Problem = problem;
    return result;
  };
  int writeError = 0;
  std::string problem;
  bool copied = CopyMember(
      reader, task.Entry,
      [&](const uint8_t* data, size_t size) {
        while (size > 0) {
          ssize_t n = write(fd, data, size);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            writeError = n < 0 ? errno : ENOSPC;
            return false;
          }
          data += n;
          size -= static_cast<size_t>(n);
        }
        return true;
      },
      problem);
  if (!copied) {
    result.Damaged = writeError == 0;
    return abandon(writeError != 0 ? WriteProblem(writeError) : problem);
  }
  time_t when = MemberHostTime(reader.Layout.Entries[task.Entry]);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  futimens(fd, times);
  if (task.KeepMode) fchmod(fd, mode);
  // A new file loses nothing in a crash (the archive still holds it); a replaced one would.
  if (task.Replaces && fsync(fd) != 0) return abandon(WriteProblem(errno));
  if (!NameWrittenFile(fd, dirFd, tempName, task.Name, task.Replaces)) {
    int saved = errno;
    tempName.clear();
    return abandon(WriteProblem(saved));
  }
  close(fd);
  result.Ok = true;
  return result;
}

// At least one thread, and no more than there are tasks: 3 tasks on 8 processors get 3. The count
// is cut to 65536 before it is narrowed to unsigned.
unsigned ThreadsFor(size_t count) {
  return std::max(1u, std::min<unsigned>(UsableProcessors(), static_cast<unsigned>(std::min<size_t>(count, 1u << 16))));
}

// Runs work(state, i) for i in 0 .. count-1 on as many threads as there are processors to
// use; each thread has a State of its own.
template <typename State, typename Work>
void RunParallel(size_t count, Work work, unsigned most = UINT_MAX) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    State state;
    for (size_t i = next++; i < count; i = next++) work(state, i);
  };
  unsigned threads = std::min(most, ThreadsFor(count));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
}

// The folders one thread has opened: each is opened part by part only once.
struct OpenFolders {
  // Folder path below the target to its open descriptor, which this object owns and closes.
  std::unordered_map<std::string, int> byPath;
  void CloseAll() {
    for (auto& entry : byPath) close(entry.second);
    byPath.clear();
  }
  ~OpenFolders() { CloseAll(); }
};

}  // namespace

time_t MemberHostTime(const ZipEntry& entry) {
  return entry.HasUnixTime ? static_cast<time_t>(entry.UnixTime) : HostTimeFromDos(entry.DosDateTime);
}

uint32_t MemberLocalDosTime(const ZipEntry& entry) {
  return entry.HasUnixTime ? DosTimeFromHost(static_cast<time_t>(entry.UnixTime)) : entry.DosDateTime;
}

// With 1024 descriptors and 8 users each may hold 1024 / 32 = 32 folders. With 64 users the
// division gives 4, which is raised to 8; one user alone gets 256, the most allowed.
size_t FolderCacheLimit(unsigned users) {
  rlimit limit{};
  rlim_t allowed = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  if (allowed == RLIM_INFINITY || allowed > (1u << 20)) allowed = 1u << 20;
  return std::max<size_t>(8, std::min<size_t>(256, static_cast<size_t>(allowed) / (4 * std::max(1u, users))));
}

bool OpenZipReader(const std::string& hostPath, ZipReader& reader, std::string& message) {
  reader.HostPath = hostPath;
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    message = fd < 0 && errno == ENOENT ? "archive not found" : fd < 0 ? std::strerror(errno) : "not a ZIP archive";
    if (fd >= 0) close(fd);
    return false;
  }
  // From here on the descriptor belongs to the reader, so a failure below closes it through
  // CloseZipReader.
  reader.Input = FileInput(fd, static_cast<uint64_t>(st.st_size));
  std::string problem;
  switch (ReadZipLayout(reader.Input, reader.Layout, problem)) {
    case ZipLayoutStatus::Ok: return true;
    case ZipLayoutStatus::NotZip: message = "not a ZIP archive"; break;
    case ZipLayoutStatus::Damaged: message = "archive is damaged: " + problem; break;
  }
  CloseZipReader(reader);
  return false;
}

void CloseZipReader(ZipReader& reader) {
  StopMethodsHelper(reader.Input.identity);
  if (reader.Input.fd >= 0) close(reader.Input.fd);
  reader.Input.fd = -1;
}

bool CopyMember(ZipReader& reader, uint32_t entry, const std::function<bool(const uint8_t*, size_t)>& sink,
                std::string& problem) {
  bool moved = false;
  ZipReadStatus status =
      ReadMemberData(reader.Input, reader.Layout, reader.Layout.Entries[entry], sink, problem, &moved);
  if (moved) reader.SawMovedHeader = true;
  if (status == ZipReadStatus::Unsupported) {
    const ZipLayout& layout = reader.Layout;
    const ZipEntry member = layout.Entries[entry];
    return CopyThroughMethodsHelper(reader.Input.identity, reader.HostPath, layout.Shift,
                                    layout.FileSize - layout.Shift, entry, member.Size, member.Crc, sink, problem);
  }
  if (status == ZipReadStatus::SinkFailed) problem = "write failed";
  return status == ZipReadStatus::Ok;
}

bool PlanMemberTarget(const std::string& name, bool isFolder, bool folders, std::string& relative,
                      std::string& problem) {
  // A NUL would cut the host name short: "..\0x" would open "..".
  if (name.find('\0') != std::string::npos) {
    problem = "a NUL byte in the name";
    return false;
  }
  MemberNameCheck check = CheckMemberName(name, true);
  if (isFolder && check == MemberNameCheck::Empty && name.size() > 1)
    check = CheckMemberName(name.substr(0, name.size() - 1), true);
  if (check != MemberNameCheck::Ok) {
    problem = MemberNameProblemText(check);
    return false;
  }
  if (folders) {
    relative = name;
    for (char& c : relative) c = c == '\\' ? '/' : c;
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    // "A/./B" or "A//B" would name a folder where a file is meant, or the target itself.
    size_t start = 0;
    for (;;) {
      size_t end = relative.find('/', start);
      std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (part.empty() || part == ".") {
        problem = MemberNameProblemText(MemberNameCheck::Empty);
        return false;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return true;
  }
  if (isFolder) {
    relative.clear();
    return true;
  }
  relative = FlattenMemberName(name);
  check = CheckMemberName(relative, false);
  if (check != MemberNameCheck::Ok) {
    problem = MemberNameProblemText(check);
    return false;
  }
  return true;
}

mode_t MemberMode(const ZipEntry& entry, bool& fromArchive) {
  constexpr uint8_t UnixHost = 3;
  // The Unix mode sits in the high 16 bits: 0x81ED0000 gives 0100755, a regular file with
  // permissions 0755.
  uint32_t unixMode = entry.ExternalAttributes >> 16;
  uint32_t type = unixMode & S_IFMT;
  // A type of 0 is accepted for writers that record only permissions. Links, folders and modes
  // without any permission bit fall back to 0666.
  fromArchive = entry.HostSystem == UnixHost && (unixMode & 0777) != 0 && (type == 0 || type == S_IFREG);
  return fromArchive ? static_cast<mode_t>(unixMode & 0777) : 0666;
}

std::vector<TaskResult> ExtractToFiles(ZipReader& reader, const std::string& targetHost,
                                       const std::vector<ExtractTask>& tasks) {
  std::vector<TaskResult> results(tasks.size());
  int targetFd = open(targetHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (targetFd < 0) {
    for (TaskResult& r : results) r.Problem = "cannot open the target folder";
    return results;
  }
  // Every thread's folders together take at most a quarter of the descriptors allowed.
  const size_t cacheLimit = FolderCacheLimit(ThreadsFor(tasks.size()));
  RunParallel<OpenFolders>(tasks.size(), [&](OpenFolders& open, size_t i) {
    auto& folders = open.byPath;
    if (folders.size() >= cacheLimit) open.CloseAll();
    const ExtractTask& task = tasks[i];
    int dirFd = targetFd;
    if (!task.Folder.empty()) {
      auto found = folders.find(task.Folder);
      if (found == folders.end()) {
        std::string problem;
        int fd = OpenFolderUnder(targetFd, task.Folder, true, ShownNamePart, problem);
        if (fd < 0) {
          results[i].Problem = problem;
          return;
        }
        found = folders.emplace(task.Folder, fd).first;
      }
      dirFd = found->second;
    }
    results[i] = ExtractOne(reader, dirFd, task);
  });
  close(targetFd);
  return results;
}

std::vector<TaskResult> TestMembers(ZipReader& reader, const std::vector<uint32_t>& entries) {
  std::vector<TaskResult> results(entries.size());
  // Testing is reading and inflating: a thread for every few megabytes, so that many small
  // members do not pay for threads (each with its read-ahead) they keep waiting.
  constexpr uint64_t BytesPerThread = 4u << 20;
  uint64_t bytes = 0;
  for (uint32_t e : entries) bytes += reader.Layout.Entries[e].CompressedSize;
  unsigned most = static_cast<unsigned>(std::min<uint64_t>(UINT_MAX, 1 + bytes / BytesPerThread));
  struct NoState {};
  RunParallel<NoState>(
      entries.size(),
      [&](NoState&, size_t i) {
        results[i].Ok = CopyMember(
            reader, entries[i], [](const uint8_t*, size_t) { return true; }, results[i].Problem);
        results[i].Damaged = !results[i].Ok;
      },
      most);
  return results;
}
