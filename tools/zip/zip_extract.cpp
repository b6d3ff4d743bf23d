#include "zip/zip_extract.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/safe_write.h"
#include "zip/pack_jobs.h"
#include "platform/host/dos_time.h"

namespace {

std::string ReadProblem(zip_file_t* file) {
  zip_error_t* error = zip_file_get_error(file);
  if (zip_error_code_zip(error) == ZIP_ER_CRC) return "CRC error";
  return zip_error_strerror(error);
}

std::string WriteProblem(int errorNumber) {
  if (errorNumber == ENOSPC || errorNumber == EFBIG || errorNumber == EDQUOT) return "disk full";
  if (errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS) return "access denied";
  return std::strerror(errorNumber);
}

TaskResult ExtractOne(zip_t* archive, const ExtractTask& task) {
  TaskResult result;
  SafeWrite out;
  if (!BeginSafeWrite(out, task.HostTarget)) {
    result.Problem = "cannot create: " + WriteProblem(errno);
    return result;
  }
  int writeError = 0;
  std::string problem;
  bool copied = CopyMember(archive, task.Index, [&](const void* data, size_t size) {
    if (SafeWriteBytes(out, data, size)) return true;
    writeError = errno;
    return false;
  }, problem);
  if (!copied) {
    AbandonSafeWrite(out);
    result.Problem = writeError != 0 ? WriteProblem(writeError) : problem;
    return result;
  }
  time_t when = HostTimeFromDos(task.DosDateTime);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  futimens(out.fd, times);
  if (!CommitSafeWrite(out)) {
    result.Problem = WriteProblem(errno);
    return result;
  }
  result.Ok = true;
  return result;
}

// Runs work(archive, i) for i in 0 .. count-1 on several threads, each with its own handle:
// a libzip archive handle is not shared between threads.
template <typename Work>
std::vector<TaskResult> RunParallel(const std::string& hostArchive, size_t count, Work work) {
  std::vector<TaskResult> results(count);
  std::atomic<size_t> next{0};
  auto worker = [&] {
    int code = 0;
    zip_t* archive = zip_open(hostArchive.c_str(), ZIP_RDONLY, &code);
    for (size_t i = next++; i < count; i = next++) {
      if (archive == nullptr) {
        results[i].Problem = "cannot open the archive";
        continue;
      }
      results[i] = work(archive, i);
    }
    if (archive != nullptr) zip_discard(archive);
  };
  unsigned threads = std::max(1u, std::min<unsigned>(UsableProcessors(), static_cast<unsigned>(count)));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  return results;
}

}  // namespace

bool CopyMember(zip_t* archive, uint64_t index, const std::function<bool(const void*, size_t)>& sink,
                std::string& problem) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr) {
    zip_error_t* error = zip_get_error(archive);
    problem = zip_error_code_zip(error) == ZIP_ER_COMPNOTSUPP ? "unsupported compression method"
              : zip_error_code_zip(error) == ZIP_ER_NOPASSWD  ? "encrypted member"
                                                              : zip_error_strerror(error);
    return false;
  }
  static thread_local uint8_t buffer[1 << 17];
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      problem = ReadProblem(file);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!sink(buffer, static_cast<size_t>(n))) {
      problem = "write failed";
      ok = false;
      break;
    }
  }
  zip_fclose(file);
  return ok;
}

std::vector<TaskResult> ExtractToFiles(const std::string& hostArchive, const std::vector<ExtractTask>& tasks) {
  return RunParallel(hostArchive, tasks.size(),
                     [&](zip_t* archive, size_t i) { return ExtractOne(archive, tasks[i]); });
}

std::vector<TaskResult> TestMembers(const std::string& hostArchive, const std::vector<uint64_t>& indexes) {
  return RunParallel(hostArchive, indexes.size(), [&](zip_t* archive, size_t i) {
    TaskResult result;
    result.Ok = CopyMember(archive, indexes[i], [](const void*, size_t) { return true; }, result.Problem);
    return result;
  });
}
